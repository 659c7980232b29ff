/*
 * Walks encoded text once, moving a pen and sending each glyph whole to blend's glyph writer or,
 * at the screen edge, pixel by pixel to its pixel writer. Advances are computed from the base
 * font's glyph widths and the style factors, in both drawing and measuring, so textwidth can serve
 * the word wrap in drawtext. A size sequence calls setstyle in the middle of the text, so
 * currentfont and lineheight are read afresh for each glyph. The style saved at entry is put back
 * once the loop ends.
 */
#include "text/drawtext.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "blend/mixtables.h"
#include "blend/writers.h"
#include "display/graphics.h"
#include "text/font.h"
#include "text/styles.h"

namespace text {

namespace {

using display::screenheight;
using display::screenwidth;

// The code byte 5, the kind byte and four value bytes.
constexpr std::size_t controllength = 6;

// The cast to unsigned keeps bytes above 127 from becoming negative where char is signed, which
// would index before the glyph array.
std::uint8_t byteat(std::string_view t, std::size_t i) {
    return static_cast<std::uint8_t>(t[i]);
}

// Needs i + 3 inside the text; the caller checks that. Each byte is widened before its shift, so a
// high byte of 128 or more does not reach a sign bit.
std::uint32_t value32(std::string_view t, std::size_t i) {
    return std::uint32_t(byteat(t, i)) | std::uint32_t(byteat(t, i + 1)) << 8 |
           std::uint32_t(byteat(t, i + 2)) << 16 | std::uint32_t(byteat(t, i + 3)) << 24;
}

// Pixels a glyph of base width w advances the pen in a style (before spacing).
double advance(int w, const FontStyle& style) {
    // Rounds half up: width 7 at factor 1.5 and boldness 0.25 is 13.125, so 13 pixels.
    return std::floor(double(w) * double(style.width) * (double(style.boldness) + 1.0) + 0.5);
}

// Takes the unscaled width, because advance applies the style's factors itself; a restyled glyph's
// width would count them twice. The code must be below glyphslots.
int basewidth(const FontStyle& style, const Font& fallback, int code) {
    const Font& base = style.base ? *style.base : fallback;
    return base.glyphs[code].width();
}

bool whitespace(std::uint8_t c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

// A pen position or width from its value in double, truncated as int conversion
// does and held to the int range: a pen that a control sequence put near the end
// of that range stays there instead of running past it.
int topixels(double v) {
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(v);
}

// Hands the visible pixels of a glyph crossing the screen edge to the pixel writer.
void drawclipped(int x, int y, const Glyph& g, std::int32_t colour) {
    if (!blend::pixelwriter) return;
    const auto& tint = blend::multiplytable[blend::tableindex(colour)];
    const int w = g.width(), h = g.height();
    for (int r = 0; r < h; ++r) {
        const int py = y + r;
        if (py < 0 || py >= screenheight) continue;
        for (int c = 0; c < w; ++c) {
            const int px = x + c;
            const std::uint8_t v = g.pixels()[std::size_t(r) * w + c];
            // 0 and 255 both leave the screen as it is.
            if (px < 0 || px >= screenwidth || v == 0 || v == 255) continue;
            blend::pixelwriter(px, py, tint[v]);
        }
    }
}

}  // namespace

int spacingpixels() {
    // The product is formed in double from the single-precision factor, so that
    // 50 x 0.13f + 0.5 stays just below 7.
    return int(std::floor(double(currentrefwidth) * double(letterspacing) + 0.5));
}

// A literal nullptr matches this overload exactly, so no string_view is built from a null pointer.
void drawtext(int x, int y, int wrapedge, std::nullptr_t, std::int32_t colour) {
    drawtext(x, y, wrapedge, std::string_view("NULL?"), colour);
}

void drawtext(int x, int y, int wrapedge, std::string_view text, std::int32_t colour) {
    if (!currentfont) return;
    const int x0 = x;
    // A copy, and the reference for every size sequence: scales multiply this style, not the
    // working one, so they replace each other instead of compounding.
    const FontStyle saved = currentfont->style;
    FontStyle working = saved;
    const int spacing = spacingpixels();
    int shift = 0;

    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] != 0) {
        int code = byteat(text, i);
        if (code == 2) {
            // The text ends by break, not return, so that the saved style is still restored below.
            if (n - i < 3) break;
            // Bytes 2, 1, 44 give 1 x 256 + 44 = 300.
            code = byteat(text, i + 1) * 256 + byteat(text, i + 2);
            i += 3;
        } else if (code == 5) {
            if (n - i < controllength) break;
            const std::uint8_t kind = byteat(text, i + 1);
            const std::uint32_t value = value32(text, i + 2);
            if (kind == 0) {
                colour = std::int32_t(value);
            } else if (kind == 1) {
                x = std::int32_t(value);
            } else if (kind == 2) {
                // A low half of 384 is a scale of 1.5.
                const float scale = float(value & 0xffff) / 256.0f;
                working.width = scale * saved.width;
                working.height = scale * saved.height;
                const int maxheight = saved.base ? saved.base->maxheight : currentfont->maxheight;
                const int baseline = std::int16_t(value >> 16);
                // Undoes the previous baseline shift before applying the new one, so baselines
                // replace each other too. With maxheight 20, a baseline of 128 gives (2560 + 128)
                // / 256 = 10 rows up.
                y += shift;
                shift = (baseline * maxheight + 128) / 256;
                y -= shift;
                setstyle(working);
            }
            // Unknown kinds are skipped at the same length, which keeps the reading position in
            // step.
            i += controllength;
            continue;
        } else {
            ++i;
        }
        // A line end, written plainly or as a glyph reference to code 10.
        if (code == 10) {
            x = x0;
            y += lineheight + 1;
            continue;
        }
        // Only the two-byte form can reach this, as a plain byte is at most 255.
        if (code >= glyphslots) continue;

        // Summed in double, since a kind 1 sequence can put x anywhere in the int range and an int
        // sum could overflow.
        int nextx = topixels(advance(basewidth(working, *currentfont, code), working) + double(x) +
                             double(spacing));
        if (wrapedge != 0 && code == ' ') {
            // The word runs to the next whitespace, zero byte or end of text. The sum with its
            // width is formed in 64 bits for the same reason as the pen.
            std::size_t end = i;
            while (end < n && text[end] != 0 && !whitespace(byteat(text, end))) ++end;
            if (std::int64_t(x) + textwidth(text.substr(i, end - i)) > wrapedge) {
                nextx = x0;
                y += lineheight + 1;
            }
            x = nextx;
            continue;
        }
        const Glyph& g = currentfont->glyphs[code];
        // The box from x to nextx, lineheight rows high, picks the path. A glyph outside the
        // screen is not drawn but still moves the pen.
        if (x >= 0 && y >= 0 && nextx <= screenwidth && y + lineheight <= screenheight) {
            if (blend::glyphwriter) blend::glyphwriter(x, y, g.sprite(), colour);
        } else if (x < screenwidth && y < screenheight && nextx > 0 && y + lineheight > 0) {
            drawclipped(x, y, g, colour);
        }
        x = nextx;
    }
    setstyle(saved);
}

int textwidth(std::string_view text) {
    if (!currentfont) return 10;
    const int spacing = spacingpixels();
    const FontStyle& style = currentfont->style;
    int sum = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] != 0 && text[i] != 10) {
        const std::uint8_t k = byteat(text, i);
        if (k >= 8) {
            sum = topixels(advance(basewidth(style, *currentfont, k), style) + double(sum) +
                           double(spacing));
            ++i;
        } else {
            // Skips 1 + k bytes, which fits the sequences drawtext reads: 3 bytes for code 2 and 6
            // for code 5. A skip past the end simply ends the loop.
            i += 1 + std::size_t(k);
        }
    }
    return sum;
}

}  // namespace text
