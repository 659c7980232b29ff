#include "pionfit/console.h"

#include <cstdarg>
#include <cstdio>

#include "pionfit/failure.h"

namespace pionfit {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(std::size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, again);
        out.resize(std::size_t(n));
    }
    va_end(again);
    return out;
}

void warn(const std::string& text) {
    std::fprintf(stderr, "pionfit: warning: %s\n", text.c_str());
}

void note(const std::string& text) {
    std::fprintf(stderr, "pionfit: note: %s\n", text.c_str());
}

void Output::put(const std::string& text) {
    if (failed_) return;
    failed_ =
        std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0;
}

void Output::check() const {
    if (failed_) fail("cannot write to standard output");
}

}  // namespace pionfit
