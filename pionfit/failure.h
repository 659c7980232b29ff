// How a pionfit command ends when it cannot go on: it throws a Failure anywhere, and
// main catches it once, prints "pionfit: <message>" on standard error and ends with
// the failure's status. The data folder's own errors (analysis::DataFolderError) end
// the command the same way, with status 1.
//
// Status 1 is a failure (an input that cannot be read, an output that cannot be
// written, a fit that did not converge); status 2 a command line that cannot be
// understood, as the option parser's own errors.
#pragma once

#include <stdexcept>
#include <string>

namespace pionfit {

class Failure : public std::runtime_error {
  public:
    Failure(const std::string& message, int status)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

  private:
    int status_;
};

// Ends the command with status 1.
[[noreturn]] inline void fail(const std::string& message) {
    throw Failure(message, 1);
}

// Ends the command with status 2: options that do not go together.
[[noreturn]] inline void usage(const std::string& message) {
    throw Failure(message, 2);
}

}  // namespace pionfit
