#include "foundation/workshare.h"

#include "foundation/wakeword.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace foundation {

namespace {

// True on a thread while it runs ranges of a shared job (the helper thread always): a
// workshare call made from inside such a range runs alone, since the helper is taken
// and the caller already holds the lock that guards it.
thread_local bool injob = false;

// The job word: a job number times 4 plus its phase. The caller posts a job; the
// helper may enter it (and then must leave it) only while it is posted; a caller that
// finishes every range before the helper entered closes the job itself, so the helper
// never touches a job whose caller has returned. The number wraps after 2^30 jobs;
// a helper that slept through that many and finds the same word posted enters the
// job that is posted then, which is the right one.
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
        state_.store(word(job_ + 1, quitting));
        thread_.join();
    }

    // False when the helper cannot take part (busy with another caller or not
    // started); nothing has run then.
    bool run(RangeFn fn, const void* arg, std::size_t n, std::size_t chunk) {
        if (!started_) return false;
        std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
        if (!lock.owns_lock()) return false;
        // No helper is inside a job now: the fields may change.
        fn_ = fn;
        arg_ = arg;
        n_ = n;
        chunk_ = chunk;
        next_.store(0, std::memory_order_relaxed);
        job_ += 1;
        state_.store(word(job_, posted));
        // A range that throws ends the job: the other thread takes no further range,
        // and the exception leaves only once the helper is out of the job.
        injob = true;
        std::exception_ptr failure = guardedwork();
        injob = false;
        std::uint32_t expected = word(job_, posted);
        if (!state_.exchangeif(expected, word(job_, closed))) {
            // The helper entered: wait until it has left, its ranges done.
            std::uint32_t w = expected;
            // A range takes microseconds; a helper that is not done after a short spin
            // has lost its processor, and the caller sleeps until it is.
            while (w != word(job_, closed))
                w = state_.awaitchange(w, std::chrono::microseconds(50));
            std::exception_ptr helpers = std::exchange(helperfailure_, nullptr);
            if (!failure) failure = std::move(helpers);
        }
        if (failure) std::rethrow_exception(failure);
        return true;
    }

  private:
    // work(), with an exception caught and handed back; the ranges not yet taken are
    // dropped.
    std::exception_ptr guardedwork() {
        try {
            work();
            return nullptr;
        } catch (...) {
            next_.store(n_, std::memory_order_relaxed);
            return std::current_exception();
        }
    }

    void work() {
        for (;;) {
            const std::size_t begin = next_.fetch_add(chunk_, std::memory_order_relaxed);
            if (begin >= n_) return;
            fn_(arg_, begin, begin + chunk_ < n_ ? begin + chunk_ : n_);
        }
    }

    void loop() {
        injob = true;
        std::uint32_t seen = state_.load();
        for (;;) {
            if (phaseof(seen) == quitting) return;
            if (phaseof(seen) == posted) {
                std::uint32_t expected = seen;
                if (!state_.exchangeif(expected, word(seen >> 2, entered))) {
                    seen = expected;  // closed by its caller meanwhile, or already a newer job
                    continue;
                }
                helperfailure_ = guardedwork();
                seen = word(seen >> 2, closed);
                state_.store(seen);
            }
            seen = state_.awaitchange(seen, std::chrono::microseconds(30));
        }
    }

    std::mutex busy_;  // one caller at a time
    std::thread thread_;
    bool started_ = false;
    WakeWord state_{word(0, closed)};
    std::uint32_t job_ = 0;  // number of the caller's current job
    // The current job; written only while no helper is inside one.
    RangeFn fn_ = nullptr;
    const void* arg_ = nullptr;
    std::size_t n_ = 0, chunk_ = 1;
    std::atomic<std::size_t> next_{0};  // first item of the next range to take
    std::exception_ptr helperfailure_;  // what a range on the helper threw, for the caller
};

Helper& helper() {
    static Helper h;
    return h;
}

std::atomic<ShareMode> mode{ShareMode::measured};

// The choices of the routines seen so far; routines beyond the table share the last.
class Choices {
  public:
    bool share(RangeFn fn) {
        std::lock_guard<std::mutex> lock(m_);
        return find(fn).share();
    }
    void record(RangeFn fn, bool shared, double nsperitem) {
        std::lock_guard<std::mutex> lock(m_);
        find(fn).record(shared, nsperitem);
    }

  private:
    ShareChoice& find(RangeFn fn) {
        for (std::size_t k = 0; k < used_; ++k)
            if (fns_[k] == fn) return choices_[k];
        if (used_ < fns_.size()) {
            fns_[used_] = fn;
            return choices_[used_++];
        }
        return choices_.back();
    }
    std::mutex m_;
    std::array<RangeFn, 16> fns_{};
    std::array<ShareChoice, 16> choices_{};
    std::size_t used_ = 0;
};

Choices& choices() {
    static Choices c;
    return c;
}

void runalone(RangeFn fn, const void* arg, std::size_t n, std::size_t chunk) {
    for (std::size_t begin = 0; begin < n; begin += chunk)
        fn(arg, begin, begin + chunk < n ? begin + chunk : n);
}

}  // namespace

// Sharing must save a tenth at least: a helper that runs also takes processor time
// from everything else on a busy machine, the caller included.
bool ShareChoice::sharingpays() const {
    return shared_ < 0.9 * alone_;
}

bool ShareChoice::share() {
    retrying_ = false;
    if (alone_ < 0.0) return false;
    if (shared_ < 0.0) return true;
    const bool faster = sharingpays();
    if (--untilretry_ == 0) {
        retrying_ = true;
        untilretry_ = interval_;
        return !faster;
    }
    return faster;
}

void ShareChoice::record(bool shared, double nsperitem) {
    const bool wasfaster = sharingpays();
    double& mean = shared ? shared_ : alone_;
    if (!retrying_) {
        mean = mean < 0.0 ? nsperitem : 0.75 * mean + 0.25 * nsperitem;
        return;
    }
    // A way timed again after a long while: its old times no longer count.
    retrying_ = false;
    mean = nsperitem;
    const bool changed = sharingpays() != wasfaster;
    interval_ = changed ? retry : interval_ * 2 < retrymax ? interval_ * 2 : retrymax;
    untilretry_ = interval_;
}

void workshare(RangeFn fn, const void* arg, std::size_t n, std::size_t chunk) {
    if (chunk == 0) chunk = 1;
    const ShareMode m = mode.load(std::memory_order_relaxed);
    if (n <= chunk || m == ShareMode::never || injob) return runalone(fn, arg, n, chunk);
    if (m == ShareMode::always) {
        if (!helper().run(fn, arg, n, chunk)) runalone(fn, arg, n, chunk);
        return;
    }
    const bool want = choices().share(fn);
    const auto start = std::chrono::steady_clock::now();
    const bool shared = want && helper().run(fn, arg, n, chunk);
    if (!shared) runalone(fn, arg, n, chunk);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    choices().record(fn, shared, took.count() / double(n));
}

void worksharemode(ShareMode m) {
    mode.store(m, std::memory_order_relaxed);
}

void workshareenable(bool on) {
    worksharemode(on ? ShareMode::measured : ShareMode::never);
}

}  // namespace foundation
