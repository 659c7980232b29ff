// Building the colour-mix tables from scratch (computing both pair tables and
// writing the cache file) and reading them back from the cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "blend/mixtables.h"
#include "display/graphics.h"
#include "display/palette.h"

namespace {

// Runs in a scratch directory, since the tables are cached in the working directory.
struct Scratch {
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pvbenchXXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        std::filesystem::current_path(dir);
        display::setdefaultpalette();
        display::bytesperpixel = 1;
    }
    ~Scratch() {
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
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
