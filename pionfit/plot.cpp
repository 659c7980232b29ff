// pionfit plot: pictures of the data and the model of one data set, of all sets as
// one PDF after a page of the pion yields, or of the sets of a global fit (the options
// in plotoptions.h, the look of the figure in plot/figure.h).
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
#include "pionfit/fitcontrol.h"
#include "pionfit/globalformat.h"
#include "pionfit/globalrun.h"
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

// A fit that was run, by what the output calls it.
struct RunFit {
    std::string what;  // "the fit of 8 GeV/c pi+", "the global fit of pi+ at 3, 5 GeV/c"
    const numerics::FitResult* result = nullptr;
};

// "converged, 5 steps" and what else the fit was asked, for a page's source line.
std::string fitstate(const numerics::FitResult& r, const std::string& asked) {
    return std::string(numerics::fitstatustext(r.status)) + ", " + std::to_string(r.iterations) +
           " steps" + (asked.empty() ? "" : "; " + asked);
}

// The bins of one data set with parameters from start; with o.fit, fitted from start
// by least squares under the fit options (with the fit yield when map is given), the
// fit with its errors kept for the band.
SetPlot setplot(const DataDir& d, DataSetId set, const std::optional<datafiles::ModelParams>& start,
                const std::string& source, const PlotRequest& o, const numerics::Matrix* map) {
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
    numerics::FitResult result;
    if (o.fit) {
        // Through the fit layer, as pionfit fit runs it, with the fit options given.
        const GlobalOptions& g = o.select.o;
        analysis::DataSetRequest request;
        request.asked = g.control.asked;
        request.control = paramcontrol(g.control);
        analysis::FitSettings& settings = request.settings;
        settings.method = analysis::FitMethod::newton;
        settings.iterations = g.iterations;
        settings.tolerance = g.tolerance;
        settings.limits = request.control.limits;
        settings.starts = startsof(g.control, settings.starts);
        analysis::DataSetProblem problem = d.problem(set, g.correlated);
        out.fit = analysis::runone(request, problem, d.bins(), *start, datafiles::datasetlabel(set),
                                   map, {}, warn, {});
        result = out.fit->solver;
        in.params = out.fit->params();
        std::string asked = g.correlated ? "correlated forward errors" : "";
        const std::string limits = controltext(g.control);
        if (!limits.empty()) asked += (asked.empty() ? "" : ", ") + limits;
        in.source = "least-squares fit (" + fitstate(result, asked) + ") from " + source;
        in.fit = std::make_shared<const numerics::FitResult>(result);
        in.unconverged = !result.converged();
    } else {
        analysis::DataSetProblem problem = d.problem(set, false);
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
// request does not allow it: each such fit named on standard error with the reason.
// A converged fit without errors is said, and drawn without a band.
void checkfits(const std::vector<RunFit>& fits, const PlotRequest& o) {
    int count = 0;
    for (const RunFit& f : fits) {
        const numerics::FitResult& r = *f.result;
        if (r.converged()) {
            if (!r.haserrors) warn(f.what + ": no errors, no band: " + r.warning);
            continue;
        }
        if (o.allowunconverged) continue;
        ++count;
        std::fprintf(stderr, "pionfit: plot: %s did not converge: %s after %d %s\n", f.what.c_str(),
                     numerics::fitstatustext(r.status), r.iterations,
                     r.iterations == 1 ? "step" : "steps");
    }
    if (count > 0)
        fail("plot: " + std::to_string(count) + (count == 1 ? " fit" : " fits") +
             " did not converge; nothing written (--allow-unconverged draws them, marked)");
}

std::vector<RunFit> fitsof(const std::vector<SetPlot>& sets) {
    std::vector<RunFit> fits;
    for (const SetPlot& s : sets)
        if (s.fit)
            fits.push_back({"the fit of " + datafiles::datasetlabel({s.input.gevc, s.input.sign}),
                            &s.fit->solver});
    return fits;
}

// The pages of the global fit of charge sign: one per data set of the fit, each with
// the shared parameters, the set's factor and the band of the factor times the model.
std::vector<plot::DataSetInput> globalpages(DataDir& d, const PlotRequest& o, int sign) {
    const GlobalRun run = runglobal(o.select.o, d, sign);
    const analysis::GlobalFit& f = run.fit;
    std::string momenta;
    for (const analysis::GlobalSetResult& r : f.sets)
        momenta += (momenta.empty() ? "" : ", ") + std::to_string(r.set.gevc);
    checkfits({{std::string("the global fit of ") + (sign == 0 ? "pi+" : "pi-") + " at " + momenta +
                    " GeV/c",
                &f.solver}},
              o);
    const auto result = std::make_shared<const numerics::FitResult>(f.solver);
    const std::string source =
        globalfitheading(run) + " (" + fitstate(f.solver, "") + ") from " + run.source;
    std::vector<plot::DataSetInput> pages;
    for (const analysis::GlobalSetResult& r : f.sets) {
        plot::DataSetInput in;
        in.gevc = r.set.gevc;
        in.sign = r.set.sign;
        for (const datafiles::Bin& b : d.bins().items())
            if (datafiles::inset(b, r.set)) in.bins.push_back(b);
        in.params = f.params();
        in.fit = result;
        in.scale = {r.factor, r.factorindex};
        in.unconverged = !f.solver.converged();
        in.source = source + "; this set: χ² = " + format("%.1f", r.chisquare) + " over " +
                    std::to_string(r.bins) + " bins";
        in.quality =
            plot::Quality{f.solver.chisquare, f.solver.ndf,
                          f.solver.pvalue.value_or(std::numeric_limits<double>::quiet_NaN())};
        pages.push_back(std::move(in));
    }
    return pages;
}

// Options that do not go together end with status 2, before any data is read. given
// lists the options given on the command line.
void checkrequest(PlotRequest& o, const std::vector<std::string>& given) {
    FitSelection& s = o.select;
    const auto any = [&](std::initializer_list<const char*> names) -> std::string {
        for (const std::string& g : given)
            for (const char* n : names)
                if (g == n) return g;
        return "";
    };
    if (s.global) {
        if (o.fit) usage("plot: --global draws the global fit; --fit fits each data set alone");
        if (s.charge.empty()) usage("plot: --global needs --charge");
        if (s.momentum != 0) usage("plot: --global takes --momenta, not --momentum");
    } else {
        const std::string global = any({"--momenta", "--norm", "--norm-file", "--scale-errors"});
        if (!global.empty()) usage("plot: " + global + " needs --global");
        if (!o.all && (s.momentum == 0 || s.charge.empty()))
            usage("plot: give --momentum and --charge, --all, or --global --charge");
        const std::string fit = any({"--fix", "--limit", "--limits", "--correlated", "--iterations",
                                     "--tolerance", "--allow-unconverged"});
        if (!o.fit && !fit.empty()) usage("plot: " + fit + " needs --fit or --global");
    }
    finishcontrol(s.o.control);  // a control option that cannot be read ends here
}

int runplot(const Common& common, PlotRequest o, const std::vector<std::string>& given) {
    const std::optional<plot::Format> format = plot::formatof(o.output);
    if (!format) usage("plot: the output must end in .png, .svg or .pdf: " + o.output);
    if (o.all && *format != plot::Format::pdf)
        usage("plot: --all writes several pages and needs a .pdf output");
    checkrequest(o, given);
    const FitSelection& s = o.select;
    const int sign = s.charge == "plus" ? 0 : 1;
    if (s.global && globalsets(s.o, sign).size() > 1 && *format != plot::Format::pdf)
        usage(
            "plot: --global draws a page per data set and needs a .pdf output, or one set "
            "with --momenta");

    DataDir d = selecteddatadir(common.data, common.strict, s);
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
    if (s.global) {
        for (plot::DataSetInput& in : globalpages(d, o, sign)) setpage(std::move(in));
    } else if (o.all) {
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
                                   fileparams, o, map));
        }
        checkfits(fitsof(sets), o);
        pages.push_back(yieldpage(d, map, sets, synthetic, o.figure));
        for (SetPlot& p : sets) setpage(std::move(p.input));
    } else {
        const DataSetId set = o.set();
        const std::string& file = s.o.control.params;
        std::optional<datafiles::ModelParams> params;
        std::string source = fileparams;
        if (!file.empty()) {
            params = readparamfile(file);
            source = plot::sourcename(file);
        } else if (const std::optional<datafiles::ParamFile>& own = d.params(set)) {
            params = own->params;
        }
        if (o.fit && !params) d.requireparams(set, " to start the fit from");
        if (o.fit && !d.hasbins(set)) fail(d.nobins(set) + ": nothing to fit");
        std::vector<SetPlot> one;
        one.push_back(setplot(d, set, params, source, o, nullptr));
        checkfits(fitsof(one), o);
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
    return {sub, [&common, q, sub] {
                std::vector<std::string> given;
                for (const CLI::Option* option : sub->get_options())
                    if (option->count() > 0) given.push_back(option->get_name());
                return runplot(common, *q, given);
            }};
}

}  // namespace pionfit
