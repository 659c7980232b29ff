/*
 * Restyles single glyphs by turning palette pixels into float intensities, working on those and
 * writing palette indexes back into the same slot. Scaling, emboldening and shearing take the
 * intensity map first, because they then replace the glyph whose pixels it was read from. Scaling
 * goes to an area-based shrink or a threshold-based enlarge, and a mix of both runs as two passes.
 * Where greylevel writes the result, blank areas become index 16, not transparent; cropping is the
 * step that turns faint pixels into 255 and cuts the empty border.
 */
#include "text/glyphtransforms.h"

#include <algorithm>
#include <cmath>

#include "display/palette.h"

namespace text {

namespace {

// Keeps the divisor above zero when a shrunk glyph is blank.
constexpr float normalisationfloor = 0.001f;
constexpr float inkthreshold = 0.5f;
constexpr int maxsize = 255;

bool validcode(int code) {
    return code >= 0 && code < glyphslots;
}

int capsize(int n) {
    return std::min(n, maxsize);
}

// Gamma applied to shrunk glyphs: digits and Greek letters come out brighter.
double shrinkgamma(int code) {
    // An exponent below 1 lifts middle values: 0.5 becomes about 0.68, so index 32 instead of 27.
    return (code >= 48 && code <= 57) || (code >= 256 && code <= 383) ? 5.0 / 9.0 : 1.0;
}

// Intensity map with its size.
struct Map {
    int width, height;
    std::vector<float> v;
    float at(int x, int y) const {
        // The zero outside lets sample blend across the border without checks of its own.
        return x >= 0 && x < width && y >= 0 && y < height ? v[std::size_t(y) * width + x] : 0.0f;
    }
};

Map intensitymap(const Glyph& g) {
    return {g.width(), g.height(), glyphintensity(g.pixels(), g.width(), g.height())};
}

// Bilinear sample of the map at (u, v); positions outside the map count as 0.
float sample(const Map& m, float u, float v) {
    // Floor, not a cast, keeps negative positions right: u = -0.5 gives i = -1 and fu = 0.5, half
    // blank and half first column.
    const int i = int(std::floor(u)), j = int(std::floor(v));
    const float fu = u - float(i), fv = v - float(j);
    return (1.0f - fu) * (1.0f - fv) * m.at(i, j) + fu * (1.0f - fv) * m.at(i + 1, j) +
           (1.0f - fu) * fv * m.at(i, j + 1) + fu * fv * m.at(i + 1, j + 1);
}

// Expects g at its new size already. Each old pixel's intensity is shared among the one, two or
// four new cells it overlaps, in proportion to the area.
void shrink(const Map& old, Glyph& g, int code, float sx, float sy) {
    const int nw = g.width(), nh = g.height();
    std::vector<float> cells(std::size_t(nw) * nh, 0.0f);
    auto gain = [&](int x, int y, float amount) {
        // Drops shares outside the grid, which the size cap makes possible: at width 255 and
        // factor 1, x1 reaches 255.
        if (x < nw && y < nh) cells[std::size_t(y) * nw + x] += amount;
    };
    for (int y = 0; y < old.height; ++y) {
        const int y0 = int(std::floor(float(y) * sy)), y1 = int(std::floor(float(y + 1) * sy));
        // The part of the old row that falls in the upper new row. At sy = 0.75, row 1 spans new
        // rows 0 and 1, and fy = 1 / 0.75 - 1, so a third goes to row 0. It is used only when y0
        // and y1 differ.
        const float fy = float(y1) / sy - float(y);
        for (int x = 0; x < old.width; ++x) {
            const float v = old.v[std::size_t(y) * old.width + x];
            const int x0 = int(std::floor(float(x) * sx)), x1 = int(std::floor(float(x + 1) * sx));
            const float fx = float(x1) / sx - float(x);
            if (x0 == x1 && y0 == y1) {
                gain(x0, y0, v);
            } else if (x0 == x1) {
                gain(x0, y0, fy * v);
                gain(x0, y1, (1.0f - fy) * v);
            } else if (y0 == y1) {
                gain(x0, y0, fx * v);
                gain(x1, y0, (1.0f - fx) * v);
            } else {
                gain(x0, y0, fx * fy * v);
                gain(x1, y0, (1.0f - fx) * fy * v);
                gain(x0, y1, fx * (1.0f - fy) * v);
                gain(x1, y1, (1.0f - fx) * (1.0f - fy) * v);
            }
        }
    }
    // Cells hold sums, not intensities: at factors of 0.5, four full pixels add up to 4. Dividing
    // by the largest cell brings the strongest one back to 1.
    float m = normalisationfloor;
    for (float c : cells) m = std::max(m, c);
    const double gamma = shrinkgamma(code);
    std::uint8_t* out = g.pixels();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const float c = float(std::pow(double(cells[i] / m), gamma));
        out[i] = greylevel(c < 0.0f ? 0.0f : c);
    }
}

void enlarge(const Map& old, Glyph& g, float sx, float sy) {
    const int nw = g.width(), nh = g.height();
    std::uint8_t* out = g.pixels();
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            // Maps the centre of the new pixel to old coordinates: at sx = 2, columns 0 and 1
            // sample at -0.25 and 0.25.
            const float u = (float(x) + 0.5f) / sx - 0.5f, v = (float(y) + 0.5f) / sy - 0.5f;
            out[std::size_t(y) * nw + x] = sample(old, u, v) > inkthreshold ? 15 : 0;
        }
    // Edge pass, column by column, in place: pixels next to a different value get
    // the ink coverage of nine subsamples.
    auto pixel = [&](int x, int y) -> std::uint8_t& { return out[std::size_t(y) * nw + x]; };
    // A rewritten pixel holds 16 or more and so differs from an untouched 0 or 15; the pixels
    // below it and to its right then count as edges too. The loop order therefore shapes the
    // result. Pixels this pass does not rewrite keep 0 or 15.
    for (int x = 0; x < nw; ++x)
        for (int y = 0; y < nh; ++y) {
            const std::uint8_t own = pixel(x, y);
            const bool edge =
                (x > 0 && pixel(x - 1, y) != own) || (x + 1 < nw && pixel(x + 1, y) != own) ||
                (y > 0 && pixel(x, y - 1) != own) || (y + 1 < nh && pixel(x, y + 1) != own);
            if (!edge) continue;
            int k = 0;
            // Steps through 1/6, 1/2 and 5/6; the bound of 0.99 leaves room for float rounding.
            for (float a = 1.0f / 6.0f; a < 0.99f; a += 1.0f / 3.0f)
                for (float b = 1.0f / 6.0f; b < 0.99f; b += 1.0f / 3.0f)
                    if (sample(old, (float(x) + a) / sx - 0.5f, (float(y) + b) / sy - 0.5f) >
                        inkthreshold)
                        ++k;
            // Five of nine subsamples give 16 + int(13.27) = 29.
            pixel(x, y) = std::uint8_t(16 + int(23.9 * k / 9));
        }
}

}  // namespace

// The weights add up to 10, so white gives 10 x 255 / 2550 = 1 and full red 0.3. The palette is
// read at the time of the call, so a change of palette changes the result.
std::vector<float> glyphintensity(const std::uint8_t* pixels, int width, int height) {
    std::vector<float> map(std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < map.size(); ++i) {
        const std::uint8_t v = pixels[i];
        if (v == 255) {
            map[i] = 0.0f;
            continue;
        }
        const display::PaletteEntry& e = display::paletteentries[v];
        map[i] = float(3 * e.red + 5 * e.green + 2 * e.blue) / 2550.0f;
    }
    return map;
}

std::uint8_t greylevel(float v) {
    const float c = std::clamp(v, 0.0f, 1.0f);
    // 23.9 instead of 24 keeps an intensity of 1 at index 39; 0.5 gives 16 + 11 = 27.
    return std::uint8_t(16 + int(std::floor(23.9 * double(c))));
}

void copyglyph(const Font& base, int code, Font& target) {
    if (&base == &target || !validcode(code)) return;
    target.glyphs[code] = base.glyphs[code];
}

void scaleglyph(Font& font, int code, float sx, float sy) {
    // Written as negated comparisons so that a NaN factor is refused as well.
    if (!validcode(code) || !(sx > 0.0f) || !(sy > 0.0f)) return;
    // Both mixed cases enlarge first and then shrink. Each pass has one factor of 1, so the
    // recursion goes one level deep. Every pass adds its extra pixel: 10 x 10 by 2 and 0.5 becomes
    // 21 x 11, then 22 x 6.
    if (sx > 1.0f && sy < 1.0f) {
        scaleglyph(font, code, sx, 1.0f);
        scaleglyph(font, code, 1.0f, sy);
        return;
    }
    if (sx < 1.0f && sy > 1.0f) {
        scaleglyph(font, code, 1.0f, sy);
        scaleglyph(font, code, sx, 1.0f);
        return;
    }
    Glyph& g = font.glyphs[code];
    const Map old = intensitymap(g);
    // The extra pixel holds the partly covered last cell: 10 x 0.75 = 7.5 gives 8 columns.
    const int nw = capsize(int(std::floor(float(old.width) * sx)) + 1);
    const int nh = capsize(int(std::floor(float(old.height) * sy)) + 1);
    g = makeglyph(nw, nh, 0);
    if (sx <= 1.0f && sy <= 1.0f)
        shrink(old, g, code, sx, sy);
    else
        enlarge(old, g, sx, sy);
}

void boldglyph(Font& font, int code, float boldness) {
    if (!validcode(code)) return;
    Glyph& g = font.glyphs[code];
    const float t = float(font.maxwidth) * boldness / 2.0f;
    const float a = std::fabs(t);
    const float twoa = 2.0f * a;
    const int n = int(std::ceil(twoa));
    const int nw = capsize(std::max(1, g.width() + int(std::ceil(2.0f * t))));
    std::vector<float> kernel(std::size_t(n) + 1, 1.0f);
    const float whole = std::floor(twoa);
    // The fractional weight sits at the right end for odd n and at the left end for even n.
    if (twoa != whole) kernel[n % 2 == 1 ? std::size_t(n) : 0] = twoa - whole;

    const Map old = intensitymap(g);
    const int w = old.width, h = old.height;
    g = makeglyph(nw, h, 0);
    std::vector<float> out(static_cast<std::size_t>(nw));
    for (int y = 0; y < h; ++y) {
        const float* s = old.v.data() + std::size_t(y) * w;
        if (boldness >= 0.0f) {
            std::fill(out.begin(), out.end(), 0.0f);
            // Every source pixel adds its ink to itself and the n columns to its right, saturating
            // at 1. With boldness 0 the kernel is a single 1 and the intensities pass through.
            for (int j = 0; j < w; ++j)
                for (int k = 0; k <= n; ++k)
                    if (j + k < nw) out[j + k] = std::min(1.0f, out[j + k] + kernel[k] * s[j]);
        } else {
            std::fill(out.begin(), out.end(), 1.0f);
            const int q = int(whole) % 2 == 0 ? 1 : 0;
            // Runs past both sides so that the blank outside eats into strokes at the glyph's
            // border. Taking the minimum keeps full ink only where every source pixel with weight
            // reaching the column is full.
            for (int j = -n; j <= w + n - 1; ++j) {
                const float ink = j >= 0 && j < w ? s[j] : 0.0f;
                for (int k = 0; k <= n; ++k) {
                    const int d = j + k - n + q;
                    if (d >= 0 && d < nw)
                        out[d] = std::min(out[d], 1.0f - (1.0f - ink) * kernel[k]);
                }
            }
        }
        for (int x = 0; x < nw; ++x) g.pixels()[std::size_t(y) * nw + x] = greylevel(out[x]);
    }
}

void skewglyph(Font& font, int code, float skew) {
    if (!validcode(code)) return;
    Glyph& g = font.glyphs[code];
    const Map old = intensitymap(g);
    const int w = old.width, h = old.height;
    const float extra = std::fabs(skew) * float(h - 1);
    // For 9 rows and a skew of 0.25 the furthest shift is 2 pixels, so the glyph gains floor(2.75)
    // = 2 columns.
    const int nw = capsize(w + int(std::floor(double(extra) + 0.75)));
    g = makeglyph(nw, h, 0);
    std::vector<float> out(static_cast<std::size_t>(nw));
    for (int r = 0; r < h; ++r) {
        // The unshifted row is the bottom one for a positive skew and the top one for a negative
        // skew. Offsets are thus never negative and no column index falls below 0.
        const float o = skew >= 0.0f ? float(h - 1 - r) * skew : -skew * float(r);
        std::fill(out.begin(), out.end(), 0.0f);
        for (int x = 0; x < w; ++x) {
            const float v = old.v[std::size_t(r) * w + x];
            const float p = float(x) + o;
            const int i = int(std::floor(p));
            // Splits the pixel between two columns: at p = 3.5, half goes to column 3 and half to
            // 4. Past the last column the second share is added there, which keeps the index in
            // range.
            const int j = std::min(i + 1, nw - 1);
            const float f = p - float(i);
            if (i < nw) out[i] += (1.0f - f) * v;
            out[j] += f * v;
        }
        // Sums slightly above 1 in the last column are clamped by greylevel.
        for (int x = 0; x < nw; ++x) g.pixels()[std::size_t(r) * nw + x] = greylevel(out[x]);
    }
}

// Pixels that are kept retain their palette index. The tests read the map taken at the start, so
// overwriting pixels with 255 does not affect them.
void cropglyph(Font& font, int code, float threshold) {
    if (!validcode(code)) return;
    Glyph& g = font.glyphs[code];
    const Map map = intensitymap(g);
    int w = map.width, h = map.height;
    bool anyink = false;
    for (std::size_t i = 0; i < map.v.size(); ++i) {
        if (map.v[i] <= threshold)
            g.pixels()[i] = 255;
        else
            anyink = true;
    }
    // A glyph without ink keeps its size and is now wholly transparent.
    if (!anyink) return;
    auto faint = [&](int x, int y) { return map.v[std::size_t(y) * map.width + x] <= threshold; };
    auto columnfaint = [&](int x) {
        for (int y = 0; y < h; ++y)
            if (!faint(x, y)) return false;
        return true;
    };
    // With ink only in columns 2 to 5 of 8, right stops at 6 and left at 2, leaving 4 columns.
    // Columns are judged over the full height, so this must come before h is reduced.
    int left = 0, right = w;  // kept columns [left, right)
    while (right - left > 1 && columnfaint(right - 1)) --right;
    while (right - left > 1 && columnfaint(left)) ++left;
    // Looks only at the kept columns, seeing left and right by reference after their trimming.
    auto rowfaint = [&](int y) {
        for (int x = left; x < right; ++x)
            if (!faint(x, y)) return false;
        return true;
    };
    while (h > 1 && rowfaint(h - 1)) --h;
    w = right - left;
    if (w == map.width && h == map.height) return;
    Glyph cropped = makeglyph(w, h, 255);
    // Reads with the old row length, map.width, and writes with the new one; the source already
    // has its faint pixels set to 255.
    for (int y = 0; y < h; ++y)
        std::copy_n(g.pixels() + std::size_t(y) * map.width + left, w,
                    cropped.pixels() + std::size_t(y) * w);
    g = std::move(cropped);
}

}  // namespace text
