#include "plot/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace plot {

namespace {

// Floor and ceiling that forgive the last bits of a quotient (0.3 / 0.1 is
// 2.9999999999999996), so a limit on a tick is not pushed one step outward.
double slack(double x) {
    return 1e-9 + 8.0 * std::numeric_limits<double>::epsilon() * std::fabs(x);
}
double floorloose(double x) {
    return std::floor(x + slack(x));
}
double ceilloose(double x) {
    return std::ceil(x - slack(x));
}

// 1, 2 or 5 times a power of ten, the smallest such value not below rough.
double nicestep(double rough) {
    double k = std::floor(std::log10(rough));
    const double r = rough / std::pow(10.0, k);
    double m = r <= 1.0 + 1e-12 ? 1.0 : r <= 2.0 + 1e-12 ? 2.0 : r <= 5.0 + 1e-12 ? 5.0 : 10.0;
    if (m == 10.0) {
        m = 1.0;
        k += 1.0;
    }
    // Negative powers by division: 1 / 1e5 is the double nearest 1e-5, pow(10, -5) not always.
    return k >= 0 ? m * std::pow(10.0, k) : m / std::pow(10.0, -k);
}

std::string decimal(double v, int places) {
    if (v == 0.0) v = 0.0;  // no "-0"
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", places, std::fabs(v));
    const bool negative = v < 0.0 && std::strtod(text, nullptr) != 0.0;
    return negative ? "\u2212" + std::string(text) : std::string(text);
}

std::string power(int k) {
    return "10<sup>" + (k < 0 ? "\u2212" + std::to_string(-k) : std::to_string(k)) + "</sup>";
}

}  // namespace

Axis linearaxis(double min, double max, int maxticks) {
    Axis a;
    maxticks = std::max(maxticks, 1);
    if (!std::isfinite(min) || !std::isfinite(max)) {
        min = 0.0;
        max = 1.0;
    }
    if (min > max) std::swap(min, max);
    if (min == max) {
        const double half = min == 0.0 ? 1.0 : 0.1 * std::fabs(min);
        min -= half;
        max += half;
    }
    // Divided before subtracting so that the widest finite range does not overflow.
    const double step = nicestep(max / maxticks - min / maxticks);
    if (!(step > 0.0) || !std::isfinite(step)) {
        // A range below the resolution of the doubles: widen it around its middle.
        const double middle = 0.5 * min + 0.5 * max;
        return linearaxis(middle - 1.0, middle + 1.0, maxticks);
    }
    const double klo = floorloose(min / step), khi = ceilloose(max / step);
    a.step = step;
    a.lo = klo * step;
    a.hi = khi * step;
    if (!std::isfinite(a.lo)) a.lo = min;
    if (!std::isfinite(a.hi)) a.hi = max;
    const double n = std::min(khi - klo, 4.0 * maxticks + 4.0);
    for (double i = 0; i <= n; ++i) {
        const double v = (klo + i) * step;
        if (std::isfinite(v) && v >= a.lo && v <= a.hi) a.ticks.push_back(v);
    }
    const double tolerance = 1e-6 * (max / 2 - min / 2);
    if (!(a.lo < a.hi) || a.lo > min + tolerance || a.hi < max - tolerance) {
        // Steps finer than the doubles can tell apart at this magnitude.
        a.lo = min;
        a.hi = max;
        a.ticks.clear();
    }
    if (a.ticks.size() < 2) a.ticks = {a.lo, a.hi};
    return a;
}

Axis logaxis(double min, double max, int maxticks) {
    Axis a;
    a.log = true;
    maxticks = std::max(maxticks, 1);
    if (!(max > 0.0) || !std::isfinite(max)) {
        min = 1.0;
        max = 10.0;
    }
    if (!(min > 0.0) || !std::isfinite(min) || min > max) min = max / 10.0;
    if (!(min > 0.0)) min = std::numeric_limits<double>::min();  // max was subnormal
    int klo = int(floorloose(std::log10(min)));
    int khi = int(ceilloose(std::log10(max)));
    // Keep the decades within the finite positive doubles.
    klo = std::max(klo, -307);
    khi = std::min(khi, 308);
    if (khi <= klo) {
        if (khi < 308)
            ++khi;
        else
            --klo;
    }
    const int every = (khi - klo + maxticks - 1) / maxticks;
    a.step = every;
    a.lo = std::pow(10.0, klo);
    a.hi = std::pow(10.0, khi);
    for (int k = klo; k <= khi; k += every) a.ticks.push_back(std::pow(10.0, k));
    if (a.ticks.size() < 2) a.ticks.push_back(a.hi);
    if (khi - klo <= 6)
        for (int k = klo; k < khi; ++k)
            for (int m = 2; m <= 9; ++m) a.minor.push_back(m * std::pow(10.0, k));
    return a;
}

std::string ticklabel(const Axis& axis, double v) {
    if (axis.log) return power(int(std::lround(std::log10(v))));
    const double largest = std::max(std::fabs(axis.lo), std::fabs(axis.hi));
    if (largest >= 1e6 || axis.step < 1e-4) {
        if (v == 0.0) return "0";
        // Mantissa and power of ten, the mantissa with the places the step needs.
        const int k = int(std::floor(std::log10(largest)));
        const double scaled = v / std::pow(10.0, k);
        const int places =
            std::max(0, int(std::ceil(-std::log10(axis.step / std::pow(10.0, k)) - 1e-9)));
        return decimal(scaled, std::min(places, 15)) + "\u00d7" + power(k);
    }
    const int places = std::max(0, int(std::ceil(-std::log10(axis.step) - 1e-9)));
    return decimal(v, places);
}

double axisfraction(const Axis& axis, double v) {
    if (axis.log) return std::log(v / axis.lo) / std::log(axis.hi / axis.lo);
    return (v - axis.lo) / (axis.hi - axis.lo);
}

}  // namespace plot
