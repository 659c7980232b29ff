// The data of every data set that has a parameter file, for the side-by-side comparison
// with other minimisers (fit_vs_iminuit.py): the data read exactly as pionfit reads
// them, so both sides fit the same numbers.
//
// Usage: peerbins <data folder>. Writes the bins, one record per line, numbers with
// 17 digits:
//   set <gevc> <sign> <c_1> ... <c_8>      a data set and its starting parameters
//   bin <pmin> <pmax> <thmin> <thmax> <w> <e>   its bins, GeV/c, rad, barn/(GeV/c sr)
//
// Usage: peerbins --fit N <data folder>. Times pionfit's Newton fit of each set inside
// this process, with the bins already in memory: from the parameter file's values to
// the minimum and its errors (problem set-up and analysis::fitdataset with the
// defaults of fit --method newton, without the fit yield), run N times. One line per set:
//   fit <gevc> <sign> <wall> <cpu> <status> <iterations> <chi2> <c_1> ... <c_8> <err_1> ...
// wall: least wall seconds of the runs (steady clock); cpu: least processor seconds of
// the runs (all threads of the process); status as lmfit words it, spaces as '_'.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "analysis/datasetfit.h"
#include "analysis/fit.h"
#include "datafiles/bin.h"
#include "datafiles/foldernames.h"
#include "datafiles/forward.h"
#include "datafiles/las.h"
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
             const datafiles::ModelParams& c, int repeat) {
    double wall = 1e300, cpu = 1e300;
    numerics::FitResult result;
    for (int run = 0; run < repeat; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = processseconds();
        analysis::DataSetProblem problem(bins, set);
        analysis::FitSettings newton;
        newton.method = analysis::FitMethod::newton;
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

}  // namespace

int main(int argc, char** argv) {
    int repeat = 0;
    if (argc == 4 && std::string(argv[1]) == "--fit") repeat = std::atoi(argv[2]);
    if (argc != 2 && repeat < 1) {
        std::fprintf(stderr, "usage: peerbins [--fit N] <data folder>\n");
        return 2;
    }
    const std::string root = argv[argc - 1];
    const std::string results = root + "/" + datafiles::resultsfolder;
    datafiles::BinList bins;
    foundation::arrayinit(bins);
    if (!datafiles::loadlas(root + "/" + datafiles::lasfile, bins) ||
        !datafiles::loadforward(results, bins).complete) {
        std::fprintf(stderr, "peerbins: cannot read the data under %s\n", root.c_str());
        return 1;
    }
    if (repeat > 0)
        numerics::vexpsetup([](const char* line) { std::fprintf(stderr, "peerbins: %s\n", line); });
    for (datafiles::DataSetId set : datafiles::alldatasets) {
        const auto c = datafiles::loadswpar(results, set.gevc, set.sign);
        if (!c) continue;
        if (repeat > 0)
            timefit(bins, set, *c, repeat);
        else
            printbins(bins, set, *c);
    }
    return 0;
}
