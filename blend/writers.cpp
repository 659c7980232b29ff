#include "blend/writers.h"

#include <cstddef>

#include "blend/mixtables.h"
#include "display/graphics.h"

namespace blend {

namespace {

using display::bytesperpixel;
using display::screenheight;
using display::screenwidth;
using display::shadpitch;
using display::shadpixels;

enum class Limit { tinted, blended };

// Walks the rows of a w x h sprite placed at (x, y): calls row(bankrow, r) with
// the address of the bank pixel under the row's first sprite pixel. Negative
// coordinates wrap once; a row starting at or beyond the limit moves up by
// screen height - 1 rows. A row that would still lie outside the bank (a start
// far off the screen) ends the walk instead of writing outside it.
template <int Bpp, Limit L, class RowFn>
void placerows(std::int32_t x, std::int32_t y, int w, int h, RowFn row) {
    if (!shadpixels || screenwidth <= 0 || screenheight <= 0) return;
    if (x < 0) x += screenwidth;
    if (y < 0) y += screenheight;
    const std::ptrdiff_t pitch = shadpitch;
    const std::ptrdiff_t limit = L == Limit::blended ? std::ptrdiff_t(screenheight) * pitch - w
                                                     : std::ptrdiff_t(screenheight - 1) * pitch +
                                                           std::ptrdiff_t(screenwidth - w) * Bpp;
    const std::ptrdiff_t moveup = std::ptrdiff_t(screenheight - 1) * pitch;
    std::ptrdiff_t offset = std::ptrdiff_t(y) * pitch + std::ptrdiff_t(x) * Bpp;
    for (int r = 0; r < h; ++r, offset += pitch) {
        if (offset >= limit) offset -= moveup;
        if (offset < 0 || offset >= limit) return;
        row(shadpixels + offset, r);
    }
}

// ---- 8-bit palettised writers: table lookups -------------------------------

// Draws an 8-bit sprite: every pixel that is not transparent (255, and 0 too
// when zeroclear) replaces the bank pixel d under it by blend(d, s).
template <Limit L, bool zeroclear, class BlendFn>
void sprite8(std::int32_t x, std::int32_t y, const std::uint8_t* sprite, BlendFn blend) {
    const int w = sprite[0], h = sprite[1];
    placerows<1, L>(x, y, w, h, [&](std::uint8_t* d, int r) {
        const std::uint8_t* s = sprite + 2 + std::ptrdiff_t(r) * w;
        for (int i = 0; i < w; ++i)
            if (s[i] != 255 && (!zeroclear || s[i] != 0)) d[i] = blend(d[i], s[i]);
    });
}

void tintedcopy8(std::int32_t x, std::int32_t y, const std::uint8_t* sprite, std::int32_t colour) {
    const auto& tint = multiplytable[tableindex(colour)];
    sprite8<Limit::tinted, false>(x, y, sprite,
                                  [&](std::uint8_t, std::uint8_t s) { return tint[s]; });
}

void multiply8(std::int32_t x, std::int32_t y, const std::uint8_t* sprite, std::int32_t colour) {
    // Per-call row: what each sprite value multiplies the bank by, 1 - s(1 - k).
    std::uint8_t factor[256] = {};
    const auto& screenrow = screentable[tableindex(colour)];
    for (int s = 1; s < 255; ++s) factor[s] = screenrow[inversetable[s]];
    sprite8<Limit::blended, true>(x, y, sprite, [&](std::uint8_t d, std::uint8_t s) {
        return multiplytable[tableindex(d)][factor[s]];
    });
}

void screen8(std::int32_t x, std::int32_t y, const std::uint8_t* sprite, std::int32_t colour) {
    const auto& tint = multiplytable[tableindex(colour)];
    sprite8<Limit::blended, true>(x, y, sprite, [&](std::uint8_t d, std::uint8_t s) {
        return screentable[tableindex(d)][tint[s]];
    });
}

void cover8(std::int32_t x, std::int32_t y, const std::uint8_t* sprite, std::int32_t colour) {
    const auto& tint = multiplytable[tableindex(colour)];
    sprite8<Limit::blended, true>(x, y, sprite, [&](std::uint8_t d, std::uint8_t s) {
        return screentable[multiplytable[tableindex(d)][inversetable[s]]][tint[s]];
    });
}

void multiplypixel8(std::int32_t x, std::int32_t y, std::int32_t colour) {
    std::uint8_t* d = shadpixels + std::ptrdiff_t(y) * shadpitch + x;
    *d = multiplytable[tableindex(*d)][tableindex(colour)];
}

void screenpixel8(std::int32_t x, std::int32_t y, std::int32_t colour) {
    std::uint8_t* d = shadpixels + std::ptrdiff_t(y) * shadpitch + x;
    *d = screentable[tableindex(*d)][tableindex(colour)];
}

// ---- true-colour writers: integer arithmetic per channel ---------------------

// One channel of a blend: s sprite, d bank, k colour, all 0..255.
template <int Mode>
int mix(int s, int d, int k) {
    if constexpr (Mode == 1) return (k * s) >> 8;
    if constexpr (Mode == 2) return (d * (255 - (((255 - k) * s) >> 8))) >> 8;
    if constexpr (Mode == 3) return 255 - (((255 - ((k * s) >> 8)) * (255 - d)) >> 8);
    if constexpr (Mode == 4)
        return 255 - (((255 - ((d * (255 - s)) >> 8)) * (255 - ((k * s) >> 8))) >> 8);
}

template <int Bpp, int Mode>
void spritetrue(std::int32_t x, std::int32_t y, const std::uint8_t* sprite, std::int32_t colour) {
    const int w = sprite[0], h = sprite[1];
    const auto k = static_cast<std::uint32_t>(colour);
    const int k0 = k & 255, k1 = (k >> 8) & 255, k2 = (k >> 16) & 255;
    placerows<Bpp, Limit::tinted>(x, y, w, h, [&](std::uint8_t* d, int r) {
        const std::uint8_t* s = sprite + 2 + std::ptrdiff_t(r) * w * 3;
        for (int i = 0; i < w; ++i, s += 3, d += Bpp) {
            if (s[0] == 0x56 && s[1] == 0x34 && s[2] == 0x12) continue;
            d[0] = std::uint8_t(mix<Mode>(s[0], d[0], k0));
            d[1] = std::uint8_t(mix<Mode>(s[1], d[1], k1));
            d[2] = std::uint8_t(mix<Mode>(s[2], d[2], k2));
        }
    });
}

template <int Bpp>
void multiplypixeltrue(std::int32_t x, std::int32_t y, std::int32_t colour) {
    std::uint8_t* d = shadpixels + std::ptrdiff_t(y) * shadpitch + std::ptrdiff_t(x) * Bpp;
    const auto k = static_cast<std::uint32_t>(colour);
    for (int c = 0; c < 3; ++c) d[c] = std::uint8_t((d[c] * int((k >> (8 * c)) & 255)) >> 8);
}

template <int Bpp>
void screenpixeltrue(std::int32_t x, std::int32_t y, std::int32_t colour) {
    std::uint8_t* d = shadpixels + std::ptrdiff_t(y) * shadpitch + std::ptrdiff_t(x) * Bpp;
    const auto k = static_cast<std::uint32_t>(colour);
    for (int c = 0; c < 3; ++c)
        d[c] = std::uint8_t(255 - (((255 - d[c]) * (255 - int((k >> (8 * c)) & 255))) >> 8));
}

// ---- pixel writers of modes 2 and 3 ----------------------------------------

bool onscreen(std::int32_t x, std::int32_t y) {
    return std::uint32_t(x) < std::uint32_t(screenwidth) &&
           std::uint32_t(y) < std::uint32_t(screenheight);
}

void boundedmultiply(std::int32_t x, std::int32_t y, std::int32_t colour) {
    if (onscreen(x, y) && multiplypixel) multiplypixel(x, y, colour);
}

void boundedscreen(std::int32_t x, std::int32_t y, std::int32_t colour) {
    if (colour != 0 && onscreen(x, y) && screenpixel) screenpixel(x, y, colour);
}

// Sprite writers of modes 1..4 for the current depth, or null for other depths.
GlyphWriterFn spritewriter(std::int32_t mode) {
    static constexpr GlyphWriterFn eight[4] = {tintedcopy8, multiply8, screen8, cover8};
    static constexpr GlyphWriterFn three[4] = {spritetrue<3, 1>, spritetrue<3, 2>, spritetrue<3, 3>,
                                               spritetrue<3, 4>};
    static constexpr GlyphWriterFn four[4] = {spritetrue<4, 1>, spritetrue<4, 2>, spritetrue<4, 3>,
                                              spritetrue<4, 4>};
    switch (bytesperpixel) {
        case 1:
            return eight[mode - 1];
        case 3:
            return three[mode - 1];
        case 4:
            return four[mode - 1];
        default:
            return nullptr;
    }
}

}  // namespace

void installblendwriters() {
    switch (bytesperpixel) {
        case 1:
            multiplypixel = multiplypixel8;
            screenpixel = screenpixel8;
            break;
        case 3:
            multiplypixel = multiplypixeltrue<3>;
            screenpixel = screenpixeltrue<3>;
            break;
        case 4:
            multiplypixel = multiplypixeltrue<4>;
            screenpixel = screenpixeltrue<4>;
            break;
        default:
            break;
    }
    setblendmode(blendmode);
}

void setblendmode(std::int32_t mode) {
    blendmode = mode;
    if (mode < 1 || mode > 4) return;
    if (GlyphWriterFn writer = spritewriter(mode)) glyphwriter = writer;
    switch (mode) {
        case 1:
            pixelwriter = display::putpixel;
            break;
        case 2:
            pixelwriter = boundedmultiply;
            break;
        case 3:
            pixelwriter = boundedscreen;
            break;
        case 4:
            pixelwriter = display::putpixel;
            break;
    }
}

}  // namespace blend
