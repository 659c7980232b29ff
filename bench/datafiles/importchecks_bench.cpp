// Cost of the import's quality checks on large tables: they must grow as n log n
// in the rows, whatever the rows hold. The worst shape known is every row on one
// momentum bin, one charge negative, so that no row of it is a reference for the
// other charge.
#include <benchmark/benchmark.h>

#include <vector>

#include "datafiles/importchecks.h"

namespace {

// rows rows of each charge, all on one bin; pi- values negative.
std::vector<datafiles::ImportSet> onebin(int rows) {
    std::vector<datafiles::ImportSet> sets(2);
    for (int sign = 0; sign <= 1; ++sign) {
        datafiles::ImportSet& set = sets[std::size_t(sign)];
        set.gevc = 8;
        set.sign = sign;
        set.region = datafiles::Region::las;
        set.unit.persr = true;
        for (int i = 0; i < rows; ++i)
            set.rows.push_back({0.1,
                                0.2,
                                0.35,
                                0.55,
                                (sign ? -1.0 : 1.0) * (1 + i % 7),
                                0.1,
                                {"t.yaml", i + 1, 0, {}}});
    }
    return sets;
}

void BM_importchecks_onebin(benchmark::State& state) {
    const std::vector<datafiles::ImportSet> sets = onebin(int(state.range(0)) / 2);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<datafiles::ImportSet> copy = sets;
        state.ResumeTiming();
        benchmark::DoNotOptimize(datafiles::checkimport(copy, false).flagged);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_importchecks_onebin)
    ->RangeMultiplier(8)
    ->Range(40000, 320000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
