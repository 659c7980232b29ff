// Sizes of an uncompressed BMP file for a rectangle of pixels, worked out apart
// from the writing so that the arithmetic can be checked for every size.
//
// 8-bit files carry a 256-entry palette after the headers (1078 bytes before
// the pixels), 24-bit files none (54 bytes). Each row of pixels is padded to a
// multiple of 4 bytes. The file-size and image-size fields are 32-bit, so a
// rectangle whose file would pass 4 GiB - 1 has no layout.
#pragma once

#include <cstdint>
#include <optional>

namespace display {

struct BmpLayout {
    std::int32_t headersize;  // bytes before the first pixel row
    std::int64_t rowsize;     // bytes of one stored row, padding included
    std::int64_t imagesize;   // rowsize x height
    std::int64_t filesize;    // headersize + imagesize, at most 0xFFFFFFFF
};

inline constexpr std::int32_t bmppaletteheader = 1078;  // 14 + 40 + 256 x 4
inline constexpr std::int32_t bmpplainheader = 54;      // 14 + 40

// The layout of a width x height picture (pixels), 8-bit when paletted, else
// 24-bit; none for a negative size or a file too big for the size fields.
inline std::optional<BmpLayout> bmplayout(std::int32_t width, std::int32_t height, bool paletted) {
    if (width < 0 || height < 0) return std::nullopt;
    const std::int64_t rowbytes = paletted ? std::int64_t{width} : std::int64_t{3} * width;
    BmpLayout l{};
    l.headersize = paletted ? bmppaletteheader : bmpplainheader;
    l.rowsize = (rowbytes + 3) / 4 * 4;
    // A row near 6 GiB times 2^31 rows would overflow even 64 bits, so the bound
    // is tested by division before the product is formed.
    const std::int64_t largest = std::int64_t{0xFFFFFFFF} - l.headersize;
    if (height > 0 && l.rowsize > largest / height) return std::nullopt;
    l.imagesize = l.rowsize * height;
    l.filesize = l.imagesize + l.headersize;
    return l;
}

}  // namespace display
