// The options that ask for profile-likelihood intervals and say at which rise of the
// chi-square:
//
//   --minos         the interval of every fitted parameter where the chi-square,
//                   re-minimised in the others, stays within delta of its minimum
//   --delta D       that rise (default 1: one standard error of one parameter)
//   --cl LEVEL      or the rise of that confidence level for one parameter, the
//                   chi-square quantile (0.6827: 1, 0.95: 3.84)
#pragma once

#include <optional>

#include <CLI/CLI.hpp>

namespace pionfit {

struct IntervalOptions {
    bool minos = false;
    std::optional<double> delta;
    std::optional<double> cl;

    // The rise asked for (1 by default); a level of 0 or 1 ends the command (status 2).
    double rise() const;
    // --delta or --cl was given.
    bool given() const { return delta || cl; }
};

// Adds --delta and --cl (excluding each other) to cmd, and --minos with withminos.
void addintervaloptions(CLI::App& cmd, IntervalOptions& o, bool withminos);

}  // namespace pionfit
