#include "foundation/workshare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/wakeword.h"

namespace {

struct Marks {
    std::vector<int> hits;
    std::atomic<int> calls{0};
};

void mark(const void* arg, std::size_t begin, std::size_t end) {
    auto& m = *static_cast<Marks*>(const_cast<void*>(arg));
    EXPECT_LT(begin, end);
    for (std::size_t k = begin; k < end; ++k) m.hits[k] += 1;
    m.calls.fetch_add(1);
}

// Every item is covered exactly once, with and without the helper, for sizes around
// the range size and many jobs in a row (the helper spinning between them).
TEST(WorkShare, CoversEveryItemOnce) {
    using foundation::ShareMode;
    for (ShareMode mode : {ShareMode::always, ShareMode::never, ShareMode::measured}) {
        foundation::worksharemode(mode);
        for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 64u, 1000u})
            for (std::size_t chunk : {1u, 8u, 1000u}) {
                for (int round = 0; round < 50; ++round) {
                    Marks m;
                    m.hits.assign(n, 0);
                    foundation::workshare(mark, &m, n, chunk);
                    for (std::size_t k = 0; k < n; ++k)
                        ASSERT_EQ(m.hits[k], 1) << n << " " << chunk << " " << k;
                    ASSERT_EQ(std::size_t(m.calls.load()), (n + chunk - 1) / chunk);
                }
            }
    }
    foundation::workshareenable(true);
}

// Two callers at once: one of them gets the helper, the other runs alone.
TEST(WorkShare, ConcurrentCallers) {
    auto job = [] {
        for (int round = 0; round < 200; ++round) {
            Marks m;
            m.hits.assign(500, 0);
            foundation::workshare(mark, &m, 500, 7);
            for (int h : m.hits) ASSERT_EQ(h, 1);
        }
    };
    std::thread other(job);
    job();
    other.join();
}

// Ranges long enough that the caller, done with its own, sleeps until the helper has
// finished its range, and pauses between jobs long enough that the helper sleeps
// before the next is posted, with the lengths varied so that each side's wake-up
// falls at every point of the other's way to sleep: every job ends (none sleeps for
// ever) and no sleep had to be ended by its timeout.
struct Slow {
    std::atomic<int> items{0};
    std::chrono::microseconds first{0}, second{0};
};
void slowrange(const void* arg, std::size_t begin, std::size_t) {
    auto& s = *static_cast<Slow*>(const_cast<void*>(arg));
    std::this_thread::sleep_for(begin == 0 ? s.first : s.second);
    s.items.fetch_add(1);
}
TEST(WorkShare, NoWakeUpLostBetweenSleepingThreads) {
    foundation::worksharemode(foundation::ShareMode::always);
    const std::uint64_t lostbefore = foundation::lostwakeups();
    for (int round = 0; round < 3000; ++round) {
        Slow s;
        s.first = std::chrono::microseconds(round % 7 * 15);
        s.second = std::chrono::microseconds(round % 11 * 12);
        foundation::workshare(slowrange, &s, 2, 1);
        ASSERT_EQ(s.items.load(), 2);
        std::this_thread::sleep_for(std::chrono::microseconds(round % 5 * 20));
    }
    EXPECT_EQ(foundation::lostwakeups(), lostbefore);
    foundation::workshareenable(true);
}

// A range that throws, on the helper or on the caller, ends the call with its
// exception once both threads are out of the job; the next call covers its items.
struct Thrower {
    std::thread::id caller = std::this_thread::get_id();
    bool onhelper = true;
};
void throwing(const void* arg, std::size_t, std::size_t) {
    const auto& t = *static_cast<const Thrower*>(arg);
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    if ((std::this_thread::get_id() != t.caller) == t.onhelper) throw std::runtime_error("range");
}
TEST(WorkShare, ExceptionOfARangeReachesTheCaller) {
    foundation::worksharemode(foundation::ShareMode::always);
    for (bool onhelper : {true, false}) {
        Thrower t;
        t.onhelper = onhelper;
        int thrown = 0;
        for (int round = 0; round < 20; ++round) {
            try {
                foundation::workshare(throwing, &t, 200, 1);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "range");
                ++thrown;
            }
            Marks m;
            m.hits.assign(100, 0);
            foundation::workshare(mark, &m, 100, 1);
            for (int h : m.hits) ASSERT_EQ(h, 1);
        }
        // The caller always runs the first range; the helper, awake after the first
        // sleep, takes some of 200.
        EXPECT_GE(thrown, onhelper ? 10 : 20) << onhelper;
    }
    foundation::workshareenable(true);
}

// A call inside a range of a shared call covers its items like any other, on either
// thread, whatever the mode.
struct Nest {
    std::vector<Marks> inner;
};
void nested(const void* arg, std::size_t begin, std::size_t end) {
    auto& nest = *static_cast<Nest*>(const_cast<void*>(arg));
    for (std::size_t k = begin; k < end; ++k) foundation::workshare(mark, &nest.inner[k], 100, 3);
}
TEST(WorkShare, NestedCallsRunAlone) {
    using foundation::ShareMode;
    for (ShareMode mode : {ShareMode::always, ShareMode::measured}) {
        foundation::worksharemode(mode);
        for (int round = 0; round < 200; ++round) {
            Nest nest;
            nest.inner = std::vector<Marks>(6);
            for (Marks& m : nest.inner) m.hits.assign(100, 0);
            foundation::workshare(nested, &nest, nest.inner.size(), 1);
            for (const Marks& m : nest.inner)
                for (int h : m.hits) ASSERT_EQ(h, 1);
        }
    }
    foundation::workshareenable(true);
}

// Measures each way first, then takes the faster, timing the other one call in
// ShareChoice::retry, and follows a change of the timings.
TEST(WorkShare, ChoiceFollowsTheMeasuredTimes) {
    foundation::ShareChoice c;
    EXPECT_FALSE(c.share());
    c.record(false, 10.0);
    EXPECT_TRUE(c.share());
    c.record(true, 20.0);  // sharing slower
    const int calls = 4 * int(foundation::ShareChoice::retry);
    int shared = 0;
    for (int k = 0; k < calls; ++k) shared += c.share() ? 1 : 0;
    EXPECT_EQ(shared, 4);
    for (int k = 0; k < 4; ++k) c.record(true, 5.0);  // now sharing is faster
    shared = 0;
    for (int k = 0; k < calls; ++k) shared += c.share() ? 1 : 0;
    EXPECT_EQ(shared, calls - 4);
    c.record(true, 100.0);  // one slow shared call is enough to change the choice
    EXPECT_FALSE(c.share() && c.share());
}

// While sharing keeps proving slower, it is timed again less and less often: after
// 32, 64, ..., 1024 calls; a retry that changes the choice brings the short wait back.
TEST(WorkShare, RetriesBackOffWhileTheChoiceHolds) {
    foundation::ShareChoice c;
    auto run = [&c](int calls, double alone, double shared) {
        int sharedcalls = 0;
        for (int k = 0; k < calls; ++k) {
            const bool s = c.share();
            sharedcalls += s ? 1 : 0;
            c.record(s, s ? shared : alone);
        }
        return sharedcalls;
    };
    EXPECT_EQ(run(2 + 32 + 64 + 128 + 256 + 512 + 1024 + 1024, 10.0, 30.0), 1 + 7);
    EXPECT_EQ(run(4096, 10.0, 30.0), 4);  // every 1024 calls
    // Sharing becomes faster: the retry 1024 calls on changes the choice at once, and
    // the one way left to time again, alone, is timed after 32 and 64 calls.
    EXPECT_EQ(run(1024, 10.0, 1.0), 1);
    EXPECT_EQ(run(100, 10.0, 1.0), 98);
}

}  // namespace
