#include "plot/layout.h"

#include <algorithm>
#include <cmath>

namespace plot {

PageLayout layoutpage(double width, double height, int n) {
    PageLayout l;
    l.width = width;
    l.height = height;
    l.scale = std::clamp(std::min(width / defaultwidth, height / defaultheight), 0.35, 4.0);
    const double s = l.scale;
    l.titley = 10 * s;
    l.subtitley = 38 * s;
    l.legendy = 62 * s;
    const double top = 88 * s, bottom = 40 * s, left = 40 * s, right = 12 * s;
    l.grid = {left, top, std::max(width - left - right, 1.0), std::max(height - top - bottom, 1.0)};

    n = std::max(n, 1);
    int columns = 1;
    double best = HUGE_VAL;
    for (int c = 1; c <= n; ++c) {
        const int rows = (n + c - 1) / c;
        const double aspect = (l.grid.w / c) / (l.grid.h / rows);
        // Cells a little wider than high suit a spectrum; empty cells cost a little.
        const double score = std::fabs(std::log(aspect / 1.3)) + 0.02 * (rows * c - n);
        if (score < best) {
            best = score;
            columns = c;
        }
    }
    const int rows = (n + columns - 1) / columns;
    const double cw = l.grid.w / columns, ch = l.grid.h / rows;
    const double padleft = 46 * s, padright = 10 * s, padtop = 20 * s, padbottom = 22 * s,
                 gap = 3 * s;
    for (int i = 0; i < n; ++i) {
        PanelRects p;
        p.cell = {l.grid.x + cw * (i % columns), l.grid.y + ch * (i / columns), cw, ch};
        const double w = std::max(cw - padleft - padright, 1.0);
        const double inner = std::max(ch - padtop - padbottom - gap, 2.0);
        const double pullh = 0.26 * inner;
        p.main = {p.cell.x + padleft, p.cell.y + padtop, w, inner - pullh};
        p.pulls = {p.main.x, p.main.y + p.main.h + gap, w, pullh};
        l.panels.push_back(p);
    }
    return l;
}

}  // namespace plot
