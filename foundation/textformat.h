// printf-style formatting into a new string, for every library and program that words
// its results (the fit layer's notes, pionfit's tables).
#pragma once

#include <string>

namespace foundation {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace foundation
