#include "foundation/roundtoerror.h"

#include <cmath>
#include <cstdio>

namespace foundation {

namespace {

// v rounded to a multiple of 10^place, in decimals with as many places as that needs.
std::string atplace(double v, int place) {
    const double unit = std::pow(10.0, place);
    const double rounded = std::round(v / unit) * unit;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", place < 0 ? -place : 0,
                  rounded == 0.0 ? 0.0 : rounded);
    return text;
}

std::string sign(std::string text, bool typographic) {
    if (typographic && !text.empty() && text[0] == '-') text.replace(0, 1, "\u2212");
    return text;
}

}  // namespace

RoundedValue roundtoerror(double value, double error, bool typographic) {
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
        return {sign(text, typographic), ""};
    }
    if (!(error > 0.0) || !std::isfinite(error)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.4g", value);
        return {sign(text, typographic), ""};
    }
    // The error's three leading digits, as a whole number from 100 to 999.
    int exponent = int(std::floor(std::log10(error)));
    int leading = int(std::lround(error / std::pow(10.0, exponent - 2)));
    if (leading >= 1000) {  // 999.5 and above round to the next decade
        ++exponent;
        leading = 100;
    } else if (leading < 100) {  // log10 a hair below an exact power of ten
        --exponent;
        leading = int(std::lround(error / std::pow(10.0, exponent - 2)));
    }
    int place = exponent - 1;  // two significant digits
    double shown = error;
    if (leading >= 950) {  // 0.0097 becomes 0.010
        shown = std::pow(10.0, exponent + 1);
        place = exponent;
    } else if (leading >= 355) {  // one significant digit
        place = exponent;
    }
    return {sign(atplace(value, place), typographic), atplace(shown, place)};
}

}  // namespace foundation
