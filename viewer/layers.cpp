#include "viewer/layers.h"

#include <cmath>

#include "blend/mixtables.h"
#include "display/graphics.h"
#include "display/primitives.h"

namespace viewer {

namespace {
constexpr int colourgrey = 7;
constexpr int colourwhite = 15;

// A screen coordinate truncated toward zero. A long boost or a deep zoom can put a
// sector corner trillions of pixels away, beyond what an int holds; such corners
// are held at a billion pixels, far outside any screen either way.
int screencoordinate(double v) {
    constexpr double limit = 1e9;
    if (!(v > -limit)) return int(-limit);
    if (v > limit) return int(limit);
    return int(v);
}
}  // namespace

int colourscale(double v, double lo, double hi) {
    if (v < lo) {
        int q = colourscale(2 * lo - v, lo, hi);
        // The mixing tables have no row or column for index 255, the top of the
        // scale; tableindex stands in the same white from the table's range, so the
        // darkened white is mid grey like every other mirrored colour.
        return blend::multiplytable[colourgrey][blend::tableindex(q)];
    }
    // Clamp in floating point before converting: a flat scale (hi equal to lo)
    // and values that are not numbers take the bottom colour, everything from hi
    // up takes the top one.
    double q = 36 * (v - lo) / (hi - lo);
    int k;
    if (hi == lo || !(q >= 0))
        k = 0;
    else if (q >= 35)
        k = 35;
    else
        k = int(q);
    return scalecolours[k];
}

double maxvalue(const datafiles::BinList& bins, int beam, int sign, bool invariant) {
    double top = 0.0;
    for (const datafiles::Bin& b : bins.items()) {
        if (b.gevc != beam || b.sign != sign) continue;
        double v = invariant ? b.w * analysis::invfactor(b.pmin, b.pmax) : b.w;
        if (v > top) top = v;
    }
    return top;
}

void drawmodelmap(analysis::ModelFn model, const double* params, int beam, float X, float Y,
                  float s, double hi) {
    const int half = display::screenheight / 2;
    const double P = beam;
    for (int x = 0; x < display::screenwidth; x += 5) {
        for (int y = 0; y < half; y += 5) {
            double pz = float(x + 2 - X) / s;
            double pt = float(Y - (y + 2)) / s;
            double p = std::sqrt(pz * pz + pt * pt);
            double theta = std::atan2(pt, pz);
            double v = model(p, theta, P, params);
            display::fillrect(x, y, 5, 5, colourscale(v, 0, hi));
        }
    }
}

void drawbins(const datafiles::BinList& bins, int beam, int sign, float X, float Y, float s,
              double hi, double phi, bool invariant) {
    for (const datafiles::Bin& b : bins.items()) {
        if (b.gevc != beam || b.sign != sign) continue;
        double f = invariant ? analysis::invfactor(b.pmin, b.pmax) : 1.0;
        int cval = colourscale(invariant ? b.w * f : b.w, 0, hi);
        int clow = colourscale(invariant ? (b.w - b.e) * f : b.w - b.e, 0, hi);
        int chigh = colourscale(invariant ? (b.w + b.e) * f : b.w + b.e, 0, hi);

        // Corners 1..4: (pmin, thmin), (pmin, thmax), (pmax, thmin), (pmax, thmax).
        const double cp[4] = {b.pmin, b.pmin, b.pmax, b.pmax};
        const double ct[4] = {b.thmin, b.thmax, b.thmin, b.thmax};
        int sx[4], up[4], down[4];
        for (int k = 0; k < 4; ++k) {
            double pz = cp[k] * std::cos(ct[k]);
            double pt = cp[k] * std::sin(ct[k]);
            analysis::boostpz(&pz, pt, -phi);
            sx[k] = screencoordinate(X + s * pz);
            up[k] = screencoordinate(Y - s * pt);
            down[k] = screencoordinate(Y + s * pt);
        }
        display::filltriangle(sx[0], up[0], sx[1], up[1], sx[3], up[3], cval);
        display::filltriangle(sx[0], up[0], sx[2], up[2], sx[3], up[3], cval);
        display::filltriangle(sx[0], down[0], sx[1], down[1], sx[3], down[3], clow);
        display::filltriangle(sx[0], down[0], sx[2], down[2], sx[3], down[3], chigh);
    }
    display::line(X - 2.0f, Y, X + 2.0f, Y, colourwhite);
    display::line(X, Y - 2.0f, X, Y + 2.0f, colourwhite);
}

void drawprobmap(const numerics::Matrix& map, double dz, double dt, float X, float Y, float s) {
    for (int i = map.rows() - 1; i >= 0; --i)
        for (int j = map.columns() - 1; j >= 0; --j)
            display::circle(float(X + (i + 0.5) * dz * s), float(Y - (j + 0.5) * dt * s),
                            float(s * dt * map[i][j]), colourwhite);
}

}  // namespace viewer
