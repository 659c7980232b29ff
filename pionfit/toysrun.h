// pionfit toys: toy experiments of a fit (numerics/toys.h): pseudo-data from the
// fitted model with the data's errors (Gaussian; with --correlated from the
// covariance), each refitted from the fitted parameters; per parameter the mean and
// width of the pulls (fitted - true) / error and the coverage of the 1 sigma interval
// (parabolic and, with --minos, profile), each with its statistical error.
//
//   pionfit [--data DIR] toys [--n 1000] [--threads N] [--seed S] [--minos [--delta D |
//           --cl LEVEL]] [--json] [--quiet] [--output FILE.png|svg|pdf]
//           (--momentum P --charge C | --global --charge C ...) [fit options]
//
// Every core by default, never more threads than cores or toys (a larger --threads is
// lowered, and said); a toy per task; the same seed gives the same numbers on any
// number of threads (the JSON holds the timing and the thread count only under
// "seconds" and "threads"). A terminal shows a progress line; Ctrl+C ends the run
// after the toys under way, with the statistics of the toys done (status 130).
#pragma once

#include <cstdint>
#include <string>

#include "analysis/profilerun.h"
#include "analysis/resultjson.h"
#include "numerics/toys.h"
#include "pionfit/command.h"
#include "pionfit/fitselect.h"
#include "pionfit/jsonnumbers.h"
#include "pionfit/profileoptions.h"
#include "plot/figure.h"

namespace pionfit {

struct ToysRequest {
    FitSelection fit;
    int n = 1000;
    int threads = 0;  // 0: every core
    std::uint64_t seed = 1;
    IntervalOptions intervals;
    bool json = false;
    bool quiet = false;
    std::string output;
    plot::FigureOptions figure;  // its page: --size (default page), --font-size, --dpi
};

// The layer's record (analysis/profilerun.h).
using analysis::ToysRun;

std::string toystext(const ToysRun& r);
// The record's JSON (analysis/resultjson.h), the same for the module.
using analysis::toysjson;

using ToysDrawer = void (*)(const ToysRun& r, const std::string& output,
                            const plot::FigureOptions& figure);
Command toyscommand(CLI::App& app, const Common& common, ToysDrawer draw);

}  // namespace pionfit
