#include "pionfit/console.h"

#include <cstdarg>
#include <cstdio>

#include "pionfit/failure.h"

namespace pionfit {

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
