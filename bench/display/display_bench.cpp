// Frame presentation, primitives and screenshots on a 1920 x 1080 8-bit display
// of the headless backend. BM_CopyBank is the yardstick for presenting: one
// plain memory copy of a bank of the same size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "display/bmp.h"
#include "display/graphics.h"
#include "display/present.h"
#include "display/primitives.h"
#include "display/startup.h"
#include "platform/headless/headless.h"

namespace dp = display;

namespace {

constexpr int width = 1920, height = 1080;

// Opens the display once for the whole program.
void opendisplay() {
    static bool open = false;
    if (open) return;
    platform::headless::Config config;
    config.modes = {{width, height, 8}, {width, height, 32}};
    config.desktop = {width, height, 32};
    dp::usebackend(platform::headless::create(config));
    dp::startgraphics(0, 0, "bench", 1, 0);
    open = true;
}

// A fixed pseudo-random stream of coordinates, a little beyond the screen so
// that clipping is exercised too.
struct Points {
    std::vector<float> v;
    explicit Points(std::size_t n) : v(n) {
        std::uint32_t s = 12345;
        for (auto& x : v) {
            s = s * 1103515245u + 12345u;
            x = static_cast<float>((s >> 8) % 2200) - 140.0f;
        }
    }
};

void BM_CopyBank(benchmark::State& state) {
    opendisplay();
    const std::size_t bytes = static_cast<std::size_t>(dp::shadpitch) * dp::screenheight;
    std::vector<std::uint8_t> target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), dp::shadpixels, bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_CopyBank);

void BM_ShowShad(benchmark::State& state) {
    opendisplay();
    for (auto _ : state) dp::showshad();
    state.SetBytesProcessed(state.iterations() * std::int64_t{width} * height);
}
BENCHMARK(BM_ShowShad);

void BM_ClearshadAndShowshad(benchmark::State& state) {
    opendisplay();
    for (auto _ : state) {
        dp::clearshad(0);
        dp::showshad();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{width} * height);
}
BENCHMARK(BM_ClearshadAndShowshad);

void BM_Line(benchmark::State& state) {
    opendisplay();
    const Points p(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        dp::line(p.v[i], p.v[i + 1], p.v[i + 2], p.v[i + 3], 15);
        i = (i + 4) % (p.v.size() - 4);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Line);

// Calls draw(x, y) once per iteration at positions from the fixed stream, y in
// the upper half and beyond.
template <class Draw>
void atpositions(benchmark::State& state, Draw draw) {
    opendisplay();
    const Points p(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        draw(static_cast<int>(p.v[i]), static_cast<int>(p.v[i + 1]) / 2);
        i = (i + 2) % (p.v.size() - 2);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Circle(benchmark::State& state) {
    const auto radius = static_cast<float>(state.range(0));
    atpositions(state, [&](int x, int y) {
        dp::circle(static_cast<float>(x), static_cast<float>(y), radius, 7);
    });
}
BENCHMARK(BM_Circle)->Arg(10)->Arg(100)->Arg(400);

void BM_FillTriangle(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    atpositions(state, [&](int x, int y) {
        dp::filltriangle(x, y, x + size, y + size / 3, x + size / 4, y + size, 40);
    });
}
BENCHMARK(BM_FillTriangle)->Arg(20)->Arg(200);

void BM_Fillrect(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    atpositions(state, [&](int x, int y) { dp::fillrect(x, y, size, size, 100); });
}
BENCHMARK(BM_Fillrect)->Arg(5)->Arg(100);

void BM_SaveScreen(benchmark::State& state) {
    opendisplay();
    const std::string file =
        (std::filesystem::temp_directory_path() / "pv_bench_screen.bmp").string();
    for (auto _ : state) dp::savescreen(file.c_str());
    std::filesystem::remove(file);
    state.SetBytesProcessed(state.iterations() * std::int64_t{width} * height);
}
BENCHMARK(BM_SaveScreen)->Unit(benchmark::kMillisecond);

}  // namespace
