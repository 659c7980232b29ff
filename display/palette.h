// The 256-colour palette of 8-bit mode: the entries in force, the default palette
// in byte and floating-point form, and the palette as floats.
#pragma once

#include <array>
#include <cstdint>

namespace display {

struct PaletteEntry {
    std::uint8_t red, green, blue, flags;
};

inline constexpr std::uint8_t pc_nocollapse = 4;

// The colours of 8-bit mode; what the platform palette is made from.
inline std::array<PaletteEntry, 256> paletteentries{};

// Writes the default palette into paletteentries: 16 PC colours, 24 greys at
// 16..39 (11 x (i - 16)), a 6 x 6 x 6 cube at 40..255 (40 + r + 6g + 36b, 51 x level),
// flags PC_NOCOLLAPSE in every entry.
void setdefaultpalette();

// The default palette as floats in 0..1 (index 8 is 0.25 grey here, greys
// (i - 16) / 23, cube 0.2 x level). Fills three caller-owned arrays of 256.
void defaultpalettergb(float* red, float* green, float* blue);

// paletteentries as floats: each byte / 256 (so 255 gives 0.99609375).
void palettergb(float* red, float* green, float* blue);

}  // namespace display
