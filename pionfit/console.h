// How pionfit talks to its caller: results to standard output, messages to standard
// error prefixed with the program's name.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace pionfit {

// Prints "pionfit: message" to standard error; returns 1, the status of a failure.
inline int fail(const std::string& message) {
    std::fprintf(stderr, "pionfit: %s\n", message.c_str());
    return 1;
}

// Prints "pionfit: warning: problem" to standard error for each: data files passed
// over for a fallback and lines read that do not match their format are told, but
// do not stop the run.
inline void warn(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems)
        std::fprintf(stderr, "pionfit: warning: %s\n", problem.c_str());
}

// Writes text to standard output; false when that failed.
inline bool emit(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

}  // namespace pionfit
