// Whole frames of the viewer at 1920 x 1080 on the headless backend with the sample
// data: an ordinary frame, and a frame with the fit key held.
#include <benchmark/benchmark.h>

#include "platform/vkeys.h"
#include "tests/viewer/viewersession.h"

namespace {

void BM_FrameOrdinary(benchmark::State& st) {
    testsupport::ViewerSession session(PV_SAMPLE_DIR, 1920, 1080);
    if (!session.open()) {
        st.SkipWithError("no sample data");
        return;
    }
    session.frame();  // first frame loads the parameters
    for (auto _ : st) session.frame();
}
BENCHMARK(BM_FrameOrdinary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FrameFitKeyHeld(benchmark::State& st) {
    testsupport::ViewerSession session(PV_SAMPLE_DIR, 1920, 1080);
    if (!session.open()) {
        st.SkipWithError("no sample data");
        return;
    }
    session.frame();
    session.backend->keydown(platform::vk_space);
    session.frame();
    for (auto _ : st) session.frame();
}
BENCHMARK(BM_FrameFitKeyHeld)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
