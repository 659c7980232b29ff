// What one page of a data set shows, worked out before any drawing: the bins grouped
// into one panel per distinct angle bin, with values, model averages, pulls, the model
// curve at each panel's mid angle and its uncertainty band, and the axis ranges.
//
// Units: the data and the model are held in barn per GeV/c per steradian (c_1 in
// barn); the pages show millibarn, so every cross-section here is multiplied by
// millibarnperbarn on the way in. Momenta in GeV/c, angles in rad.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "datafiles/bin.h"
#include "datafiles/modelparams.h"
#include "plot/propagate.h"
#include "plot/ticks.h"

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
    std::optional<Covariance> covariance;          // of params; gives the band
    std::string source;                            // where params come from, for the title
    std::optional<Quality> quality;                // of params against bins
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
    double sigma = 0.0;  // its standard deviation; NaN without a covariance
};

struct Panel {
    double thmin = 0.0, thmax = 0.0;
    bool las = false;                // large-angle bins (thmin above 0.3 rad)
    std::vector<PanelPoint> points;  // by ascending pmin
    std::vector<CurvePoint> curve;   // empty without parameters
    Axis x, y;
};

struct DataSetPage {
    std::vector<Panel> panels;  // LAS rows by angle, then forward angle bins by angle
    int leftout = 0;            // data values and model averages left out of the drawing
    bool band = false;          // the curve carries sigma
    int hiddenpanels = 0;       // angle bins beyond maxpanels, not drawn
};

// The most panels a page holds; a set with more angle bins shows the first ones.
inline constexpr std::size_t maxpanels = 48;

// Number of points of each panel's model curve.
inline constexpr int curvepoints = 161;

// Groups, converts and evaluates; logy selects a logarithmic value axis.
DataSetPage makedatasetpage(const DataSetInput& in, bool logy);

}  // namespace plot
