#include "plot/dataset.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/model.h"
#include "analysis/objective.h"
#include "numerics/lmfit.h"

namespace plot {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The smallest and largest of the values offered, ignoring what is not finite.
struct Span {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool empty() const { return lo > hi; }
};

Axis valueaxis(const Panel& panel, bool logy) {
    Span span;
    if (logy) {
        // The lower end follows the data and the bin averages; the curve may fall
        // steeply towards the kinematic limit and would stretch the axis over decades
        // that hold nothing of interest, so it only raises the upper end.
        for (const PanelPoint& pt : panel.points) {
            if (pt.drawn) {
                span.add(pt.value);
                span.add(pt.value + pt.error);
                if (pt.value - pt.error > 0.0) span.add(pt.value - pt.error);
            }
            if (pt.averagedrawn) span.add(pt.average);
        }
        const double lower = span.lo;
        for (const CurvePoint& c : panel.curve)
            if (c.value > 0.0) span.add(c.value);
        if (span.empty()) return logaxis(1.0, 10.0);
        return logaxis(0.8 * lower, 1.25 * span.hi);
    }
    span.add(0.0);  // cross-sections start from zero
    for (const PanelPoint& pt : panel.points) {
        if (pt.drawn) {
            span.add(pt.value + pt.error);
            span.add(pt.value - pt.error);
        }
        if (pt.averagedrawn) span.add(pt.average);
    }
    for (const CurvePoint& c : panel.curve) {
        span.add(c.value);
        if (std::isfinite(c.sigma)) span.add(c.value + c.sigma);
    }
    // Headroom so that the highest point does not sit on the frame.
    return linearaxis(span.lo, span.hi + 0.05 * (span.hi - span.lo));
}

}  // namespace

namespace {

// The momentum axis of a panel: the bins' range, and for a forward panel up to the
// beam momentum and no further (no pion carries more; the model is 0 there).
Axis momentumaxis(const Span& prange, bool las, double beam) {
    if (prange.empty()) return linearaxis(0.0, 1.0);
    if (las || !(prange.hi <= beam)) return linearaxis(prange.lo, prange.hi);
    Axis x = linearaxis(prange.lo, beam);
    x.hi = beam;
    std::erase_if(x.ticks, [&](double t) { return t > beam; });
    return x;
}

// Points and curve of one panel from its bins.
void fillpanel(Panel& panel, std::vector<const datafiles::Bin*>& bins, const DataSetInput& in,
               bool logy, DataSetPage& page) {
    std::stable_sort(
        bins.begin(), bins.end(),
        [](const datafiles::Bin* a, const datafiles::Bin* b) { return a->pmin < b->pmin; });
    Span prange;
    for (const datafiles::Bin* b : bins) {
        PanelPoint pt;
        pt.pmin = b->pmin;
        pt.pmax = b->pmax;
        pt.value = millibarnperbarn * b->w;
        pt.error = millibarnperbarn * b->e;
        pt.drawn = std::isfinite(pt.value) && std::isfinite(pt.error) && std::isfinite(pt.pmin) &&
                   std::isfinite(pt.pmax) && (!logy || pt.value > 0.0);
        if (!pt.drawn) ++page.leftout;
        pt.average = nan;
        pt.pull = nan;
        pt.averagedrawn = false;
        if (in.params) {
            const double average =
                in.scale.factor *
                analysis::binaverage(*b, analysis::swmodel, in.params->data(), in.gevc);
            pt.average = millibarnperbarn * average;
            pt.averagedrawn = std::isfinite(pt.average) && (!logy || pt.average > 0.0);
            if (!pt.averagedrawn) ++page.leftout;
            if (b->e > 0.0) pt.pull = (b->w - average) / b->e;
            if (!std::isfinite(pt.pull)) pt.pull = nan;
        }
        prange.add(pt.pmin);
        prange.add(pt.pmax);
        panel.points.push_back(pt);
    }
    const double beam = double(in.gevc);
    panel.x = momentumaxis(prange, panel.las, beam);

    if (in.params) {
        const double theta = 0.5 * (panel.thmin + panel.thmax);
        for (int i = 0; i < curvepoints; ++i) {
            CurvePoint c;
            c.p = panel.x.lo + (panel.x.hi - panel.x.lo) * i / (curvepoints - 1);
            c.value = millibarnperbarn * in.scale.factor *
                      analysis::swmodel(c.p, theta, beam, in.params->data());
            c.sigma = nan;
            if (page.band)
                c.sigma = millibarnperbarn *
                          bandsigma(c.p, theta, beam, *in.params, in.scale, *in.fit).value_or(nan);
            panel.curve.push_back(c);
        }
    }
    panel.y = valueaxis(panel, logy);
}

}  // namespace

DataSetPage makedatasetpage(const DataSetInput& in, bool logy, const FigureOptions& o) {
    DataSetPage page;
    page.band = in.params && in.fit && in.fit->haserrors && !in.unconverged;

    // One panel per distinct angle range, with its bins.
    std::vector<Panel> panels;
    std::vector<std::vector<const datafiles::Bin*>> groups;
    for (const datafiles::Bin& b : in.bins) {
        if (!std::isfinite(b.thmin) || !std::isfinite(b.thmax)) {
            ++page.leftout;  // no panel to put it in
            continue;
        }
        auto it = std::find_if(panels.begin(), panels.end(), [&](const Panel& p) {
            return p.thmin == b.thmin && p.thmax == b.thmax;
        });
        if (it == panels.end()) {
            Panel p;
            p.thmin = b.thmin;
            p.thmax = b.thmax;
            p.las = b.thmin > analysis::lasforwardcut;
            panels.push_back(p);
            groups.emplace_back();
            it = panels.end() - 1;
        }
        groups[std::size_t(it - panels.begin())].push_back(&b);
    }

    std::vector<std::size_t> order(panels.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Panel &pa = panels[a], &pb = panels[b];
        if (pa.las != pb.las && o.order != PanelOrder::angle)
            return o.order == PanelOrder::largeanglefirst ? pa.las : pb.las;
        if (pa.thmin != pb.thmin) return pa.thmin < pb.thmin;
        return pa.thmax < pb.thmax;
    });
    std::size_t selected = 0;
    for (std::size_t i : order) {
        Panel& panel = panels[i];
        const double middle = 0.5 * (panel.thmin + panel.thmax);
        if ((o.theta && !(middle >= o.theta->first && middle <= o.theta->second)) ||
            (o.panels > 0 && selected == std::size_t(o.panels))) {
            ++page.unselected;
            continue;
        }
        ++selected;
        if (page.panels.size() == maxpanels) {
            ++page.hiddenpanels;
            continue;
        }
        fillpanel(panel, groups[i], in, logy, page);
        page.panels.push_back(std::move(panel));
    }
    return page;
}

}  // namespace plot
