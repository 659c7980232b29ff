/*
 * Measures the text with a first pass that writes nothing, then prints it into a string of that
 * size.
 */
#include "foundation/textformat.h"

#include <cstdarg>
#include <cstdio>

namespace foundation {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        // The extra byte holds the terminating null, which the second resize drops.
        out.resize(std::size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, again);
        out.resize(std::size_t(n));
    }
    va_end(again);
    return out;
}

}  // namespace foundation
