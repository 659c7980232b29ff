// Shares a loop over independent items between the calling thread and one helper
// thread.
//
// workshare(fn, arg, n, chunk) calls fn(arg, begin, end) for consecutive ranges of at
// most chunk items that together cover [0, n) exactly once, and returns when all have
// run. Both threads take the next range in turn, so a helper that is slow to wake
// simply takes fewer (or none) and the caller never waits for one that has not
// started. fn must only read shared data and write the outputs of its own items: each
// output is then formed by the same operations whichever thread runs it, and results
// do not depend on the split.
//
// The helper starts on first use and runs until the program ends; after a job it spins
// for a few tens of microseconds in case the next one follows at once (a fit asks for
// a hundred in a row), then sleeps on a futex; a caller waiting for the helper's last
// range spins as briefly before it sleeps. When the helper is busy with another
// caller, cannot be started, or sharing is switched off, the caller runs every range
// itself.
//
// Whether to share at all is decided per call from the measured time per item of the
// same routine (fn) alone and shared: sharing only while it has been clearly faster, so
// that a helper that other programs keep from its processor does not slow the caller
// down. Now and then the other way is timed again, to follow a changing machine, the
// less often the longer the choice holds.
//
// A call made from inside a range of a shared call runs all its ranges itself: the
// helper is busy with the outer call then. A call inside a range of a call that ran
// alone may share as any other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace foundation {

using RangeFn = void (*)(const void* arg, std::size_t begin, std::size_t end);

void workshare(RangeFn fn, const void* arg, std::size_t n, std::size_t chunk);

// measured: share when the timings say it pays (the default); always: share whenever
// the helper is free; never: every range runs on the caller.
enum class ShareMode { measured, always, never };
void worksharemode(ShareMode mode);

// worksharemode(on ? measured : never).
void workshareenable(bool on);

// The choice for one routine: moving averages of the time per item alone and shared.
class ShareChoice {
  public:
    // True when the next call should be shared.
    bool share();
    // The measured time per item, in nanoseconds, of a call that was shared or not.
    void record(bool shared, double nsperitem);

    // The way that is not the faster one is timed again after retry calls; each time
    // it proves slower again the wait doubles, up to retrymax calls, and it falls back
    // to retry when the choice changes.
    static constexpr std::uint32_t retry = 32;
    static constexpr std::uint32_t retrymax = 1024;

  private:
    bool sharingpays() const;
    double alone_ = -1.0, shared_ = -1.0;  // below 0: not measured yet
    std::uint32_t untilretry_ = retry;     // calls until the other way is timed
    std::uint32_t interval_ = retry;
    bool retrying_ = false;  // the last share() chose the slower way to time it
};

}  // namespace foundation
