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

void pullbars() {
    const int y0 = display::screenheight / 6;
    const int x0 = (3 * display::screenwidth) / 4;
    display::line(float(x0 + 30), float(y0 + 5), float(x0 + 30), float(y0), white);
    for (int i = 0; i < analysis::npullcounters; ++i) {
        const int f = analysis::histfwd[i], l = analysis::histlas[i];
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

void drawoverlays(ViewerState& v, bool fitkey) {
    const int P = datafiles::momenta[v.momindex];
    const int lh = text::lineheight;

    drawline(0, 0, format("protons @ %d GeV/c -> pi^%c", P, v.sign == 0 ? '+' : '-'), white);
    if (v.phi > 0)
        drawline(0, 2 * lh,
                 format("Boost phi=%lg beta=%lg betagamma=%lg p_pi=%lg GeV/c", v.phi,
                        std::tanh(v.phi), std::sinh(v.phi), 0.13957 * std::sinh(v.phi)),
                 white);

    if (v.params) {
        const double* c = v.params->data();
        for (int i = 0; i < datafiles::nmodelparams; ++i)
            drawline(100 * i, 4 * lh, format("c_%d=%lg", datafiles::paramlabel(i), c[i]), white);

        analysis::histlas.fill(0);
        analysis::histfwd.fill(0);
        v.ctx.selector = 1;
        double chi2 = analysis::chisquare(c, v.fit);
        drawline(0, 6 * lh, chisquareline("LAS", chi2, v.ctx.nbins), brightgreen);
        v.ctx.selector = 2;
        chi2 = analysis::chisquare(c, v.fit);
        drawline(0, 7 * lh, chisquareline("Forward", chi2, v.ctx.nbins), brightcyan);
        pullbars();
        v.ctx.selector = 0;
        chi2 = analysis::chisquare(c, v.fit);
        drawline(0, 8 * lh, chisquareline("Total", chi2, v.ctx.nbins), yellow);
        if (fitkey) numerics::minimiserstep(v.fit);
        drawline(0, 12 * lh,
                 format("Yield from fit = %lg",
                        analysis::fityield(analysis::swmodel, c, P, v.probmap, analysis::mapdz,
                                           analysis::mapdt, analysis::targetlength)),
                 white, false);
    }

    const analysis::DataYields& y = v.datayieldcache.get(
        v.bins, P, v.sign, v.probmap, analysis::mapdz, analysis::mapdt, analysis::targetlength);
    drawline(
        0, 10 * lh,
        format("Useful pi/p.GeV = %lg\nConservative theta extension = %lg", y.plain, y.extended),
        white);
}

}  // namespace viewer
