#include "plot/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plot/canvas.h"

namespace plot {

namespace {

std::string fixed(double v, int places) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", places, v);
    return text;
}

std::string general(double v, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return text;
}

// A probability for the title: "0.23", "4.1×10⁻⁷", or a bound where it underflows.
std::string probability(double p) {
    if (p >= 1e-3) return general(p, 2);
    if (!(p >= 1e-300)) return "&lt; 10<sup>−300</sup>";
    const int k = int(std::floor(std::log10(p)));
    return fixed(p / std::pow(10.0, k), 1) + "×10<sup>−" + std::to_string(-k) + "</sup>";
}

const char* pionmarkup(int sign) {
    return sign == 0 ? "π<sup>+</sup>" : "π<sup>−</sup>";
}

// Panel-independent line widths and marker sizes, in page units at scale 1.
constexpr double framewidth = 0.9, datawidth = 1.1, modelwidth = 1.6, markerradius = 2.3;

void whitepage(cairo_t* cr) {
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);
}

// Frame and ticks of a data area; labels on the left always, below when asked.
void drawframe(Canvas& c, const Rect& r, const Axis& x, const Axis& y, bool xlabels,
               const std::vector<double>& yticks, double fontsize = 9.5) {
    cairo_t* cr = c.cr();
    const double s = c.scale(), tick = 4 * s;
    cairo_set_line_width(cr, framewidth * s);
    c.colour(colours::frame);
    for (double v : x.ticks) {
        const double px = mapx(r, x, v);
        cairo_move_to(cr, px, r.y + r.h);
        cairo_line_to(cr, px, r.y + r.h - tick);
        if (xlabels)
            c.text(px, r.y + r.h + 2 * s, ticklabel(x, v), fontsize, 0.5, 0.0, colours::frame);
    }
    for (double v : yticks) {
        const double py = mapy(r, y, v);
        cairo_move_to(cr, r.x, py);
        cairo_line_to(cr, r.x + tick, py);
        c.text(r.x - 3 * s, py, ticklabel(y, v), fontsize, 1.0, 0.5, colours::frame);
    }
    for (double v : y.minor) {
        const double py = mapy(r, y, v);
        cairo_move_to(cr, r.x, py);
        cairo_line_to(cr, r.x + tick / 2, py);
    }
    c.colour(colours::frame);
    cairo_stroke(cr);
    c.rect(r);
    cairo_stroke(cr);
}

void gridlines(Canvas& c, const Rect& r, const Axis& y) {
    cairo_t* cr = c.cr();
    cairo_set_line_width(cr, 0.6 * c.scale());
    c.colour(colours::grid);
    for (double v : y.ticks) {
        const double py = mapy(r, y, v);
        cairo_move_to(cr, r.x, py);
        cairo_line_to(cr, r.x + r.w, py);
    }
    cairo_stroke(cr);
}

// A point on a log axis that stands for "below the axis": far under its lower end.
double floorvalue(const Axis& y, double v) {
    return y.log && !(v > 0.0) ? y.lo * 1e-3 : v;
}

void drawband(Canvas& c, const Rect& r, const Panel& p) {
    cairo_t* cr = c.cr();
    // One closed shape per run of points with a known sigma.
    std::size_t i = 0;
    while (i < p.curve.size()) {
        if (!std::isfinite(p.curve[i].sigma) || !std::isfinite(p.curve[i].value)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < p.curve.size() && std::isfinite(p.curve[j].sigma) &&
               std::isfinite(p.curve[j].value))
            ++j;
        for (std::size_t k = i; k < j; ++k) {
            const CurvePoint& q = p.curve[k];
            const double px = mapx(r, p.x, q.p),
                         py = mapy(r, p.y, floorvalue(p.y, q.value + q.sigma));
            if (k == i)
                cairo_move_to(cr, px, py);
            else
                cairo_line_to(cr, px, py);
        }
        for (std::size_t k = j; k-- > i;) {
            const CurvePoint& q = p.curve[k];
            cairo_line_to(cr, mapx(r, p.x, q.p), mapy(r, p.y, floorvalue(p.y, q.value - q.sigma)));
        }
        cairo_close_path(cr);
        i = j;
    }
    c.colour(colours::vermillion, 0.25);
    cairo_fill(cr);
}

void drawcurve(Canvas& c, const Rect& r, const Panel& p) {
    cairo_t* cr = c.cr();
    bool drawing = false;
    for (const CurvePoint& q : p.curve) {
        const bool ok = std::isfinite(q.value) && (!p.y.log || q.value > 0.0);
        if (!ok) {
            drawing = false;
            continue;
        }
        const double px = mapx(r, p.x, q.p), py = mapy(r, p.y, q.value);
        if (drawing)
            cairo_line_to(cr, px, py);
        else
            cairo_move_to(cr, px, py);
        drawing = true;
    }
    cairo_set_line_width(cr, modelwidth * c.scale());
    c.colour(colours::vermillion);
    cairo_stroke(cr);
}

// The bin averages as a step line: flat over each bin, joined where bins touch.
void drawsteps(Canvas& c, const Rect& r, const Panel& p) {
    cairo_t* cr = c.cr();
    const PanelPoint* last = nullptr;
    for (const PanelPoint& q : p.points) {
        if (!q.averagedrawn) {
            last = nullptr;
            continue;
        }
        const double y = mapy(r, p.y, q.average);
        if (last && last->pmax == q.pmin)
            cairo_line_to(cr, mapx(r, p.x, q.pmin), y);
        else
            cairo_move_to(cr, mapx(r, p.x, q.pmin), y);
        cairo_line_to(cr, mapx(r, p.x, q.pmax), y);
        last = &q;
    }
    cairo_set_line_width(cr, modelwidth * c.scale());
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    c.colour(colours::blue);
    cairo_stroke(cr);
}

// One data point: a single stroked path (the bin-width bar and the error bar), then
// the marker. Only data error bars are stroked in pure black, which is what makes
// them recognisable in a vector file.
void datapoint(Canvas& c, double x0, double x1, double xc, double y, double ylo, double yhi) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x0, y);
    cairo_line_to(cr, x1, y);
    cairo_move_to(cr, xc, ylo);
    cairo_line_to(cr, xc, yhi);
    cairo_set_line_width(cr, datawidth * c.scale());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    c.colour(colours::black);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, xc, y, markerradius * c.scale(), 0.0, 2.0 * M_PI);
    cairo_fill(cr);
}

void drawdata(Canvas& c, const Rect& r, const Panel& p) {
    for (const PanelPoint& q : p.points) {
        if (!q.drawn) continue;
        const double centre = 0.5 * (q.pmin + q.pmax);
        datapoint(c, mapx(r, p.x, q.pmin), mapx(r, p.x, q.pmax), mapx(r, p.x, centre),
                  mapy(r, p.y, q.value), mapy(r, p.y, floorvalue(p.y, q.value - q.error)),
                  mapy(r, p.y, q.value + q.error));
    }
}

// Pulls as bars from zero, the strip spanning -5 to 5 with guides at -3, 0 and 3.
void drawpulls(Canvas& c, const Rect& r, const Panel& p, bool model) {
    cairo_t* cr = c.cr();
    const double s = c.scale();
    Axis y = linearaxis(-5.0, 5.0);
    y.lo = -5.0;
    y.hi = 5.0;
    y.step = 1.0;
    cairo_save(cr);
    c.cliprect(r);
    cairo_set_line_width(cr, 0.7 * s);
    c.colour(colours::frame, 0.6);
    const double dash = 3 * s;
    cairo_set_dash(cr, &dash, 1, 0.0);
    for (double g : {-3.0, 3.0}) {
        cairo_move_to(cr, r.x, mapy(r, y, g));
        cairo_line_to(cr, r.x + r.w, mapy(r, y, g));
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    cairo_move_to(cr, r.x, mapy(r, y, 0.0));
    cairo_line_to(cr, r.x + r.w, mapy(r, y, 0.0));
    cairo_stroke(cr);
    for (const PanelPoint& q : p.points) {
        if (!std::isfinite(q.pull) || !std::isfinite(q.pmin) || !std::isfinite(q.pmax)) continue;
        const double inset = 0.1 * (q.pmax - q.pmin);
        const double x0 = mapx(r, p.x, q.pmin + inset), x1 = mapx(r, p.x, q.pmax - inset);
        const double y0 = mapy(r, y, 0.0), y1 = mapy(r, y, std::clamp(q.pull, -6.0, 6.0));
        cairo_rectangle(cr, x0, std::min(y0, y1), std::max(x1 - x0, 0.5 * s), std::fabs(y1 - y0));
    }
    c.colour(colours::skyblue);
    cairo_fill(cr);
    cairo_restore(cr);
    drawframe(c, r, p.x, y, true, {-3.0, 3.0});
    if (!model) c.text(r.x + r.w / 2, r.y + r.h / 2, "no model", 9, 0.5, 0.5, colours::frame);
}

void drawpanel(Canvas& c, const PanelRects& rects, const Panel& p, bool model) {
    cairo_t* cr = c.cr();
    const Rect& r = rects.main;
    gridlines(c, r, p.y);
    cairo_save(cr);
    c.cliprect(r);
    if (!p.curve.empty() && std::isfinite(p.curve.front().sigma)) drawband(c, r, p);
    drawcurve(c, r, p);
    drawsteps(c, r, p);
    drawdata(c, r, p);
    cairo_restore(cr);
    drawframe(c, r, p.x, p.y, false, p.y.ticks);
    const std::string title = "θ " + fixed(p.thmin, 2) + "–" + fixed(p.thmax, 2) + " rad";
    c.text(r.x + r.w / 2, rects.cell.y + 3 * c.scale(), title, 10.5, 0.5, 0.0, colours::black);
    drawpulls(c, rects.pulls, p, model);
}

// A legend item: a sample drawn by the callback in a box at x, then the text. Returns
// the x where the next item starts.
template <typename Sample>
double legenditem(Canvas& c, double x, double y, const std::string& label, Sample sample) {
    const double s = c.scale();
    sample(Rect{x, y - 6 * s, 26 * s, 12 * s});
    c.text(x + 31 * s, y, label, 11, 0.0, 0.5, colours::black);
    return x + 31 * s + c.textwidth(label, 11) + 22 * s;
}

void drawlegend(Canvas& c, double x, double y, bool model, bool band) {
    cairo_t* cr = c.cr();
    const double s = c.scale();
    x = legenditem(c, x, y, "data (bar: bin width)", [&](const Rect& b) {
        datapoint(c, b.x + 3 * s, b.x + b.w - 3 * s, b.x + b.w / 2, b.y + b.h / 2, b.y, b.y + b.h);
    });
    if (!model) return;
    x = legenditem(c, x, y, "model, bin average", [&](const Rect& b) {
        cairo_move_to(cr, b.x, b.y + b.h / 2);
        cairo_line_to(cr, b.x + b.w, b.y + b.h / 2);
        cairo_set_line_width(cr, modelwidth * s);
        c.colour(colours::blue);
        cairo_stroke(cr);
    });
    const std::string curve =
        band ? "model at mid angle, band ±1σ from the parameter covariance" : "model at mid angle";
    x = legenditem(c, x, y, curve, [&](const Rect& b) {
        if (band) {
            c.rect(b);
            c.colour(colours::vermillion, 0.25);
            cairo_fill(cr);
        }
        cairo_move_to(cr, b.x, b.y + b.h / 2);
        cairo_line_to(cr, b.x + b.w, b.y + b.h / 2);
        cairo_set_line_width(cr, modelwidth * s);
        c.colour(colours::vermillion);
        cairo_stroke(cr);
    });
    legenditem(c, x, y, "lower strips: pull = (data − model average) / error", [&](const Rect& b) {
        c.rect(Rect{b.x + 8 * s, b.y + 2 * s, 10 * s, b.h - 4 * s});
        c.colour(colours::skyblue);
        cairo_fill(cr);
    });
}

std::string qualitytext(const Quality& q) {
    std::string t = "χ²/ndf = " + fixed(q.chisquare, 1) + "/" + std::to_string(q.ndf);
    if (q.ndf > 0) t += " = " + fixed(q.chisquare / q.ndf, 2);
    if (std::isfinite(q.pvalue)) t += ", p-value " + probability(q.pvalue);
    return t;
}

void sharedlabels(Canvas& c, const PageLayout& l, const std::string& ylabel,
                  const std::string& xlabel) {
    const double s = l.scale;
    c.text(12 * s, l.grid.y + l.grid.h / 2, ylabel, 12, 0.5, 0.5, colours::black, false, M_PI / 2);
    c.text(l.grid.x + l.grid.w / 2, l.height - 6 * s, xlabel, 12, 0.5, 1.0, colours::black);
}

}  // namespace

std::string datasettitle(int gevc, int sign) {
    return std::string(pionmarkup(sign)) + " from " + std::to_string(gevc) +
           " GeV/c protons on tantalum";
}

void drawdatasetpage(cairo_t* cr, double width, double height, const DataSetInput& in,
                     const DataSetPage& page, bool logy) {
    whitepage(cr);
    const PageLayout l = layoutpage(width, height, int(page.panels.size()));
    Canvas c(cr, l.scale);
    const double s = l.scale;
    c.text(width / 2, l.titley, datasettitle(in.gevc, in.sign), 17, 0.5, 0.0, colours::black, true);

    std::string sub;
    if (in.params) {
        sub = "parameters: " + escapemarkup(in.source);
        if (in.quality) sub += "   " + qualitytext(*in.quality);
    } else {
        sub = "no parameters for this data set: data only";
    }
    c.text(width / 2, l.subtitley, sub, 12.5, 0.5, 0.0, colours::black);

    if (page.panels.empty()) {
        c.text(width / 2, height / 2, "This data set has no bins.", 20, 0.5, 0.5, colours::note);
        return;
    }
    const bool model = in.params.has_value();
    drawlegend(c, l.grid.x, l.legendy + 8 * s, model, page.band);
    for (std::size_t i = 0; i < page.panels.size(); ++i)
        drawpanel(c, l.panels[i], page.panels[i], model);
    sharedlabels(c, l, "d²σ/d<i>p</i> dΩ  (mb/(GeV/c sr))", "<i>p</i>  (GeV/c)");

    std::string note;
    if (page.leftout > 0)
        note = std::to_string(page.leftout) + (page.leftout == 1 ? " value" : " values") +
               (logy ? " not positive or not finite, left out of the log axis"
                     : " not finite, left out");
    if (page.hiddenpanels > 0)
        note += (note.empty() ? "" : "; ") + std::to_string(page.hiddenpanels) +
                " further angle bins not shown";
    if (!note.empty()) c.text(l.grid.x, height - 6 * s, note, 11, 0.0, 1.0, colours::note);
}

void drawyieldpage(cairo_t* cr, double width, double height, const std::vector<YieldEntry>& yields,
                   const std::string& note) {
    whitepage(cr);
    PageLayout l = layoutpage(width, height, 1);
    Canvas c(cr, l.scale);
    const double s = l.scale;
    c.text(width / 2, l.titley, "Useful pion yield of a 20 cm tantalum target", 17, 0.5, 0.0,
           colours::black, true);
    c.text(width / 2, l.subtitley,
           note.empty() ? "from the data, the data extended over the whole map, and the model with "
                          "each set's parameters"
                        : escapemarkup(note),
           12.5, 0.5, 0.0, note.empty() ? colours::black : colours::note);

    const Rect r{l.grid.x + 60 * s, l.grid.y + 10 * s, l.grid.w - 90 * s, l.grid.h - 50 * s};
    Axis x = linearaxis(2.0, 13.0);
    x.lo = 2.0;
    x.hi = 13.0;
    x.step = 1.0;
    x.ticks = {3.0, 5.0, 8.0, 12.0};
    double top = 0.0;
    for (const YieldEntry& e : yields)
        for (double v : {e.data, e.extended, e.fit.value_or(0.0) + e.fiterror.value_or(0.0)})
            if (std::isfinite(v)) top = std::max(top, v);
    const Axis y = linearaxis(0.0, 1.08 * top);

    // Marker shapes tell the estimates apart, colours the charges.
    enum Shape { circle, square, triangle };
    const auto marker = [&](double px, double py, Shape shape, Colour col) {
        const double m = 4.2 * s;
        cairo_new_sub_path(cr);
        if (shape == circle) cairo_arc(cr, px, py, m, 0.0, 2.0 * M_PI);
        if (shape == square) cairo_rectangle(cr, px - m, py - m, 2 * m, 2 * m);
        if (shape == triangle) {
            cairo_move_to(cr, px, py - 1.25 * m);
            cairo_line_to(cr, px + 1.15 * m, py + 0.85 * m);
            cairo_line_to(cr, px - 1.15 * m, py + 0.85 * m);
            cairo_close_path(cr);
        }
        c.colour(col);
        cairo_fill(cr);
    };
    gridlines(c, r, y);
    cairo_save(cr);
    c.cliprect(r);
    // Faint lines join each estimate of one charge across the beam momenta.
    for (int sign = 0; sign < 2; ++sign)
        for (int kind = 0; kind < 3; ++kind) {
            bool drawing = false;
            for (const YieldEntry& e : yields) {
                if (e.sign != sign) continue;
                const double v = kind == 0 ? e.data : kind == 1 ? e.extended : e.fit.value_or(NAN);
                if (!std::isfinite(v)) {
                    drawing = false;
                    continue;
                }
                const double px =
                    mapx(r, x, e.gevc + (sign == 0 ? -0.12 : 0.12) + 0.06 * (kind - 1));
                if (drawing)
                    cairo_line_to(cr, px, mapy(r, y, v));
                else
                    cairo_move_to(cr, px, mapy(r, y, v));
                drawing = true;
            }
        }
    cairo_set_line_width(cr, 0.8 * s);
    c.colour(colours::frame, 0.35);
    cairo_stroke(cr);
    int hidden = 0;
    for (const YieldEntry& e : yields) {
        const Colour col = e.sign == 0 ? colours::blue : colours::vermillion;
        const double shift = e.sign == 0 ? -0.12 : 0.12;
        const auto at = [&](double offset) { return mapx(r, x, e.gevc + shift + offset); };
        const auto place = [&](double v, double offset, Shape shape) {
            if (std::isfinite(v))
                marker(at(offset), mapy(r, y, v), shape, col);
            else
                ++hidden;
        };
        place(e.data, -0.06, circle);
        place(e.extended, 0.0, square);
        if (e.fit) {
            if (e.fiterror && std::isfinite(*e.fiterror) && std::isfinite(*e.fit)) {
                cairo_move_to(cr, at(0.06), mapy(r, y, *e.fit - *e.fiterror));
                cairo_line_to(cr, at(0.06), mapy(r, y, *e.fit + *e.fiterror));
                cairo_set_line_width(cr, 1.3 * s);
                c.colour(col);
                cairo_stroke(cr);
            }
            place(*e.fit, 0.06, triangle);
        }
    }
    cairo_restore(cr);
    drawframe(c, r, x, y, true, y.ticks, 12);
    c.text(20 * s, r.y + r.h / 2, "yield (π per proton and GeV of beam kinetic energy)", 12, 0.5,
           0.0, colours::black, false, M_PI / 2);
    c.text(r.x + r.w / 2, r.y + r.h + 24 * s, "beam momentum (GeV/c)", 13, 0.5, 0.0,
           colours::black);

    double lx = l.grid.x;
    const double ly = l.legendy + 8 * s;
    for (int sign = 0; sign < 2; ++sign)
        lx = legenditem(c, lx, ly, pionmarkup(sign), [&](const Rect& b) {
            c.rect(Rect{b.x + 4 * s, b.y + 2 * s, b.w - 8 * s, b.h - 4 * s});
            c.colour(sign == 0 ? colours::blue : colours::vermillion);
            cairo_fill(cr);
        });
    const struct {
        Shape shape;
        const char* label;
    } kinds[] = {{circle, "data"},
                 {square, "data, extended"},
                 {triangle, "model (fit yield) ±1σ where known"}};
    for (const auto& k : kinds)
        lx = legenditem(c, lx, ly, k.label, [&](const Rect& b) {
            marker(b.x + b.w / 2, b.y + b.h / 2, k.shape, colours::frame);
        });
    if (hidden > 0)
        c.text(l.grid.x, height - 6 * s, std::to_string(hidden) + " yields not finite, left out",
               11, 0.0, 1.0, colours::note);
}

}  // namespace plot
