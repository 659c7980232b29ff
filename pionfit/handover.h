// Handing a command to one of pionfit's helper programs: pionfit-plot draws, so that
// pionfit itself never loads the drawing libraries.
//
// The helper is looked for beside the running program (the build tree, or a folder
// holding both), then in the installed helpers' folder relative to it
// (pv::helpersfrombin, e.g. ../libexec/pionview). It replaces the running process
// with the same command line, so its output, messages and exit status are the
// command's own.
#pragma once

#include <string>

namespace pionfit {

// Runs the helper program of that name with argv (null-terminated) in place of this
// process, for the command named; returns only by throwing Failure when no helper
// could be started: "<command> needs the program <helper>, which is not installed
// (looked for <paths>)".
[[noreturn]] void handover(const std::string& command, const std::string& helper, char** argv);

}  // namespace pionfit
