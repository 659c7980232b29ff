#include "analysis/workshare.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace analysis {

namespace {

inline void cpurelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until the atomic differs from old, spinning for up to spinfor before
// blocking; returns the new value.
std::uint32_t awaitchange(const std::atomic<std::uint32_t>& a, std::uint32_t old,
                          std::chrono::microseconds spinfor) {
    const auto until = std::chrono::steady_clock::now() + spinfor;
    for (unsigned n = 1;; ++n) {
        const std::uint32_t now = a.load(std::memory_order_acquire);
        if (now != old) return now;
        if ((n & 63u) == 0 && std::chrono::steady_clock::now() > until) break;
        cpurelax();
    }
    for (;;) {
        a.wait(old, std::memory_order_acquire);
        const std::uint32_t now = a.load(std::memory_order_acquire);
        if (now != old) return now;
    }
}

// The job word: a job number times 4 plus its phase. The caller posts a job; the
// helper may enter it (and then must leave it) only while it is posted; a caller that
// finishes every range before the helper entered closes the job itself, so the helper
// never touches a job whose caller has returned.
enum Phase : std::uint32_t { posted = 0, entered = 1, closed = 2, quitting = 3 };
constexpr std::uint32_t word(std::uint32_t job, Phase phase) {
    return job << 2 | phase;
}
constexpr Phase phaseof(std::uint32_t w) {
    return Phase(w & 3u);
}

class Helper {
  public:
    Helper() {
        try {
            thread_ = std::thread([this] { loop(); });
            started_ = true;
        } catch (const std::system_error&) {
            started_ = false;
        }
    }
    ~Helper() {
        if (!started_) return;
        std::lock_guard<std::mutex> lock(busy_);
        state_.store(word(job_ + 1, quitting), std::memory_order_release);
        state_.notify_all();
        thread_.join();
    }

    std::atomic<bool> enabled{true};

    // False when the helper cannot take part (busy with another caller, not started or
    // switched off); nothing has run then.
    bool run(RangeFn fn, const void* arg, std::size_t n, std::size_t chunk) {
        if (!started_ || !enabled.load(std::memory_order_relaxed)) return false;
        std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
        if (!lock.owns_lock()) return false;
        if (pausing_ && std::chrono::steady_clock::now() < pauseduntil_) return false;
        pausing_ = false;
        // No helper is inside a job now: the fields may change.
        fn_ = fn;
        arg_ = arg;
        n_ = n;
        chunk_ = chunk;
        next_.store(0, std::memory_order_relaxed);
        job_ += 1;
        state_.store(word(job_, posted), std::memory_order_release);
        state_.notify_one();
        work();
        std::uint32_t expected = word(job_, posted);
        if (state_.compare_exchange_strong(expected, word(job_, closed), std::memory_order_acq_rel))
            return true;
        // The helper entered: wait until it has left, its ranges done.
        std::uint32_t w = expected;
        if (w == word(job_, closed)) return true;
        const auto waitfrom = std::chrono::steady_clock::now();
        while (w != word(job_, closed)) w = awaitchange(state_, w, std::chrono::microseconds(5000));
        // A range takes microseconds; a long wait means the helper lost its processor
        // in the middle of one (the machine is busy with other work). Sharing would then
        // cost more than it saves, so the caller works alone for a while.
        const auto now = std::chrono::steady_clock::now();
        if (now - waitfrom > std::chrono::microseconds(500)) {
            pausing_ = true;
            pauseduntil_ = now + std::chrono::seconds(1);
        }
        return true;
    }

  private:
    void work() {
        for (;;) {
            const std::size_t begin = next_.fetch_add(chunk_, std::memory_order_relaxed);
            if (begin >= n_) return;
            fn_(arg_, begin, begin + chunk_ < n_ ? begin + chunk_ : n_);
        }
    }

    void loop() {
        std::uint32_t seen = state_.load(std::memory_order_acquire);
        for (;;) {
            if (phaseof(seen) == quitting) return;
            if (phaseof(seen) == posted) {
                std::uint32_t expected = seen;
                if (!state_.compare_exchange_strong(expected, word(seen >> 2, entered),
                                                    std::memory_order_acq_rel)) {
                    seen = expected;  // closed by its caller meanwhile, or already a newer job
                    continue;
                }
                work();
                seen = word(seen >> 2, closed);
                state_.store(seen, std::memory_order_release);
                state_.notify_all();
            }
            seen = awaitchange(state_, seen, std::chrono::microseconds(300));
        }
    }

    std::mutex busy_;  // one caller at a time
    std::thread thread_;
    bool started_ = false;
    std::atomic<std::uint32_t> state_{word(0, closed)};
    std::uint32_t job_ = 0;  // number of the caller's current job
    bool pausing_ = false;   // sharing is off until pauseduntil_
    std::chrono::steady_clock::time_point pauseduntil_{};
    // The current job; written only while no helper is inside one.
    RangeFn fn_ = nullptr;
    const void* arg_ = nullptr;
    std::size_t n_ = 0, chunk_ = 1;
    std::atomic<std::size_t> next_{0};  // first item of the next range to take
};

Helper& helper() {
    static Helper h;
    return h;
}

}  // namespace

void workshare(RangeFn fn, const void* arg, std::size_t n, std::size_t chunk) {
    if (chunk == 0) chunk = 1;
    if (n > chunk && helper().run(fn, arg, n, chunk)) return;
    for (std::size_t begin = 0; begin < n; begin += chunk)
        fn(arg, begin, begin + chunk < n ? begin + chunk : n);
}

void workshareenable(bool on) {
    helper().enabled.store(on, std::memory_order_relaxed);
}

}  // namespace analysis
