// pionfit profile: the chi-square of a fit profiled in one parameter (every other one
// re-minimised at each point), as a table, JSON, and with --output a picture of the
// rise against the parameter beside the parabola of the parabolic error, with the
// profile interval marked.
//
//   pionfit [--data DIR] profile --param cN|sP [--points 21] [--range LOW:HIGH]
//           [--delta D | --cl LEVEL] [--json] [--output FILE.png|svg|pdf]
//           (--momentum P --charge C | --global --charge C ...) [fit options]
//
// The range is the value -/+ 3 parabolic errors by default, cut to the parameter's
// limits (said when cut). A point or interval end below the fit's chi-square restarts
// the fit from there (said on standard error) and the profile is made again around the
// new minimum. The picture is drawn by pionfit-plot (handover.h), which runs
// the same command and prints the same table.
#pragma once

#include <string>
#include <vector>

#include "analysis/profilerun.h"
#include "analysis/resultjson.h"
#include "numerics/profile.h"
#include "pionfit/command.h"
#include "pionfit/fitselect.h"
#include "pionfit/jsonnumbers.h"
#include "pionfit/profileoptions.h"
#include "plot/figure.h"

namespace pionfit {

struct ProfileRequest {
    FitSelection fit;
    std::string param;  // "c2", "s5"
    int points = 21;
    std::string range;  // "LOW:HIGH", "" for the default
    IntervalOptions intervals;
    bool json = false;
    std::string output;          // a picture, drawn by pionfit-plot
    plot::FigureOptions figure;  // its page: --size (default 5.1 in wide), --font-size, --dpi
};

// The layer's record (analysis/profilerun.h).
using analysis::ProfileRun;

// Runs the fit selected and its profile through the layer (analysis::runprofile).
ProfileRun runprofile(const ProfileRequest& q, DataDir& d);
std::string profiletext(const ProfileRun& r);
// The record's JSON (analysis/resultjson.h), the same for the module.
using analysis::profilejson;

// Draws the run into the file (pionfit-plot only); Failure when it cannot be written.
using ProfileDrawer = void (*)(const ProfileRun& r, const std::string& output,
                               const plot::FigureOptions& figure);

// The profile command; without a drawer (pionfit) --output hands the command line to
// pionfit-plot.
Command profilecommand(CLI::App& app, const Common& common, ProfileDrawer draw);

}  // namespace pionfit
