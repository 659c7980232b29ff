// pionfit fit: the model fitted to one data set or to every set that has data and a
// parameter file, by the viewer's steepest descent or to the minimum (analysis/fit.h), printed
// as text or JSON and written as parameter files.
//
//   pionfit [--data DIR] fit (--momentum P --charge plus|minus | --all)
//           [--method steepest|newton] [--iterations N] [--tolerance T] [--errors]
//           [--correlated] [--force] [--json] [--wide] [--write FILE] [--write-params DIR]
//           [--quiet] [--fix cN=V]... [--limit cN=LOW:HIGH]... [--limits physical]
//           [--params FILE] [--binning fine|coarse] [--minos [--delta D | --cl LEVEL]]
//   pionfit [--data DIR] fit --global --charge plus|minus [--momenta 3,5,8,12]
//           [--norm SIGMA | --norm-file FILE] [--correlated] [--scale-errors]
//           [--write-params DIR] [--hepdata DIR] [--json] [fit control options]
//           (fitglobal.cpp)
//
// While a single steepest-descent fit runs, a terminal on standard error shows its
// progress; Ctrl+C ends it after the current iteration with the results so far
// (status 130, no parameter file written).
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/fit.h"
#include "analysis/fitrun.h"
#include "analysis/paraminfo.h"
#include "datafiles/foldernames.h"
#include "datafiles/paths.h"
#include "foundation/commandline.h"
#include "foundation/outputpath.h"
#include "pionfit/command.h"
#include "pionfit/console.h"
#include "pionfit/datadir.h"
#include "pionfit/failure.h"
#include "pionfit/fitcontrol.h"
#include "pionfit/fitformat.h"
#include "pionfit/fitglobal.h"
#include "pionfit/globalrun.h"
#include "pionfit/minosformat.h"
#include "pionfit/paramfile.h"
#include "pionfit/profileoptions.h"
#include "pionfit/progress.h"

namespace pionfit {

namespace {

namespace fs = std::filesystem;
using analysis::DataSetFit;
using analysis::FitMethod;
using datafiles::DataSetId;

struct FitRequest {
    int momentum = 0;    // GeV/c, 0 when not given
    std::string charge;  // "plus" or "minus", empty when not given
    bool all = false;    // every data set with a parameter file
    std::string method = "steepest";
    std::optional<int> iterations;  // steepest: the number to run; newton: the limit (100)
    double tolerance = 1e-7;        // newton: edm below this fraction of the chi-square
    bool errors = false;            // uncertainties after a steepest fit (always with newton)
    bool correlated = false;        // forward errors from the covariance file (newton)
    bool force = false;             // write the parameters of a fit that did not converge
    bool json = false;
    bool wide = false;          // --all: one line per set as each fit ends
    std::string write;          // one data set: parameter file to write
    std::string writeparams;    // a folder to write the parameter files into, data layout
    bool quiet = false;         // no progress line
    std::string binning;        // "fine" or "coarse": only the files of that binning
    bool global = false;        // one parameter set for every beam momentum of the charge
    std::string hepdata;        // --global: a folder for the HEPData submission
    GlobalOptions globalopts;   // --global: the sets, normalisation, fit control
    IntervalOptions intervals;  // --minos, --delta, --cl
    bool methodgiven = false;   // --method was given

    DataSetId set() const { return {momentum, charge == "plus" ? 0 : 1}; }
    bool newton() const { return method == "newton"; }
    bool writes() const { return !write.empty() || !writeparams.empty(); }
};

// The fit of one data set the options ask for, with the control finished before.
analysis::DataSetRequest requestof(const FitRequest& q) {
    analysis::DataSetRequest r;
    analysis::FitSettings& s = r.settings;
    s.method = q.newton() ? FitMethod::newton : FitMethod::steepest;
    s.iterations = q.iterations.value_or(q.newton() ? 100 : 0);
    s.tolerance = q.tolerance;
    // A steepest fit is assessed when errors are asked for, and in the outputs that
    // show the results of several fits side by side.
    s.assess = q.newton() || q.errors || q.all || !q.writeparams.empty();
    s.starts = startsof(q.globalopts.control, s.starts);
    r.asked = q.globalopts.control.asked;
    r.control = paramcontrol(q.globalopts.control);
    if (q.intervals.minos) r.minos = q.intervals.rise();
    return r;
}

// The layer's run of that fit, its moves and restarts told on standard error.
DataSetFit runone(const analysis::DataSetRequest& r, analysis::DataSetProblem& problem,
                  const DataDir& d, const datafiles::ModelParams& start, DataSetId set,
                  const numerics::Matrix* map, const analysis::FitObserver& observer = {}) {
    return analysis::runone(r, problem, d.bins(), start, datafiles::datasetlabel(set), map,
                            observer, warn,
                            [](double before) { warn(restartnote("profiling", before)); });
}

std::string startsource(const FitRequest& q, const DataDir& d) {
    if (!q.globalopts.control.params.empty()) return q.globalopts.control.params;
    return "the parameter file under " + d.resultsfolder();
}

// Where a data set's fit starts (before the control moves it): --params or the set's
// own file.
datafiles::ModelParams startof(const FitRequest& q, const datafiles::ModelParams& own) {
    const FitControlOptions& c = q.globalopts.control;
    return c.params.empty() ? own : readparamfile(c.params);
}

// The parameters of a finished fit into the writer, unless the fit failed: then only
// the last finite parameters of a Newton fit, with --force.
void writeparams(const FitRequest& q, const DataDir& d, const DataSetFit& f,
                 ParamFileWriter& writer) {
    if (f.failed() && !(q.force && f.method == FitMethod::newton && f.finiteparams())) return;
    writer.commit(paramfileheader(f, d.root(), startsource(q, d)), f.params());
}

// Why a fit that failed cannot be taken.
std::string failuretext(const FitRequest& q, const DataSetFit& f) {
    if (f.method == FitMethod::newton)
        return analysis::failurenote(f) +
               (q.force || !q.writes() ? "" : "; no parameter file written (--force writes it)");
    return analysis::failurenote(f) + (q.writes() ? "; no parameter file written" : "");
}

int fitone(const FitRequest& q, DataDir& d) {
    const DataSetId set = q.set();
    if (!d.hasbins(set)) fail(d.nobins(set));
    const analysis::DataSetRequest request = requestof(q);
    const analysis::FitSettings& settings = request.settings;
    const numerics::Matrix* map = settings.assess ? d.probmap() : nullptr;
    const datafiles::ParamFile& start =
        q.globalopts.control.params.empty()
            ? d.requireparams(set)
            : datafiles::ParamFile{readparamfile(q.globalopts.control.params),
                                   d.forwardbinning(set), std::nullopt};
    // Learn that the outputs cannot be written before fitting, not after.
    std::unique_ptr<ParamFileWriter> file, layout;
    if (!q.write.empty()) {
        std::string path;
        if (auto why = foundation::resolveoutput(q.write, foundation::OutputKind::file, path))
            fail("--write: " + *why);
        checkwrite(path, q.force, d, set, q.globalopts.control.params);
        file = std::make_unique<ParamFileWriter>(path);
    }
    std::optional<ParamFolder> folder;
    if (!q.writeparams.empty()) {
        folder.emplace(q.writeparams, q.force);
        layout = layoutwriter(*folder, q.force, d, set, start.binning);
    }
    analysis::DataSetProblem problem = d.problem(set, q.correlated);

    Output out;
    const bool steepest = settings.method == FitMethod::steepest;
    FitProgress progress(settings.iterations, steepest && !q.quiet && stderristerminal());
    analysis::FitObserver observer;
    if (!q.json)
        observer.onstart = [&](const DataSetFit& f) {
            out.put(fitheadertext(f, startsource(q, d)));
        };
    observer.onstep = [&](const analysis::FitStep& s) {
        if (steepest) progress.update(s.iteration, s.chisquare);
        if (!q.json) out.put(fitsteptext(settings.method, s));
    };
    if (steepest) {
        catchinterrupt();
        observer.stop = interrupted;
    }
    DataSetFit f = runone(request, problem, d, start.params, set, map, observer);
    out.put(q.json ? fitjson(f).dump() + "\n" : fitresulttext(f));
    const std::vector<std::string>& warnings = f.warnings;
    if (f.stopped) {
        std::fprintf(stderr, "pionfit: interrupted after %d of %d iterations%s\n",
                     f.solver.iterations, f.maxiterations,
                     file || layout ? "; nothing written" : "");
        return 130;
    }
    for (const std::string& w : warnings) warn(w);
    if (!f.solver.warning.empty()) warn("no errors: " + f.solver.warning);
    if (file) writeparams(q, d, f, *file);
    if (layout) writeparams(q, d, f, *layout);
    if (folder) folder->commit();
    out.check();
    if (f.failed()) fail(failuretext(q, f));
    return 0;
}

int fitall(const FitRequest& q, DataDir& d) {
    const analysis::DataSetRequest request = requestof(q);
    const numerics::Matrix* map = d.probmap();
    struct Pending {
        DataSetId set;
        datafiles::ModelParams start;
        std::unique_ptr<ParamFileWriter> writer;
    };
    std::vector<Pending> sets;
    std::optional<ParamFolder> folder;
    if (!q.writeparams.empty()) folder.emplace(q.writeparams, q.force);
    for (DataSetId set : datafiles::alldatasets) {
        // A set without its forward results was told as left out when read.
        if (!d.hasforward(set)) continue;
        if (!d.hasbins(set)) {
            warn(d.nobins(set) + ": not fitted");
            continue;
        }
        const std::optional<datafiles::ParamFile>& start = d.params(set);
        if (!start) continue;
        Pending p{set, start->params, nullptr};
        if (folder) p.writer = layoutwriter(*folder, q.force, d, set, start->binning);
        sets.push_back(std::move(p));
    }
    if (sets.empty()) fail("no readable parameter file under " + d.resultsfolder());
    Output out;
    const bool wide = q.wide && !q.json;
    if (wide) out.put(fitwideheader());
    std::vector<DataSetFit> fits;
    std::string failures;
    for (Pending& p : sets) {
        analysis::DataSetProblem problem = d.problem(p.set, q.correlated);
        DataSetFit f = runone(request, problem, d, startof(q, p.start), p.set, map);
        if (wide) out.put(fitwideline(f));
        for (const std::string& w : f.warnings) warn(datafiles::datasetlabel(f.set) + ": " + w);
        if (!f.solver.warning.empty())
            warn(datafiles::datasetlabel(f.set) + ": no errors: " + f.solver.warning);
        if (f.failed())
            failures += (failures.empty() ? "" : ", ") + datafiles::datasetlabel(f.set) + " (" +
                        f.failure() + ")";
        if (p.writer) writeparams(q, d, f, *p.writer);
        fits.push_back(std::move(f));
    }
    if (folder) folder->commit();
    if (q.json) out.put(fitsjson(fits).dump() + "\n");
    if (!q.json && !wide) out.put(fittable(fits));
    out.check();
    if (!failures.empty())
        fail((q.newton() ? "did not converge: " : "ended without a finite result: ") + failures +
             (q.writeparams.empty() || q.force || !q.newton()
                  ? ""
                  : "; their parameter files were not written (--force writes them)"));
    return 0;
}

std::optional<datafiles::Binning> binningof(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text == "fine" ? datafiles::Binning::fine : datafiles::Binning::coarse;
}

int runfit(const Common& common, FitRequest q) {
    // Command lines that cannot be understood end with status 2, as the parser's do.
    if (q.intervals.given() && !q.intervals.minos) usage("--delta and --cl need --minos");
    if (q.global) {
        if (q.charge.empty()) usage("fit --global needs --charge");
        if (q.momentum != 0 || q.all)
            usage("fit --global takes --momenta, not --momentum or --all");
        if (q.method != "newton" && q.methodgiven)
            usage("fit --global fits by least squares (--method newton)");
        if (!q.write.empty()) usage("--write names one file; with --global use --write-params");
        if (q.errors) usage("fit --global always gives its errors");
        GlobalOptions o = q.globalopts;
        o.correlated = q.correlated;
        o.iterations = q.iterations.value_or(100);
        o.tolerance = q.tolerance;
        if (q.intervals.minos) o.minos = q.intervals.rise();
        finishcontrol(o.control);
        const int sign = q.charge == "plus" ? 0 : 1;
        DataDir d = globaldatadir(common.data, common.strict, o, sign, binningof(q.binning));
        return fitglobal(o, sign, d, {q.json, q.writeparams, q.hepdata, q.force});
    }
    if (!q.globalopts.momenta.empty() || q.globalopts.norm || !q.globalopts.normfile.empty() ||
        q.globalopts.scaleerrors || !q.hepdata.empty() || q.globalopts.normpulllimit)
        usage(
            "--momenta, --norm, --norm-file, --scale-errors, --norm-pull-limit and --hepdata need "
            "--global");
    if (!q.all && (q.momentum == 0 || q.charge.empty()))
        usage("fit needs --momentum and --charge, or --all");
    if (!q.newton() && !q.iterations) usage("--iterations is required with --method steepest");
    if (q.correlated && !q.newton()) usage("--correlated needs --method newton");
    if (q.globalopts.control.starts > 0 && !q.newton())
        usage("--starts needs --method newton (steepest descent fits from its start)");
    if (q.intervals.minos && (!q.newton() || q.all))
        usage("--minos needs one least-squares fit (--method newton, or --global)");
    if (q.all && !q.write.empty()) usage("--write names one file; with --all use --write-params");
    if (q.wide && !q.all) usage("--wide is the layout of the --all table");
    finishcontrol(q.globalopts.control);  // a control option that cannot be read ends here
    DataDir d(common.data, common.strict, q.all ? std::nullopt : std::optional(q.set()),
              binningof(q.binning));
    return q.all ? fitall(q, d) : fitone(q, d);
}

// The model and its parameters, after the options in fit --help.
std::string modelhelp() {
    std::string text = format(
        "The model, fitted to the bins of one data set (P the beam momentum, p the pion's\n"
        "momentum in GeV/c, theta its angle in rad), each bin's value against the model\n"
        "averaged over a 10 x 10 grid of cell midpoints of the bin; 0 where p >= P:\n"
        "  d2sigma/dp dOmega = %s exp(E),\n"
        "  E = %s\n"
        "parameter  unit           meaning\n",
        analysis::modelfront, analysis::modelexponent);
    for (int i = 0; i < datafiles::nmodelparams; ++i) {
        const analysis::ParamInfo& p = analysis::paraminfo[std::size_t(i)];
        text += format("%-9s  %-13s  %s\n", analysis::paramkey(i).c_str(), p.unit, p.meaning);
    }
    return text + format(
                      "c1 is in barn here; the parameter files give it in %s.\n"
                      "Text shows each value to the precision of its error (the Particle Data\n"
                      "Group's rounding); --json, --write and --write-params keep every digit.",
                      analysis::fileunit);
}

}  // namespace

Command addfit(CLI::App& app, const Common& common) {
    auto q = std::make_shared<FitRequest>();
    CLI::App* fit = addsubcommand(app, "fit", "fit the model to one data set or to all");
    addmomentum(fit, q->momentum);
    addcharge(fit, q->charge);
    fit->add_flag("--all", q->all, "fit every data set that has a parameter file");
    CLI::Option* method = foundation::oneof(
        fit->add_option(
            "--method", q->method,
            "steepest: the viewer's fit (default); newton: damped Gauss-Newton to the minimum"),
        {"steepest", "newton"});
    foundation::numberin(
        fit->add_option("--iterations", q->iterations,
                        "steepest: number of iterations (required); newton: at most (default 100)")
            ->type_name("N"),
        0, std::numeric_limits<int>::max(), true);
    foundation::numberin(
        fit->add_option(
               "--tolerance", q->tolerance,
               "newton: stop when edm is below this fraction of the chi-square (default 1e-7)")
            ->type_name("T"),
        0.0, HUGE_VAL, false, true);
    fit->add_flag("--errors", q->errors, "errors, correlations and p-value after the fit");
    fit->add_flag("--correlated", q->correlated,
                  "newton: forward errors from the data set's covariance file");
    fit->add_flag("--force", q->force,
                  "write parameters of a fit that did not converge, or over the input files");
    fit->add_flag("--json", q->json, "print JSON, every number in full");
    fit->add_flag("--wide", q->wide,
                  "--all: the table as one wide line per data set, printed as each fit ends");
    foundation::outputname(
        fit->add_option("--write", q->write, "save the fitted parameters as a parameter file")
            ->type_name("FILE"));
    fit->add_flag("--quiet", q->quiet, "no progress line on a terminal");
    foundation::outputname(
        fit->add_option("--write-params", q->writeparams,
                        "save each fitted parameter file under this folder, in the data layout")
            ->type_name("DIR"));
    addfitcontroloptions(*fit, q->globalopts.control);
    addintervaloptions(*fit, q->intervals, true);
    foundation::oneof(fit->add_option("--binning", q->binning,
                                      "read only the forward, parameter and covariance files of "
                                      "this binning"),
                      {"fine", "coarse"});
    fit->add_flag("--global", q->global,
                  "one parameter set for every beam momentum of --charge (least squares)");
    addmomenta(fit, q->globalopts.momenta);
    addglobaloptions(*fit, q->globalopts);
    foundation::outputname(
        fit->add_option("--hepdata", q->hepdata,
                        "--global: write the results as a HEPData submission into this folder")
            ->type_name("DIR"));
    fit->footer(modelhelp() + "\n\n" + commonoptionsnote);
    return {fit, [&common, q, method] {
                q->methodgiven = method->count() > 0;
                return runfit(common, *q);
            }};
}

}  // namespace pionfit
