// What main does in both programs, pionfit and pionfit-plot: builds the command line
// from the commands given, parses it, runs the command named and turns its end into
// the exit status (command.h, failure.h).
#pragma once

#include <initializer_list>

#include "pionfit/command.h"

namespace pionfit {

// The exit status: the command's, 2 for a command line that cannot be understood (the
// usage text on standard error), or that of the Failure it threw, after printing
// "pionfit: <message>" on standard error.
int runprogram(int argc, char** argv, std::initializer_list<CommandAdder> commands);

}  // namespace pionfit
