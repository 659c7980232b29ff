// Whole frames of the viewer at 1920 x 1080 on the headless backend with the sample
// data: an ordinary frame, and a frame with the fit key held, the latter also on one
// thread, with std::exp one at a time instead of the vectorised exponentials, while
// another process keeps a processor busy, and in pairs of one frame on one thread and
// one with the helper.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "foundation/workshare.h"
#include "numerics/vexp.h"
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

// A process that spins until it is killed, started for one benchmark.
class BusyProcess {
  public:
    BusyProcess() {
        pid_ = ::fork();
        if (pid_ == 0) {
            volatile unsigned long n = 0;
            for (;;) n = n + 1;
        }
    }
    ~BusyProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    BusyProcess(const BusyProcess&) = delete;
    BusyProcess& operator=(const BusyProcess&) = delete;

  private:
    pid_t pid_ = -1;
};

struct FitKeyCase {
    foundation::ShareMode share = foundation::ShareMode::measured;
    bool busy = false;       // another process keeps a processor busy
    bool scalarexp = false;  // std::exp one at a time
};

void fitkeyframes(benchmark::State& st, FitKeyCase c) {
    testsupport::ViewerSession session(PV_SAMPLE_DIR, 1920, 1080);
    if (!session.open()) {
        st.SkipWithError("no sample data");
        return;
    }
    const numerics::VexpForm form = numerics::vexpform();
    if (c.scalarexp) numerics::vexpforce(numerics::VexpForm::scalar);
    foundation::worksharemode(c.share);
    session.frame();
    session.backend->keydown(platform::vk_space);
    session.frame();
    {
        std::optional<BusyProcess> competitor;
        if (c.busy) competitor.emplace();
        for (auto _ : st) session.frame();
    }
    foundation::worksharemode(foundation::ShareMode::measured);
    numerics::vexpforce(form);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Frames with the fit key held in pairs, one on one thread and one with the helper
// deciding from its timings, in alternating order: both see the same machine, however
// busy it is with other work. Reports the median of each (milliseconds) and their
// ratio; an iteration is one pair.
void pairedframes(benchmark::State& st, bool busy) {
    testsupport::ViewerSession session(PV_SAMPLE_DIR, 1920, 1080);
    if (!session.open()) {
        st.SkipWithError("no sample data");
        return;
    }
    session.frame();
    session.backend->keydown(platform::vk_space);
    session.frame();
    std::vector<double> alone, shared;
    {
        std::optional<BusyProcess> competitor;
        if (busy) competitor.emplace();
        bool sharedfirst = false;
        for (auto _ : st) {
            for (bool share : {sharedfirst, !sharedfirst}) {
                foundation::worksharemode(share ? foundation::ShareMode::measured
                                                : foundation::ShareMode::never);
                const auto start = std::chrono::steady_clock::now();
                session.frame();
                const std::chrono::duration<double, std::milli> took =
                    std::chrono::steady_clock::now() - start;
                (share ? shared : alone).push_back(took.count());
            }
            sharedfirst = !sharedfirst;
        }
    }
    foundation::worksharemode(foundation::ShareMode::measured);
    st.counters["onethread_ms"] = median(alone);
    st.counters["helper_ms"] = median(shared);
    st.counters["helper_over_onethread"] = median(shared) / median(alone);
}
void BM_FrameFitKeyHeld_paired(benchmark::State& st) {
    pairedframes(st, false);
}
void BM_FrameFitKeyHeld_busycore_paired(benchmark::State& st) {
    pairedframes(st, true);
}
BENCHMARK(BM_FrameFitKeyHeld_paired)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();
BENCHMARK(BM_FrameFitKeyHeld_busycore_paired)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0)
    ->UseRealTime();

using foundation::ShareMode;
void BM_FrameFitKeyHeld(benchmark::State& st) {
    fitkeyframes(st, {});
}
void BM_FrameFitKeyHeld_onethread(benchmark::State& st) {
    fitkeyframes(st, {.share = ShareMode::never});
}
void BM_FrameFitKeyHeld_onethread_scalarexp(benchmark::State& st) {
    fitkeyframes(st, {.share = ShareMode::never, .scalarexp = true});
}
void BM_FrameFitKeyHeld_busycore(benchmark::State& st) {
    fitkeyframes(st, {.busy = true});
}
void BM_FrameFitKeyHeld_busycore_onethread(benchmark::State& st) {
    fitkeyframes(st, {.share = ShareMode::never, .busy = true});
}
void BM_FrameFitKeyHeld_busycore_alwaysshare(benchmark::State& st) {
    fitkeyframes(st, {.share = ShareMode::always, .busy = true});
}
BENCHMARK(BM_FrameFitKeyHeld)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FrameFitKeyHeld_onethread)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FrameFitKeyHeld_onethread_scalarexp)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_FrameFitKeyHeld_busycore)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FrameFitKeyHeld_busycore_onethread)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_FrameFitKeyHeld_busycore_alwaysshare)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

}  // namespace
