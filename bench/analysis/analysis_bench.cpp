// Cost of the analysis work of one frame: model, bin average, chi-square, one fit
// iteration and the yields, on the data set with the most bins of the generated
// sample (or, in a build without the sample generator, of a synthetic bin list of the
// same shape), starting from that data set's parameter file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "analysis/datasetfit.h"
#include "analysis/objective.h"
#include "analysis/yield.h"
#include "foundation/workshare.h"
#include "numerics/vecmat.h"
#include "numerics/vexp.h"
#include "tests/analysis/support.h"
#include "tests/analysis/synthetic.h"
#ifdef PV_SAMPLE_DIR
#include "datafiles/forward.h"
#include "datafiles/las.h"
#include "datafiles/probmap.h"
#include "datafiles/swpar.h"
#endif

namespace {

using support::swcopy;

struct Data {
    datafiles::BinList bins;
    numerics::Matrix probmap{50, 50};
    int gevc = 12, sign = 0;  // the data set with the most bins
    datafiles::ModelParams start{};

    Data() {
        foundation::arrayinit(bins);
#ifdef PV_SAMPLE_DIR
        const std::string dir = PV_SAMPLE_DIR;
        if (datafiles::loadlas(dir + "/VeskTaLASdata.csv", bins) &&
            datafiles::loadforward(dir + "/FW_TaResults", bins).complete) {
            probmap = datafiles::loadprobmap(dir + "/pimuProbMap.dat");
            int most = -1;
            for (int g : datafiles::momenta)
                for (int s = 0; s < 2; ++s) {
                    const auto params = datafiles::loadswpar(dir + "/FW_TaResults", g, s);
                    const int n = analysis::countselected(bins, g, s, 0);
                    if (params && n > most) {
                        most = n;
                        gevc = g;
                        sign = s;
                        start = *params;
                    }
                }
            if (most > 0) {
                std::fprintf(stderr, "sample data %s: %d GeV/c, charge %d, %d bins\n", dir.c_str(),
                             gevc, sign, most);
                return;
            }
        }
        std::fprintf(stderr, "no sample data in %s, using a synthetic bin list\n", dir.c_str());
        bins.count = 0;
#endif
        synthetic::fill(bins);
        for (int i = 0; i < 50; ++i)
            for (int j = 0; j < 50; ++j) probmap[i][j] = double((i * 7 + j * 13) % 50) / 50.0;
        // The parameters the data were made with, somewhat off.
        start = synthetic::truth;
        start[0] *= 1.3;
        start[2] *= 0.9;
        start[6] *= 1.1;
    }
};

const Data& data() {
    static const Data d;
    return d;
}

datafiles::ModelParams start() {
    return data().start;
}

struct Fit {
    analysis::FitContext ctx;
    numerics::Minimiser fit;
    datafiles::ModelParams params = start();
    explicit Fit(analysis::ModelFn model) {
        ctx.bins = &data().bins;
        ctx.model = model;
        ctx.gevc = data().gevc;
        ctx.sign = std::int8_t(data().sign);
        analysis::fitsetup(fit, ctx);
        fit.x = params.data();
    }
};

void BM_swmodel(benchmark::State& state) {
    const auto c = start();
    double p = 0.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(analysis::swmodel(p, 0.2, 12.0, c.data()));
        p = p < 11.0 ? p + 0.001 : 0.5;
    }
}
BENCHMARK(BM_swmodel);

void BM_binaverage(benchmark::State& state) {
    const auto c = start();
    const datafiles::Bin b{1.0, 1.5, 0.05, 0.09, 0.0, 0.0, 12, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(analysis::binaverage(b, analysis::swmodel, c.data(), 12));
}
BENCHMARK(BM_binaverage);

// Chi-squares with the parameters changing from call to call, as in a fit: c_3, on
// which every exponential depends, so that each call computes all of them.
void chisquareloop(benchmark::State& state, Fit& f) {
    const double c3 = f.params[2];
    bool odd = false;
    for (auto _ : state) {
        f.params[2] = odd ? c3 : c3 * 1.0001;
        odd = !odd;
        benchmark::DoNotOptimize(analysis::chisquare(f.params.data(), f.fit));
    }
    f.params[2] = c3;
    state.counters["bins"] = f.ctx.nbins;
    state.counters["chisquare"] = analysis::chisquare(f.params.data(), f.fit);
}

// One chi-square of both data sets (selector 0), bin by bin and prepared, with the
// helper thread and without. The parameters change from call to call, as in a fit.
void chisquarebench(benchmark::State& state, analysis::ModelFn model, bool share) {
    foundation::workshareenable(share);
    Fit f(model);
    chisquareloop(state, f);
    foundation::workshareenable(true);
}
void BM_chisquare_binbybin(benchmark::State& state) {
    chisquarebench(state, swcopy, false);
}
void BM_chisquare_onethread(benchmark::State& state) {
    chisquarebench(state, analysis::swmodel, false);
}
void BM_chisquare(benchmark::State& state) {
    chisquarebench(state, analysis::swmodel, true);
}

// One chi-square of the 8 GeV/c pi+ data set (LAS and forward bins) on one thread,
// with the exponentials vectorised and, for comparison, with std::exp one at a time.
// With PV_PEER_BINS set, the bins and parameters are also written to that file for
// the peer script (bench/peers/chisquare_numpy.py): first line c_1 ... c_8 and the
// beam momentum, then one line per bin: pmin pmax thmin thmax w e.
void chisquare8plus(benchmark::State& state, bool vectorised) {
    foundation::workshareenable(false);
    const numerics::VexpForm form = numerics::vexpform();
    if (!vectorised) numerics::vexpforce(numerics::VexpForm::scalar);
    Fit f(analysis::swmodel);
    f.ctx.gevc = 8;
    f.ctx.sign = 0;
#ifdef PV_SAMPLE_DIR
    if (auto params = datafiles::loadswpar(std::string(PV_SAMPLE_DIR) + "/FW_TaResults", 8, 0))
        f.params = *params;
#endif
    if (const char* path = std::getenv("PV_PEER_BINS")) {
        if (std::FILE* out = std::fopen(path, "w")) {
            for (double c : f.params) std::fprintf(out, "%.17g ", c);
            std::fprintf(out, "8\n");
            for (const datafiles::Bin& b : data().bins.items())
                if (analysis::binselected(b, 8, 0, 0))
                    std::fprintf(out, "%.17g %.17g %.17g %.17g %.17g %.17g\n", b.pmin, b.pmax,
                                 b.thmin, b.thmax, b.w, b.e);
            std::fclose(out);
        }
    }
    chisquareloop(state, f);
    state.SetLabel(numerics::vexpformname(numerics::vexpform()));
    numerics::vexpforce(form);
    foundation::workshareenable(true);
}
void BM_chisquare8plus_onethread(benchmark::State& state) {
    chisquare8plus(state, true);
}
void BM_chisquare8plus_onethread_scalarexp(benchmark::State& state) {
    chisquare8plus(state, false);
}
BENCHMARK(BM_chisquare8plus_onethread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_chisquare8plus_onethread_scalarexp)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_chisquare_binbybin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_chisquare_onethread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_chisquare)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Fit iterations from the parameter file each time: the first one alone, or the first
// twenty; times and evaluations per iteration.
int evaluations = 0;
double countingchisquare(const double* c, numerics::Minimiser& m) {
    ++evaluations;
    return analysis::chisquare(c, m);
}
void stepbench(benchmark::State& state, analysis::ModelFn model, bool share, int steps) {
    foundation::workshareenable(share);
    Fit f(model);
    f.fit.objective = countingchisquare;
    evaluations = 0;
    for (auto _ : state) {
        f.params = start();
        for (int k = 0; k < steps; ++k) benchmark::DoNotOptimize(numerics::minimiserstep(f.fit));
    }
    const double iterations = double(steps) * double(state.iterations());
    state.counters["evaluations"] = double(evaluations) / iterations;
    state.counters["per_iteration"] =
        benchmark::Counter(iterations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    foundation::workshareenable(true);
}
void BM_minimiserstep_binbybin(benchmark::State& state) {
    stepbench(state, swcopy, false, 1);
}
void BM_minimiserstep_onethread(benchmark::State& state) {
    stepbench(state, analysis::swmodel, false, 1);
}
void BM_minimiserstep(benchmark::State& state) {
    stepbench(state, analysis::swmodel, true, 1);
}
void BM_fitsequence_onethread(benchmark::State& state) {
    stepbench(state, analysis::swmodel, false, 20);
}
void BM_fitsequence(benchmark::State& state) {
    stepbench(state, analysis::swmodel, true, 20);
}
BENCHMARK(BM_minimiserstep_binbybin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_minimiserstep_onethread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_minimiserstep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_fitsequence_onethread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fitsequence)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_datayields(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(analysis::datayields(data().bins, data().gevc, data().sign,
                                                      data().probmap, 0.02, 0.008, 20.0));
}
BENCHMARK(BM_datayields)->Unit(benchmark::kMicrosecond);

void BM_datayieldcache(benchmark::State& state) {
    analysis::DataYieldCache cache;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            cache.get(data().bins, data().gevc, data().sign, data().probmap, 0.02, 0.008, 20.0));
}
BENCHMARK(BM_datayieldcache)->Unit(benchmark::kMicrosecond);

void fityieldbench(benchmark::State& state, analysis::ModelFn model, bool share) {
    foundation::workshareenable(share);
    const auto c = start();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            analysis::fityield(model, c.data(), data().gevc, data().probmap, 0.02, 0.008, 20.0));
    foundation::workshareenable(true);
}
void BM_fityield_modelcalls(benchmark::State& state) {
    fityieldbench(state, swcopy, false);
}
void BM_fityield_onethread(benchmark::State& state) {
    fityieldbench(state, analysis::swmodel, false);
}
void BM_fityield(benchmark::State& state) {
    fityieldbench(state, analysis::swmodel, true);
}
BENCHMARK(BM_fityield_modelcalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fityield_onethread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fityield)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The analysis part of one frame with the fit key held: three chi-squares with their
// counters, one iteration, the cached data yields and the fit yield.
void framebench(benchmark::State& state, bool share) {
    foundation::workshareenable(share);
    Fit f(analysis::swmodel);
    analysis::DataYieldCache cache;
    for (auto _ : state) {
        f.params = start();
        analysis::histlas.fill(0);
        analysis::histfwd.fill(0);
        for (int selector : {1, 2, 0}) {
            f.ctx.selector = selector;
            benchmark::DoNotOptimize(analysis::chisquare(f.params.data(), f.fit));
        }
        benchmark::DoNotOptimize(numerics::minimiserstep(f.fit));
        benchmark::DoNotOptimize(
            cache.get(data().bins, data().gevc, data().sign, data().probmap, 0.02, 0.008, 20.0));
        benchmark::DoNotOptimize(analysis::fityield(analysis::swmodel, f.params.data(), data().gevc,
                                                    data().probmap, 0.02, 0.008, 20.0));
    }
    foundation::workshareenable(true);
}
void BM_frameanalysis_onethread(benchmark::State& state) {
    framebench(state, false);
}
void BM_frameanalysis(benchmark::State& state) {
    framebench(state, true);
}
BENCHMARK(BM_frameanalysis_onethread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frameanalysis)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Gauss-Newton fit on the same data set: one Jacobian of the bin averages, one
// iteration from the parameter file (with the evaluations before and after it), and a
// whole fit to convergence with its errors.
void BM_jacobian(benchmark::State& state) {
    analysis::DataSetProblem problem(data().bins, {data().gevc, data().sign});
    const auto c = start();
    std::vector<double> r(std::size_t(problem.residuals())),
        J(std::size_t(problem.residuals() * problem.parameters()));
    for (auto _ : state) {
        problem.jacobian(c.data(), r.data(), J.data());
        benchmark::DoNotOptimize(J.data());
    }
    state.counters["bins"] = problem.residuals();
}
BENCHMARK(BM_jacobian)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_newtoniteration(benchmark::State& state) {
    analysis::DataSetProblem problem(data().bins, {data().gevc, data().sign});
    numerics::FitOptions one;
    one.iterations = 1;
    for (auto _ : state) benchmark::DoNotOptimize(numerics::lmfit(problem, start(), one, {}));
}
BENCHMARK(BM_newtoniteration)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_newtonfit(benchmark::State& state) {
    analysis::DataSetProblem problem(data().bins, {data().gevc, data().sign});
    int iterations = 0;
    for (auto _ : state) {
        numerics::FitResult f = numerics::lmfit(problem, start(), {}, {});
        numerics::fiterrors(problem, f);
        iterations = f.iterations;
        benchmark::DoNotOptimize(f.errors.data());
    }
    state.counters["iterations"] = iterations;
}
BENCHMARK(BM_newtonfit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
