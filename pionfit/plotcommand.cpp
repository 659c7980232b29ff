#include "pionfit/plotcommand.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/datanames.h"
#include "analysis/datasetfit.h"
#include "analysis/lmfit.h"
#include "analysis/model.h"
#include "analysis/objective.h"
#include "analysis/yield.h"
#include "datafiles/probmap.h"
#include "datafiles/swpar.h"
#include "datafiles/synthetic.h"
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

// The bins of one data set with parameters from start; with fit set, fitted from
// start by least squares, the fit with its errors kept for the band.
plot::DataSetInput setplot(const DataDir& d, int gevc, int sign,
                           const std::optional<datafiles::ModelParams>& start,
                           const std::string& source, bool fit) {
    plot::DataSetInput in;
    in.gevc = gevc;
    in.sign = sign;
    for (std::uint32_t i = 0; i < d.bins.count; ++i)
        if (analysis::binselected(d.bins[i], gevc, sign, 0)) in.bins.push_back(d.bins[i]);
    in.params = start;
    in.source = source;
    if (!start) return in;
    analysis::DataSetProblem problem(d.bins, gevc, sign);
    analysis::FitResult result;
    if (fit) {
        result = analysis::lmfit(problem, *start, analysis::FitOptions{}, {});
        analysis::fiterrors(problem, result);
        if (result.params.size() == std::size_t(datafiles::nmodelparams))
            std::copy(result.params.begin(), result.params.end(), in.params->begin());
        in.source = std::string("least-squares fit (") + analysis::fitstatustext(result.status) +
                    ", " + std::to_string(result.iterations) + " steps) from " + source;
        in.fit = std::make_shared<const analysis::FitResult>(result);
    } else {
        result = analysis::assessfit(problem, *start, analysis::FitOptions{});
    }
    in.quality = plot::Quality{result.chisquare, result.ndf,
                               result.pvalue.value_or(std::numeric_limits<double>::quiet_NaN())};
    return in;
}

// The yields page of --all, from the report when the probability map is there. With
// fitted sets, their fit yields and errors replace those of the parameter files.
plot::Page yieldpage(DataDir& d, const std::vector<plot::DataSetInput>& sets, bool synthetic,
                     const plot::FigureOptions& figure) {
    std::vector<plot::YieldEntry> yields;
    std::string note;
    if (d.hasprobmap) {
        for (const DataSetReport& r : report(d)) {
            plot::YieldEntry e;
            e.gevc = r.gevc;
            e.sign = r.sign;
            e.data = r.yielddata;
            e.extended = r.yieldextended;
            const analysis::DataYields errors =
                analysis::datayielderrors(d.bins, r.gevc, r.sign, d.probmap, analysis::mapdz,
                                          analysis::mapdt, analysis::targetlength);
            e.dataerror = errors.plain;
            e.extendederror = errors.extended;
            if (r.params) e.fit = r.yieldfit;
            for (const plot::DataSetInput& s : sets) {
                if (s.gevc != r.gevc || s.sign != r.sign || !s.fit || !s.params) continue;
                const double* c = s.params->data();
                e.fit = analysis::fityield(analysis::swmodel, c, r.gevc, d.probmap, analysis::mapdz,
                                           analysis::mapdt, analysis::targetlength);
                std::array<double, datafiles::nmodelparams> g{};
                analysis::fityieldgradient(c, r.gevc, d.probmap, analysis::mapdz, analysis::mapdt,
                                           analysis::targetlength, g.data());
                e.fiterror = analysis::propagatederror(g, *s.fit);
            }
            yields.push_back(e);
        }
    } else {
        note = "no probability map (" + std::string(analysis::probmapfile) +
               ") in the data directory: no yields";
    }
    return plot::yieldpage(yields, note, synthetic, figure);
}

}  // namespace

CLI::App* addplotcommand(CLI::App& app, PlotOptions& o) {
    CLI::App* plot = app.add_subcommand("plot", "draw the data and the model as PNG, SVG or PDF");
    CLI::Option* momentum = plot->add_option("--momentum", o.momentum, "beam momentum, GeV/c")
                                ->check(CLI::IsMember({3, 5, 8, 12}));
    CLI::Option* charge = plot->add_option("--charge", o.charge, "pion charge")
                              ->check(CLI::IsMember({"plus", "minus"}));
    plot->add_option("--output", o.output, "picture to write: .png, .svg or .pdf")->required();
    CLI::Option* params = plot->add_option("--params", o.params,
                                           "parameter file to draw instead of the data set's own");
    plot->add_flag("--all", o.all,
                   "every data set, one page each, after a page of yields (PDF only)")
        ->excludes(momentum)
        ->excludes(charge)
        ->excludes(params);
    plot->add_flag("--fit", o.fit, "fit the model first (least squares) and draw its ±1σ band");
    plot->add_flag("--log", o.log, "logarithmic cross-section axis");
    plot::addfigureoptions(*plot, o.figure);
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

    DataDir d;
    if (auto error = loaddata(d, datadir, false)) return failwith(1, *error);
    const std::string folder = resultsfolder(datadir);
    const bool synthetic = datafiles::issynthetic(datadir.empty() ? "." : datadir);

    std::vector<plot::Page> pages;
    // A page of the set, and a word on standard error when its panels come out too
    // small to read.
    const auto setpage = [&](plot::DataSetInput in) {
        in.synthetic = synthetic;
        const plot::DataSetPage page = plot::makedatasetpage(in, o.log, o.figure);
        if (plot::datasetlayout(in, page, o.figure, o.log).cramped)
            std::fprintf(stderr,
                         "pionfit: plot: the %zu panels of %s are too small to read on this page; "
                         "choose fewer with --panels or --theta, or a larger --size\n",
                         page.panels.size(), datasetlabel(in.gevc, in.sign).c_str());
        pages.push_back(plot::datasetpage(in, page, o.figure, o.log));
        return page;
    };
    if (o.all) {
        // The yields need the probability map; without it the page says so.
        readprobmapif(d, &d.problems);
        std::vector<plot::DataSetInput> sets;
        for (int gevc : datafiles::momenta)
            for (int sign = 0; sign < 2; ++sign)
                sets.push_back(setplot(d, gevc, sign, datafiles::loadswpar(folder, gevc, sign),
                                       fileparams, o.fit));
        pages.push_back(yieldpage(d, sets, synthetic, o.figure));
        for (plot::DataSetInput& s : sets) setpage(std::move(s));
    } else {
        const int sign = o.charge == "plus" ? 0 : 1;
        std::optional<datafiles::ModelParams> params;
        std::string source = fileparams;
        if (!o.params.empty()) {
            foundation::InputFile f = foundation::openinput(o.params, datafiles::textfilelimit);
            if (!f.file) return failwith(1, "cannot open " + f.problem);
            params = datafiles::readswpar(f.file.get());
            datafiles::Problems failed;
            if (!datafiles::readwhole(f.file.get(), o.params, &failed))
                return failwith(1, "cannot read " + failed.front());
            if (!params)
                return failwith(1, o.params + " is not a parameter file (seven numbers on line 5)");
            source = plot::sourcename(o.params);
        } else {
            params = datafiles::loadswpar(folder, o.momentum, sign);
        }
        if (o.fit && !params)
            return failwith(1, "no readable parameter file for " + datasetlabel(o.momentum, sign) +
                                   " under " + folder + " to start the fit from");
        const plot::DataSetPage page = setpage(setplot(d, o.momentum, sign, params, source, o.fit));
        if (page.panels.empty() && page.unselected > 0)
            return failwith(1, "plot: none of the " + std::to_string(page.unselected) +
                                   " angle bins of " + datasetlabel(o.momentum, sign) +
                                   " is in the selection of --theta");
    }
    warn(d.problems);
    if (auto error = plot::writepages(o.output, *format, pages, o.figure.dpi))
        return failwith(1, *error);
    return 0;
}

}  // namespace pionfit
