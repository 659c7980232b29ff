// Lines, circles, horizontal spans and filled triangles on shad.
//
// The line works entirely in 32-bit floats, rounding after every step, so the
// pixels it picks depend on that precision: keep every intermediate a float.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "display/graphics.h"
#include "display/primitives.h"
#include "foundation/util.h"

namespace display {

namespace {

inline void plot(std::int32_t col, std::int32_t row, std::int32_t colour) {
    std::uint8_t* p = shadpixels + static_cast<std::ptrdiff_t>(row) * shadpitch +
                      static_cast<std::ptrdiff_t>(col) * bytesperpixel;
    p[0] = static_cast<std::uint8_t>(colour);
    if (bytesperpixel > 1) {
        p[1] = static_cast<std::uint8_t>(colour >> 8);
        p[2] = static_cast<std::uint8_t>(colour >> 16);
    }
}

inline bool onrow(std::int32_t row) {
    return static_cast<std::uint32_t>(row) < static_cast<std::uint32_t>(screenheight);
}
inline bool oncolumn(std::int32_t col) {
    return static_cast<std::uint32_t>(col) < static_cast<std::uint32_t>(screenwidth);
}

// Moves the endpoint (a, b) onto the edge a = edge along the line whose
// components are da (along a) and db. Used with (x, y) and with (y, x).
inline void clipto(float& a, float& b, float edge, float da, float db) {
    b = b - (a - edge) * db / da;
    a = edge;
}

// Round-to-nearest of the circle: add 0.5 and truncate towards zero. Values that
// do not fit an int32 (or are not numbers) come back as -1, which every clip
// test rejects.
inline std::int32_t roundcoord(float v) {
    const float r = v + 0.5f;
    if (!(r > -2147483520.0f && r < 2147483520.0f)) return -1;
    return static_cast<std::int32_t>(r);
}

// x + dx * num / den, saturated to int32. The product of two differences of
// int32 values needs more than 64 bits; the division truncates towards zero like
// the int32 one it stands for, so results that fit an int32 are unchanged.
inline std::int32_t edgex(std::int64_t x, std::int64_t dx, std::int64_t num, std::int64_t den) {
    const __int128 v = x + static_cast<__int128>(dx) * num / den;
    return static_cast<std::int32_t>(std::clamp<__int128>(v, INT32_MIN, INT32_MAX));
}

// The circle is walked in steps i = 0, 1, 2 ... along one axis; step i plots the
// eight points (cx +- i, cy +- s) and (cx +- s, cy +- i), s = sqrt(r^2 - i^2).
// A large circle has far more steps than the screen has pixels, so only the
// steps at which one of the eight points may land on the screen are walked:
// every other step would only plot points that the clipping throws away.

// Steps k in [lo, hi).
struct Steps {
    std::int64_t lo, hi;
};

// The steps in [0, n) at which centre + k or centre - k can lie within the
// screen axis of the given size (a margin beyond both edges covers rounding).
std::array<Steps, 2> stepsnear(double centre, std::int32_t size, std::int64_t n) {
    const auto clampsteps = [n](double lo, double hi) {
        const double a = std::max(std::ceil(lo), 0.0);
        const double b = std::min(std::floor(hi) + 1.0, static_cast<double>(n));
        return a < b ? Steps{static_cast<std::int64_t>(a), static_cast<std::int64_t>(b)}
                     : Steps{0, 0};
    };
    return {clampsteps(-2.0 - centre, size + 1.0 - centre),
            clampsteps(centre - size - 1.0, centre + 2.0)};
}

// The steps in [0, n) at which s (which never grows with the step) can put
// centre + s or centre - s within the screen axis of the given size. Found by
// bisection on the very values the walk computes, so rounding cannot mislead.
template <class Offset>
Steps stepsreaching(const Offset& s, double centre, std::int32_t size, std::int64_t n) {
    double lo = std::min(-2.0 - centre, centre - size - 1.0);
    double hi = std::max(size + 1.0 - centre, centre + 2.0);
    lo -= 4.0 + 1e-6 * std::fabs(lo);
    hi += 4.0 + 1e-6 * std::fabs(hi);
    // First step whose s passes below the bound.
    const auto firstbelow = [&](auto below) {
        std::int64_t a = 0, b = n;
        while (a < b) {
            const std::int64_t m = a + (b - a) / 2;
            if (below(static_cast<double>(s(m))))
                b = m;
            else
                a = m + 1;
        }
        return a;
    };
    return {firstbelow([hi](double v) { return v <= hi; }),
            firstbelow([lo](double v) { return v < lo; })};
}

// The eight points of one step of the walk.
void circlestep(float cx, float cy, float i, float s, std::int32_t colour) {
    putpixel(roundcoord(cx + i), roundcoord(cy + s), colour);
    putpixel(roundcoord(cx + i), roundcoord(cy - s), colour);
    putpixel(roundcoord(cx - i), roundcoord(cy + s), colour);
    putpixel(roundcoord(cx - i), roundcoord(cy - s), colour);
    putpixel(roundcoord(cx + s), roundcoord(cy + i), colour);
    putpixel(roundcoord(cx + s), roundcoord(cy - i), colour);
    putpixel(roundcoord(cx - s), roundcoord(cy + i), colour);
    putpixel(roundcoord(cx - s), roundcoord(cy - i), colour);
}

}  // namespace

void line(float x1, float y1, float x2, float y2, std::int32_t colour) {
    if (!shadpixels) return;
    // dx and dy of the unclipped line serve all four clipping steps.
    float dx = x2 - x1;
    float dy = y2 - y1;
    const float left = 0.0f;
    const float right = static_cast<float>(screenwidth - 1);
    const float top = 0.0f;
    const float bottom = static_cast<float>(screenheight - 1);

    if (x1 < left) {
        if (x2 < left) return;
        clipto(x1, y1, left, dx, dy);
    } else if (x2 < left) {
        clipto(x2, y2, left, dx, dy);
    }
    if (x1 > right) {
        if (x2 > right) return;
        clipto(x1, y1, right, dx, dy);
    } else if (x2 > right) {
        clipto(x2, y2, right, dx, dy);
    }
    if (y1 < top) {
        if (y2 < top) return;
        clipto(y1, x1, top, dy, dx);
    } else if (y2 < top) {
        clipto(y2, x2, top, dy, dx);
    }
    if (y1 > bottom) {
        if (y2 > bottom) return;
        clipto(y1, x1, bottom, dy, dx);
    } else if (y2 > bottom) {
        clipto(y2, x2, bottom, dy, dx);
    }

    // Clipping leaves every endpoint within a rounding error of the bank. Lines
    // through infinities or NaNs, whose clipping cannot be computed, are dropped.
    const float w = static_cast<float>(screenwidth), h = static_cast<float>(screenheight);
    for (const float x : {x1, x2}) {
        if (!(x > -1.0f && x < w)) return;
    }
    for (const float y : {y1, y2}) {
        if (!(y > -1.0f && y < h)) return;
    }

    dx = x2 - x1;
    dy = y2 - y1;
    if (dx * dx + dy * dy < 0.1f) {
        plot(static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1), colour);
        return;
    }
    if (dx + dy < 0) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        dx = -dx;
        dy = -dy;
    }
    // The minor coordinate accumulates rounding over the walk; the one-compare
    // test per pixel keeps a drift past the edge out of memory.
    if (dy < dx) {
        const float step = dy / dx;
        if (bytesperpixel == 1) {
            for (; x1 <= x2; x1 += 1.0f) {
                const auto row = static_cast<std::int32_t>(y1);
                if (onrow(row)) plot(static_cast<std::int32_t>(x1), row, colour);
                y1 += step;
            }
        } else {
            // True colour walks whole columns from floor(x1) while they do not
            // exceed x2.
            for (auto col = static_cast<std::int32_t>(std::floor(x1));
                 static_cast<float>(col) <= x2; ++col) {
                const auto row = static_cast<std::int32_t>(y1);
                if (onrow(row) && oncolumn(col)) plot(col, row, colour);
                y1 += step;
            }
        }
    } else {
        const float step = dx / dy;
        for (; y1 <= y2; y1 += 1.0f) {
            const auto col = static_cast<std::int32_t>(x1);
            if (oncolumn(col)) plot(col, static_cast<std::int32_t>(y1), colour);
            x1 += step;
        }
    }
}

void circle(float cx, float cy, float radius, std::int32_t colour) {
    if (!putpixel) return;
    const auto limit = static_cast<float>(
        std::min(static_cast<double>(radius) / std::sqrt(2.0) + 1.0, static_cast<double>(radius)));
    // From 2^24 on, i + 1 == i in float and the walk would never end; points
    // that far out are off any bank anyway.
    constexpr float laststep = 16777216.0f;
    if (!(limit > 0.0f)) return;
    const float rr = radius * radius;
    // An infinite r^2 makes every s infinite: no point can be on the screen.
    if (!std::isfinite(rr)) return;
    const std::int64_t n = static_cast<std::int64_t>(
        std::min(std::ceil(static_cast<double>(limit)), static_cast<double>(laststep)));
    // s never grows with the step: each operation rounds monotonically, and
    // i < r keeps r^2 - i^2 from going negative.
    const auto s = [rr](std::int64_t k) {
        const auto i = static_cast<float>(k);
        return std::sqrt(rr - i * i);
    };
    // A walk no longer than the screen's width and height together costs less
    // than finding the steps to skip.
    if (n <= std::int64_t{screenwidth} + screenheight) {
        for (std::int64_t k = 0; k < n; ++k)
            circlestep(cx, cy, static_cast<float>(k), s(k), colour);
        return;
    }
    // (cx +- i, cy +- s) need i near the columns and s near the rows; the other
    // four points the other way round.
    const Steps sreachesrows = stepsreaching(s, cy, screenheight, n);
    const Steps sreachescolumns = stepsreaching(s, cx, screenwidth, n);
    std::array<Steps, 4> walks{};
    const std::array<Steps, 2> nearcolumns = stepsnear(cx, screenwidth, n);
    const std::array<Steps, 2> nearrows = stepsnear(cy, screenheight, n);
    for (int w = 0; w < 2; ++w) {
        walks[w] = {std::max(nearcolumns[w].lo, sreachesrows.lo),
                    std::min(nearcolumns[w].hi, sreachesrows.hi)};
        walks[w + 2] = {std::max(nearrows[w].lo, sreachescolumns.lo),
                        std::min(nearrows[w].hi, sreachescolumns.hi)};
    }
    std::sort(walks.begin(), walks.end(), [](Steps a, Steps b) { return a.lo < b.lo; });
    std::int64_t done = 0;  // steps below this are walked already
    for (const Steps& walk : walks) {
        for (std::int64_t k = std::max(walk.lo, done); k < walk.hi; ++k)
            circlestep(cx, cy, static_cast<float>(k), s(k), colour);
        done = std::max(done, walk.hi);
    }
}

void hspan(std::int32_t xa, std::int32_t xb, std::int32_t y, std::int32_t colour) {
    if (!shadpixels || y < 0 || y >= screenheight) return;
    const std::int32_t lo = foundation::imin(xa, xb);
    const std::int32_t hi = foundation::imax(xa, xb);
    if (hi < 0 || lo >= screenwidth) return;
    const std::int32_t start = foundation::imin(foundation::imax(lo, 0), screenwidth - 1);
    const std::int32_t end = foundation::imin(foundation::imax(hi, 0), screenwidth);
    if (bytesperpixel == 1) {
        if (end > start) {
            std::memset(shadpixels + static_cast<std::ptrdiff_t>(y) * shadpitch + start,
                        colour & 0xFF, static_cast<std::size_t>(end - start));
        }
    } else if (putpixel) {
        for (std::int32_t x = start; x < end; ++x) putpixel(x, y, colour);
    }
}

void filltriangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                  std::int32_t x3, std::int32_t y3, std::int32_t colour) {
    if (y2 <= y1 && y2 <= y3) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    } else if (y3 <= y1) {
        std::swap(x1, x3);
        std::swap(y1, y3);
    }
    if (y3 <= y2) {
        std::swap(x2, x3);
        std::swap(y2, y3);
    }
    // Each part runs only while its divisors are positive.
    std::int64_t y = foundation::imax(y1, 0);
    for (; y < y2 && y < screenheight; ++y) {
        hspan(edgex(x1, std::int64_t{x3} - x1, y - y1, std::int64_t{y3} - y1),
              edgex(x1, std::int64_t{x2} - x1, y - y1, std::int64_t{y2} - y1),
              static_cast<std::int32_t>(y), colour);
    }
    for (; y < y3 && y < screenheight; ++y) {
        hspan(edgex(x1, std::int64_t{x3} - x1, y - y1, std::int64_t{y3} - y1),
              edgex(x2, std::int64_t{x3} - x2, y - y2, std::int64_t{y3} - y2),
              static_cast<std::int32_t>(y), colour);
    }
}

}  // namespace display
