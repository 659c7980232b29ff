// The data of every data set that has a parameter file, for the side-by-side comparison
// with other minimisers (fit_vs_iminuit.py): the data read exactly as pionfit reads
// them, so both sides fit the same numbers.
//
// Usage: peerbins <data folder>. Writes the bins, one record per line, numbers with
// 17 digits:
//   set <gevc> <sign> <c_1> ... <c_8>      a data set and its starting parameters
//   bin <pmin> <pmax> <thmin> <thmax> <w> <e>   its bins, GeV/c, rad, barn/(GeV/c sr)
//
// Usage: peerbins --fit N [--limits physical] [--fix cN=VALUE]... <data folder>. Times
// pionfit's Newton fit of each set inside this process, with the bins already in memory:
// from the parameter file's values (moved into the bounds, fixed ones written in, as
// fit does) to the minimum and its errors (problem set-up and analysis::fitdataset with
// the defaults of fit --method newton, without the fit yield), run N times. One line
// per set:
//   fit <gevc> <sign> <wall> <cpu> <status> <iterations> <chi2> <c_1> ... <c_8> <err_1> ...
// wall: least wall seconds of the runs (steady clock); cpu: least processor seconds of
// the runs (all threads of the process); status as lmfit words it, spaces as '_'.
//
// Usage: peerbins --limits physical. The bounds of fit --limits physical, so that the
// peers bound their fits with the library's own numbers; one line per parameter:
//   limit <name> <lower> <upper>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "analysis/datasetfit.h"
#include "analysis/fit.h"
#include "analysis/fitcontrol.h"
#include "analysis/paramlimits.h"
#include "datafiles/bin.h"
#include "datafiles/foldernames.h"
#include "datafiles/forward.h"
#include "datafiles/las.h"
#include "datafiles/modelparams.h"
#include "datafiles/swpar.h"
#include "numerics/lmfit.h"
#include "numerics/vexp.h"

namespace {

double processseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void printbins(const datafiles::BinList& bins, datafiles::DataSetId set,
               const datafiles::ModelParams& c) {
    std::printf("set %d %d", set.gevc, set.sign);
    for (double x : c) std::printf(" %.17g", x);
    std::printf("\n");
    for (const datafiles::Bin& b : bins.items())
        if (datafiles::inset(b, set))
            std::printf("bin %.17g %.17g %.17g %.17g %.17g %.17g\n", b.pmin, b.pmax, b.thmin,
                        b.thmax, b.w, b.e);
}

void timefit(const datafiles::BinList& bins, datafiles::DataSetId set,
             const analysis::ParamControl& control, datafiles::ModelParams c, int repeat) {
    c = analysis::controlledstart(control, c, "", {});
    double wall = 1e300, cpu = 1e300;
    numerics::FitResult result;
    for (int run = 0; run < repeat; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = processseconds();
        analysis::DataSetProblem problem(bins, set);
        analysis::FitSettings newton;
        newton.method = analysis::FitMethod::newton;
        newton.limits = control.limits;
        result = analysis::fitdataset(problem, bins, c, newton).solver;
        const double c1 = processseconds();
        const auto t1 = std::chrono::steady_clock::now();
        wall = std::min(wall, std::chrono::duration<double>(t1 - t0).count());
        cpu = std::min(cpu, c1 - c0);
    }
    std::string status = numerics::fitstatustext(result.status);
    std::replace(status.begin(), status.end(), ' ', '_');
    std::printf("fit %d %d %.9g %.9g %s %d %.17g", set.gevc, set.sign, wall, cpu, status.c_str(),
                result.iterations, result.chisquare);
    for (double x : result.params) std::printf(" %.17g", x);
    for (std::size_t i = 0; i < result.params.size(); ++i)
        std::printf(" %.17g", result.haserrors ? result.errors[i] : std::nan(""));
    std::printf("\n");
}

void usageexit() {
    std::fprintf(stderr,
                 "usage: peerbins [--fit N [--limits physical] [--fix cN=VALUE]...] <data folder>\n"
                 "       peerbins --limits physical\n");
    std::exit(2);
}

// The bounds and fixed values asked by the options, as pionfit fit reads them.
struct Options {
    int repeat = 0;
    analysis::ParamControl control;
    std::string root;
};

Options readoptions(int argc, char** argv) {
    Options o;
    o.control.fixed.assign(datafiles::nmodelparams, std::nullopt);
    bool physical = false;
    std::vector<std::pair<int, double>> fixes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--fit" && more) {
            o.repeat = std::atoi(argv[++i]);
            if (o.repeat < 1) usageexit();
        } else if (a == "--limits" && more && std::string(argv[i + 1]) == "physical") {
            physical = true;
            ++i;
        } else if (a == "--fix" && more) {
            const std::string text = argv[++i];
            const std::size_t eq = text.find('=');
            const int index = datafiles::paramofname(text.substr(0, eq));
            char* end = nullptr;
            const double value = eq == std::string::npos ? 0.0 : std::strtod(&text[eq + 1], &end);
            if (index < 0 || end == nullptr || *end != '\0' || end == &text[eq + 1] ||
                !std::isfinite(value))
                usageexit();
            fixes.emplace_back(index, value);
        } else if (o.root.empty() && a.rfind("--", 0) != 0) {
            o.root = a;
        } else {
            usageexit();
        }
    }
    if (physical || !fixes.empty())
        o.control.limits = physical ? analysis::physicallimits()
                                    : std::vector<numerics::ParamLimit>(datafiles::nmodelparams);
    for (auto [index, value] : fixes) {
        o.control.fixed[std::size_t(index)] = value;
        o.control.limits[std::size_t(index)] = numerics::ParamLimit{true};
    }
    return o;
}

void printlimits(const std::vector<numerics::ParamLimit>& limits) {
    for (std::size_t i = 0; i < limits.size(); ++i)
        std::printf("limit %s %.17g %.17g\n", analysis::paramkey(int(i)).c_str(), limits[i].lower,
                    limits[i].upper);
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = readoptions(argc, argv);
    if (o.root.empty()) {
        if (o.repeat > 0 || o.control.limits.empty()) usageexit();
        printlimits(o.control.limits);
        return 0;
    }
    if (o.repeat == 0 && !o.control.limits.empty()) usageexit();
    const std::string& root = o.root;
    const std::string results = root + "/" + datafiles::resultsfolder;
    datafiles::BinList bins;
    foundation::arrayinit(bins);
    if (!datafiles::loadlas(root + "/" + datafiles::lasfile, bins) ||
        !datafiles::loadforward(results, bins).complete) {
        std::fprintf(stderr, "peerbins: cannot read the data under %s\n", root.c_str());
        return 1;
    }
    if (o.repeat > 0)
        numerics::vexpsetup([](const char* line) { std::fprintf(stderr, "peerbins: %s\n", line); });
    for (datafiles::DataSetId set : datafiles::alldatasets) {
        const auto c = datafiles::loadswpar(results, set.gevc, set.sign);
        if (!c) continue;
        if (o.repeat > 0)
            timefit(bins, set, o.control, *c, o.repeat);
        else
            printbins(bins, set, *c);
    }
    return 0;
}
