// Cost of the minimiser's own work, with an objective that costs almost nothing.
#include <benchmark/benchmark.h>

#include "numerics/minimiser.h"

namespace {

// Weighted squares with minimum 0 where every coordinate is 1; the dimension comes from m.n.
double bowl(const double* x, numerics::Minimiser& m) {
    double s = 0.0;
    for (int i = 0; i < m.n; ++i) s += double(i + 1) * (x[i] - 1.0) * (x[i] - 1.0);
    return s;
}

void BM_minimiserstep_bowl7(benchmark::State& state) {
    numerics::Minimiser m;
    numerics::minimiserinit(m, 7, bowl, numerics::numgradient, nullptr, nullptr, nullptr, nullptr);
    double x[7];
    for (auto _ : state) {
        // Refilled with 0, 0.3, ... 1.8 so that each timed step starts from the same coordinates.
        for (int i = 0; i < 7; ++i) x[i] = 0.3 * i;
        m.x = x;
        benchmark::DoNotOptimize(numerics::minimiserstep(m));
    }
}
BENCHMARK(BM_minimiserstep_bowl7);

void BM_matinvert7(benchmark::State& state) {
    for (auto _ : state) {
        numerics::Matrix a(7, 7);
        // Diagonal 4 to 10 outweighs each row's off-diagonal sum (about 1), so the matrix is
        // invertible; filling it is timed too.
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j) a[i][j] = i == j ? 4.0 + i : 1.0 / (1.0 + i + 2 * j);
        benchmark::DoNotOptimize(numerics::matinvert(a));
    }
}
BENCHMARK(BM_matinvert7);

}  // namespace
