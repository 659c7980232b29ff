// The axis routine on a table of ranges: nice steps, whole decades, and inputs that
// are reversed, equal, huge or not numbers at all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plot/ticks.h"

namespace {

using plot::Axis;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// What every axis must satisfy, whatever it was made from.
void checkusable(const Axis& a) {
    EXPECT_TRUE(std::isfinite(a.lo) && std::isfinite(a.hi));
    EXPECT_LT(a.lo, a.hi);
    ASSERT_GE(a.ticks.size(), 2u);
    for (std::size_t i = 0; i < a.ticks.size(); ++i) {
        EXPECT_GE(a.ticks[i], a.lo);
        EXPECT_LE(a.ticks[i], a.hi);
        if (i > 0) {
            EXPECT_GT(a.ticks[i], a.ticks[i - 1]);
        }
    }
}

std::vector<std::string> labels(const Axis& a) {
    std::vector<std::string> l;
    for (double v : a.ticks) l.push_back(plot::ticklabel(a, v));
    return l;
}

TEST(Ticks, LinearRanges) {
    struct Case {
        double min, max;
        double lo, hi, step;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {0.0, 1.0, 0.0, 1.0, 0.2, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {0.1, 0.8, 0.0, 0.8, 0.2, {"0.0", "0.2", "0.4", "0.6", "0.8"}},
        {0.0, 0.3, 0.0, 0.3, 0.1, {"0.0", "0.1", "0.2", "0.3"}},  // 0.3 / 0.1 is not exactly 3
        {0.5, 7.25, 0.0, 8.0, 2.0, {"0", "2", "4", "6", "8"}},
        {0.0, 1260.0, 0.0, 1500.0, 500.0, {"0", "500", "1000", "1500"}},
        {-5.0, 5.0, -6.0, 6.0, 2.0, {"−6", "−4", "−2", "0", "2", "4", "6"}},
        {8.0, 3.0, 3.0, 8.0, 1.0, {"3", "4", "5", "6", "7", "8"}},       // reversed
        {2.0, 2.0, 1.8, 2.2, 0.1, {"1.8", "1.9", "2.0", "2.1", "2.2"}},  // equal
        {0.0, 0.0, -1.0, 1.0, 0.5, {"−1.0", "−0.5", "0.0", "0.5", "1.0"}},
        {nan, 3.0, 0.0, 1.0, 0.2, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {0.0, inf, 0.0, 1.0, 0.2, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {0.0,
         2.5e7,
         0.0,
         2.5e7,
         5e6,
         {"0", "0.5×10<sup>7</sup>", "1.0×10<sup>7</sup>", "1.5×10<sup>7</sup>",
          "2.0×10<sup>7</sup>", "2.5×10<sup>7</sup>"}},
        {0.0,
         3e-5,
         0.0,
         3e-5,
         1e-5,
         {"0", "1×10<sup>−5</sup>", "2×10<sup>−5</sup>", "3×10<sup>−5</sup>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + " to " + std::to_string(c.max));
        const Axis a = plot::linearaxis(c.min, c.max);
        checkusable(a);
        EXPECT_FALSE(a.log);
        EXPECT_DOUBLE_EQ(a.lo, c.lo);
        EXPECT_DOUBLE_EQ(a.hi, c.hi);
        EXPECT_DOUBLE_EQ(a.step, c.step);
        EXPECT_EQ(labels(a), c.labels);
    }
}

TEST(Ticks, LinearStepsAreOneTwoOrFiveTimesAPowerOfTen) {
    for (double span = 1e-6; span < 1e9; span *= 1.37) {
        const Axis a = plot::linearaxis(-0.3 * span, span);
        checkusable(a);
        const double mantissa = a.step / std::pow(10.0, std::floor(std::log10(a.step) + 1e-9));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                    std::fabs(mantissa - 5) < 1e-9)
            << span << ": step " << a.step;
        EXPECT_LE(a.ticks.size(), 8u) << span;
        EXPECT_GE(a.ticks.size(), 3u) << span;
        EXPECT_LE(a.lo, -0.3 * span);
        EXPECT_GE(a.hi, span);
    }
}

TEST(Ticks, ExtremeLinearRangesStayFinite) {
    const double big = std::numeric_limits<double>::max();
    for (auto [lo, hi] : std::vector<std::pair<double, double>>{{-big, big},
                                                                {0.0, big},
                                                                {1e15, 1e15 + 1.0},
                                                                {-inf, inf},
                                                                {nan, nan},
                                                                {4.9e-324, 1e-323}})
        checkusable(plot::linearaxis(lo, hi));
}

TEST(Ticks, LogDecades) {
    struct Case {
        double min, max;
        double lo, hi;
        std::vector<std::string> labels;
        std::size_t minor;
    };
    const std::vector<Case> cases = {
        {2.0,
         300.0,
         1.0,
         1000.0,
         {"10<sup>0</sup>", "10<sup>1</sup>", "10<sup>2</sup>", "10<sup>3</sup>"},
         24},
        {0.01, 0.05, 0.01, 0.1, {"10<sup>−2</sup>", "10<sup>−1</sup>"}, 8},
        {10.0, 10.0, 10.0, 100.0, {"10<sup>1</sup>", "10<sup>2</sup>"}, 8},  // one decade, equal
                                                                             // limits
        {1e-3,
         1e9,
         1e-3,
         1e9,
         {"10<sup>−3</sup>", "10<sup>−1</sup>", "10<sup>1</sup>", "10<sup>3</sup>",
          "10<sup>5</sup>", "10<sup>7</sup>", "10<sup>9</sup>"},
         0},  // every second decade
        {0.0,
         50.0,
         1.0,
         100.0,
         {"10<sup>0</sup>", "10<sup>1</sup>", "10<sup>2</sup>"},
         16},                                                              // min not positive
        {-3.0, -1.0, 1.0, 10.0, {"10<sup>0</sup>", "10<sup>1</sup>"}, 8},  // nothing positive
        {nan, inf, 1.0, 10.0, {"10<sup>0</sup>", "10<sup>1</sup>"}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + " to " + std::to_string(c.max));
        const Axis a = plot::logaxis(c.min, c.max);
        checkusable(a);
        EXPECT_TRUE(a.log);
        EXPECT_DOUBLE_EQ(a.lo, c.lo);
        EXPECT_DOUBLE_EQ(a.hi, c.hi);
        EXPECT_EQ(labels(a), c.labels);
        EXPECT_EQ(a.minor.size(), c.minor);
        EXPECT_DOUBLE_EQ(plot::axisfraction(a, a.lo), 0.0);
        EXPECT_DOUBLE_EQ(plot::axisfraction(a, a.hi), 1.0);
    }
    // The ends of the doubles.
    checkusable(plot::logaxis(4.9e-324, std::numeric_limits<double>::max()));
    checkusable(plot::logaxis(1e308, 1e308));
}

}  // namespace
