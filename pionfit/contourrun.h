// pionfit contour: the contours of two parameters of a fit, where the chi-square
// profiled in both (every other parameter re-minimised) rises by the delta of each
// level (1 sigma: 2.30, 2 sigma: 6.18 for two parameters), traced along rays from the
// minimum (numerics/profile.h), as a table, JSON, and with --output a picture beside
// the Hessian ellipse.
//
//   pionfit [--data DIR] contour --params cN,cM [--levels 1,2] [--json]
//           [--output FILE.png|svg|pdf] (--momentum P --charge C | --global ...) [fit options]
//
// --params names the two parameters here, so the fit's start file is --start FILE.
// A lower minimum found on a ray restarts the fit from it (said on standard error), and
// the contours are traced again around the new minimum.
#pragma once

#include <string>
#include <vector>

#include "analysis/profilerun.h"
#include "analysis/resultjson.h"
#include "numerics/profile.h"
#include "pionfit/command.h"
#include "pionfit/fitselect.h"
#include "pionfit/jsonnumbers.h"
#include "plot/figure.h"

namespace pionfit {

struct ContourRequest {
    FitSelection fit;
    std::vector<std::string> params;          // two names
    std::vector<double> levels = {1.0, 2.0};  // in standard errors of one parameter
    bool json = false;
    std::string output;
    plot::FigureOptions figure;  // its page: --size (default 5.1 in wide), --font-size, --dpi
};

// The layer's record and its helpers (analysis/profilerun.h).
using analysis::contourcurve;
using analysis::contourdelta;
using analysis::ContourRun;

// Runs the fit selected and its contours through the layer (analysis::runcontour).
ContourRun runcontour(const ContourRequest& q, DataDir& d);
std::string contourtext(const ContourRun& r);
// The record's JSON (analysis/resultjson.h), the same for the module.
using analysis::contourjson;

using ContourDrawer = void (*)(const ContourRun& r, const std::string& output,
                               const plot::FigureOptions& figure);
Command contourcommand(CLI::App& app, const Common& common, ContourDrawer draw);

}  // namespace pionfit
