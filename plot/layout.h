// Where things go on a page: the header (title, subtitle, legend), the grid of panel
// cells with their pull strips, a cell for the legend and parameter box when they go
// inside, the notes at the bottom and the margins for the shared axis labels. Pure
// geometry in points, from the text size and the heights of the header's parts, so
// that tests can look at the right places of a drawn picture.
#pragma once

#include <vector>

#include "plot/canvas.h"

namespace plot {

// The smaller text of tick labels, panel titles, legend and notes for a font size.
inline double smallsize(double fontsize) {
    return fontsize * 8.0 / 9.0;
}

struct PanelRects {
    Rect cell;   // the panel's share of the grid
    Rect main;   // data area of the cross-section
    Rect pulls;  // data area of the pull strip beneath it
};

// Heights in points of the parts of a page around the grid, 0 for a part left out.
struct PageParts {
    double title = 0.0;     // the title and label, in one row or two
    double subtitle = 0.0;  // lines under the title
    double legend = 0.0;    // the legend's rows across the top
    double notes = 0.0;     // lines under the x axis label
    double cell = 0.0;      // the least height of a cell (what an info cell holds)
};

struct PageLayout {
    double width = 0.0, height = 0.0;
    double fontsize = 9.0;
    double titley = 0.0, subtitley = 0.0, legendy = 0.0, notey = 0.0;  // tops of the parts
    double xlabely = 0.0;                                              // bottom of the x axis label
    double ylabelx = 0.0;  // centre of the rotated y axis label
    Rect grid;             // all cells
    std::vector<PanelRects> panels;
    std::vector<Rect> info;  // the cells after the panels, for the legend and parameter box
    bool cramped = false;    // a panel's data area is lower than three lines of small text
};

// Lays out a page width points wide with n panels (n >= 1; a page without panels
// uses n = 1) and info cells more. A height of 0 chooses it: as many
// columns as cells of at least 1.55 in (at 9 pt text) fit, rows of cells 1.3 times
// wider than high but at least parts.cell high, the whole at most maxautoheight
// (figure.h). A given height keeps the cells closest to that shape. When a free cell
// after the panels is lower than parts.cell, the info cells go side by side into a
// row of their own under the panels, parts.cell high.
PageLayout layoutpage(double width, double height, double fontsize, int n, int info,
                      const PageParts& parts);

}  // namespace plot
