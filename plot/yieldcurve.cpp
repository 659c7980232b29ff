#include "plot/yieldcurve.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "plot/pagekit.h"

namespace plot {

namespace {

using namespace kit;

Colour colourof(int sign) {
    return sign == 0 ? colours::blue : colours::vermillion;
}

std::vector<LegendItem> legendof(const std::vector<YieldCurve>& curves) {
    std::vector<LegendItem> items;
    for (const YieldCurve& c : curves)
        items.push_back({c.sign == 0 ? Sample::charge0 : Sample::charge1,
                         std::string(pionmarkup(c.sign)) + ": global fit ±1σ"});
    items.push_back({Sample::circle, "data yield of each set, measured bins only, ±1σ"});
    return items;
}

struct Content {
    std::vector<YieldCurve> curves;
    FigureOptions o;
    std::string title, subtitle;
    std::vector<std::string> notes;
    PageLayout layout;
    int hidden = 0;  // values not finite, left out
};

void drawpage(cairo_t* cr, const Content& k) {
    const PageLayout& l = k.layout;
    whitepage(cr);
    Canvas c(cr);
    const Style st(k.o.fontsize);
    drawheader(c, st, l, k.title, escapemarkup(k.o.label), k.subtitle, colours::black);
    drawnotes(c, st, l, k.notes);
    const std::vector<LegendItem> legend = legendof(k.curves);
    if (k.o.legend != LegendPlace::none)
        drawlegendat(c, st, legend, flowlegend(c, st, legend, l.grid.w), l.grid.x, l.legendy);

    const Rect r{l.grid.x + 3.4 * st.small, l.grid.y + 0.3 * st.small,
                 l.grid.w - 3.4 * st.small - 0.5 * st.font, l.grid.h - 2.0 * st.small};
    double lo = HUGE_VAL, hi = -HUGE_VAL, top = 0.0;
    const auto take = [&](double beam, double v, double e) {
        if (!std::isfinite(beam) || !std::isfinite(v)) return;
        lo = std::min(lo, beam);
        hi = std::max(hi, beam);
        top = std::max(top, std::isfinite(e) ? v + e : v);
    };
    for (const YieldCurve& y : k.curves) {
        for (std::size_t i = 0; i < y.beam.size(); ++i) take(y.beam[i], y.value[i], y.error[i]);
        for (const YieldCurve::Point& p : y.data) take(p.beam, p.value, p.error);
    }
    if (!(lo <= hi)) lo = 0.0, hi = 1.0;
    const double margin = std::max(0.04 * (hi - lo), 0.25);
    const Axis x = linearaxis(lo - margin, hi + margin, 8);
    const Axis y = linearaxis(0.0, 1.08 * top);

    gridlines(c, st, r, y);
    cairo_save(cr);
    c.cliprect(r);
    for (const YieldCurve& curve : k.curves) {
        const Colour col = colourof(curve.sign);
        // The band: the upper edge left to right, the lower back, over the stretches
        // where both are finite.
        std::vector<std::size_t> band;
        for (std::size_t i = 0; i < curve.beam.size(); ++i)
            if (std::isfinite(curve.value[i]) && std::isfinite(curve.error[i])) band.push_back(i);
        if (band.size() > 1) {
            for (std::size_t i : band)
                cairo_line_to(cr, mapx(r, x, curve.beam[i]),
                              mapy(r, y, curve.value[i] + curve.error[i]));
            for (auto it = band.rbegin(); it != band.rend(); ++it)
                cairo_line_to(cr, mapx(r, x, curve.beam[*it]),
                              mapy(r, y, curve.value[*it] - curve.error[*it]));
            cairo_close_path(cr);
            c.colour(col, bandalpha);
            cairo_fill(cr);
        }
        bool drawing = false;
        for (std::size_t i = 0; i < curve.beam.size(); ++i) {
            if (!std::isfinite(curve.value[i])) {
                drawing = false;
                continue;
            }
            const double px = mapx(r, x, curve.beam[i]), py = mapy(r, y, curve.value[i]);
            drawing ? cairo_line_to(cr, px, py) : cairo_move_to(cr, px, py);
            drawing = true;
        }
        cairo_set_line_width(cr, st.model());
        c.colour(col);
        cairo_stroke(cr);
        for (const YieldCurve::Point& p : curve.data) {
            if (!std::isfinite(p.value)) continue;
            const double px = mapx(r, x, p.beam);
            if (std::isfinite(p.error)) {
                cairo_move_to(cr, px, mapy(r, y, p.value - p.error));
                cairo_line_to(cr, px, mapy(r, y, p.value + p.error));
                cairo_set_line_width(cr, st.data());
                c.colour(col);
                cairo_stroke(cr);
            }
            marker(c, st, px, mapy(r, y, p.value), Sample::circle, col);
        }
    }
    cairo_restore(cr);
    drawframe(c, st, r, x, y, true, y.ticks);
    c.text(l.ylabelx, r.y + r.h / 2, "yield (π per proton and GeV of beam kinetic energy)", st.font,
           0.5, 0.5, colours::black, false, M_PI / 2);
    c.text(r.x + r.w / 2, l.xlabely, "beam momentum (GeV/c)", st.font, 0.5, 1.0, colours::black);
}

}  // namespace

Page yieldcurvepage(const std::vector<YieldCurve>& curves, bool synthetic, const FigureOptions& o) {
    auto k = std::make_shared<Content>();
    k->curves = curves;
    k->o = o;
    k->title = o.title ? escapemarkup(*o.title) : "Useful pion yield against beam momentum";
    k->subtitle =
        "20 cm tantalum target; one parameter set fitted to every beam momentum of a charge";
    for (const YieldCurve& y : curves) {
        for (double v : y.value) k->hidden += std::isfinite(v) ? 0 : 1;
        for (const YieldCurve::Point& p : y.data) k->hidden += std::isfinite(p.value) ? 0 : 1;
    }
    if (k->hidden > 0)
        k->notes.push_back(std::to_string(k->hidden) + " yields not finite, left out");
    if (synthetic) k->notes.push_back(synthetictext());
    {
        const Scratch scratch;
        Canvas c(scratch.cr());
        const Style st(o.fontsize);
        PageParts parts = measureparts(c, st, o.size.width, k->title, escapemarkup(o.label),
                                       k->subtitle, k->notes, 0.0);
        if (o.legend != LegendPlace::none) {
            const PageLayout trial =
                layoutpage(o.size.width, o.size.height, o.fontsize, 1, 0, parts);
            parts.legend =
                flowlegend(c, st, legendof(curves), trial.grid.w).height + 0.2 * st.small;
        }
        k->layout = layoutpage(o.size.width, o.size.height, o.fontsize, 1, 0, parts);
    }
    Page out;
    out.width = k->layout.width;
    out.height = k->layout.height;
    out.draw = [k](cairo_t* cr, double, double) { drawpage(cr, *k); };
    return out;
}

}  // namespace plot
