// Where things go on a page: the header (title, subtitle, legend), the grid of
// panels with their pull strips, and the margins for the shared axis labels. Pure
// geometry, so that tests can look at the right places of a rendered picture.
#pragma once

#include <vector>

#include "plot/canvas.h"
#include "plot/pagesize.h"

namespace plot {

struct PanelRects {
    Rect cell;   // the panel's share of the grid
    Rect main;   // data area of the cross-section
    Rect pulls;  // data area of the pull strip beneath it
};

struct PageLayout {
    double width = 0.0, height = 0.0;
    double scale = 1.0;  // font and line scale relative to the default page
    double titley = 0.0, subtitley = 0.0, legendy = 0.0;  // text base rows
    Rect grid;                                            // all panels
    std::vector<PanelRects> panels;
};

// Lays out a page of n panels (n >= 1; a page without panels uses n = 1) in as many
// columns as keep the cells closest to a landscape shape.
PageLayout layoutpage(double width, double height, int n);

}  // namespace plot
