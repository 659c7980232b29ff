// Whole pages: the page of one data set and the page of the pion yields of all sets,
// each as a Page (its size in points and what draws it) for writepages. Text and line
// sizes follow the figure's font size; a page whose height the options leave open
// gets the height its panels need.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "plot/dataset.h"
#include "plot/figure.h"
#include "plot/layout.h"
#include "plot/output.h"

namespace plot {

// The pull strip under each panel spans -pullrange to +pullrange; bars of larger
// pulls are cut at its edge, where an arrowhead points on.
inline constexpr double pullrange = 5.0;
// The dashed guides of the strip.
inline constexpr double pullguide = 3.0;

// The page title's first line, e.g. "π⁺ from 8 GeV/c protons on tantalum", as markup.
std::string datasettitle(int gevc, int sign);

// A parameter file named by the user as the pages show it: as written, or only its
// last part when it is an absolute path.
std::string sourcename(const std::string& path);

// The layout of a data set's page, as datasetpage draws it; page comes from
// makedatasetpage(in, logy, o).
PageLayout datasetlayout(const DataSetInput& in, const DataSetPage& page, const FigureOptions& o,
                         bool logy);

// One data set's page: a panel per selected angle bin with data, model and pulls, the
// title with the parameter source and quality, one legend, the parameter box when
// asked for, and notes on anything left out. The page keeps copies of what it draws.
Page datasetpage(const DataSetInput& in, const DataSetPage& page, const FigureOptions& o,
                 bool logy);

// The yields of one data set, in pions per proton and GeV of beam kinetic energy.
struct YieldEntry {
    int gevc = 0, sign = 0;
    double data = 0.0, extended = 0.0;
    // Their standard errors from the bins' errors; NaN when not known.
    double dataerror = std::numeric_limits<double>::quiet_NaN();
    double extendederror = std::numeric_limits<double>::quiet_NaN();
    std::optional<double> fit;       // none without parameters
    std::optional<double> fiterror;  // none without a covariance
    bool unconverged = false;        // fit is of a fit that did not converge: hollow, no error
};

// The yields against beam momentum, pi+ and pi- in two colours, with their error
// bars. note (may be empty) is shown under the title, e.g. why yields are missing;
// synthetic adds the footnote of the synthetic sample.
Page yieldpage(const std::vector<YieldEntry>& yields, const std::string& note, bool synthetic,
               const FigureOptions& o);

}  // namespace plot
