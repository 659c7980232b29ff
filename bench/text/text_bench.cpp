// Restyling a derived font of 512 glyphs from the font the build renders, and
// drawing the fourteen overlay lines of a frame (markup included, as the viewer
// does every frame) into a 1024 x 768 bank.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "blend/mixtables.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "display/primitives.h"
#include "text/drawtext.h"
#include "text/font.h"
#include "text/markup.h"
#include "text/styles.h"

namespace {

// A scratch working directory (the colour-mix cache is written there), the
// default palette and an 8-bit 1024 x 768 bank installed as shad.
struct Setup {
    Setup() : bank(std::size_t(1024 + 16) * 768) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pvbenchXXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        std::filesystem::current_path(dir);
        display::setdefaultpalette();
        display::bytesperpixel = 1;
        display::screenwidth = 1024;
        display::screenheight = 768;
        display::shadpitch = 1024 + 16;
        display::shadpixels = bank.data();
        display::installprimitives();
    }
    ~Setup() {
        text::resettextengine();
        display::shadpixels = nullptr;
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(dir);
    }
    std::vector<std::uint8_t> bank;
    std::filesystem::path dir;
};

void BM_RestyleDerivedFont(benchmark::State& state) {
    Setup setup;
    for (auto _ : state) {
        state.PauseTiming();
        text::resettextengine();
        text::loadfont(PV_SAMPLE_FONT, "normal");
        text::FontStyle style = text::currentfont->style;
        style.width = style.height = 179 / 256.0f;
        state.ResumeTiming();
        benchmark::DoNotOptimize(text::stylefont(style));
    }
}
BENCHMARK(BM_RestyleDerivedFont)->Unit(benchmark::kMillisecond);

void BM_DrawOverlayLines(benchmark::State& state) {
    Setup setup;
    text::loadfont(PV_SAMPLE_FONT, "normal");
    const int lh = text::lineheight;
    struct Line {
        int x, y, colour;
        const char* text;
        bool marked;
    };
    const std::vector<Line> lines = {
        {0, 0, 15, "protons @ 8 GeV/c -> pi^+", true},
        {0, 2 * lh, 15, "Boost phi=0.5 beta=0.462117 betagamma=0.521095 p_pi=0.0727292 GeV/c", true},
        {0, 4 * lh, 15, "c_1=1.23457", true},
        {100, 4 * lh, 15, "c_2=0.873621", true},
        {200, 4 * lh, 15, "c_3=5.92", true},
        {300, 4 * lh, 15, "c_4=2.05e-05", true},
        {400, 4 * lh, 15, "c_6=-1.61234", true},
        {500, 4 * lh, 15, "c_7=0.0931", true},
        {600, 4 * lh, 15, "c_8=4.56789", true},
        {0, 6 * lh, 10, "LAS: chi^2 / bins = 12.5 / 117 = 0.106838 (0.326861sigma)", true},
        {0, 7 * lh, 11, "Forward: chi^2 / bins = 301.779 / 224 = 1.34723 (1.16071sigma)", true},
        {0, 8 * lh, 14, "Total: chi^2 / bins = 314.279 / 341 = 0.921639 (0.960021sigma)", true},
        {0, 12 * lh, 15, "Yield from fit = 0.0123456", false},
        {0, 10 * lh, 15, "Useful pi/p.GeV = 0.0134567\nConservative theta extension = 0.0145678", true},
    };
    std::string buffer;
    for (auto _ : state) {
        for (const Line& l : lines) {
            buffer = l.text;
            if (l.marked) text::markup(buffer, -1);
            text::drawtext(l.x, l.y, 0, buffer, l.colour);
        }
        benchmark::DoNotOptimize(setup.bank.data());
    }
}
BENCHMARK(BM_DrawOverlayLines)->Unit(benchmark::kMicrosecond);

}  // namespace
