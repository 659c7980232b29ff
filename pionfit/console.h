// How pionfit talks to its caller: results to standard output, warnings to standard
// error prefixed with the program's name, and printf-style formatting of both.
#pragma once

#include <string>

#include "foundation/textformat.h"

namespace pionfit {

// printf-style formatting into a new string.
using foundation::format;

// Prints "pionfit: warning: <text>" on standard error: something passed over or
// replaced, after which the command goes on.
void warn(const std::string& text);

// Prints "pionfit: note: <text>" on standard error: how something was read or
// where it came from, which needs no action.
void note(const std::string& text);

// Standard output as the commands write their results: each text goes out at once
// (so that a fit's steps show as they come); a failed write is remembered, and the
// command learns of it when it asks, after its other work is done.
class Output {
  public:
    void put(const std::string& text);
    // Throws Failure "cannot write to standard output" when a write failed.
    void check() const;

  private:
    bool failed_ = false;
};

}  // namespace pionfit
