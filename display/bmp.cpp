#include "display/bmp.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/bmplayout.h"
#include "display/errorlog.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "display/present.h"
#include "display/primitives.h"
#include "foundation/atomicfile.h"

namespace display {

namespace {

constexpr std::int32_t progressevery = 50;

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The bar on the bottom row after k of height rows: cleared to colour 0, then
// drawn in colour 15 up to k/height of the width, and shown.
void showprogress(std::int64_t k, std::int32_t height) {
    const auto bottom = static_cast<float>(screenheight - 1);
    line(0.0f, bottom, static_cast<float>(screenwidth - 1), bottom, 0);
    const std::int64_t end = k * screenwidth / height;
    line(0.0f, bottom, static_cast<float>(end), bottom, 15);
    showshad();
}

}  // namespace

void savebmp(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             const char* filename) {
    const bool paletted = bytesperpixel == 1;
    const std::optional<BmpLayout> layout = bmplayout(width, height, paletted);
    if (!getpixel || !filename || !layout) return;
    const std::int64_t rowsize = layout->rowsize;
    const std::int64_t imagesize = layout->imagesize;
    const std::int32_t headersize = layout->headersize;

    foundation::AtomicFile file(filename);
    const auto notsaved = [&](const std::string& reason) {
        warnonce(reason + "; the screenshot was not saved", true);
    };
    if (file.error()) return notsaved(*file.error());

    std::vector<std::uint8_t> header;
    header.reserve(bmppaletteheader);
    header.push_back('B');
    header.push_back('M');
    put32(header, static_cast<std::uint32_t>(headersize + imagesize));  // file size
    put32(header, 0);                                                   // reserved
    put32(header, static_cast<std::uint32_t>(headersize));              // pixel rows offset
    put32(header, 40);                                                  // info header size
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
    put16(header, 1);                                   // planes
    put16(header, paletted ? 8 : 24);                   // bits per pixel
    put32(header, 0);                                   // no compression
    put32(header, static_cast<std::uint32_t>(imagesize));
    const std::uint32_t resolution = paletted ? 3780 : 2834;  // pixels per metre
    put32(header, resolution);
    put32(header, resolution);
    put32(header, 0);  // colours used
    put32(header, 0);  // important colours
    if (paletted) {
        std::array<float, 256> red{}, green{}, blue{};
        palettergb(red.data(), green.data(), blue.data());
        const auto byte = [](float c) {
            return static_cast<std::uint8_t>(std::min(c * 256.0f, 255.0f));
        };
        for (int i = 0; i < 256; ++i) {
            header.push_back(byte(blue[i]));
            header.push_back(byte(green[i]));
            header.push_back(byte(red[i]));
            header.push_back(0);
        }
    }
    file.write(header.data(), header.size());

    // A picture of zero width or height is its header alone: no row buffer sized
    // by the other side, no pass over rows that hold no bytes.
    if (imagesize == 0) {
        if (auto error = file.commit()) notsaved(*error);
        return;
    }
    // One row at a time through the getpixel slot, then its zero padding.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowsize), 0);
    for (std::int32_t r = height - 1; r >= 0; --r) {
        std::uint8_t* out = row.data();
        for (std::int32_t c = 0; c < width; ++c) {
            const std::int32_t v = getpixel(static_cast<std::int32_t>(std::int64_t{x} + c),
                                            static_cast<std::int32_t>(std::int64_t{y} + r));
            *out++ = static_cast<std::uint8_t>(v);
            if (!paletted) {
                *out++ = static_cast<std::uint8_t>(v >> 8);
                *out++ = static_cast<std::uint8_t>(v >> 16);
            }
        }
        if (!file.write(row.data(), row.size())) break;
        const std::int64_t k = std::int64_t{height} - r;
        if (k % progressevery == progressevery - 1) showprogress(k, height);
    }
    if (auto error = file.commit()) notsaved(*error);
}

void savescreen(const char* filename) {
    savebmp(0, 0, screenwidth, screenheight, filename);
}

}  // namespace display
