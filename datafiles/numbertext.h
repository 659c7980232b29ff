// Numbers written as text by the importer, the same on every machine and in every
// locale (std::to_chars, decimal point "."): for messages the shortest text that
// reads back as the same double; for data files at most 15 significant digits.
//
// Fifteen digits give back any published decimal number of up to fifteen digits
// exactly even after a unit conversion has moved it by a rounding error (millibarn
// 1.19 times 1000 is 1190.0000000000002 as a double, written "1190").
#pragma once

#include <charconv>
#include <string>

namespace datafiles {

inline std::string shortesttext(double x) {
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, x);
    return std::string(text, r.ptr);
}

inline std::string decimaltext(double x) {
    char text[32];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, x, std::chars_format::general, 15);
    return std::string(text, r.ptr);
}

}  // namespace datafiles
