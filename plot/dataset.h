// What one page of a data set shows, worked out before any drawing: the bins grouped
// into one panel per distinct angle bin, with values, model averages, pulls, the model
// curve at each panel's mid angle and its uncertainty band, and the axis ranges.
//
// Units: the data and the model are held in barn per GeV/c per steradian (c_1 in
// barn); the pages show millibarn, so every cross-section here is multiplied by
// millibarnperbarn on the way in. Momenta in GeV/c, angles in rad.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/bin.h"
#include "datafiles/modelparams.h"
#include "plot/band.h"
#include "plot/figure.h"
#include "plot/ticks.h"

namespace numerics {
struct FitResult;
}

namespace plot {

inline constexpr double millibarnperbarn = 1000.0;

// How well the parameters describe the set, for the title.
struct Quality {
    double chisquare = 0.0;
    int ndf = 0;
    double pvalue = 0.0;  // NaN when not known
};

// Everything one data-set page needs; the caller owns and fills it.
struct DataSetInput {
    int gevc = 0;                                  // beam momentum, GeV/c
    int sign = 0;                                  // 0 pi+, 1 pi-
    std::vector<datafiles::Bin> bins;              // the set's bins, in list order
    std::optional<datafiles::ModelParams> params;  // none: data only
    // The fit that gave params, when they were fitted here; with its errors, the
    // model's band is their covariance propagated to the curve.
    std::shared_ptr<const numerics::FitResult> fit;
    // The set's normalisation factor in a global fit: the model drawn, its bin
    // averages, the pulls and the band are of factor x the model at params (the shared
    // parameters), the band from the covariance of all of them (band.h).
    ModelScale scale;
    // The fit stopped before it converged (iteration limit, ...): the page says so,
    // and neither the band nor the parameter box shows its errors, which mean nothing.
    bool unconverged = false;
    std::string source;              // where params come from, for the title
    std::optional<Quality> quality;  // of params against bins
    bool synthetic = false;          // the bundled synthetic sample: the page says so
};

// One bin as drawn, cross-sections in mb/(GeV/c sr).
struct PanelPoint {
    double pmin = 0.0, pmax = 0.0;
    double value = 0.0, error = 0.0;
    double average = 0.0;  // model bin average; NaN without parameters
    double pull = 0.0;     // (value - average) / error; NaN when not defined
    bool drawn = true;     // false: left out (not finite, or not positive on a log axis)
    bool averagedrawn = true;
};

struct CurvePoint {
    double p = 0.0;
    double value = 0.0;  // model at the panel's mid angle, mb/(GeV/c sr)
    double sigma = 0.0;  // its standard deviation; NaN without the fit's errors
};

struct Panel {
    double thmin = 0.0, thmax = 0.0;
    bool las = false;                // large-angle bins (thmin above 0.3 rad)
    std::vector<PanelPoint> points;  // by ascending pmin
    std::vector<CurvePoint> curve;   // empty without parameters
    Axis x, y;
};

struct DataSetPage {
    std::vector<Panel> panels;  // in the order the options ask for
    int leftout = 0;            // data values and model averages left out of the drawing
    bool band = false;          // the curve carries sigma
    int unselected = 0;         // angle bins that --theta or --panels leave out
    int hiddenpanels = 0;       // selected angle bins beyond maxpanels, not drawn
};

// The most panels a page holds; a selection of more angle bins shows the first ones.
inline constexpr std::size_t maxpanels = 48;

// Number of points of each panel's model curve.
inline constexpr int curvepoints = 161;

// Groups the bins by angle bin, orders and selects the angle bins as o says (order,
// theta, panels), then converts and evaluates the selected ones; logy selects a
// logarithmic value axis. A forward panel's momentum axis ends at the beam momentum.
DataSetPage makedatasetpage(const DataSetInput& in, bool logy, const FigureOptions& o = {});

}  // namespace plot
