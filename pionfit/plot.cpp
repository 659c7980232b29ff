// pionfit plot: pictures of the data and the model of one data set, or of all sets
// as one PDF after a page of the pion yields (the options in plotoptions.h, the look
// of the figure in plot/figure.h).
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/fit.h"
#include "analysis/fitrun.h"
#include "analysis/summary.h"
#include "analysis/yield.h"
#include "datafiles/foldernames.h"
#include "pionfit/command.h"
#include "pionfit/console.h"
#include "pionfit/datadir.h"
#include "pionfit/failure.h"
#include "pionfit/plotoptions.h"
#include "plot/dataset.h"
#include "plot/layout.h"
#include "plot/output.h"
#include "plot/render.h"

namespace pionfit {

namespace {

using datafiles::DataSetId;

const std::string fileparams = "the data set's parameter file";

// What a page shows of one data set, and the fit that may have made its parameters.
struct SetPlot {
    plot::DataSetInput input;
    std::optional<analysis::DataSetFit> fit;
};

// The bins of one data set with parameters from start; with fit set, fitted from
// start by least squares in at most iterations steps (with the fit yield when map is
// given), the fit with its errors kept for the band.
SetPlot setplot(const DataDir& d, DataSetId set, const std::optional<datafiles::ModelParams>& start,
                const std::string& source, bool fit, int iterations, const numerics::Matrix* map) {
    SetPlot out;
    plot::DataSetInput& in = out.input;
    in.gevc = set.gevc;
    in.sign = set.sign;
    for (const datafiles::Bin& b : d.bins().items())
        if (datafiles::inset(b, set)) in.bins.push_back(b);
    in.params = start;
    in.source = source;
    // A set without bins has no chi-square to show, and nothing to fit.
    if (!start || in.bins.empty()) return out;
    analysis::DataSetProblem problem = d.problem(set, false);
    numerics::FitResult result;
    if (fit) {
        // Through the fit layer, as pionfit fit runs it (nothing fixed or bounded here).
        analysis::DataSetRequest request;
        request.settings.method = analysis::FitMethod::newton;
        request.settings.iterations = iterations;
        out.fit = analysis::runone(request, problem, d.bins(), *start, datafiles::datasetlabel(set),
                                   map, {}, {}, {});
        result = out.fit->solver;
        in.params = out.fit->params();
        in.source = std::string("least-squares fit (") + numerics::fitstatustext(result.status) +
                    ", " + std::to_string(result.iterations) + " steps) from " + source;
        in.fit = std::make_shared<const numerics::FitResult>(result);
        in.unconverged = !result.converged();
    } else {
        result = numerics::assessfit(problem, *start, numerics::FitOptions{});
    }
    in.quality = plot::Quality{result.chisquare, result.ndf,
                               result.pvalue.value_or(std::numeric_limits<double>::quiet_NaN())};
    return out;
}

// The yields page of --all, when the probability map is there: the data yields with
// their errors, and the fit yield of each set's parameter file, or of its fit with
// the fit's error.
plot::Page yieldpage(DataDir& d, const numerics::Matrix* map, const std::vector<SetPlot>& sets,
                     bool synthetic, const plot::FigureOptions& figure) {
    std::vector<plot::YieldEntry> yields;
    std::string note;
    if (map) {
        for (const SetPlot& s : sets) {
            const DataSetId set{s.input.gevc, s.input.sign};
            const std::optional<datafiles::ParamFile>& file = d.params(set);
            const analysis::SetSummary r = analysis::summarise(
                d.bins(), set, file ? std::optional(file->params) : std::nullopt, map);
            if (r.nodata) continue;
            plot::YieldEntry e;
            e.gevc = set.gevc;
            e.sign = set.sign;
            e.data = r.data->plain;
            e.extended = r.data->extended;
            const analysis::DataYields errors = analysis::datayielderrors(d.bins(), set, *map);
            e.dataerror = errors.plain;
            e.extendederror = errors.extended;
            e.fit = r.yieldfit;
            if (s.fit && s.fit->yield) {
                e.fit = s.fit->yield->value;
                e.unconverged = s.input.unconverged;
                if (!e.unconverged) e.fiterror = s.fit->yield->error;
            }
            yields.push_back(e);
        }
    } else {
        note = "no probability map (" + std::string(datafiles::probmapfile) +
               ") in the data directory: no yields";
    }
    return plot::yieldpage(yields, note, synthetic, figure);
}

// Ends the command before anything is written when a fit did not converge and the
// request does not allow it: each such set named on standard error with the reason.
void refuseunconverged(const std::vector<SetPlot>& sets, const PlotRequest& o) {
    if (o.allowunconverged) return;
    int count = 0;
    for (const SetPlot& s : sets) {
        if (!s.input.unconverged) continue;
        ++count;
        std::fprintf(stderr, "pionfit: plot: the fit of %s did not converge: %s after %d %s\n",
                     datafiles::datasetlabel({s.input.gevc, s.input.sign}).c_str(),
                     numerics::fitstatustext(s.fit->solver.status), s.fit->solver.iterations,
                     s.fit->solver.iterations == 1 ? "step" : "steps");
    }
    if (count > 0)
        fail("plot: " + std::to_string(count) + (count == 1 ? " fit" : " fits") +
             " did not converge; nothing written (--allow-unconverged draws them, marked)");
}

int runplot(const Common& common, const PlotRequest& o) {
    const std::optional<plot::Format> format = plot::formatof(o.output);
    if (!format) usage("plot: the output must end in .png, .svg or .pdf: " + o.output);
    if (o.all && *format != plot::Format::pdf)
        usage("plot: --all writes several pages and needs a .pdf output");
    if (!o.all && (o.momentum == 0 || o.charge.empty()))
        usage("plot: give --momentum and --charge, or --all");

    DataDir d(common.data, common.strict, o.all ? std::nullopt : std::optional(o.set()));
    const bool synthetic = d.synthetic();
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
                         page.panels.size(), datafiles::datasetlabel({in.gevc, in.sign}).c_str());
        pages.push_back(plot::datasetpage(in, page, o.figure, o.log));
        return page;
    };
    if (o.all) {
        // The yields need the probability map; without it the page says so.
        const numerics::Matrix* map = d.probmap();
        std::vector<SetPlot> sets;
        for (DataSetId set : datafiles::alldatasets) {
            // A set without its forward results was told as left out when read.
            if (!d.hasforward(set)) continue;
            if (!d.hasbins(set)) {
                warn(d.nobins(set) + ": no page");
                continue;
            }
            const std::optional<datafiles::ParamFile>& file = d.params(set);
            sets.push_back(setplot(d, set, file ? std::optional(file->params) : std::nullopt,
                                   fileparams, o.fit, o.iterations, map));
        }
        refuseunconverged(sets, o);
        pages.push_back(yieldpage(d, map, sets, synthetic, o.figure));
        for (SetPlot& s : sets) setpage(std::move(s.input));
    } else {
        const DataSetId set = o.set();
        std::optional<datafiles::ModelParams> params;
        std::string source = fileparams;
        if (!o.params.empty()) {
            params = readparamfile(o.params);
            source = plot::sourcename(o.params);
        } else if (const std::optional<datafiles::ParamFile>& file = d.params(set)) {
            params = file->params;
        }
        if (o.fit && !params) d.requireparams(set, " to start the fit from");
        if (o.fit && !d.hasbins(set)) fail(d.nobins(set) + ": nothing to fit");
        std::vector<SetPlot> one;
        one.push_back(setplot(d, set, params, source, o.fit, o.iterations, nullptr));
        refuseunconverged(one, o);
        const plot::DataSetPage page = setpage(std::move(one.front().input));
        if (page.panels.empty() && page.unselected > 0)
            fail("plot: none of the " + std::to_string(page.unselected) + " angle bins of " +
                 datafiles::datasetlabel(set) + " is in the selection of --theta");
    }
    // The font caches stay to the end of the process: releasing them at exit races
    // with Pango's lookup threads, which may still hold the font map.
    if (auto error = plot::writepages(o.output, *format, pages, o.figure.dpi)) fail(*error);
    return 0;
}

}  // namespace

Command addplot(CLI::App& app, const Common& common) {
    auto q = std::make_shared<PlotRequest>();
    CLI::App* sub = addplotoptions(app, *q);
    return {sub, [&common, q] { return runplot(common, *q); }};
}

}  // namespace pionfit
