#include "viewer/overlays.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "display/graphics.h"
#include "display/primitives.h"
#include "text/drawtext.h"
#include "text/font.h"
#include "text/markup.h"

namespace viewer {

namespace {

constexpr int white = 15, brightgreen = 10, brightcyan = 11, yellow = 14, darkcyan = 3;

// Formats like printf, cut at 99 characters as the viewer's line buffer holds.
std::string format(const char* fmt, ...) {
    char buffer[100];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

void drawline(int x, int y, std::string text, int colour, bool withmarkup = true) {
    if (withmarkup) text::markup(text, -1);
    text::drawtext(x, y, 0, text, colour);
}

// The stacked bars of the pull counts: forward on the base line, LAS on top.
void pullbars(const analysis::PullCounts& las, const analysis::PullCounts& fwd) {
    const int y0 = display::screenheight / 6;
    const int x0 = (3 * display::screenwidth) / 4;
    display::line(float(x0 + 30), float(y0 + 5), float(x0 + 30), float(y0), white);
    for (int i = 0; i < analysis::npullcounters; ++i) {
        const int f = fwd[std::size_t(i)], l = las[std::size_t(i)];
        display::fillrect(x0 + 3 * i, y0 - 3 * (f + l), 3, 3 * l, brightgreen);
        display::fillrect(x0 + 3 * i, y0 - 3 * f, 3, 3 * f, darkcyan);
    }
}

}  // namespace

std::string chisquareline(const char* name, double chi2, int nbins) {
    const double perbin = chi2 / nbins;
    return format("%s: chi^2 / bins = %lg / %d = %lg (%lgsigma)", name, chi2, nbins, perbin,
                  std::sqrt(perbin));
}

FrameNumbers computeframe(ViewerState& v, bool fitkey) {
    FrameNumbers n;
    n.gevc = datafiles::momenta[v.momindex];
    n.sign = v.sign;
    n.phi = v.phi;
    if (v.params) {
        FitNumbers& f = n.fit.emplace();
        f.params = *v.params;
        f.las = analysis::chisquareof(v.ctx, 1, f.params.data());
        f.forward = analysis::chisquareof(v.ctx, 2, f.params.data());
        f.total = analysis::chisquareof(v.ctx, 0, f.params.data());
        // The fit minimises the total chi-square of both data sets.
        v.ctx.selector = 0;
        if (fitkey) f.step = numerics::minimiserstep(v.fit);
        f.fityield = analysis::fityield(analysis::swmodel, v.params->data(), n.gevc, v.probmap,
                                        analysis::mapdz, analysis::mapdt, analysis::targetlength);
    }
    n.datayields = v.datayieldcache.get(v.bins, n.gevc, v.sign, v.probmap, analysis::mapdz,
                                        analysis::mapdt, analysis::targetlength);
    return n;
}

void drawoverlays(const FrameNumbers& n) {
    const int lh = text::lineheight;

    drawline(0, 0, format("protons @ %d GeV/c -> pi^%c", n.gevc, n.sign == 0 ? '+' : '-'), white);
    if (n.phi > 0)
        drawline(0, 2 * lh,
                 format("Boost phi=%lg beta=%lg betagamma=%lg p_pi=%lg GeV/c", n.phi,
                        std::tanh(n.phi), std::sinh(n.phi), 0.13957 * std::sinh(n.phi)),
                 white);

    if (n.fit) {
        const FitNumbers& f = *n.fit;
        // The viewer's own label, "c_1=", stays: pionfit's outputs say c1
        // (analysis::paramkey), this overlay is the viewer's.
        for (int i = 0; i < datafiles::nmodelparams; ++i)
            drawline(100 * i, 4 * lh,
                     format("c_%d=%lg", datafiles::paramlabel(i), f.params[std::size_t(i)]), white);
        drawline(0, 6 * lh, chisquareline("LAS", f.las.sum, f.las.nbins), brightgreen);
        drawline(0, 7 * lh, chisquareline("Forward", f.forward.sum, f.forward.nbins), brightcyan);
        pullbars(f.las.pulls, f.forward.pulls);
        drawline(0, 8 * lh, chisquareline("Total", f.total.sum, f.total.nbins), yellow);
        drawline(0, 12 * lh, format("Yield from fit = %lg", f.fityield), white, false);
    }

    drawline(0, 10 * lh,
             format("Useful pi/p.GeV = %lg\nConservative theta extension = %lg", n.datayields.plain,
                    n.datayields.extended),
             white);
}

}  // namespace viewer
