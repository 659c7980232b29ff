// Restyling a derived font of 512 glyphs from the font the build renders, and
// drawing the fourteen overlay lines of a frame (markup included, as the viewer
// does every frame) into a 1024 x 768 bank.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/scratchdir.h"
#include "bench/text/overlaylines.h"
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
struct Setup : benchsupport::ScratchDirectory {
    Setup() : bank(std::size_t(1024 + 16) * 768) {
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
    }
    std::vector<std::uint8_t> bank;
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
    const auto lines = textbench::overlaylines(text::lineheight);
    std::string buffer;
    for (auto _ : state) {
        for (const auto& l : lines) {
            buffer = l.text;
            if (l.marked) text::markup(buffer, -1);
            text::drawtext(l.x, l.y, 0, buffer, l.colour);
        }
        benchmark::DoNotOptimize(setup.bank.data());
    }
}
BENCHMARK(BM_DrawOverlayLines)->Unit(benchmark::kMicrosecond);

}  // namespace
