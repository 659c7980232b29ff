// Cost of the analysis work of one frame: model, bin average, chi-square, one fit
// iteration and the yields, on a data set of the size of the largest measured one.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "numerics/vecmat.h"
#include "tests/viewer/synthetic.h"
#include "viewer/objective.h"
#include "viewer/workshare.h"
#include "viewer/yield.h"

namespace {

constexpr int gevc = 12;  // the data set with the most bins
constexpr int sign = 0;

// Input shared by the benchmarks: synthetic bins and a 50 x 50 map for the yield calculations.
// Both are made by fixed rules, with no sample files read.
struct Data {
    datafiles::BinList bins;
    numerics::Matrix probmap{50, 50};
    Data() {
        foundation::arrayinit(bins);
        synthetic::fill(bins);
        // Fills the map with a repeatable pattern in steps of 0.02 from 0 to 0.98: i = 1, j = 4
        // gives 59 % 50 = 9, so 0.18.
        for (int i = 0; i < 50; ++i)
            for (int j = 0; j < 50; ++j) probmap[i][j] = double((i * 7 + j * 13) % 50) / 50.0;
    }
};

// Built on the first call and kept until the program ends, which Fit relies on because its context
// holds a pointer to the bins.
const Data& data() {
    static const Data d;
    return d;
}

// Start of a fit: the parameters the data were made with, somewhat off.
datafiles::ModelParams start() {
    datafiles::ModelParams c = synthetic::truth;
    c[0] *= 1.3;
    c[2] *= 0.9;
    c[6] *= 1.1;
    return c;
}

// Returns what viewer::swmodel returns but has a different address. The binbybin and modelcalls
// cases differ from the onethread ones only in this pointer, so calling swmodel directly in its
// place would remove the comparison.
double swcopy(double p, double theta, double beam, const double* c) { return viewer::swmodel(p, theta, beam, c); }

// A minimiser ready to run, with its context and parameters. fit.x points into params of the same
// object, so a copy would still work on the original's parameters; keep a Fit where it was
// constructed.
struct Fit {
    viewer::FitContext ctx;
    numerics::Minimiser fit;
    datafiles::ModelParams params = start();
    explicit Fit(viewer::ModelFn model) {
        ctx.bins = &data().bins;
        ctx.model = model;
        ctx.gevc = gevc;
        ctx.sign = sign;
        viewer::fitsetup(fit, ctx);
        // Because this is a pointer, assigning to params later resets the starting point in place,
        // without another fitsetup.
        fit.x = params.data();
    }
};

void BM_swmodel(benchmark::State& state) {
    const auto c = start();
    double p = 0.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(viewer::swmodel(p, 0.2, 12.0, c.data()));
        // Sweeps p from 0.5 to about 11 in steps of 0.001, some 10500 calls, then starts over, so
        // the timing is not tied to one momentum.
        p = p < 11.0 ? p + 0.001 : 0.5;
    }
}
BENCHMARK(BM_swmodel);

void BM_binaverage(benchmark::State& state) {
    const auto c = start();
    const datafiles::Bin b{1.0, 1.5, 0.05, 0.09, 0.0, 0.0, gevc, sign};
    for (auto _ : state) benchmark::DoNotOptimize(viewer::binaverage(b, viewer::swmodel, c.data(), gevc));
}
BENCHMARK(BM_binaverage);

// One chi-square of both data sets (selector 0), bin by bin and prepared, with the
// helper thread and without. The parameters change from call to call, as in a fit.
void chisquarebench(benchmark::State& state, viewer::ModelFn model, bool share) {
    // The setting outlives this function, so it is switched back on at the end for whatever
    // benchmark runs next.
    viewer::workshareenable(share);
    Fit f(model);
    const double c0 = f.params[0];
    bool odd = false;
    for (auto _ : state) {
        // Alternates between c0 * 1.0001 and c0, starting with the former. Working from the saved
        // c0 keeps the parameter from drifting however many iterations run.
        f.params[0] = odd ? c0 : c0 * 1.0001;
        odd = !odd;
        benchmark::DoNotOptimize(viewer::chisquare(f.params.data(), f.fit));
    }
    state.counters["bins"] = f.ctx.nbins;
    viewer::workshareenable(true);
}
void BM_chisquare_binbybin(benchmark::State& state) { chisquarebench(state, swcopy, false); }
void BM_chisquare_onethread(benchmark::State& state) { chisquarebench(state, viewer::swmodel, false); }
void BM_chisquare(benchmark::State& state) { chisquarebench(state, viewer::swmodel, true); }
BENCHMARK(BM_chisquare_binbybin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_chisquare_onethread)->Unit(benchmark::kMicrosecond);
// Measured in wall-clock time, since the default processor time of the main thread would leave out
// the work done by the helper thread.
BENCHMARK(BM_chisquare)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One fit iteration from the same start each time.
int evaluations = 0;
double countingchisquare(const double* c, numerics::Minimiser& m) {
    ++evaluations;
    return viewer::chisquare(c, m);
}
void stepbench(benchmark::State& state, viewer::ModelFn model, bool share) {
    viewer::workshareenable(share);
    Fit f(model);
    // Set after construction, so that it replaces the objective left by fitsetup.
    f.fit.objective = countingchisquare;
    // The library may call this function several times with different iteration counts; without
    // the reset, evaluations from earlier runs would inflate the average.
    evaluations = 0;
    for (auto _ : state) {
        // Without this reset each iteration would continue from the previous step's result and
        // time a different stage of the fit.
        f.params = start();
        benchmark::DoNotOptimize(numerics::minimiserstep(f.fit));
    }
    // Average per step: 300 evaluations in 20 iterations are reported as 15.
    state.counters["evaluations"] = double(evaluations) / double(state.iterations());
    viewer::workshareenable(true);
}
void BM_minimiserstep_binbybin(benchmark::State& state) { stepbench(state, swcopy, false); }
void BM_minimiserstep_onethread(benchmark::State& state) { stepbench(state, viewer::swmodel, false); }
void BM_minimiserstep(benchmark::State& state) { stepbench(state, viewer::swmodel, true); }
BENCHMARK(BM_minimiserstep_binbybin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_minimiserstep_onethread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_minimiserstep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_datayields(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(viewer::datayields(data().bins, gevc, sign, data().probmap, 0.02, 0.008, 20.0));
}
BENCHMARK(BM_datayields)->Unit(benchmark::kMicrosecond);

void BM_datayieldcache(benchmark::State& state) {
    // Lives across the iterations and gets the same arguments each time, unlike BM_datayields,
    // which calls the calculation directly.
    viewer::DataYieldCache cache;
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.get(data().bins, gevc, sign, data().probmap, 0.02, 0.008, 20.0));
}
BENCHMARK(BM_datayieldcache)->Unit(benchmark::kMicrosecond);

void fityieldbench(benchmark::State& state, viewer::ModelFn model, bool share) {
    viewer::workshareenable(share);
    const auto c = start();
    for (auto _ : state) benchmark::DoNotOptimize(viewer::fityield(model, c.data(), gevc, data().probmap, 0.02, 0.008, 20.0));
    viewer::workshareenable(true);
}
void BM_fityield_modelcalls(benchmark::State& state) { fityieldbench(state, swcopy, false); }
void BM_fityield_onethread(benchmark::State& state) { fityieldbench(state, viewer::swmodel, false); }
void BM_fityield(benchmark::State& state) { fityieldbench(state, viewer::swmodel, true); }
BENCHMARK(BM_fityield_modelcalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fityield_onethread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fityield)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The analysis part of one frame with the fit key held: three chi-squares with their
// counters, one iteration, the cached data yields and the fit yield.
void framebench(benchmark::State& state, bool share) {
    viewer::workshareenable(share);
    Fit f(viewer::swmodel);
    viewer::DataYieldCache cache;
    for (auto _ : state) {
        f.params = start();
        // These histograms are globals that outlive an iteration, so each simulated frame clears
        // them first.
        viewer::histlas.fill(0);
        viewer::histfwd.fill(0);
        // Selector 0 comes last on purpose: the context keeps it, so the minimiser step below
        // works on both data sets together.
        for (int selector : {1, 2, 0}) {
            f.ctx.selector = selector;
            benchmark::DoNotOptimize(viewer::chisquare(f.params.data(), f.fit));
        }
        benchmark::DoNotOptimize(numerics::minimiserstep(f.fit));
        benchmark::DoNotOptimize(cache.get(data().bins, gevc, sign, data().probmap, 0.02, 0.008, 20.0));
        // Reads f.params after the step, so it must follow minimiserstep to use the parameters as
        // the step left them.
        benchmark::DoNotOptimize(viewer::fityield(viewer::swmodel, f.params.data(), gevc, data().probmap, 0.02, 0.008, 20.0));
    }
    viewer::workshareenable(true);
}
void BM_frameanalysis_onethread(benchmark::State& state) { framebench(state, false); }
void BM_frameanalysis(benchmark::State& state) { framebench(state, true); }
BENCHMARK(BM_frameanalysis_onethread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frameanalysis)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
