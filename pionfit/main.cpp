// pionfit: the viewer's chi-squares, yields and fit as a command-line program, for
// scripts and remote machines. Reads the same fixed file names as the viewer from a
// data directory; never reads standard input.
//
//   pionfit [--data DIR] report [--json]
//   pionfit [--data DIR] fit --momentum P --charge plus|minus --iterations N [--json] [--write
//   FILE] [--quiet]
//   pionfit [--data DIR] fit (--momentum P --charge plus|minus | --all) [--method
//   steepest|newton] [--iterations N] [--tolerance T] [--errors] [--correlated] [--force]
//   [--json] [--write FILE] [--write-params DIR]
//   pionfit [--data DIR] plot ... (see plotcommand.h)
//   pionfit --help | --version
//
// Results go to standard output; errors to standard error with exit status 1 (2 for a
// command line that cannot be understood, with the usage text). While a fit runs, a
// terminal on standard error shows its progress; Ctrl+C ends the fit after the current
// iteration with the results so far (status 130, nothing written with --write).
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "numerics/vexp.h"
#include "datafiles/swpar.h"
#include "pionfit/analysis.h"
#include "pionfit/console.h"
#include "pionfit/newtonfit.h"
#include "pionfit/output.h"
#include "pionfit/progress.h"
#include "pvversion.h"
#include "pionfit/plotcommand.h"

namespace {

using namespace pionfit;

struct Options {
    std::string data = ".";
    bool json = false;
    int momentum = 0;
    std::string charge;
    std::optional<int> iterations;
    std::string write;
    bool quiet = false;
    std::string method = "steepest";
    FitRequest request;  // the choices of the fits beyond the viewer's
};

int runreport(const Options& o) {
    DataDir d;
    if (auto error = loaddata(d, o.data, true)) return fail(*error);
    const std::vector<DataSetReport> sets = report(d);
    warn(d.problems);
    if (!emit(o.json ? reportjson(sets) : reporttext(sets)))
        return fail("cannot write to standard output");
    return 0;
}

int runfitcommand(Options& o) {
    const int sign = o.charge == "plus" ? 0 : 1;
    FitRequest& q = o.request;
    q.newton = o.method == "newton";
    // Command lines that cannot be understood end with status 2, as the parser's do.
    if (!q.all && (o.momentum == 0 || o.charge.empty()))
        return fail("fit needs --momentum and --charge, or --all") + 1;
    if (!q.newton && !o.iterations) return fail("--iterations is required with --method steepest") + 1;
    if (extendedfit(q)) {
        q.data = o.data;
        q.json = o.json;
        q.momentum = o.momentum;
        q.sign = sign;
        q.iterations = o.iterations;
        q.write = o.write;
        return runextendedfit(q);
    }
    DataDir d;
    if (auto error = loaddata(d, o.data, false)) return fail(*error);
    const std::string folder = resultsfolder(o.data);
    const std::optional<datafiles::ModelParams> start =
        datafiles::loadswpar(folder, o.momentum, sign, &d.problems);
    warn(d.problems);
    if (!start)
        return fail("no readable parameter file for " + datasetlabel(o.momentum, sign) + " under " +
                    folder);

    // Learn that the output cannot be written before fitting, not after.
    std::optional<ParamFileWriter> output;
    if (!o.write.empty()) {
        output.emplace(o.write);
        if (output->error()) return fail(*output->error());
    }
    const std::string source = "the parameter file under " + folder;
    bool written = true;
    std::function<void(const FitRun&)> onstart;
    std::function<void(const FitStep&)> onstep;
    if (!o.json) {
        onstart = [&](const FitRun& r) { written = emit(fitheadertext(r, source)); };
        onstep = [&](const FitStep& s) { written = written && emit(fitsteptext(s)); };
    }
    catchinterrupt();
    FitProgress progress(*o.iterations, !o.quiet && stderristerminal());
    const auto showstep = [&](const FitStep& s) {
        progress.update(s.iteration, s.chisquare);
        if (onstep) onstep(s);
    };
    FitRun run = runfit(d, o.momentum, sign, *start, *o.iterations, onstart, showstep, interrupted);
    const bool stopped = int(run.steps.size()) < *o.iterations;
    if (stopped) run.iterations = int(run.steps.size());
    written = written && emit(o.json ? fitjson(run) : fitfootertext(run));
    if (stopped) {
        std::fprintf(stderr, "pionfit: interrupted after %d of %d iterations%s\n", run.iterations,
                     *o.iterations, output ? "; nothing written" : "");
        return 130;
    }
    if (output)
        if (auto error = output->commit(fitfileheader(run, o.data, source), run.params))
            return fail(*error);
    if (!written) return fail("cannot write to standard output");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Chi-squares, pion yields and fits of the pion-production data, without a display.",
        "pionfit"};
    app.require_subcommand(1);
    app.failure_message(CLI::FailureMessage::help);
    app.set_version_flag("--version", std::string("pionfit ") + pv::version);
    Options o;
    app.add_option("--data", o.data, "data directory (default: the working directory)")
        ->type_name("DIR");

    CLI::App* rep = app.add_subcommand(
        "report", "chi-squares, bin counts, yields and parameters of all eight data sets");
    rep->add_flag("--json", o.json, "print JSON");
    rep->fallthrough();

    CLI::App* fit = app.add_subcommand("fit", "fit the model to one data set or to all");
    fit->add_option("--momentum", o.momentum, "beam momentum, GeV/c")
        ->check(CLI::IsMember({3, 5, 8, 12}));
    fit->add_option("--charge", o.charge, "pion charge")
        ->check(CLI::IsMember({"plus", "minus"}));
    fit->add_flag("--all", o.request.all, "fit every data set that has a parameter file");
    fit->add_option("--method", o.method,
                    "steepest: the viewer's fit (default); newton: damped Gauss-Newton to the minimum")
        ->check(CLI::IsMember({"steepest", "newton"}));
    fit->add_option("--iterations", o.iterations,
                    "steepest: number of iterations (required); newton: at most (default 100)")
        ->check(CLI::NonNegativeNumber);
    fit->add_option("--tolerance", o.request.tolerance,
                    "newton: stop when edm is below this fraction of the chi-square (default 1e-7)")
        ->check(CLI::PositiveNumber);
    fit->add_flag("--errors", o.request.errors, "errors, correlations and p-value after the fit");
    fit->add_flag("--correlated", o.request.correlated,
                  "newton: forward errors from the data set's covariance file");
    fit->add_flag("--force", o.request.force,
                  "write parameters of a fit that did not converge, or over the input files");
    fit->add_flag("--json", o.json, "print JSON");
    fit->add_option("--write", o.write, "save the fitted parameters as a parameter file");
    fit->add_flag("--quiet", o.quiet, "no progress line on a terminal");
    fit->add_option("--write-params", o.request.writeparams,
                    "save each fitted parameter file under this folder, in the data layout");
    fit->fallthrough();

    PlotOptions plotoptions;
    CLI::App* plot = addplotcommand(app, plotoptions);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    numerics::vexpsetup([](const char* line) { std::fprintf(stderr, "pionfit: %s\n", line); });
    if (rep->parsed()) return runreport(o);
    if (plot->parsed()) return runplotcommand(o.data, plotoptions);
    return runfitcommand(o);
}
