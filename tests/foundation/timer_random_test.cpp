/*
 * Tests the clock and the pseudo-random source through the global state they keep. A clock test
 * points timenow at timecalibrate, and the first call replaces that pointer with the reader it
 * settled on. The random tests reset the generator first, so their draws repeat from run to run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/random.h"
#include "foundation/timer.h"

namespace fd = foundation;

namespace {

// Restores the replaced clock hooks on scope exit. timenow goes back to timecalibrate, not to its
// saved value, so the next call chooses again from the real hooks.
struct ClockSourceGuard {
    decltype(fd::clocksource::queryfrequency) f = fd::clocksource::queryfrequency;
    decltype(fd::clocksource::querycounter) c = fd::clocksource::querycounter;
    decltype(fd::clocksource::tickcount) t = fd::clocksource::tickcount;
    ~ClockSourceGuard() {
        fd::clocksource::queryfrequency = f;
        fd::clocksource::querycounter = c;
        fd::clocksource::tickcount = t;
        fd::timenow = fd::timecalibrate;
    }
};

TEST(Timer, FirstCallChoosesTheCounter) {
    ClockSourceGuard guard;
    fd::clocksource::queryfrequency = [](std::int64_t* f) {
        *f = 1000;
        return true;
    };
    fd::clocksource::querycounter = [] { return std::int64_t(2500); };
    fd::timenow = fd::timecalibrate;
    EXPECT_DOUBLE_EQ(fd::timenow(), 2.5);
    EXPECT_EQ(fd::timenow, &fd::timecounter);
}

TEST(Timer, WithoutCounterUsesMillisecondTicks) {
    ClockSourceGuard guard;
    fd::clocksource::queryfrequency = [](std::int64_t*) { return false; };
    // The largest tick count must stay unsigned: as a signed 32-bit number it would be -1 and give
    // -0.001.
    fd::clocksource::tickcount = [] { return std::uint32_t(0xFFFFFFFFu); };
    fd::timenow = fd::timecalibrate;
    EXPECT_DOUBLE_EQ(fd::timenow(), 4294967295.0 * 0.001);
    EXPECT_EQ(fd::timenow, &fd::timeticks);
}

TEST(Timer, RealClockAdvances) {
    fd::timenow = fd::timecalibrate;
    double a = fd::timenow();
    double b = fd::timenow();
    EXPECT_GE(b, a);
    EXPECT_NE(fd::timenow, &fd::timecalibrate);
}

// The upper half counts as signed, the lower as unsigned: 1 * 2^32 + 2^31, then -1 * 2^32 + (2^32
// - 1) = -1.
TEST(Timer, SixtyFourBitConversionSplitsTheHalves) {
    EXPECT_EQ(fd::int64todouble(0x0000000180000000LL), 4294967296.0 + 2147483648.0);
    EXPECT_EQ(fd::int64todouble(-1), 4294967295.0 - 4294967296.0);
}

TEST(Random, SourceIsUnseededAndFifteenBits) {
    fd::rand15reset();
    int first = fd::rand15();
    EXPECT_EQ(first, 41);  // (1 * 214013 + 2531011) >> 16 & 0x7fff
    for (int i = 0; i < 10000; ++i) {
        int v = fd::rand15();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
    fd::rand15reset();
    EXPECT_EQ(fd::rand15(), first);
}

TEST(Random, RandRealStaysBelowItsBound) {
    fd::rand15reset();
    for (int i = 0; i < 20000; ++i) {
        double v = fd::randreal(1.0);
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
    }
    // With both 15-bit values at 32767 this is 1 - 2^-30, which a double still holds apart from 1.
    EXPECT_LT((32767.0 / 32768.0 + 32767.0) / 32768.0, 1.0);
}

TEST(Random, RandIntRange) {
    fd::rand15reset();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(fd::randint(1), 0);
        ASSERT_EQ(fd::randint(0), 0);
        // Zero and negative bounds give 0 instead of dividing by zero or leaving the range.
        ASSERT_EQ(fd::randint(-7), 0);
        int v = fd::randint(5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
    }
}

}  // namespace
