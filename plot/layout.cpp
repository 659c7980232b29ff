#include "plot/layout.h"

#include <algorithm>
#include <cmath>

#include "plot/figure.h"

namespace plot {

namespace {

// The width of a cell and its shape: wider than high suits a spectrum.
constexpr double mincellwidth = 1.55 * 72.0;  // at 9 pt text
constexpr double cellaspect = 1.3;

// The room above a cell's contents, for a panel's title.
double celltop(double fontsize) {
    return 1.4 * smallsize(fontsize);
}

// The page with the info cells in the grid's free cells after the panels, or, with
// band above 0, side by side in a row band points high under the panels.
PageLayout place(double width, double height, double fontsize, int n, int info,
                 const PageParts& parts, double band) {
    PageLayout l;
    l.width = width;
    l.fontsize = fontsize;
    const double f = fontsize, s = smallsize(fontsize), margin = 0.4 * f;
    double y = margin;
    l.titley = y;
    y += parts.title;
    l.subtitley = y;
    y += parts.subtitle;
    l.legendy = y;
    y += parts.legend;
    const double top = y + 0.3 * f;
    const double xlabel = 1.45 * f, bottom = margin + xlabel + parts.notes;
    const double left = margin + 1.5 * f, right = margin;
    const double gridw = std::max(width - left - right, 1.0);

    const int cells = n + (band > 0.0 ? 0 : info);
    int columns = 1;
    if (height > 0.0) {
        double best = HUGE_VAL;
        const double gridh = std::max(height - top - bottom - band, 1.0);
        for (int c = 1; c <= cells; ++c) {
            const int rows = (cells + c - 1) / c;
            const double aspect = (gridw / c) / (gridh / rows);
            // Empty cells cost a little.
            const double score =
                std::fabs(std::log(aspect / cellaspect)) + 0.02 * (rows * c - cells);
            if (score < best) {
                best = score;
                columns = c;
            }
        }
        l.height = height;
    } else {
        columns = std::clamp(int(gridw / (mincellwidth * f / 9.0)), 1, cells);
        const int rows = (cells + columns - 1) / columns;
        const double cellh = std::max((gridw / columns) / cellaspect, parts.cell);
        l.height = std::min(top + rows * cellh + band + bottom, maxautoheight);
    }
    l.grid = {left, top, gridw, std::max(l.height - top - bottom, 1.0)};
    // A page too low for the row of info cells: they take the whole grid, too low
    // still, and the page says it is cramped.
    if (band > l.grid.h) {
        band = l.grid.h;
        l.cramped = true;
    }
    l.xlabely = l.height - margin - parts.notes;
    l.notey = l.xlabely;
    l.ylabelx = margin + 0.6 * f;

    const int rows = (cells + columns - 1) / columns;
    const double cw = l.grid.w / columns, ch = std::max(l.grid.h - band, 1.0) / rows;
    const double padleft = 3.2 * s, padright = 0.5 * f, padtop = celltop(f), padbottom = 1.5 * s;
    const double gap = 0.25 * f;
    for (int i = 0; i < cells; ++i) {
        PanelRects p;
        p.cell = {l.grid.x + cw * (i % columns), l.grid.y + ch * (i / columns), cw, ch};
        const double w = std::max(cw - padleft - padright, 1.0);
        const double inner = std::max(ch - padtop - padbottom - gap, 2.0);
        // The strip keeps room for its two labels, but never more than 45 % of the cell.
        const double pullh = std::max(0.27 * inner, std::min(2.6 * s, 0.45 * inner));
        p.main = {p.cell.x + padleft, p.cell.y + padtop, w, inner - pullh};
        p.pulls = {p.main.x, p.main.y + p.main.h + gap, w, pullh};
        if (i < n) {
            l.panels.push_back(p);
            l.cramped = l.cramped || p.main.h < 3.0 * s;
        } else {
            l.info.push_back({p.cell.x + 0.3 * f, p.cell.y + padtop, cw - 0.6 * f, ch - padtop});
        }
    }
    const double bw = l.grid.w / std::max(info, 1);
    for (int k = 0; band > 0.0 && k < info; ++k)
        l.info.push_back({l.grid.x + bw * k + 0.3 * f, l.grid.y + l.grid.h - band + padtop,
                          bw - 0.6 * f, band - padtop});
    return l;
}

}  // namespace

PageLayout layoutpage(double width, double height, double fontsize, int n, int info,
                      const PageParts& parts) {
    n = std::max(n, 1);
    info = std::max(info, 0);
    PageLayout l = place(width, height, fontsize, n, info, parts, 0.0);
    // A free cell lower than what it holds (the page's height is given, or at its
    // most; parts.cell counts the cell's top margin, which its info rectangle leaves
    // out; a hundredth of a point for rounding): the info cells go into a row of
    // their own under the panels.
    if (!l.info.empty() && l.info.front().h + celltop(fontsize) < parts.cell - 0.01)
        l = place(width, height, fontsize, n, info, parts, parts.cell);
    return l;
}

}  // namespace plot
