// Building the colour-mix tables from scratch (computing both pair tables and
// writing the cache file) and reading them back from the cache.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/scratchdir.h"
#include "blend/mixtables.h"
#include "display/graphics.h"
#include "display/palette.h"

namespace {

// The tables are cached in the working directory: run in a scratch one.
struct Scratch : benchsupport::ScratchDirectory {
    Scratch() {
        display::setdefaultpalette();
        display::bytesperpixel = 1;
    }
};

void unbuild() {
    blend::multiplytable = {};
    blend::screentable = {};
    blend::tablesbuilt = false;
}

void BM_BuildMixTablesFromScratch(benchmark::State& state) {
    Scratch scratch;
    for (auto _ : state) {
        std::remove(blend::mixcachefile);
        unbuild();
        blend::buildmixtables();
        benchmark::DoNotOptimize(blend::screentable[254][254]);
    }
}
BENCHMARK(BM_BuildMixTablesFromScratch)->Unit(benchmark::kMillisecond);

void BM_ReadMixTablesFromCache(benchmark::State& state) {
    Scratch scratch;
    blend::buildmixtables();
    for (auto _ : state) {
        unbuild();
        blend::buildmixtables();
        benchmark::DoNotOptimize(blend::screentable[254][254]);
    }
}
BENCHMARK(BM_ReadMixTablesFromCache)->Unit(benchmark::kMicrosecond);

}  // namespace
