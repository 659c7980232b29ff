// The text of pionfit's progress line.
#include <gtest/gtest.h>

#include "pionfit/progress.h"

namespace {

// The expected strings also fix the number formats: 2592.090992 is cut to six significant digits,
// and the rate keeps one decimal.
TEST(ProgressText, ShowsIterationChiSquareSpeedAndTimeLeft) {
    struct Case {
        int done, total;
        double chisquare, rate;
        const char* expected;
    };
    // Time left is (total - done) / rate: 4900 iterations at 50 it/s take 98 s, or 1 min 38 s.
    const Case cases[] = {
        {1, 5000, 2592.090992, 0.0, "iteration 1/5000  chi-square 2592.09"},  // speed not known yet
        {100, 5000, 607.765, 50.0,
         "iteration 100/5000  chi-square 607.765  50.0 it/s  1 min 38 s left"},
        {10, 40, 523.05, 12.5, "iteration 10/40  chi-square 523.05  12.5 it/s  2 s left"},
        {10, 100000, 1e-3, 12.5,
         "iteration 10/100000  chi-square 0.001  12.5 it/s  2 h 13 min left"},
        {40, 40, 271.05, 13.6, "iteration 40/40  chi-square 271.05  13.6 it/s  0 s left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pionfit::progresstext(c.done, c.total, c.chisquare, c.rate), c.expected);
}

}  // namespace
