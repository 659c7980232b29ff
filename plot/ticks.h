// Axis ranges and "nice" tick values for the plots: linear axes step in 1, 2 or 5
// times a power of ten, logarithmic axes in whole decades. Every routine accepts any
// input (reversed, equal or non-finite limits) and always returns a usable axis with
// lo < hi, both finite, and at least two ticks.
#pragma once

#include <string>
#include <vector>

namespace plot {

struct Axis {
    double lo = 0.0, hi = 1.0;  // the drawn range; for a log axis the values, not exponents
    bool log = false;
    double step = 0.2;          // linear: tick spacing; log: decades per tick
    std::vector<double> ticks;  // labelled tick values, ascending, all within [lo, hi]
    std::vector<double> minor;  // log axes of few decades: 2..9 times each decade
};

// A linear axis covering [min, max], widened outward to whole steps, with at most
// about maxticks intervals. Equal limits give a range around the value; non-finite
// limits give 0 to 1.
Axis linearaxis(double min, double max, int maxticks = 5);

// A logarithmic axis from the decade at or below min to the decade at or above max.
// Needs positive limits: a non-positive or non-finite min falls back to a decade
// below max, and without a positive finite max the axis is 1 to 10. Spans of more
// than maxticks decades label every second (third, ...) decade.
Axis logaxis(double min, double max, int maxticks = 6);

// The label of tick value v of the axis as Pango markup: plain decimals with as many
// places as the step needs ("0.25", "−3" with a true minus sign), or 10<sup>k</sup>
// for log axes and for values too large or small for decimals.
std::string ticklabel(const Axis& axis, double v);

// Position of value v on the axis as a fraction, 0 at lo and 1 at hi (logarithmic for
// a log axis); v must be positive on a log axis.
double axisfraction(const Axis& axis, double v);

}  // namespace plot
