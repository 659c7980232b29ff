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

struct ContourRun {
    SelectedFit fit;  // after any restart
    int a = 0, b = 0;
    std::vector<double> levels;
    numerics::Contours contours;  // one per level
};

// The rise of the two-parameter chi-square whose region has the probability of a
// one-parameter interval of `level` standard errors: 2.30 for 1, 6.18 for 2.
double contourdelta(double level);

ContourRun runcontour(const ContourRequest& q, DataDir& d);
std::string contourtext(const ContourRun& r);
// {"fit", "params": [a, b], "values", "errors", "correlation", "chisquare", "restarts",
// "contours": [{"level", "delta", "points": [[x, y], ...], "status": [...], "missing":
// [{"angle", "status"}], "ellipse": [[x, y], ...]}]}
Json contourjson(const ContourRun& r);

using ContourDrawer = void (*)(const ContourRun& r, const std::string& output,
                               const plot::FigureOptions& figure);
Command contourcommand(CLI::App& app, const Common& common, ContourDrawer draw);

// The points of a contour on the curve (found, or at a limit), as (x, y).
std::vector<std::pair<double, double>> contourcurve(const numerics::Contour& c);

}  // namespace pionfit
