#include "pionfit/plotcommand.h"

#include <cerrno>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/datanames.h"
#include "analysis/datasetfit.h"
#include "numerics/lmfit.h"
#include "analysis/model.h"
#include "analysis/objective.h"
#include "analysis/yield.h"
#include "datafiles/probmap.h"
#include "datafiles/swpar.h"
#include "datafiles/textio.h"
#include "foundation/inputfile.h"
#include "pionfit/analysis.h"
#include "pionfit/console.h"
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

const std::string fileparams = "the data set's parameter file";

// What a page shows of one data set, and the fit that may have made its parameters.
struct SetPlot {
    plot::DataSetInput input;
    std::optional<numerics::FitResult> fit;
};

// The bins of one data set with parameters from start; with fit set, fitted from
// start by least squares, with the covariance of the result for the band.
SetPlot setplot(const DataDir& d, int gevc, int sign, const std::optional<datafiles::ModelParams>& start,
                const std::string& source, bool fit) {
    SetPlot out;
    plot::DataSetInput& in = out.input;
    in.gevc = gevc;
    in.sign = sign;
    for (std::uint32_t i = 0; i < d.bins.count; ++i)
        if (analysis::binselected(d.bins[i], gevc, sign, 0)) in.bins.push_back(d.bins[i]);
    in.params = start;
    in.source = source;
    if (!start) return out;
    analysis::DataSetProblem problem(d.bins, gevc, sign);
    numerics::FitResult result;
    if (fit) {
        result = numerics::lmfit(problem, *start, numerics::FitOptions{}, {});
        numerics::fiterrors(problem, result);
        if (result.params.size() == std::size_t(datafiles::nmodelparams))
            std::copy(result.params.begin(), result.params.end(), in.params->begin());
        in.source = std::string("least-squares fit (") + numerics::fitstatustext(result.status) + ", " +
                    std::to_string(result.iterations) + " steps) from " + source;
        if (result.haserrors && result.covariance.rows() == datafiles::nmodelparams &&
            result.covariance.columns() == datafiles::nmodelparams) {
            plot::Covariance c{};
            for (int i = 0; i < datafiles::nmodelparams; ++i)
                for (int j = 0; j < datafiles::nmodelparams; ++j)
                    c[std::size_t(i * datafiles::nmodelparams + j)] = result.covariance[i][j];
            in.covariance = c;
        }
        out.fit = result;
    } else {
        result = numerics::assessfit(problem, *start, numerics::FitOptions{});
    }
    in.quality = plot::Quality{result.chisquare, result.ndf,
                               result.pvalue.value_or(std::numeric_limits<double>::quiet_NaN())};
    return out;
}

plot::PageDrawer datasetdrawer(plot::DataSetInput in, bool logy) {
    auto shared = std::make_shared<const plot::DataSetInput>(std::move(in));
    return [shared, logy](cairo_t* cr, double w, double h) {
        plot::drawdatasetpage(cr, w, h, *shared, plot::makedatasetpage(*shared, logy), logy);
    };
}

// The yields page of --all, from the report when the probability map is there. With
// fitted sets, their fit yields and errors replace those of the parameter files.
plot::PageDrawer yielddrawer(DataDir& d, const std::vector<SetPlot>& sets) {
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
            for (const SetPlot& s : sets) {
                if (s.input.gevc != r.gevc || s.input.sign != r.sign || !s.fit || !s.input.params) continue;
                const double* c = s.input.params->data();
                e.fit = analysis::fityield(analysis::swmodel, c, r.gevc, d.probmap, analysis::mapdz, analysis::mapdt,
                                           analysis::targetlength);
                std::array<double, datafiles::nmodelparams> g{};
                analysis::fityieldgradient(c, r.gevc, d.probmap, analysis::mapdz, analysis::mapdt,
                                           analysis::targetlength, g.data());
                e.fiterror = numerics::propagatederror(g, *s.fit);
            }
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
    plot->add_flag("--fit", o.fit, "fit the model first (least squares) and draw its ±1σ band");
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
        readprobmapif(d, &d.problems);
        std::vector<SetPlot> sets;
        for (int gevc : datafiles::momenta)
            for (int sign = 0; sign < 2; ++sign)
                sets.push_back(setplot(d, gevc, sign, datafiles::loadswpar(folder, gevc, sign), fileparams, o.fit));
        pages.push_back(yielddrawer(d, sets));
        for (SetPlot& s : sets) pages.push_back(datasetdrawer(std::move(s.input), o.log));
    } else {
        const int sign = o.charge == "plus" ? 0 : 1;
        std::optional<datafiles::ModelParams> params;
        std::string source = fileparams;
        if (!o.params.empty()) {
            foundation::InputFile f = foundation::openinput(o.params, datafiles::textfilelimit);
            if (!f.file) return failwith(1, "cannot open " + f.problem);
            params = datafiles::readswpar(f.file.get());
            datafiles::Problems failed;
            if (!datafiles::readwhole(f.file.get(), o.params, &failed)) return failwith(1, "cannot read " + failed.front());
            if (!params) return failwith(1, o.params + " is not a parameter file (seven numbers on line 5)");
            source = o.params;
        } else {
            params = datafiles::loadswpar(folder, o.momentum, sign);
        }
        if (o.fit && !params)
            return failwith(1, "no readable parameter file for " + datasetlabel(o.momentum, sign) +
                                   " under " + folder + " to start the fit from");
        pages.push_back(datasetdrawer(setplot(d, o.momentum, sign, params, source, o.fit).input, o.log));
    }
    warn(d.problems);
    const std::optional<std::string> error = plot::writepages(o.output, *format, width, height, pages);
    plot::releasefontcaches();
    if (error) return failwith(1, *error);
    return 0;
}

}  // namespace pionfit
