// Cost of the import's quality checks on large tables: they must grow as n log n
// in the rows, whatever the rows hold. The worst shape known is every row on one
// momentum bin, one charge negative, so that no row of it is a reference for the
// other charge. And the cost of reading such a table from HEPData YAML, which must
// grow as its size.
#include <benchmark/benchmark.h>

#include <vector>

#include "datafiles/hepdata.h"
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

// 40 000 to 320 000 rows in all, in milliseconds.
void rowcounts(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(8)->Range(40000, 320000)->Unit(benchmark::kMillisecond);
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
BENCHMARK(BM_importchecks_onebin)->Apply(rowcounts)->Complexity(benchmark::oNLogN);

// The same rows as one HEPData table of two dependent variables.
std::string onebinyaml(int rows) {
    std::string text = "independent_variables:\n- header: {name: P, units: GEV/C}\n  values:\n";
    for (int i = 0; i < rows; ++i) text += "  - {low: 0.1, high: 0.2}\n";
    text += "dependent_variables:\n";
    for (const char* charge : {"+", "-"}) {
        text += std::string(
                    "- header: {name: SIG, units: B/(GEV/C*SR)}\n  qualifiers:\n"
                    "  - {name: RE, value: P TA --> PI") +
                charge +
                " X}\n  - {name: PLAB, value: 8, units: GEV/C}\n"
                "  - {name: THETA, value: 0.35-0.55, units: RAD}\n  values:\n";
        for (int i = 0; i < rows; ++i)
            text += std::string("  - value: ") + (*charge == '-' ? "-" : "") +
                    std::to_string(1 + i % 7) + "\n    errors: [{symerror: 0.1}]\n";
    }
    return text;
}

void BM_parseyaml_onebin(benchmark::State& state) {
    const std::string text = onebinyaml(int(state.range(0)) / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(datafiles::parseyaml(text, "t.yaml", {}).table.rowsread);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_parseyaml_onebin)->Apply(rowcounts)->Complexity(benchmark::oN);

}  // namespace
