#include "plot/chart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "plot/ticks.h"

namespace plot {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The finite range of values, widened by the marks; none when there is nothing finite.
std::pair<double, double> extent(const std::vector<double>& values,
                                 const std::vector<double>& marks) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const std::vector<double>* v : {&values, &marks})
        for (double x : *v)
            if (std::isfinite(x)) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    if (!(lo <= hi)) return {nan, nan};
    return {lo, hi};
}

Axis axisof(const std::optional<std::pair<double, double>>& given, const Chart& c, bool x) {
    if (given) {
        Axis a = linearaxis(given->first, given->second);
        a.lo = given->first;
        a.hi = given->second;
        std::erase_if(a.ticks, [&](double t) { return t < a.lo || t > a.hi; });
        return a;
    }
    std::vector<double> values;
    for (const Series& s : c.series)
        for (double v : x ? s.x : s.y) values.push_back(v);
    const auto [lo, hi] = extent(values, x ? c.xmarks : c.ymarks);
    return linearaxis(lo, hi);
}

void polyline(cairo_t* cr, const Rect& r, const Axis& x, const Axis& y, const Series& s) {
    bool drawing = false;
    const std::size_t n = std::min(s.x.size(), s.y.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) {
            drawing = false;
            continue;
        }
        const double px = mapx(r, x, s.x[i]), py = mapy(r, y, s.y[i]);
        if (drawing)
            cairo_line_to(cr, px, py);
        else
            cairo_move_to(cr, px, py);
        drawing = true;
    }
    if (s.closed && drawing) cairo_close_path(cr);
}

void drawseries(Canvas& c, const Rect& r, const Axis& x, const Axis& y, const Series& s, double k) {
    cairo_t* cr = c.cr();
    c.colour(s.colour);
    cairo_set_line_width(cr, 1.0 * k);
    if (s.style == SeriesStyle::steps) {
        for (std::size_t i = 0; i + 1 < s.x.size() && i < s.y.size(); ++i) {
            const double top = mapy(r, y, s.y[i]);
            if (i == 0) cairo_move_to(cr, mapx(r, x, s.x[0]), mapy(r, y, 0.0));
            cairo_line_to(cr, mapx(r, x, s.x[i]), top);
            cairo_line_to(cr, mapx(r, x, s.x[i + 1]), top);
        }
        if (s.x.size() > 1) cairo_line_to(cr, mapx(r, x, s.x.back()), mapy(r, y, 0.0));
        cairo_stroke(cr);
        return;
    }
    if (s.style != SeriesStyle::markers) {
        const double dash[] = {4.0 * k, 2.5 * k};
        if (s.style == SeriesStyle::dashed) cairo_set_dash(cr, dash, 2, 0.0);
        polyline(cr, r, x, y, s);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0.0);
    }
    if (s.style == SeriesStyle::markers || s.style == SeriesStyle::linemarkers)
        for (std::size_t i = 0; i < std::min(s.x.size(), s.y.size()); ++i) {
            if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
            cairo_new_sub_path(cr);
            cairo_arc(cr, mapx(r, x, s.x[i]), mapy(r, y, s.y[i]), 1.6 * k, 0.0, 2.0 * M_PI);
            cairo_fill(cr);
        }
}

// The box of a legend of w by h (fractions) in a corner of the unit square, y upward,
// a fortieth of the side in from the edges.
Rect cornerbox(Corner corner, double w, double h) {
    constexpr double inset = 0.025;
    const bool right = corner == Corner::upperright || corner == Corner::lowerright;
    const bool upper = corner == Corner::upperleft || corner == Corner::upperright;
    return {right ? 1.0 - inset - w : inset, upper ? 1.0 - inset - h : inset, w, h};
}

// The room above a chart's frame: a title of several lines (separated by newlines)
// takes their room.
double chartheadroom(const Chart& chart, double fs) {
    const double lines =
        chart.title.empty()
            ? 0.0
            : 1.0 + double(std::count(chart.title.begin(), chart.title.end(), '\n'));
    return 0.6 * fs + 1.25 * fs * lines;
}

void drawchart(Canvas& c, const Chart& chart, const Rect& cell, double fs) {
    cairo_t* cr = c.cr();
    const double k = fs / 9.0, small = fs * 8.0 / 9.0;
    const double head = chartheadroom(chart, fs);
    const Rect r{cell.x + 4.6 * fs, cell.y + head, cell.w - 5.4 * fs, cell.h - head - 3.4 * fs};
    if (r.w <= 0.0 || r.h <= 0.0) return;
    const Axis x = axisof(chart.xrange, chart, true), y = axisof(chart.yrange, chart, false);
    if (!chart.title.empty()) {
        // Set smaller when wider than the cell beside the plot's left edge, so that it
        // neither meets the next cell nor leaves the page.
        const double room = cell.x + cell.w - r.x, wide = c.textwidth(chart.title, fs, true);
        const double size = wide > room ? fs * room / wide : fs;
        c.text(r.x, cell.y + 0.2 * fs, chart.title, size, 0.0, 0.0, colours::black, true);
    }
    // Grid and marks under the series.
    cairo_set_line_width(cr, 0.5 * k);
    c.colour(colours::grid);
    for (double t : x.ticks) {
        cairo_move_to(cr, mapx(r, x, t), r.y);
        cairo_line_to(cr, mapx(r, x, t), r.y + r.h);
    }
    for (double t : y.ticks) {
        cairo_move_to(cr, r.x, mapy(r, y, t));
        cairo_line_to(cr, r.x + r.w, mapy(r, y, t));
    }
    cairo_stroke(cr);
    cairo_save(cr);
    c.cliprect(r);
    const double dash[] = {3.0 * k, 2.0 * k};
    cairo_set_dash(cr, dash, 2, 0.0);
    cairo_set_line_width(cr, 0.8 * k);
    c.colour(colours::frame, 0.6);
    for (double v : chart.xmarks)
        if (std::isfinite(v)) {
            cairo_move_to(cr, mapx(r, x, v), r.y);
            cairo_line_to(cr, mapx(r, x, v), r.y + r.h);
        }
    for (double v : chart.ymarks)
        if (std::isfinite(v)) {
            cairo_move_to(cr, r.x, mapy(r, y, v));
            cairo_line_to(cr, r.x + r.w, mapy(r, y, v));
        }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    for (const Series& s : chart.series) drawseries(c, r, x, y, s, k);
    cairo_restore(cr);
    // Frame, ticks and labels.
    cairo_set_line_width(cr, 0.8 * k);
    c.colour(colours::frame);
    c.rect(r);
    cairo_stroke(cr);
    for (double t : x.ticks)
        c.text(mapx(r, x, t), r.y + r.h + 0.25 * fs, ticklabel(x, t), small, 0.5, 0.0,
               colours::black);
    for (double t : y.ticks)
        c.text(r.x - 0.3 * fs, mapy(r, y, t), ticklabel(y, t), small, 1.0, 0.5, colours::black);
    c.text(r.x + 0.5 * r.w, r.y + r.h + 1.6 * fs, chart.xlabel, fs, 0.5, 0.0, colours::black);
    c.text(cell.x + 0.1 * fs, r.y + 0.5 * r.h, chart.ylabel, fs, 0.5, 0.0, colours::black, false,
           M_PI / 2.0);
    // The legend in the corner where it hides the least of the series.
    double lw = 0.0, lh = 0.0;
    for (const Series& s : chart.series)
        if (!s.label.empty()) {
            lw = std::max(lw, 2.0 * fs + c.textwidth(s.label, small));
            lh += 1.3 * small;
        }
    if (lh == 0.0) return;
    const Rect box = cornerbox(legendcorner(chart, lw / r.w, lh / r.h), lw / r.w, lh / r.h);
    const double left = r.x + box.x * r.w;
    double ly = r.y + (1.0 - box.y - box.h) * r.h;
    for (const Series& s : chart.series) {
        if (s.label.empty()) continue;
        const double lx = left;
        c.colour(s.colour);
        cairo_set_line_width(cr, 1.0 * k);
        const double dashes[] = {4.0 * k, 2.5 * k};
        if (s.style == SeriesStyle::dashed) cairo_set_dash(cr, dashes, 2, 0.0);
        if (s.style == SeriesStyle::markers) {
            cairo_arc(cr, lx + 0.8 * fs, ly + 0.5 * small, 1.6 * k, 0.0, 2.0 * M_PI);
            cairo_fill(cr);
        } else {
            cairo_move_to(cr, lx, ly + 0.5 * small);
            cairo_line_to(cr, lx + 1.6 * fs, ly + 0.5 * small);
            cairo_stroke(cr);
        }
        cairo_set_dash(cr, nullptr, 0, 0.0);
        c.text(lx + 2.0 * fs, ly, s.label, small, 0.0, 0.0, colours::black);
        ly += 1.3 * small;
    }
}

}  // namespace

Histogram histogram(const std::vector<double>& values, double lo, double hi, int bins) {
    Histogram h;
    const double width = (hi - lo) / bins;
    for (int b = 0; b <= bins; ++b) h.edges.push_back(lo + b * width);
    h.counts.assign(std::size_t(bins), 0.0);
    for (double v : values) {
        if (!std::isfinite(v)) {
            ++h.nonfinite;
        } else if (v < lo) {
            ++h.below;
        } else if (v >= hi) {
            ++h.above;
        } else {
            // Rounding can put a value just below hi into the bin past the last.
            const int b = std::min(bins - 1, int(std::floor((v - lo) / width)));
            h.counts[std::size_t(b)] += 1.0;
        }
    }
    return h;
}

Corner legendcorner(const Chart& chart, double w, double h) {
    const Axis x = axisof(chart.xrange, chart, true), y = axisof(chart.yrange, chart, false);
    // Points in the unit square (y upward); along lines a step every hundredth of it.
    std::vector<std::pair<double, double>> points;
    const auto unit = [&](double vx, double vy) {
        return std::pair{(vx - x.lo) / (x.hi - x.lo), (vy - y.lo) / (y.hi - y.lo)};
    };
    for (const Series& s : chart.series) {
        const std::size_t n = std::min(s.x.size(), s.y.size());
        const bool lines = s.style != SeriesStyle::markers;
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
            const auto p = unit(s.x[i], s.y[i]);
            points.push_back(p);
            const std::size_t j = i + 1 < n ? i + 1 : 0;
            if (!lines || (j == 0 && !s.closed) || !std::isfinite(s.x[j]) || !std::isfinite(s.y[j]))
                continue;
            const auto q = unit(s.x[j], s.y[j]);
            const double length = std::hypot(q.first - p.first, q.second - p.second);
            const int steps = std::min(1000, int(length / 0.01));
            for (int k = 1; k < steps; ++k) {
                const double t = double(k) / steps;
                points.emplace_back(p.first + t * (q.first - p.first),
                                    p.second + t * (q.second - p.second));
            }
        }
    }
    Corner best = Corner::upperleft;
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    for (Corner corner :
         {Corner::upperleft, Corner::upperright, Corner::lowerright, Corner::lowerleft}) {
        const Rect b = cornerbox(corner, w, h);
        const std::size_t covered =
            std::size_t(std::count_if(points.begin(), points.end(), [&](const auto& p) {
                return p.first >= b.x && p.first <= b.x + b.w && p.second >= b.y &&
                       p.second <= b.y + b.h;
            }));
        if (covered < fewest) {
            fewest = covered;
            best = corner;
        }
    }
    return best;
}

Page chartpage(const std::string& heading, const std::vector<Chart>& charts, int columns,
               const FigureOptions& o) {
    const int n = std::max<int>(1, int(charts.size()));
    columns = std::clamp(columns, 1, n);
    const int rows = (n + columns - 1) / columns;
    const double fs = o.fontsize, margin = 0.8 * fs;
    // A heading wider than the page is broken into lines at its width, the charts moved
    // down by the lines it gains.
    const double wrap = o.size.width - 2.0 * margin;
    double gained = 0.0;
    if (!heading.empty()) {
        gained = Canvas::measure(heading, 1.1 * fs, true, wrap).h -
                 Canvas::measure(heading, 1.1 * fs, true).h;
    }
    const double top = heading.empty() ? margin : margin + 2.0 * fs + gained;
    // Each side a whole number of pixels at o.dpi, so that a PNG's background reaches its
    // last row and column rather than leaving them partly covered (a grey line).
    const double pixel = 72.0 / o.dpi;
    const auto whole = [pixel](double length) { return std::round(length / pixel) * pixel; };
    Page page;
    page.width = whole(o.size.width);
    const double cellw = (page.width - 2.0 * margin) / columns;
    // An open height gives each row three-quarters of a cell's width, but never less
    // than its titles, axes and a frame 4 text sizes high need (a narrow page of many
    // charts would otherwise leave them no room and draw none).
    double cellopen = 0.75 * cellw;
    for (const Chart& chart : charts)
        cellopen = std::max(cellopen, chartheadroom(chart, fs) + 3.4 * fs + 4.0 * fs);
    page.height = whole(o.size.height > 0.0 ? o.size.height : top + rows * cellopen + margin);
    const double cellh = (page.height - top - margin) / rows;
    auto content = std::make_shared<std::pair<std::string, std::vector<Chart>>>(heading, charts);
    const double headingwrap = gained > 0.0 ? wrap : 0.0;
    page.draw = [content, columns, fs, margin, top, cellw, cellh, headingwrap](cairo_t* cr,
                                                                               double w, double h) {
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_rectangle(cr, 0.0, 0.0, w, h);
        cairo_fill(cr);
        Canvas c(cr);
        if (!content->first.empty())
            c.text(margin, margin, content->first, 1.1 * fs, 0.0, 0.0, colours::black, true, 0.0,
                   headingwrap);
        for (std::size_t i = 0; i < content->second.size(); ++i) {
            const int row = int(i) / columns, column = int(i) % columns;
            drawchart(c, content->second[i],
                      Rect{margin + column * cellw, top + row * cellh, cellw, cellh}, fs);
        }
    };
    return page;
}

}  // namespace plot
