#include "pionfit/plotcommand.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <boost/math/distributions/chi_squared.hpp>

#include "datafiles/probmap.h"
#include "datafiles/swpar.h"
#include "analysis/datanames.h"
#include "analysis/model.h"
#include "analysis/objective.h"
#include "pionfit/analysis.h"
#include "plot/dataset.h"
#include "plot/layout.h"
#include "plot/output.h"
#include "plot/render.h"

namespace pionfit {

namespace {

int failwith(int status, const std::string& message) {
    std::fprintf(stderr, "pionfit: %s\n", message.c_str());
    return status;
}

// Probability of a chi-square at least this large with ndf degrees of freedom; NaN
// when ndf is not positive or chi2 not a finite non-negative number.
double pvalue(double chi2, int ndf) {
    if (ndf <= 0 || !std::isfinite(chi2) || chi2 < 0.0) return std::numeric_limits<double>::quiet_NaN();
    return boost::math::cdf(boost::math::complement(boost::math::chi_squared(ndf), chi2));
}

// The bins, parameters and quality of one data set's page.
plot::DataSetInput setinput(const DataDir& d, int gevc, int sign, const std::optional<datafiles::ModelParams>& params,
                            const std::string& source) {
    plot::DataSetInput in;
    in.gevc = gevc;
    in.sign = sign;
    for (std::size_t i = 0; i < d.bins.count; ++i)
        if (analysis::binselected(d.bins.data[i], gevc, sign, 0)) in.bins.push_back(d.bins.data[i]);
    in.params = params;
    in.source = source;
    if (params) {
        analysis::FitContext ctx = setcontext(d, gevc, sign);
        numerics::Minimiser m;
        analysis::fitsetup(m, ctx);
        plot::Quality q;
        q.chisquare = analysis::chisquare(params->data(), m);
        q.ndf = ctx.nbins - datafiles::nmodelparams;
        q.pvalue = pvalue(q.chisquare, q.ndf);
        in.quality = q;
    }
    return in;
}

plot::PageDrawer datasetdrawer(plot::DataSetInput in, bool logy) {
    auto shared = std::make_shared<const plot::DataSetInput>(std::move(in));
    return [shared, logy](cairo_t* cr, double w, double h) {
        plot::drawdatasetpage(cr, w, h, *shared, plot::makedatasetpage(*shared, logy), logy);
    };
}

// The yields page of --all: from the report when the probability map is there.
plot::PageDrawer yielddrawer(const DataDir& d) {
    std::vector<plot::YieldEntry> yields;
    std::string note;
    if (d.hasprobmap) {
        for (const DataSetReport& r : report(d)) {
            plot::YieldEntry e;
            e.gevc = r.gevc;
            e.sign = r.sign;
            e.data = r.yielddata;
            e.extended = r.yieldextended;
            if (r.params) e.fit = r.yieldfit;
            yields.push_back(e);
        }
    } else {
        note = "no probability map (" + std::string(analysis::probmapfile) + ") in the data directory: no yields";
    }
    return [yields, note](cairo_t* cr, double w, double h) { plot::drawyieldpage(cr, w, h, yields, note); };
}

}  // namespace

CLI::App* addplotcommand(CLI::App& app, PlotOptions& o) {
    CLI::App* plot = app.add_subcommand("plot", "draw the data and the model as PNG, SVG or PDF");
    CLI::Option* momentum = plot->add_option("--momentum", o.momentum, "beam momentum, GeV/c")
                                ->check(CLI::IsMember({3, 5, 8, 12}));
    CLI::Option* charge =
        plot->add_option("--charge", o.charge, "pion charge")->check(CLI::IsMember({"plus", "minus"}));
    plot->add_option("--output", o.output, "picture to write: .png, .svg or .pdf")->required();
    CLI::Option* params =
        plot->add_option("--params", o.params, "parameter file to draw instead of the data set's own");
    plot->add_flag("--all", o.all, "every data set, one page each, after a page of yields (PDF only)")
        ->excludes(momentum)
        ->excludes(charge)
        ->excludes(params);
    plot->add_flag("--log", o.log, "logarithmic cross-section axis");
    const std::string sizes = " (pixels for PNG, points for SVG and PDF)";
    plot->add_option("--width", o.width, "page width" + sizes)
        ->check(CLI::Range(plot::minside, plot::maxside));
    plot->add_option("--height", o.height, "page height" + sizes)
        ->check(CLI::Range(plot::minside, plot::maxside));
    plot->fallthrough();
    return plot;
}

int runplotcommand(const std::string& datadir, const PlotOptions& o) {
    const std::optional<plot::Format> format = plot::formatof(o.output);
    if (!format) return failwith(2, "plot: the output must end in .png, .svg or .pdf: " + o.output);
    if (o.all && *format != plot::Format::pdf)
        return failwith(2, "plot: --all writes several pages and needs a .pdf output");
    if (!o.all && (o.momentum == 0 || o.charge.empty()))
        return failwith(2, "plot: give --momentum and --charge, or --all");
    const double width = o.width > 0.0 ? o.width : plot::defaultwidth;
    const double height = o.height > 0.0 ? o.height : plot::defaultheight;

    DataDir d;
    if (auto error = loaddata(d, datadir, false)) return failwith(1, *error);
    const std::string folder = resultsfolder(datadir);

    std::vector<plot::PageDrawer> pages;
    if (o.all) {
        // The yields need the probability map; without it the page says so.
        const std::string map = datapath(datadir, analysis::probmapfile);
        if (std::FILE* f = std::fopen(map.c_str(), "rb")) {
            d.probmap = datafiles::readprobmap(f);
            d.hasprobmap = true;
            std::fclose(f);
        }
        pages.push_back(yielddrawer(d));
        for (int gevc : datafiles::momenta)
            for (int sign = 0; sign < 2; ++sign)
                pages.push_back(datasetdrawer(
                    setinput(d, gevc, sign, datafiles::loadswpar(folder, gevc, sign), "the data set's parameter file"),
                    o.log));
    } else {
        const int sign = o.charge == "plus" ? 0 : 1;
        std::optional<datafiles::ModelParams> params;
        std::string source = "the data set's parameter file";
        if (!o.params.empty()) {
            std::FILE* f = std::fopen(o.params.c_str(), "rb");
            if (!f) return failwith(1, "cannot open " + o.params + ": " + std::strerror(errno));
            params = datafiles::readswpar(f);
            std::fclose(f);
            if (!params) return failwith(1, o.params + " is not a parameter file (seven numbers on line 5)");
            source = o.params;
        } else {
            params = datafiles::loadswpar(folder, o.momentum, sign);
        }
        pages.push_back(datasetdrawer(setinput(d, o.momentum, sign, params, source), o.log));
    }
    if (auto error = plot::writepages(o.output, *format, width, height, pages)) return failwith(1, *error);
    return 0;
}

}  // namespace pionfit
