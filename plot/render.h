// Drawing of whole pages on a cairo context: the page of one data set, and the page
// of the pion yields of all sets. The context belongs to the caller; each function
// paints the whole page (white background first).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <cairo.h>

#include "plot/dataset.h"
#include "plot/layout.h"

namespace plot {

// The pull strip under each panel spans -pullrange to +pullrange; bars of larger
// pulls are cut at its edge.
inline constexpr double pullrange = 5.0;

// The page title's first line, e.g. "π⁺ from 8 GeV/c protons on tantalum", as markup.
std::string datasettitle(int gevc, int sign);

// One data set's page: a panel per angle bin with data, model and pulls, the title
// with the parameter source and quality, one legend, and notes on anything left out.
// page comes from makedatasetpage(in, logy).
void drawdatasetpage(cairo_t* cr, double width, double height, const DataSetInput& in,
                     const DataSetPage& page, bool logy);

// The yields of one data set, in pions per proton and GeV of beam kinetic energy.
struct YieldEntry {
    int gevc = 0, sign = 0;
    double data = 0.0, extended = 0.0;
    std::optional<double> fit;       // none without parameters
    std::optional<double> fiterror;  // none without a covariance
};

// The yields against beam momentum, pi+ and pi- in two colours. note (may be empty)
// is shown under the title, e.g. why yields are missing.
void drawyieldpage(cairo_t* cr, double width, double height, const std::vector<YieldEntry>& yields,
                   const std::string& note);

}  // namespace plot
