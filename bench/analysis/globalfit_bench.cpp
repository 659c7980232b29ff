// Cost of the global fit: one parameter set for the four beam momenta of pi+, with a
// normalisation factor of 5 % per set and the physical limits, on the generated sample
// (or, in a build without the sample generator, on the synthetic bin list), starting
// from the 12 GeV/c parameter file. The chi-square and the Jacobian are timed with
// the sets on the calling thread alone (argument 0) and shared with the helper thread
// (argument 1), the choice the fit makes by measurement; the fit as the fit makes it;
// one point of a profile and one toy experiment of the fitted minimum.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/globalfit.h"
#include "analysis/paramlimits.h"
#include "analysis/profilefit.h"
#include "foundation/workshare.h"
#include "numerics/profile.h"
#include "numerics/toys.h"
#include "tests/analysis/synthetic.h"
#ifdef PV_SAMPLE_DIR
#include "datafiles/forward.h"
#include "datafiles/las.h"
#include "datafiles/swpar.h"
#endif

namespace {

struct Data {
    datafiles::BinList bins;
    datafiles::ModelParams start = synthetic::truth;

    Data() {
        foundation::arrayinit(bins);
#ifdef PV_SAMPLE_DIR
        const std::string dir = PV_SAMPLE_DIR;
        const auto params = datafiles::loadswpar(dir + "/FW_TaResults", 12, 0);
        if (params && datafiles::loadlas(dir + "/VeskTaLASdata.csv", bins) &&
            datafiles::loadforward(dir + "/FW_TaResults", bins).complete) {
            start = *params;
            std::fprintf(stderr, "sample data %s\n", dir.c_str());
            return;
        }
        std::fprintf(stderr, "no sample data in %s, using a synthetic bin list\n", dir.c_str());
        bins.count = 0;
#endif
        synthetic::fill(bins);
        start[0] *= 1.3;
        start[2] *= 0.9;
    }
};

const Data& data() {
    static const Data d;
    return d;
}

analysis::GlobalProblem problem() {
    std::vector<analysis::GlobalSet> sets;
    for (int gevc : datafiles::momenta)
        sets.push_back({analysis::DataSetProblem(data().bins, {gevc, 0}), 0.05});
    return analysis::GlobalProblem(std::move(sets));
}

void sharing(const benchmark::State& state) {
    foundation::worksharemode(state.range(0) ? foundation::ShareMode::always
                                             : foundation::ShareMode::never);
}

void BM_globalchisquare(benchmark::State& state) {
    analysis::GlobalProblem p = problem();
    std::vector<double> x = p.startvector(data().start);
    sharing(state);
    for (auto _ : state) {
        x[2] += 1e-9;  // every exponential changes, as in a fit
        benchmark::DoNotOptimize(p.chisquare(x.data()));
    }
    foundation::workshareenable(true);
    state.counters["bins"] = p.residuals() - p.penalties();
}
BENCHMARK(BM_globalchisquare)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_globaljacobian(benchmark::State& state) {
    analysis::GlobalProblem p = problem();
    const std::vector<double> x = p.startvector(data().start);
    std::vector<double> r(std::size_t(p.residuals())),
        J(std::size_t(p.residuals()) * std::size_t(p.parameters()));
    sharing(state);
    for (auto _ : state) {
        p.jacobian(x.data(), r.data(), J.data());
        benchmark::DoNotOptimize(J.data());
    }
    foundation::workshareenable(true);
    state.counters["bins"] = p.residuals() - p.penalties();
}
BENCHMARK(BM_globaljacobian)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The whole fit with its errors, from the parameter file to the minimum.
void BM_globalfit(benchmark::State& state) {
    analysis::GlobalProblem p = problem();
    analysis::GlobalSettings settings;
    settings.limits = analysis::physicallimits();
    int iterations = 0;
    for (auto _ : state) {
        const analysis::GlobalFit f = analysis::fitglobal(p, data().start, settings);
        iterations = f.solver.iterations;
        benchmark::DoNotOptimize(f.solver.errors.data());
    }
    state.counters["iterations"] = iterations;
}
BENCHMARK(BM_globalfit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fitted minimum the profile and the toys start from, and the options it ran with.
struct Minimum {
    analysis::GlobalProblem problem = ::problem();
    analysis::GlobalSettings settings;
    analysis::GlobalFit fit;
    Minimum() {
        settings.limits = analysis::physicallimits();
        fit = analysis::fitglobal(problem, data().start, settings);
    }
};

// One point of a profile: c_2 held one error above its value, every other parameter
// re-minimised from the warm start a profile gives it (the regression line).
void BM_profilepoint(benchmark::State& state) {
    Minimum m;
    const numerics::FitOptions options = analysis::globaloptions(m.problem, m.settings);
    numerics::Profiler profiler(m.problem, options, m.fit.solver);
    std::vector<double> d(m.fit.solver.params.size(), 0.0);
    d[1] = 1.0;
    const int held[] = {1};
    const std::vector<double> w = profiler.slope(held, d);
    const double step = m.fit.solver.errors[1];
    std::vector<double> warm = m.fit.solver.params;
    for (std::size_t i = 0; i < warm.size(); ++i) warm[i] += step * w[i];
    const double value[] = {warm[1]};
    int iterations = 0;
    for (auto _ : state) {
        const numerics::ProfilePoint p = profiler.at(held, value, warm, m.fit.solver.lambda);
        iterations = p.iterations;
        benchmark::DoNotOptimize(p.chisquare);
    }
    state.counters["iterations"] = iterations;
}
BENCHMARK(BM_profilepoint)->Unit(benchmark::kMillisecond)->UseRealTime();

// One toy experiment: pseudo-data of the fitted model, refitted from the truth with
// its errors (toys 0, 1, 2, ... in turn).
void BM_toy(benchmark::State& state) {
    Minimum m;
    const numerics::FitOptions options = analysis::globaloptions(m.problem, m.settings);
    std::vector<double> rtruth(std::size_t(m.problem.residuals()));
    m.problem.residualsat(m.fit.solver.params.data(), rtruth.data());
    std::uint64_t toy = 0;
    for (auto _ : state) {
        numerics::ShiftedProblem shifted(m.problem, numerics::toyoffsets(rtruth, 1, toy++));
        numerics::FitResult f = numerics::lmfit(shifted, m.fit.solver.params, options, {});
        numerics::fiterrors(shifted, f);
        benchmark::DoNotOptimize(f.errors.data());
    }
}
BENCHMARK(BM_toy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
