#include "plot/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "datafiles/modelparams.h"
#include "datafiles/synthetic.h"
#include "foundation/roundtoerror.h"
#include "numerics/lmfit.h"
#include "plot/canvas.h"
#include "plot/pagekit.h"

namespace plot {

namespace kit {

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

void whitepage(cairo_t* cr) {
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);
}

// Frame and ticks of a data area; labels on the left always, below when asked.
void drawframe(Canvas& c, const Style& st, const Rect& r, const Axis& x, const Axis& y,
               bool xlabels, const std::vector<double>& yticks, bool ylabels) {
    cairo_t* cr = c.cr();
    const double tick = st.tick();
    cairo_set_line_width(cr, st.frame());
    c.colour(colours::frame);
    for (double v : x.ticks) {
        const double px = mapx(r, x, v);
        cairo_move_to(cr, px, r.y + r.h);
        cairo_line_to(cr, px, r.y + r.h - tick);
        if (xlabels)
            c.text(px, r.y + r.h + 0.15 * st.small, ticklabel(x, v), st.small, 0.5, 0.0,
                   colours::frame);
    }
    for (double v : yticks) {
        const double py = mapy(r, y, v);
        cairo_move_to(cr, r.x, py);
        cairo_line_to(cr, r.x + tick, py);
        if (ylabels)
            c.text(r.x - 0.25 * st.small, py, ticklabel(y, v), st.small, 1.0, 0.5, colours::frame);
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

void gridlines(Canvas& c, const Style& st, const Rect& r, const Axis& y) {
    cairo_t* cr = c.cr();
    cairo_set_line_width(cr, st.grid());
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
    c.colour(colours::vermillion, bandalpha);
    cairo_fill(cr);
}

void drawcurve(Canvas& c, const Style& st, const Rect& r, const Panel& p) {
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
    cairo_set_line_width(cr, st.model());
    c.colour(colours::vermillion);
    cairo_stroke(cr);
}

// The bin averages as a step line: flat over each bin, joined where bins touch.
void drawsteps(Canvas& c, const Style& st, const Rect& r, const Panel& p) {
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
    cairo_set_line_width(cr, st.model());
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    c.colour(colours::blue);
    cairo_stroke(cr);
}

// One data point: a single stroked path (the bin-width bar and the error bar), then
// the marker. Only data error bars are stroked in pure black, which is what makes
// them recognisable in a vector file.
void datapoint(Canvas& c, const Style& st, double x0, double x1, double xc, double y, double ylo,
               double yhi) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x0, y);
    cairo_line_to(cr, x1, y);
    cairo_move_to(cr, xc, ylo);
    cairo_line_to(cr, xc, yhi);
    cairo_set_line_width(cr, st.data());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    c.colour(colours::black);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, xc, y, st.marker(), 0.0, 2.0 * M_PI);
    cairo_fill(cr);
}

void drawdata(Canvas& c, const Style& st, const Rect& r, const Panel& p) {
    for (const PanelPoint& q : p.points) {
        if (!q.drawn) continue;
        const double centre = 0.5 * (q.pmin + q.pmax);
        datapoint(c, st, mapx(r, p.x, q.pmin), mapx(r, p.x, q.pmax), mapx(r, p.x, centre),
                  mapy(r, p.y, q.value), mapy(r, p.y, floorvalue(p.y, q.value - q.error)),
                  mapy(r, p.y, q.value + q.error));
    }
}

// An arrowhead with its tip at (x, tip), pointing up (dir -1) or down (dir 1).
void arrowhead(cairo_t* cr, double x, double tip, double dir, double width, double length) {
    cairo_move_to(cr, x, tip);
    cairo_line_to(cr, x + width / 2, tip - dir * length);
    cairo_line_to(cr, x - width / 2, tip - dir * length);
    cairo_close_path(cr);
}

// Pulls as bars from zero in a strip from -pullrange to pullrange, with dashed guides
// at +-pullguide; a bar beyond the strip is cut at its edge and carries an arrowhead
// there that points on.
void drawpulls(Canvas& c, const Style& st, const Rect& r, const Panel& p, bool model) {
    cairo_t* cr = c.cr();
    Axis y = linearaxis(-pullrange, pullrange);
    y.lo = -pullrange;
    y.hi = pullrange;
    y.step = 1.0;
    cairo_save(cr);
    c.cliprect(r);
    cairo_set_line_width(cr, 0.45 * st.k);
    c.colour(colours::frame, 0.6);
    const double dash = 2.0 * st.k;
    cairo_set_dash(cr, &dash, 1, 0.0);
    for (double g : {-pullguide, pullguide}) {
        cairo_move_to(cr, r.x, mapy(r, y, g));
        cairo_line_to(cr, r.x + r.w, mapy(r, y, g));
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    cairo_move_to(cr, r.x, mapy(r, y, 0.0));
    cairo_line_to(cr, r.x + r.w, mapy(r, y, 0.0));
    cairo_stroke(cr);
    std::vector<const PanelPoint*> beyond;
    for (const PanelPoint& q : p.points) {
        if (!std::isfinite(q.pull) || !std::isfinite(q.pmin) || !std::isfinite(q.pmax)) continue;
        const double inset = 0.1 * (q.pmax - q.pmin);
        const double x0 = mapx(r, p.x, q.pmin + inset), x1 = mapx(r, p.x, q.pmax - inset);
        const double y0 = mapy(r, y, 0.0),
                     y1 = mapy(r, y, std::clamp(q.pull, -1.2 * pullrange, 1.2 * pullrange));
        cairo_rectangle(cr, x0, std::min(y0, y1), std::max(x1 - x0, 0.5 * st.k),
                        std::fabs(y1 - y0));
        if (std::fabs(q.pull) > pullrange) beyond.push_back(&q);
    }
    c.colour(colours::skyblue);
    cairo_fill(cr);
    for (const PanelPoint* q : beyond) {
        const double xc = mapx(r, p.x, 0.5 * (q->pmin + q->pmax));
        const double width = std::clamp(0.8 * (mapx(r, p.x, q->pmax) - mapx(r, p.x, q->pmin)),
                                        2.0 * st.k, 0.7 * st.small);
        const double length = std::min(0.55 * st.small, 0.45 * r.h);
        arrowhead(cr, xc, q->pull > 0 ? r.y : r.y + r.h, q->pull > 0 ? -1.0 : 1.0, width, length);
    }
    c.colour(colours::frame);
    cairo_fill(cr);
    cairo_restore(cr);
    // The guides carry their numbers when the strip is high enough to part them.
    drawframe(c, st, r, p.x, y, true, {-pullguide, pullguide}, r.h >= 2.2 * st.small);
    if (!model)
        c.text(r.x + r.w / 2, r.y + r.h / 2, "no model", st.small, 0.5, 0.5, colours::frame);
}

void drawpanel(Canvas& c, const Style& st, const PanelRects& rects, const Panel& p, bool model) {
    cairo_t* cr = c.cr();
    const Rect& r = rects.main;
    gridlines(c, st, r, p.y);
    cairo_save(cr);
    c.cliprect(r);
    if (!p.curve.empty() && std::isfinite(p.curve.front().sigma)) drawband(c, r, p);
    drawcurve(c, st, r, p);
    drawsteps(c, st, r, p);
    drawdata(c, st, r, p);
    cairo_restore(cr);
    drawframe(c, st, r, p.x, p.y, false, p.y.ticks);
    const std::string title = "θ " + fixed(p.thmin, 2) + "–" + fixed(p.thmax, 2) + " rad";
    c.text(r.x + r.w / 2, r.y - 0.15 * st.small, title, st.small, 0.5, 1.0, colours::black);
    drawpulls(c, st, rects.pulls, p, model);
}

// Marker shapes of the yields page: they tell the estimates apart, colours the charges.
void marker(Canvas& c, const Style& st, double x, double y, Sample shape, Colour col) {
    cairo_t* cr = c.cr();
    const double m = 2.2 * st.k;
    cairo_new_sub_path(cr);
    if (shape == Sample::circle) cairo_arc(cr, x, y, m, 0.0, 2.0 * M_PI);
    if (shape == Sample::square) cairo_rectangle(cr, x - m, y - m, 2 * m, 2 * m);
    if (shape == Sample::triangle || shape == Sample::hollowtriangle) {
        cairo_move_to(cr, x, y - 1.25 * m);
        cairo_line_to(cr, x + 1.15 * m, y + 0.85 * m);
        cairo_line_to(cr, x - 1.15 * m, y + 0.85 * m);
        cairo_close_path(cr);
    }
    c.colour(col);
    if (shape == Sample::hollowtriangle) {
        cairo_set_line_width(cr, 0.8 * st.k);
        cairo_stroke(cr);
    } else {
        cairo_fill(cr);
    }
}

void drawsample(Canvas& c, const Style& st, const Rect& b, Sample sample) {
    cairo_t* cr = c.cr();
    const double mid = b.y + b.h / 2;
    const auto line = [&](Colour col) {
        cairo_move_to(cr, b.x, mid);
        cairo_line_to(cr, b.x + b.w, mid);
        cairo_set_line_width(cr, st.model());
        c.colour(col);
        cairo_stroke(cr);
    };
    switch (sample) {
        case Sample::data:
            datapoint(c, st, b.x + 0.15 * b.w, b.x + 0.85 * b.w, b.x + b.w / 2, mid, b.y,
                      b.y + b.h);
            break;
        case Sample::steps:
            line(colours::blue);
            break;
        case Sample::band:
            c.rect(b);
            c.colour(colours::vermillion, bandalpha);
            cairo_fill(cr);
            line(colours::vermillion);
            break;
        case Sample::curve:
            line(colours::vermillion);
            break;
        case Sample::pulls:
            c.rect(Rect{b.x + 0.3 * b.w, b.y + 0.25 * b.h, 0.4 * b.w, 0.75 * b.h});
            c.colour(colours::skyblue);
            cairo_fill(cr);
            arrowhead(cr, b.x + b.w / 2, b.y, -1.0, 0.5 * b.w, 0.5 * b.h);
            c.colour(colours::frame);
            cairo_fill(cr);
            break;
        case Sample::charge0:
        case Sample::charge1:
            c.rect(Rect{b.x + 0.2 * b.w, b.y + 0.1 * b.h, 0.6 * b.w, 0.8 * b.h});
            c.colour(sample == Sample::charge0 ? colours::blue : colours::vermillion);
            cairo_fill(cr);
            break;
        case Sample::circle:
        case Sample::square:
        case Sample::triangle:
        case Sample::hollowtriangle:
            cairo_move_to(cr, b.x + b.w / 2, b.y);
            cairo_line_to(cr, b.x + b.w / 2, b.y + b.h);
            cairo_set_line_width(cr, st.data());
            c.colour(colours::frame);
            cairo_stroke(cr);
            marker(c, st, b.x + b.w / 2, mid, sample, colours::frame);
            break;
    }
}

// Legend entries placed left to right in rows no wider than width: each entry's
// top-left corner, and the height they take.

double samplewidth(const Style& st) {
    return 2.2 * st.small;
}
double sampletext(const Style& st) {
    return samplewidth(st) + 0.4 * st.small;
}

// Legend entries placed left to right in rows no wider than width; an entry wider than
// a row has its text wrapped.
LegendFlow flowlegend(Canvas& c, const Style& st, const std::vector<LegendItem>& items,
                      double width) {
    LegendFlow f;
    const double row = 1.45 * st.small, gap = 1.2 * st.small;
    double x = 0.0, y = 0.0, rowh = row;
    for (const LegendItem& item : items) {
        double textw = c.textwidth(item.label, st.small), wrap = 0.0;
        if (sampletext(st) + textw > width) {
            wrap = std::max(width - sampletext(st), 2.0 * st.small);
            textw = wrap;
        }
        const double w = sampletext(st) + textw;
        if (x > 0.0 && x + w > width) {
            x = 0.0;
            y += rowh;
            rowh = row;
        }
        if (wrap > 0.0)
            rowh =
                std::max(rowh, c.textsize(item.label, st.small, false, wrap).h + 0.45 * st.small);
        f.at.push_back({x, y, wrap});
        x += w + gap;
    }
    f.height = items.empty() ? 0.0 : y + rowh;
    return f;
}

void drawlegendat(Canvas& c, const Style& st, const std::vector<LegendItem>& items,
                  const LegendFlow& f, double x0, double y0) {
    const double h = 1.0 * st.small;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const LegendSpot& at = f.at[i];
        const double x = x0 + at.x, y = y0 + at.y + 0.2 * st.small;
        drawsample(c, st, Rect{x, y, samplewidth(st), h}, items[i].sample);
        if (at.wrap > 0.0)
            c.text(x + sampletext(st), y - 0.1 * st.small, items[i].label, st.small, 0.0, 0.0,
                   colours::black, false, 0.0, at.wrap);
        else
            c.text(x + sampletext(st), y + h / 2, items[i].label, st.small, 0.0, 0.5,
                   colours::black);
    }
}

std::vector<LegendItem> datasetlegend(bool model, bool band, bool unconverged) {
    std::vector<LegendItem> items = {{Sample::data, "data (bar: bin width)"}};
    if (!model) return items;
    items.push_back({Sample::steps, "model, bin average"});
    items.push_back({band ? Sample::band : Sample::curve,
                     band          ? "model at mid angle, ±1σ"
                     : unconverged ? "model at mid angle, fit not converged"
                                   : "model at mid angle"});
    items.push_back({Sample::pulls, "pull (data − model)/error: strip ±" + general(pullrange, 2) +
                                        ", dashes ±" + general(pullguide, 2) + ", arrow beyond"});
    return items;
}

std::string qualitytext(const Quality& q) {
    std::string t = "χ²/ndf = " + fixed(q.chisquare, 1) + "/" + std::to_string(q.ndf);
    if (q.ndf > 0) t += " = " + fixed(q.chisquare / q.ndf, 2);
    if (std::isfinite(q.pvalue)) t += ", p-value\u00a0" + probability(q.pvalue);
    return t;
}

// The parameter box's lines: a heading, the unit of c_1, then each parameter to the
// precision of its error (without errors, to four significant digits).
std::vector<std::string> paramlines(const DataSetInput& in) {
    std::vector<std::string> lines;
    if (!in.params) return lines;
    // A global fit's result holds the factors after the seven shared parameters.
    const bool errors = in.fit && in.fit->haserrors && !in.unconverged &&
                        in.fit->errors.size() >= std::size_t(datafiles::nmodelparams);
    lines.push_back(errors           ? "<b>parameters ± 1σ</b>"
                    : in.unconverged ? "<b>parameters</b> (not converged: values only)"
                                     : "<b>parameters</b> (errors with --fit)");
    lines.push_back("c<sub>1</sub> in b/(GeV/c sr)");
    // Typeset, c<sub>1</sub> is how the name c1 of the text outputs is printed.
    for (int i = 0; i < datafiles::nmodelparams; ++i) {
        const double error = errors ? in.fit->errors[std::size_t(i)] : 0.0;
        const foundation::RoundedValue r =
            foundation::roundtoerror((*in.params)[std::size_t(i)], error, true);
        lines.push_back("c<sub>" + std::to_string(datafiles::paramlabel(i)) +
                        "</sub> = " + r.value + (r.error.empty() ? "" : " ± " + r.error));
    }
    if (in.scale.index >= 0) {
        const std::size_t k = std::size_t(in.scale.index);
        const double error = errors && k < in.fit->errors.size() ? in.fit->errors[k] : 0.0;
        const foundation::RoundedValue r = foundation::roundtoerror(in.scale.factor, error, true);
        lines.push_back("s(" + std::to_string(in.gevc) + " GeV/c) = " + r.value +
                        (r.error.empty() ? "" : " ± " + r.error));
    }
    return lines;
}

// The texts of a data set's page, before anything is placed.
struct DataSetTexts {
    std::string title, label, subtitle;
    std::vector<std::string> notes;
    std::vector<LegendItem> legend;
    std::vector<std::string> params;
};

std::string synthetictext() {
    return datafiles::syntheticnote;
}

DataSetTexts datasettexts(const DataSetInput& in, const DataSetPage& page, const FigureOptions& o,
                          bool logy) {
    DataSetTexts t;
    t.title = o.title ? escapemarkup(*o.title) : datasettitle(in.gevc, in.sign);
    t.label = escapemarkup(o.label);
    if (in.params) {
        t.subtitle = (in.unconverged ? "<b>not converged</b>, parameters: " : "parameters: ") +
                     escapemarkup(in.source);
        if (in.quality) t.subtitle += "\n" + qualitytext(*in.quality);
    } else {
        t.subtitle = "no parameters for this data set: data only";
    }
    if (page.leftout > 0)
        t.notes.push_back(std::to_string(page.leftout) +
                          (page.leftout == 1 ? " value" : " values") +
                          (logy ? " not positive or not finite, left out of the log axis"
                                : " not finite, left out"));
    if (page.hiddenpanels > 0)
        t.notes.push_back(std::to_string(page.hiddenpanels) + " further angle bins not shown");
    if (in.synthetic) t.notes.push_back(synthetictext());
    if (o.legend != LegendPlace::none && !page.panels.empty())
        t.legend = datasetlegend(in.params.has_value(), page.band, in.unconverged);
    if (o.showparams) t.params = paramlines(in);
    return t;
}

// Whether the label goes on a row of its own under the title: when the two do not
// fit side by side.
bool labelrow(Canvas& c, const Style& st, double width, const std::string& title,
              const std::string& label) {
    if (title.empty() || label.empty()) return false;
    return c.textwidth(title, st.font, true) + 2.0 * c.textwidth(label, st.font, true) +
               2.0 * st.font >
           width;
}

// Heights of the parts of a page around its grid.
PageParts measureparts(Canvas& c, const Style& st, double width, const std::string& title,
                       const std::string& label, const std::string& subtitle,
                       const std::vector<std::string>& notes, double legend) {
    PageParts parts;
    const double textwidth = width - 1.0 * st.font;
    if (!title.empty() || !label.empty())
        parts.title = (labelrow(c, st, width, title, label) ? 2.6 : 1.45) * st.font;
    if (!subtitle.empty())
        parts.subtitle = c.textsize(subtitle, st.small, false, textwidth).h + 0.25 * st.small;
    parts.legend = legend > 0.0 ? legend + 0.2 * st.small : 0.0;
    for (const std::string& n : notes) parts.notes += c.textsize(n, st.small, false, textwidth).h;
    return parts;
}

// Title, label and subtitle at the top of the page: the title centred, the label at
// the right end of its row or, when they do not fit side by side, of the next row.
void drawheader(Canvas& c, const Style& st, const PageLayout& l, const std::string& title,
                const std::string& label, const std::string& subtitle, Colour subtitlecolour) {
    const double textwidth = l.width - 1.0 * st.font;
    const double row = l.titley + 0.2 * st.font;
    if (!title.empty()) c.text(l.width / 2, row, title, st.font, 0.5, 0.0, colours::black, true);
    if (!label.empty())
        c.text(l.width - 0.5 * st.font,
               labelrow(c, st, l.width, title, label) ? row + 1.15 * st.font : row, label, st.font,
               1.0, 0.0, colours::note, true);
    if (!subtitle.empty())
        c.text(l.width / 2, l.subtitley, subtitle, st.small, 0.5, 0.0, subtitlecolour, false, 0.0,
               textwidth);
}

void drawnotes(Canvas& c, const Style& st, const PageLayout& l,
               const std::vector<std::string>& notes) {
    const double textwidth = l.width - 1.0 * st.font;
    double y = l.notey;
    for (const std::string& n : notes) {
        c.text(0.5 * st.font, y, n, st.small, 0.0, 0.0, colours::note, false, 0.0, textwidth);
        y += c.textsize(n, st.small, false, textwidth).h;
    }
}

// Height of a legend entry in a cell w wide, its text wrapped to the cell.
double legendentryheight(Canvas& c, const Style& st, double w, const LegendItem& item) {
    const double textx = sampletext(st);
    return std::max(c.textsize(item.label, st.small, false, w - textx).h, 1.3 * st.small) +
           0.2 * st.small;
}

double legendcellheight(Canvas& c, const Style& st, double w,
                        const std::vector<LegendItem>& items) {
    double h = 0.0;
    for (const LegendItem& item : items) h += legendentryheight(c, st, w, item);
    return h;
}

double paramcellheight(Canvas& c, const Style& st, double w,
                       const std::vector<std::string>& lines) {
    double h = 0.0;
    for (const std::string& line : lines) h += c.textsize(line, st.small, false, w).h;
    return h;
}

// The legend, one entry a row with its text wrapped to the cell.
void drawlegendcell(Canvas& c, const Style& st, const Rect& r,
                    const std::vector<LegendItem>& items) {
    double y = r.y;
    const double h = 1.0 * st.small, textx = sampletext(st);
    for (const LegendItem& item : items) {
        drawsample(c, st, Rect{r.x, y + 0.2 * st.small, samplewidth(st), h}, item.sample);
        c.text(r.x + textx, y, item.label, st.small, 0.0, 0.0, colours::black, false, 0.0,
               r.w - textx);
        y += legendentryheight(c, st, r.w, item);
    }
}

// The parameter box: its lines, each wrapped to the cell.
void drawparamcell(Canvas& c, const Style& st, const Rect& r,
                   const std::vector<std::string>& lines) {
    double y = r.y;
    for (const std::string& line : lines) {
        c.text(r.x, y, line, st.small, 0.0, 0.0, colours::black, false, 0.0, r.w);
        y += c.textsize(line, st.small, false, r.w).h;
    }
}

// The cells after the panels: one for the legend when it goes inside, one for the
// parameter box.
int infocells(const DataSetTexts& t, const DataSetPage& page, const FigureOptions& o) {
    if (page.panels.empty()) return 0;
    return (o.legend == LegendPlace::inside && !t.legend.empty() ? 1 : 0) +
           (t.params.empty() ? 0 : 1);
}

PageLayout layoutdataset(Canvas& c, const DataSetTexts& t, const DataSetPage& page,
                         const FigureOptions& o) {
    const Style st(o.fontsize);
    const int n = int(page.panels.size()), info = infocells(t, page, o);
    PageParts parts = measureparts(c, st, o.size.width, t.title, t.label, t.subtitle, t.notes, 0.0);
    // The legend's rows across the top and the info cells' contents need the widths of
    // the grid and its cells, which the header does not change: measure them against a
    // trial layout.
    const PageLayout trial = layoutpage(o.size.width, o.size.height, o.fontsize, n, info, parts);
    if (o.legend == LegendPlace::top && !t.legend.empty())
        parts.legend = flowlegend(c, st, t.legend, trial.grid.w).height + 0.2 * st.small;
    if (info > 0) {
        const double w = trial.info.front().w;
        if (o.legend == LegendPlace::inside && !t.legend.empty())
            parts.cell = legendcellheight(c, st, w, t.legend);
        if (!t.params.empty())
            parts.cell = std::max(parts.cell, paramcellheight(c, st, w, t.params));
        parts.cell += 1.6 * st.small;  // the cell's top margin
    }
    return layoutpage(o.size.width, o.size.height, o.fontsize, n, info, parts);
}

void drawdatasetpage(cairo_t* cr, const DataSetInput& in, const DataSetPage& page,
                     const FigureOptions& o, const DataSetTexts& t, const PageLayout& l) {
    whitepage(cr);
    Canvas c(cr);
    const Style st(o.fontsize);
    drawheader(c, st, l, t.title, t.label, t.subtitle, colours::black);
    drawnotes(c, st, l, t.notes);
    if (page.panels.empty()) {
        const std::string why = in.bins.empty()
                                    ? "This data set has no bins."
                                    : "None of the " + std::to_string(page.unselected) +
                                          " angle bins of this data set is in the selection.";
        c.text(l.width / 2, l.grid.y + l.grid.h / 2, why, 1.3 * st.font, 0.5, 0.5, colours::note,
               false, 0.0, l.grid.w);
        return;
    }
    if (o.legend == LegendPlace::top && !t.legend.empty())
        drawlegendat(c, st, t.legend, flowlegend(c, st, t.legend, l.grid.w), l.grid.x, l.legendy);
    const bool model = in.params.has_value();
    for (std::size_t i = 0; i < page.panels.size(); ++i)
        drawpanel(c, st, l.panels[i], page.panels[i], model);
    std::size_t cell = 0;
    if (o.legend == LegendPlace::inside && !t.legend.empty() && cell < l.info.size())
        drawlegendcell(c, st, l.info[cell++], t.legend);
    if (!t.params.empty() && cell < l.info.size()) drawparamcell(c, st, l.info[cell], t.params);
    c.text(l.ylabelx, l.grid.y + l.grid.h / 2, "d²σ/d<i>p</i> dΩ  (mb/(GeV/c sr))", st.font, 0.5,
           0.5, colours::black, false, M_PI / 2);
    c.text(l.grid.x + l.grid.w / 2, l.xlabely, "<i>p</i>  (GeV/c)", st.font, 0.5, 1.0,
           colours::black);
}

}  // namespace kit

using namespace kit;

std::string datasettitle(int gevc, int sign) {
    return std::string(pionmarkup(sign)) + " from " + std::to_string(gevc) +
           " GeV/c protons on tantalum";
}

std::string sourcename(const std::string& path) {
    const std::filesystem::path p(path);
    return p.is_absolute() && p.has_filename() ? p.filename().string() : path;
}

PageLayout datasetlayout(const DataSetInput& in, const DataSetPage& page, const FigureOptions& o,
                         bool logy) {
    const Scratch scratch;
    Canvas c(scratch.cr());
    return layoutdataset(c, datasettexts(in, page, o, logy), page, o);
}

Page datasetpage(const DataSetInput& in, const DataSetPage& page, const FigureOptions& o,
                 bool logy) {
    struct Content {
        DataSetInput in;
        DataSetPage page;
        FigureOptions o;
        DataSetTexts texts;
        PageLayout layout;
    };
    auto content = std::make_shared<Content>();
    content->in = in;
    content->page = page;
    content->o = o;
    content->texts = datasettexts(in, page, o, logy);
    {
        const Scratch scratch;
        Canvas c(scratch.cr());
        content->layout = layoutdataset(c, content->texts, page, o);
    }
    Page out;
    out.width = content->layout.width;
    out.height = content->layout.height;
    out.draw = [content](cairo_t* cr, double, double) {
        drawdatasetpage(cr, content->in, content->page, content->o, content->texts,
                        content->layout);
    };
    return out;
}

namespace {

std::string yieldsubtitle(const std::string& note) {
    return note.empty() ? "from the data, the data extended over the whole map, and the model "
                          "with each set's parameters"
                        : escapemarkup(note);
}

bool anyunconverged(const std::vector<YieldEntry>& yields) {
    return std::any_of(yields.begin(), yields.end(),
                       [](const YieldEntry& e) { return e.unconverged; });
}

// The entry of the hollow marker only when a set has one, so that pages without
// such a fit stay as they were.
std::vector<LegendItem> yieldlegend(bool unconverged) {
    std::vector<LegendItem> items = {{Sample::charge0, "π<sup>+</sup>"},
                                     {Sample::charge1, "π<sup>−</sup>"},
                                     {Sample::circle, "data ±1σ (bin errors)"},
                                     {Sample::square, "data extended over the map ±1σ"},
                                     {Sample::triangle, "model (fit yield), ±1σ after --fit"}};
    if (unconverged)
        items.push_back(
            {Sample::hollowtriangle, "model of a fit that did not converge (no error)"});
    return items;
}

void drawyieldpage(cairo_t* cr, const std::vector<YieldEntry>& yields, const std::string& note,
                   const FigureOptions& o, const std::string& title,
                   const std::vector<std::string>& notes, const PageLayout& l) {
    whitepage(cr);
    Canvas c(cr);
    const Style st(o.fontsize);
    drawheader(c, st, l, title, escapemarkup(o.label), yieldsubtitle(note),
               note.empty() ? colours::black : colours::note);
    drawnotes(c, st, l, notes);
    const std::vector<LegendItem> legend = yieldlegend(anyunconverged(yields));
    if (o.legend == LegendPlace::top)
        drawlegendat(c, st, legend, flowlegend(c, st, legend, l.grid.w), l.grid.x, l.legendy);

    const Rect r{l.grid.x + 3.4 * st.small, l.grid.y + 0.3 * st.small,
                 l.grid.w - 3.4 * st.small - 0.5 * st.font, l.grid.h - 2.0 * st.small};
    Axis x = linearaxis(2.0, 13.0);
    x.lo = 2.0;
    x.hi = 13.0;
    x.step = 1.0;
    x.ticks = {3.0, 5.0, 8.0, 12.0};
    double top = 0.0;
    const auto upper = [](double v, double e) { return std::isfinite(e) ? v + e : v; };
    for (const YieldEntry& e : yields)
        for (double v : {upper(e.data, e.dataerror), upper(e.extended, e.extendederror),
                         upper(e.fit.value_or(0.0), e.fiterror.value_or(NAN))})
            if (std::isfinite(v)) top = std::max(top, v);
    // Room above the highest bar, and for the legend when it is inside.
    const Axis y = linearaxis(0.0, (o.legend == LegendPlace::inside ? 1.35 : 1.08) * top);

    gridlines(c, st, r, y);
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
                    mapx(r, x, e.gevc + (sign == 0 ? -0.15 : 0.15) + 0.1 * (kind - 1));
                if (drawing)
                    cairo_line_to(cr, px, mapy(r, y, v));
                else
                    cairo_move_to(cr, px, mapy(r, y, v));
                drawing = true;
            }
        }
    cairo_set_line_width(cr, 0.6 * st.k);
    c.colour(colours::frame, 0.35);
    cairo_stroke(cr);
    int hidden = 0;
    for (const YieldEntry& e : yields) {
        const Colour col = e.sign == 0 ? colours::blue : colours::vermillion;
        const double shift = e.sign == 0 ? -0.15 : 0.15;
        const auto place = [&](double v, double error, double offset, Sample shape) {
            if (!std::isfinite(v)) {
                ++hidden;
                return;
            }
            const double px = mapx(r, x, e.gevc + shift + offset);
            if (std::isfinite(error)) {
                cairo_move_to(cr, px, mapy(r, y, v - error));
                cairo_line_to(cr, px, mapy(r, y, v + error));
                cairo_set_line_width(cr, 0.8 * st.k);
                c.colour(col);
                cairo_stroke(cr);
            }
            marker(c, st, px, mapy(r, y, v), shape, col);
        };
        place(e.data, e.dataerror, -0.1, Sample::circle);
        place(e.extended, e.extendederror, 0.0, Sample::square);
        if (e.fit)
            place(*e.fit, e.fiterror.value_or(NAN), 0.1,
                  e.unconverged ? Sample::hollowtriangle : Sample::triangle);
    }
    cairo_restore(cr);
    drawframe(c, st, r, x, y, true, y.ticks);
    if (o.legend == LegendPlace::inside) {
        // A column of entries in the upper left, on white.
        const double row = 1.45 * st.small;
        double w = 0.0;
        for (const LegendItem& item : legend) w = std::max(w, c.textwidth(item.label, st.small));
        const Rect box{r.x + 0.5 * st.small, r.y + 0.5 * st.small,
                       samplewidth(st) + 1.2 * st.small + w,
                       row * double(legend.size()) + 0.4 * st.small};
        c.rect(box);
        c.colour(Colour{1.0, 1.0, 1.0});
        cairo_fill(cr);
        LegendFlow column;
        for (std::size_t i = 0; i < legend.size(); ++i)
            column.at.emplace_back(0.0, row * double(i));
        drawlegendat(c, st, legend, column, box.x + 0.3 * st.small, box.y + 0.1 * st.small);
    }
    c.text(l.ylabelx, r.y + r.h / 2, "yield (π per proton and GeV of beam kinetic energy)", st.font,
           0.5, 0.5, colours::black, false, M_PI / 2);
    c.text(r.x + r.w / 2, l.xlabely, "beam momentum (GeV/c)", st.font, 0.5, 1.0, colours::black);
    if (hidden > 0)
        c.text(0.5 * st.font, l.notey - 0.2 * st.small,
               std::to_string(hidden) + " yields not finite, left out", st.small, 0.0, 1.0,
               colours::note);
}

}  // namespace

Page yieldpage(const std::vector<YieldEntry>& yields, const std::string& note, bool synthetic,
               const FigureOptions& o) {
    struct Content {
        std::vector<YieldEntry> yields;
        std::string note, title;
        std::vector<std::string> notes;
        FigureOptions o;
        PageLayout layout;
    };
    auto content = std::make_shared<Content>();
    content->yields = yields;
    content->note = note;
    content->o = o;
    content->title =
        o.title ? escapemarkup(*o.title) : "Useful pion yield of a 20 cm tantalum target";
    const bool bars = std::any_of(yields.begin(), yields.end(), [](const YieldEntry& e) {
        return std::isfinite(e.dataerror) || std::isfinite(e.extendederror) ||
               std::isfinite(e.fiterror.value_or(NAN));
    });
    if (bars) content->notes.push_back("Error bars shorter than a marker are hidden behind it.");
    if (synthetic) content->notes.push_back(synthetictext());
    {
        const Scratch scratch;
        Canvas c(scratch.cr());
        const Style st(o.fontsize);
        PageParts parts = measureparts(c, st, o.size.width, content->title, o.label,
                                       yieldsubtitle(note), content->notes, 0.0);
        if (o.legend == LegendPlace::top) {
            const PageLayout trial =
                layoutpage(o.size.width, o.size.height, o.fontsize, 1, 0, parts);
            parts.legend =
                flowlegend(c, st, yieldlegend(anyunconverged(yields)), trial.grid.w).height +
                0.2 * st.small;
        }
        content->layout = layoutpage(o.size.width, o.size.height, o.fontsize, 1, 0, parts);
    }
    Page out;
    out.width = content->layout.width;
    out.height = content->layout.height;
    out.draw = [content](cairo_t* cr, double, double) {
        drawyieldpage(cr, content->yields, content->note, content->o, content->title,
                      content->notes, content->layout);
    };
    return out;
}

}  // namespace plot
