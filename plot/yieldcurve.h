// The page of the useful pion yield against beam momentum from a global fit of each
// charge: the fitted yield as a line in the charge's colour with its ±1σ band, and the
// data yield of each measured set as a point with its error bar.
#pragma once

#include <vector>

#include "plot/figure.h"
#include "plot/output.h"

namespace plot {

struct YieldCurve {
    int sign = 0;  // 0 pi+, 1 pi-
    // The fit yield at each beam momentum (GeV/c, ascending), in pions per proton and GeV
    // of beam kinetic energy, with its standard error (NaN when not known).
    std::vector<double> beam, value, error;
    // The data yield of each measured set: beam momentum, yield and its error.
    struct Point {
        double beam = 0.0, value = 0.0, error = 0.0;
    };
    std::vector<Point> data;
};

// The page; synthetic adds the footnote of the synthetic sample. Values that are not
// finite are left out, and a note says how many.
Page yieldcurvepage(const std::vector<YieldCurve>& curves, bool synthetic, const FigureOptions& o);

}  // namespace plot
