// pionfit: the viewer's chi-squares, yields and fit as a command-line program, for
// scripts and remote machines. Reads the same fixed file names as the viewer from a
// data directory; never reads standard input.
//
//   pionfit [--data DIR] report [--json]
//   pionfit [--data DIR] fit --momentum P --charge plus|minus --iterations N [--json] [--write
//   FILE]
//   pionfit [--data DIR] plot ... (see plotcommand.h)
//
// Results go to standard output; errors to standard error with exit status 1 (2 for a
// command line that cannot be understood).
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "datafiles/swpar.h"
#include "pionfit/analysis.h"
#include "pionfit/output.h"
#include "pionfit/plotcommand.h"

namespace {

using namespace pionfit;

int fail(const std::string& message) {
    std::fprintf(stderr, "pionfit: %s\n", message.c_str());
    return 1;
}

// Writes text to standard output; false when that failed.
bool emit(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

struct Options {
    std::string data = ".";
    bool json = false;
    int momentum = 0;
    std::string charge;
    int iterations = 0;
    std::string write;
};

int runreport(const Options& o) {
    DataDir d;
    if (auto error = loaddata(d, o.data, true)) return fail(*error);
    const std::vector<DataSetReport> sets = report(d);
    if (!emit(o.json ? reportjson(sets) : reporttext(sets)))
        return fail("cannot write to standard output");
    return 0;
}

int runfitcommand(const Options& o) {
    const int sign = o.charge == "plus" ? 0 : 1;
    DataDir d;
    if (auto error = loaddata(d, o.data, false)) return fail(*error);
    const std::string folder = resultsfolder(o.data);
    const std::optional<datafiles::ModelParams> start =
        datafiles::loadswpar(folder, o.momentum, sign);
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
    const FitRun run = runfit(d, o.momentum, sign, *start, o.iterations, onstart, onstep);
    written = written && emit(o.json ? fitjson(run) : fitfootertext(run));
    if (output)
        if (auto error = output->commit(fitfileheader(run, o.data, source), run.params))
            return fail(*error);
    if (!written) return fail("cannot write to standard output");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Chi-squares, pion yields and fits of the pion-production data, without a display."};
    app.require_subcommand(1);
    Options o;
    app.add_option("--data", o.data, "data directory (default: the working directory)");

    CLI::App* rep = app.add_subcommand(
        "report", "chi-squares, bin counts, yields and parameters of all eight data sets");
    rep->add_flag("--json", o.json, "print JSON");
    rep->fallthrough();

    CLI::App* fit = app.add_subcommand("fit", "run the viewer's fit on one data set");
    fit->add_option("--momentum", o.momentum, "beam momentum, GeV/c")
        ->required()
        ->check(CLI::IsMember({3, 5, 8, 12}));
    fit->add_option("--charge", o.charge, "pion charge")
        ->required()
        ->check(CLI::IsMember({"plus", "minus"}));
    fit->add_option("--iterations", o.iterations, "number of fit iterations")
        ->required()
        ->check(CLI::NonNegativeNumber);
    fit->add_flag("--json", o.json, "print JSON");
    fit->add_option("--write", o.write, "save the fitted parameters as a parameter file");
    fit->fallthrough();

    PlotOptions plotoptions;
    CLI::App* plot = addplotcommand(app, plotoptions);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (rep->parsed()) return runreport(o);
    if (plot->parsed()) return runplotcommand(o.data, plotoptions);
    return runfitcommand(o);
}
