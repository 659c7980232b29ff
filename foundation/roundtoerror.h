// A measured value and its standard error as text, each to the precision the error
// warrants, by the rounding rule of the Particle Data Group: the error's three
// leading digits decide how many significant digits it keeps (100 to 354: two;
// 355 to 949: one; 950 to 999: the error is rounded up to 1000 and keeps two), and
// the value is rounded to the same decimal place. For text meant for people; files
// and JSON keep every digit.
#pragma once

#include <string>

namespace foundation {

struct RoundedValue {
    std::string value;  // e.g. "1.63", "-0.0042", "12300"
    std::string error;  // e.g. "0.05", "0.0011", "600"; empty when there is no error
};

// value and error rounded as above, in plain decimals (no exponent), with a true
// minus sign (U+2212) for negative values when typographic is set and an ASCII
// hyphen otherwise. An error that is not positive and finite gives the value to
// four significant digits and an empty error; a value that is not finite gives
// "nan", "inf" or "-inf".
RoundedValue roundtoerror(double value, double error, bool typographic = false);

}  // namespace foundation
