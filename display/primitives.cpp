// The per-depth families behind the primitive slots, their installation, and
// clearing of shad.
//
// Every family is one template over the bytes per pixel (1, 3 or 4) and over the
// surface it draws on (shad, or the locked primary through screenpixels), so the
// three depths share one body and differ only in how a pixel is stored.
#include "display/primitives.h"

#include <algorithm>
#include <cstring>

#include "display/graphics.h"

namespace display {

namespace {

enum class Target { shad, screen };

template <Target T>
std::uint8_t* surfacepixels() {
    return T == Target::shad ? shadpixels : screenpixels;
}
template <Target T>
std::int32_t surfacepitch() {
    return T == Target::shad ? shadpitch : screenpitch;
}

// Columns 0..screenwidth-1 and rows 0..screenheight-1; comparing as unsigned
// puts negative coordinates outside as well.
inline bool inside(std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(screenwidth) &&
           static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(screenheight);
}

template <int B>
inline void store(std::uint8_t* p, std::int32_t colour) {
    p[0] = static_cast<std::uint8_t>(colour);
    if constexpr (B > 1) {
        p[1] = static_cast<std::uint8_t>(colour >> 8);
        p[2] = static_cast<std::uint8_t>(colour >> 16);
    }
}

template <int B>
inline std::int32_t load(const std::uint8_t* p) {
    if constexpr (B == 1) {
        return p[0];
    } else {
        return p[0] + p[1] * 256 + p[2] * 65536;
    }
}

template <int B, Target T>
void putpixelt(std::int32_t x, std::int32_t y, std::int32_t colour) {
    std::uint8_t* base = surfacepixels<T>();
    if (!base || !inside(x, y)) return;
    store<B>(base + static_cast<std::ptrdiff_t>(y) * surfacepitch<T>() + x * B, colour);
}

template <int B, Target T>
std::int32_t getpixelt(std::int32_t x, std::int32_t y) {
    const std::uint8_t* base = surfacepixels<T>();
    if (!base || !inside(x, y)) return -1;
    return load<B>(base + static_cast<std::ptrdiff_t>(y) * surfacepitch<T>() + x * B);
}

inline std::uint8_t* shadat(std::int32_t x, std::int32_t y, int bpp) {
    return shadpixels + static_cast<std::ptrdiff_t>(y) * shadpitch +
           static_cast<std::ptrdiff_t>(x) * bpp;
}

// Image pixel c of a sprite row: one index byte in 8-bit mode, three bytes in
// memory order otherwise. Transparent: index 255, or the colour 0x123456.
template <int B>
inline bool transparent(const std::uint8_t* p) {
    if constexpr (B == 1) {
        return p[0] == 255;
    } else {
        return p[0] == 0x56 && p[1] == 0x34 && p[2] == 0x12;
    }
}
template <int B>
constexpr int imagebytes = B == 1 ? 1 : 3;

template <int B>
inline void copyimagepixel(std::uint8_t* dst, const std::uint8_t* src) {
    if (transparent<B>(src)) return;
    dst[0] = src[0];
    if constexpr (B > 1) {
        dst[1] = src[1];
        dst[2] = src[2];
    }
}

template <int B>
void clipspritet(std::int32_t x, std::int32_t y, const std::uint8_t* image) {
    if (!shadpixels || !image) return;
    const int w = image[0], h = image[1];
    const std::uint8_t* rows = image + 2;
    for (int r = 0; r < h; ++r) {
        const std::int64_t yy = static_cast<std::int64_t>(y) + r;
        if (yy < 0 || yy >= screenheight) continue;  // the whole row is outside
        for (int c = 0; c < w; ++c) {
            const std::int64_t xx = static_cast<std::int64_t>(x) + c;
            if (xx < 0 || xx >= screenwidth) continue;
            copyimagepixel<B>(
                shadat(static_cast<std::int32_t>(xx), static_cast<std::int32_t>(yy), B),
                rows + (r * w + c) * imagebytes<B>);
        }
    }
}

// Wrap-around sprite: the start point is brought onto the bank, a row that runs
// off the bottom is moved back up by screenheight - 1 rows, and a row that runs
// off the right edge continues at the left edge of the same row (never past the
// end of the row's memory).
template <int B>
void wrapspritet(std::int32_t x, std::int32_t y, const std::uint8_t* image) {
    if (!shadpixels || !image || screenwidth <= 0 || screenheight <= 0) return;
    const int w = image[0], h = image[1];
    const std::uint8_t* rows = image + 2;
    std::int64_t x0 = x % screenwidth, y0 = y % screenheight;
    if (x0 < 0) x0 += screenwidth;
    if (y0 < 0) y0 += screenheight;
    for (int r = 0; r < h; ++r) {
        std::int64_t yy = y0 + r;
        if (yy >= screenheight) yy -= screenheight - 1;
        if (yy >= screenheight) continue;
        for (int c = 0; c < w; ++c) {
            const std::int64_t xx = (x0 + c) % screenwidth;
            copyimagepixel<B>(
                shadat(static_cast<std::int32_t>(xx), static_cast<std::int32_t>(yy), B),
                rows + (r * w + c) * imagebytes<B>);
        }
    }
}

// Fills count pixels of one row starting at p.
template <int B>
inline void fillrow(std::uint8_t* p, std::int32_t count, std::int32_t colour) {
    if constexpr (B == 1) {
        std::memset(p, colour & 0xFF, static_cast<std::size_t>(count));
    } else {
        for (std::int32_t i = 0; i < count; ++i, p += B) store<B>(p, colour);
    }
}

template <int B>
void fillrectt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
               std::int32_t colour) {
    if (!shadpixels) return;
    // 64-bit sums: coordinates near the int32 limits must not wrap into the bank.
    const std::int64_t top = y > 0 ? y : 0;
    const std::int64_t bottom =
        std::min<std::int64_t>(static_cast<std::int64_t>(y) + height, screenheight);
    if (top >= screenheight || bottom < 0) return;
    std::int64_t left = x, w = width;
    if (left < 0) {
        w += left;
        left = 0;
    }
    if (left + w < 0 || left >= screenwidth || w <= 0) return;
    w = std::min<std::int64_t>(w, screenwidth - left);
    for (std::int64_t row = top; row < bottom; ++row) {
        fillrow<B>(shadat(static_cast<std::int32_t>(left), static_cast<std::int32_t>(row), B),
                   static_cast<std::int32_t>(w), colour);
    }
}

// Columns x and x + width over rows y..y + height, and rows y and y + height over
// columns x..x + width, each clipped.
template <int B>
void rectoutlinet(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  std::int32_t colour) {
    if (!shadpixels || width < 0 || height < 0) return;
    const std::int64_t x0 = x, y0 = y, x1 = x0 + width, y1 = y0 + height;
    const std::int64_t left = std::max<std::int64_t>(x0, 0);
    const std::int64_t right = std::min<std::int64_t>(x1, screenwidth - 1);
    for (const std::int64_t row : {y0, y1}) {
        if (row < 0 || row >= screenheight || left > right) continue;
        fillrow<B>(shadat(static_cast<std::int32_t>(left), static_cast<std::int32_t>(row), B),
                   static_cast<std::int32_t>(right - left + 1), colour);
    }
    const std::int64_t top = std::max<std::int64_t>(y0, 0);
    const std::int64_t bottom = std::min<std::int64_t>(y1, screenheight - 1);
    for (const std::int64_t col : {x0, x1}) {
        if (col < 0 || col >= screenwidth) continue;
        for (std::int64_t row = top; row <= bottom; ++row) {
            store<B>(shadat(static_cast<std::int32_t>(col), static_cast<std::int32_t>(row), B),
                     colour);
        }
    }
}

template <int B>
void installfamily() {
    putpixel = putpixelt<B, Target::shad>;
    getpixel = getpixelt<B, Target::shad>;
    wrapsprite = wrapspritet<B>;
    clipsprite = clipspritet<B>;
    fillrect = fillrectt<B>;
    rectoutline = rectoutlinet<B>;
    putscreenpixel = putpixelt<B, Target::screen>;
    getscreenpixel = getpixelt<B, Target::screen>;
}

}  // namespace

void installprimitives() {
    switch (bytesperpixel) {
        case 1:
            installfamily<1>();
            break;
        case 3:
            installfamily<3>();
            break;
        case 4:
            installfamily<4>();
            break;
        default:
            break;  // no family for this depth: the slots keep what they held
    }
}

void clearshad(std::int32_t value) {
    if (!shadpixels || shadpitch <= 0 || screenheight <= 0) return;
    std::memset(shadpixels, value & 0xFF,
                static_cast<std::size_t>(shadpitch) * static_cast<std::size_t>(screenheight));
}

}  // namespace display
