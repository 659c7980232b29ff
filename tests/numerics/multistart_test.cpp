#include "numerics/multistart.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include <gtest/gtest.h>

#include "testproblem.h"

namespace {

using numerics::FitOptions;
using numerics::FitResult;
using numerics::MinimaFound;
using numerics::MultiStartSettings;
using numerics::ParamLimit;

constexpr double inf = std::numeric_limits<double>::infinity();

// A double well in each parameter: residuals (x - 1)(x + 2) and (x + 2) / 2, so
// chi2 = ((x - 1)(x + 2))^2 + (x + 2)^2 / 4 per parameter. Its lower well is x = -2
// (chi2 0); the upper one, where 4x^2 - 2x - 3/2 = 0, lies at x = (2 + sqrt 28) / 8,
// and a start above it (x = 2) ends there.
struct DoubleWell {
    explicit DoubleWell(int n)
        : problem(n, 2 * n, [n](const Eigen::VectorXd& x, Eigen::VectorXd& r, Eigen::MatrixXd& J) {
              r.resize(2 * n);
              J = Eigen::MatrixXd::Zero(2 * n, n);
              for (int i = 0; i < n; ++i) {
                  r[2 * i] = (x[i] - 1.0) * (x[i] + 2.0);
                  r[2 * i + 1] = 0.5 * (x[i] + 2.0);
                  J(2 * i, i) = 2.0 * x[i] + 1.0;
                  J(2 * i + 1, i) = 0.5;
              }
          }) {}
    testproblem::Problem problem;
    numerics::ProblemMaker another() const {
        const testproblem::Problem copy = problem;
        return [copy] { return std::make_unique<testproblem::Problem>(copy); };
    }
    static double upperx() { return (2.0 + std::sqrt(28.0)) / 8.0; }
    static double upperchisquare() {
        const double x = upperx();
        return std::pow((x - 1.0) * (x + 2.0), 2) + 0.25 * std::pow(x + 2.0, 2);
    }
};

FitOptions boxed(int n, double lower, double upper) {
    FitOptions o;
    o.limits.assign(std::size_t(n), ParamLimit{false, lower, upper});
    return o;
}

// The usual start alone ends in the upper well; spread over the box the search keeps
// the lower one, from a spread start, and names both minima.
TEST(MultiStart, FindsTheLowerWellTheUsualStartMisses) {
    DoubleWell w(1);
    const std::vector<double> start{2.0};
    const FitOptions options = boxed(1, -3.0, 3.0);
    MultiStartSettings s;
    MinimaFound found;
    s.starts = 1;
    const FitResult alone =
        numerics::multistart(w.problem, w.another(), start, options, s, {}, found);
    ASSERT_TRUE(alone.converged());
    EXPECT_NEAR(alone.params[0], DoubleWell::upperx(), 1e-4);
    EXPECT_EQ(found.starts, 1);
    EXPECT_EQ(found.beststart, 0);
    ASSERT_EQ(found.chisquares.size(), 1u);

    s.starts = 8;
    int steps = 0;
    const FitResult best = numerics::multistart(
        w.problem, w.another(), start, options, s, [&](const numerics::FitIteration&) { ++steps; },
        found);
    ASSERT_TRUE(best.converged());
    EXPECT_NEAR(best.params[0], -2.0, 1e-4);
    EXPECT_LT(best.chisquare, 1e-10);
    EXPECT_EQ(found.starts, 8);
    EXPECT_GT(found.beststart, 0);
    ASSERT_EQ(found.chisquares.size(), 2u);
    EXPECT_EQ(found.chisquares[0], best.chisquare);
    EXPECT_NEAR(found.chisquares[1], DoubleWell::upperchisquare(), 1e-6);
    // The observer follows the usual start, as without the search.
    EXPECT_EQ(steps, alone.iterations);
}

// Minima a tolerance apart are one: in two wells per parameter the four minima have
// three distinct chi-squares (0, u, u, 2u).
TEST(MultiStart, CountsEqualMinimaOnce) {
    DoubleWell w(2);
    MultiStartSettings s;
    s.starts = 32;
    MinimaFound found;
    const FitResult best = numerics::multistart(
        w.problem, w.another(), std::vector<double>{2.0, 2.0}, boxed(2, -3.0, 3.0), s, {}, found);
    EXPECT_LT(best.chisquare, 1e-10);
    const double u = DoubleWell::upperchisquare();
    ASSERT_EQ(found.chisquares.size(), 3u);
    EXPECT_NEAR(found.chisquares[1], u, 1e-6);
    EXPECT_NEAR(found.chisquares[2], 2.0 * u, 1e-6);
    EXPECT_EQ(numerics::minimumtolerance(5.0), 0.01);
    EXPECT_DOUBLE_EQ(numerics::minimumtolerance(1e5), 0.1);
}

// The same answer, bit for bit, on one thread and on many, with spread fits probed
// for a step or two and without.
TEST(MultiStart, SameOnAnyNumberOfThreads) {
    DoubleWell w(3);
    const std::vector<double> start{2.0, 1.5, 2.5};
    const FitOptions options = boxed(3, -3.0, 3.0);
    MultiStartSettings s;
    s.starts = 40;
    std::vector<FitResult> results;
    std::vector<MinimaFound> founds;
    for (int threads : {1, 2, 7, 16}) {
        s.threads = threads;
        s.probe = 0;
        MinimaFound found;
        results.push_back(
            numerics::multistart(w.problem, w.another(), start, options, s, {}, found));
        founds.push_back(found);
    }
    for (std::size_t k = 1; k < results.size(); ++k) {
        EXPECT_EQ(results[k].params, results[0].params) << k;
        EXPECT_EQ(results[k].chisquare, results[0].chisquare) << k;
        EXPECT_EQ(results[k].iterations, results[0].iterations) << k;
        EXPECT_EQ(founds[k].beststart, founds[0].beststart) << k;
        EXPECT_EQ(founds[k].chisquares, founds[0].chisquares) << k;
    }
    EXPECT_LT(results[0].chisquare, 1e-10);
    EXPECT_EQ(founds[0].chisquares.size(), 4u);  // 0, u, 2u, 3u
    // The kept fit is the one of the start it is said to come from.
    ASSERT_GT(founds[0].beststart, 0);
    for (std::size_t k = 0; k < results.size(); ++k) {
        const std::vector<double> from =
            numerics::spreadstarts(start, options, {}, 39)[std::size_t(founds[k].beststart - 1)];
        EXPECT_EQ(numerics::lmfit(w.problem, from, options, {}).params, results[k].params) << k;
    }

    s.probe = 2;
    std::vector<FitResult> probed;
    std::vector<MinimaFound> probedfounds;
    for (int threads : {1, 5, 16}) {
        s.threads = threads;
        MinimaFound found;
        probed.push_back(
            numerics::multistart(w.problem, w.another(), start, options, s, {}, found));
        probedfounds.push_back(found);
    }
    EXPECT_LT(probed[0].chisquare, 1e-10);
    for (std::size_t k = 1; k < probed.size(); ++k) {
        EXPECT_EQ(probed[k].params, probed[0].params) << k;
        EXPECT_EQ(probed[k].iterations, probed[0].iterations) << k;
        EXPECT_EQ(probedfounds[k].chisquares, probedfounds[0].chisquares) << k;
        EXPECT_EQ(probedfounds[k].beststart, probedfounds[0].beststart) << k;
    }
}

// Each helper thread makes its own copy as it begins; a copy that cannot be made (no
// memory) ends the search with that exception once every thread has stopped, on any
// number of threads, and the maker is not asked for a copy the search does not use.
TEST(MultiStart, ACopyThatFailsEndsTheSearch) {
    DoubleWell w(2);
    const std::vector<double> start{2.0, 2.5};
    const FitOptions options = boxed(2, -3.0, 3.0);
    const testproblem::Problem copy = w.problem;
    std::atomic<int> made{0};
    const numerics::ProblemMaker failing = [&]() -> std::unique_ptr<numerics::ResidualProblem> {
        if (made.fetch_add(1) >= 1) throw std::bad_alloc();
        return std::make_unique<testproblem::Problem>(copy);
    };
    MultiStartSettings s;
    s.starts = 12;
    for (int threads : {3, 8}) {
        s.threads = threads;
        made = 0;
        MinimaFound found;
        EXPECT_THROW(numerics::multistart(w.problem, failing, start, options, s, {}, found),
                     std::bad_alloc)
            << threads;
        EXPECT_EQ(made.load(), threads - 1) << threads;
    }
    s.threads = 1;
    made = 0;
    MinimaFound found;
    numerics::multistart(w.problem, failing, start, options, s, {}, found);
    EXPECT_EQ(made.load(), 0);
    EXPECT_EQ(found.starts, 12);
}

// A probe of a step leaves every spread fit unfinished; the lowest of them runs on and
// reaches the lower well, and the unfinished ones count as no minimum.
TEST(MultiStart, TheLowestUnfinishedProbeRunsOn) {
    DoubleWell w(1);
    MultiStartSettings s;
    s.starts = 8;
    s.probe = 1;
    MinimaFound found;
    const FitResult best = numerics::multistart(w.problem, w.another(), std::vector<double>{2.0},
                                                boxed(1, -3.0, 3.0), s, {}, found);
    ASSERT_TRUE(best.converged());
    EXPECT_NEAR(best.params[0], -2.0, 1e-4);
    EXPECT_GT(best.iterations, 1);
    EXPECT_GT(found.beststart, 0);
    EXPECT_EQ(found.chisquares.size(), 2u);
}

// Where the spread starts lie: inside the bounds; a fixed parameter, and an open one
// without a plausible range, keep their start; an open side takes the range, cut by
// the bound given.
TEST(MultiStart, SpreadsStartsOverBoundsAndPlausibleRanges) {
    FitOptions options;
    options.limits = {
        {false, -1.0, 1.0}, {true}, {false, -inf, inf}, {false, 0.5, inf}, {false, -inf, inf}};
    const std::vector<ParamLimit> ranges = {{}, {}, {false, 10.0, 20.0}, {false, 0.0, 3.0}, {}};
    const std::vector<double> start{0.0, 7.0, 15.0, 1.0, 4.0};
    const auto points = numerics::spreadstarts(start, options, ranges, 64);
    ASSERT_EQ(points.size(), 64u);
    double low = inf, high = -inf;
    for (const std::vector<double>& x : points) {
        EXPECT_GE(x[0], -1.0);
        EXPECT_LE(x[0], 1.0);
        EXPECT_EQ(x[1], 7.0);
        EXPECT_GE(x[2], 10.0);
        EXPECT_LE(x[2], 20.0);
        EXPECT_GE(x[3], 0.5);
        EXPECT_LE(x[3], 3.0);
        EXPECT_EQ(x[4], 4.0);
        low = std::min(low, x[2]);
        high = std::max(high, x[2]);
    }
    // Spread over the whole range, from its centre first.
    EXPECT_LT(low, 11.0);
    EXPECT_GT(high, 19.0);
    EXPECT_EQ(points[0][0], 0.0);
    EXPECT_EQ(points[0][2], 15.0);
    EXPECT_EQ(points[0][3], 1.75);
    // Nothing to move: no spread starts, and the search is the usual fit alone.
    EXPECT_TRUE(numerics::spreadstarts(start, FitOptions{}, {}, 8).empty());
    DoubleWell w(1);
    MultiStartSettings s;
    s.starts = 8;
    MinimaFound found;
    numerics::multistart(w.problem, w.another(), std::vector<double>{2.0}, FitOptions{}, s, {},
                         found);
    EXPECT_EQ(found.starts, 1);
}

// A search that finds nothing lower keeps the usual start's fit, bit for bit; a start
// outside the bounds, or not a number, fails as without the search.
TEST(MultiStart, KeepsTheUsualFitWhenNothingIsLower) {
    DoubleWell w(1);
    const FitOptions options = boxed(1, -3.0, 3.0);
    MultiStartSettings s;
    s.starts = 8;
    MinimaFound found;
    const std::vector<double> start{-1.5};
    const FitResult plain = numerics::lmfit(w.problem, start, options, {});
    const FitResult best =
        numerics::multistart(w.problem, w.another(), start, options, s, {}, found);
    EXPECT_EQ(best.params, plain.params);
    EXPECT_EQ(best.iterations, plain.iterations);
    EXPECT_EQ(found.beststart, 0);
    const FitResult refused = numerics::multistart(w.problem, w.another(), std::vector<double>{5.0},
                                                   options, s, {}, found);
    EXPECT_EQ(refused.status, numerics::FitStatus::badlimits);
    EXPECT_EQ(found.starts, 1);
    const FitResult notfinite = numerics::multistart(
        w.problem, w.another(), std::vector<double>{std::nan("")}, FitOptions{}, s, {}, found);
    EXPECT_FALSE(notfinite.converged());
    EXPECT_EQ(found.starts, 1);
}

}  // namespace
