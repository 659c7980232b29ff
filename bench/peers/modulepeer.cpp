// The calls the Python module makes for pionfit.chisquare and pionfit.fit, made from
// C++ and timed alike, for python_module.py: the module's cost over the library.
//
// Usage: modulepeer <data folder> <momentum> <plus|minus> <rounds> <calls>
// Reads the folder as the module does (analysis::DataFolder), then times
//   chisquare  one chi-square of the data set's bins with a kept prepared evaluation
//              (analysis::chisquareof), the parameters alternating between the parameter
//              file's and the same with c_3 x 1.0001 so that every call computes;
//   fit        the fit pionfit.fit(dataset) makes: the set's least-squares problem and
//              the probability map from the folder, analysis::fitdataset with the
//              defaults of the Newton fit and the fit yield.
// Each is run <calls> times per round (the fit once per call); of <rounds> rounds the
// least wall time per call (steady clock) and the least processor time per call (all
// threads) are printed, one line each:
//   chisquare <wall s> <cpu s> <chi-square of the file's parameters>
//   fit <wall s> <cpu s> <chi-square at the result>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/datafolder.h"
#include "analysis/fit.h"
#include "analysis/objective.h"
#include "numerics/vexp.h"

namespace {

double processseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The least wall and processor seconds per call of body(), run calls times a round.
template <class Body>
std::pair<double, double> best(int rounds, int calls, Body body) {
    double wall = 1e300, cpu = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = processseconds();
        for (int k = 0; k < calls; ++k) body(k);
        const double c1 = processseconds();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
        wall = std::min(wall, took.count() / calls);
        cpu = std::min(cpu, (c1 - c0) / calls);
    }
    return {wall, cpu};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: modulepeer <data folder> <momentum> <plus|minus> <rounds> <calls>\n");
        return 2;
    }
    const datafiles::DataSetId set{std::atoi(argv[2]), std::string(argv[3]) == "plus" ? 0 : 1};
    const int rounds = std::max(1, std::atoi(argv[4])), calls = std::max(1, std::atoi(argv[5]));
    numerics::vexpsetup([](const char* line) { std::fprintf(stderr, "modulepeer: %s\n", line); });
    try {
        analysis::DataFolder folder(argv[1], [](const std::string& line) {
            std::fprintf(stderr, "modulepeer: warning: %s\n", line.c_str());
        });
        const datafiles::ModelParams start = folder.requireparams(set).params;
        datafiles::ModelParams other = start;
        other[2] *= 1.0001;

        analysis::FitContext ctx;
        ctx.bins = &folder.bins();
        ctx.model = analysis::swmodel;
        ctx.gevc = set.gevc;
        ctx.sign = std::int8_t(set.sign);
        double sink = 0.0;
        const auto [cw, cc] = best(rounds, calls, [&](int k) {
            sink += analysis::chisquareof(ctx, 0, (k % 2 ? other : start).data()).sum;
        });
        const double value = analysis::chisquareof(ctx, 0, start.data()).sum;
        std::printf("chisquare %.9g %.9g %.17g\n", cw, cc, value + 0.0 * sink);

        analysis::FitSettings newton;
        newton.method = analysis::FitMethod::newton;
        double chisquare = 0.0;
        const auto [fw, fc] = best(rounds, std::max(1, calls / 100), [&](int) {
            analysis::DataSetProblem problem = folder.problem(set, false);
            const numerics::Matrix* map = folder.probmap();
            chisquare =
                analysis::fitdataset(problem, folder.bins(), start, newton, map).chisquare();
        });
        std::printf("fit %.9g %.9g %.17g\n", fw, fc, chisquare);
    } catch (const analysis::DataFolderError& e) {
        std::fprintf(stderr, "modulepeer: %s\n", e.what());
        return 1;
    }
    return 0;
}
