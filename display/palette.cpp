#include "display/palette.h"

namespace display {

namespace {

// Bit 2 of a PC colour index selects red, bit 1 green, bit 0 blue; bit 3 raises
// the selected components from the low to the high level.
constexpr int redbit = 4, greenbit = 2, bluebit = 1, brightbit = 8;

}  // namespace

void setdefaultpalette() {
    for (auto& e : paletteentries) e.flags = pc_nocollapse;
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t level = (i & brightbit) ? 255 : 128;
        auto& e = paletteentries[i];
        e.red = (i & redbit) ? level : 0;
        e.green = (i & greenbit) ? level : 0;
        e.blue = (i & bluebit) ? level : 0;
    }
    for (int i = 16; i < 40; ++i) {
        const auto g = static_cast<std::uint8_t>(11 * (i - 16));
        paletteentries[i].red = paletteentries[i].green = paletteentries[i].blue = g;
    }
    for (int i = 40; i < 256; ++i) {
        const int k = i - 40;
        auto& e = paletteentries[i];
        e.red = static_cast<std::uint8_t>(51 * (k % 6));
        e.green = static_cast<std::uint8_t>(51 * ((k / 6) % 6));
        e.blue = static_cast<std::uint8_t>(51 * ((k / 36) % 6));
    }
}

void defaultpalettergb(float* red, float* green, float* blue) {
    for (int i = 0; i < 16; ++i) {
        const float level = (i & brightbit) ? 1.0f : 0.5f;
        red[i] = (i & redbit) ? level : 0.0f;
        green[i] = (i & greenbit) ? level : 0.0f;
        blue[i] = (i & bluebit) ? level : 0.0f;
    }
    // The float form shows index 8 as a dark grey rather than a second black.
    red[8] = green[8] = blue[8] = 0.25f;
    for (int i = 16; i < 40; ++i) {
        red[i] = green[i] = blue[i] = static_cast<float>(i - 16) / 23.0f;
    }
    for (int i = 40; i < 256; ++i) {
        const int k = i - 40;
        red[i] = static_cast<float>(0.2 * (k % 6));
        green[i] = static_cast<float>(0.2 * ((k / 6) % 6));
        blue[i] = static_cast<float>(0.2 * (k / 36));
    }
}

void palettergb(float* red, float* green, float* blue) {
    // Divided by 256, not 255: the screenshot writer multiplies by 256 again and
    // gets the original bytes back.
    for (int i = 0; i < 256; ++i) {
        red[i] = static_cast<float>(paletteentries[i].red / 256.0);
        green[i] = static_cast<float>(paletteentries[i].green / 256.0);
        blue[i] = static_cast<float>(paletteentries[i].blue / 256.0);
    }
}

}  // namespace display
