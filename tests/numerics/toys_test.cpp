// Toy experiments of a least-squares fit: on noise-free data of a nonlinear model the
// pulls of 2000 toys have mean 0 and width 1 and the errors cover 68.3 % of the truths,
// within their statistical errors; the results are the same bit for bit on one thread
// and on two, and a run stopped early keeps exactly its first toys.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "numerics/toys.h"
#include "tests/numerics/testproblem.h"

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;
using testproblem::Problem;
using testproblem::Quadratic;

// y = A exp(-t / tau) + B at 20 times, errors 0.5 % of the value (small enough that the fit is
// nearly linear over them: pulls of larger errors carry the bias of the nonlinear model), the data
// the model at A = 5, tau = 2, B = 0.5 exactly.
std::unique_ptr<numerics::ResidualProblem> decay() {
    return std::make_unique<Problem>(3, 20, [](const VectorXd& x, VectorXd& r, MatrixXd& J) {
        r.resize(20);
        J.resize(20, 3);
        for (int i = 0; i < 20; ++i) {
            const double t = 0.25 * i, e = std::exp(-t / 2.0);
            const double data = 5.0 * e + 0.5, error = 0.005 * data;
            const double m = std::exp(-t / x[1]);
            r[i] = (data - (x[0] * m + x[2])) / error;
            J(i, 0) = -m / error;
            J(i, 1) = -x[0] * m * t / (x[1] * x[1]) / error;
            J(i, 2) = -1.0 / error;
        }
    });
}

numerics::FitResult truth(numerics::ResidualProblem& p) {
    numerics::FitResult f = numerics::lmfit(p, std::vector<double>{4.0, 1.5, 0.0}, {}, {});
    EXPECT_TRUE(f.converged());
    numerics::fiterrors(p, f);
    return f;
}

numerics::ToyRun run(int threads, int toys, bool profile, const std::function<bool()>& stop = {}) {
    std::vector<std::unique_ptr<numerics::ResidualProblem>> problems;
    for (int t = 0; t < threads; ++t) problems.push_back(decay());
    numerics::ToySettings s;
    s.toys = toys;
    s.threads = threads;
    s.seed = 7;
    s.profile = profile;
    return numerics::runtoys(problems, {}, truth(*problems[0]), s, {}, stop);
}

bool samebits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The same statistics to the last bit, and the same pulls in each bin.
void expectsame(const numerics::ToyRun& a, const numerics::ToyRun& b) {
    ASSERT_EQ(a.params.size(), b.params.size());
    EXPECT_EQ(a.done, b.done);
    for (std::size_t i = 0; i < a.params.size(); ++i) {
        const numerics::ToyParameter &p = a.params[i], &q = b.params[i];
        EXPECT_EQ(p.used, q.used) << i;
        EXPECT_TRUE(samebits(p.pullmean, q.pullmean)) << i;
        EXPECT_TRUE(samebits(p.pullwidth, q.pullwidth)) << i;
        EXPECT_TRUE(samebits(p.coverage, q.coverage)) << i;
        EXPECT_EQ(p.pullcounts, q.pullcounts) << i;
    }
}

// Within three statistical errors, for the fixed seed (the three pulls are strongly
// correlated, so one unlucky stream moves all of them: seed 20261216 puts the mean pull
// of tau 3.3 errors off).
TEST(Toys, PullsOfNoiseFreeDataAreStandardNormal) {
    const numerics::ToyRun r = run(2, 2000, false);
    EXPECT_EQ(r.done, 2000);
    EXPECT_EQ(r.failed, 0);
    const double truths[] = {5.0, 2.0, 0.5};
    for (std::size_t i = 0; i < 3; ++i) {
        const numerics::ToyParameter& p = r.params[i];
        EXPECT_NEAR(p.truth, truths[i], 1e-6);
        EXPECT_EQ(p.used, 2000);
        EXPECT_NEAR(p.pullmeanerror, 1.0 / std::sqrt(2000.0), 0.003);
        EXPECT_NEAR(p.pullmean, 0.0, 3.0 * p.pullmeanerror) << i;
        EXPECT_NEAR(p.pullwidth, 1.0, 3.0 * p.pullwidtherror) << i;
        EXPECT_NEAR(p.coverage, 0.682689, 3.0 * p.coverageerror) << i;
    }
}

// The profile intervals of each toy cover as they should too (fewer toys: each takes
// six profiles).
TEST(Toys, ProfileIntervalsCover) {
    const numerics::ToyRun r = run(2, 400, true);
    for (const numerics::ToyParameter& p : r.params) {
        EXPECT_EQ(p.profileused, 400);
        EXPECT_NEAR(p.profilecoverage, 0.682689, 3.0 * p.profilecoverageerror);
    }
}

TEST(Toys, SameResultsOnOneAndTwoThreadsAndWhenStopped) {
    const numerics::ToyRun one = run(1, 300, false), two = run(2, 300, false);
    expectsame(one, two);
    // Stopped before the 51st toy: the first 50, the same numbers as 50 toys.
    int asked = 0;
    const numerics::ToyRun part = run(1, 300, false, [&] { return ++asked > 50; });
    EXPECT_TRUE(part.stopped);
    EXPECT_EQ(part.done, 50);
    expectsame(part, run(1, 50, false));
}

// The pulls fall into the bins of the histogram: every toy with an error counted once,
// most within two of zero, in the bins of the normal distribution's middle.
TEST(Toys, PullsAreCountedInTheirBins) {
    const numerics::ToyRun r = run(2, 2000, false);
    for (const numerics::ToyParameter& p : r.params) {
        ASSERT_EQ(p.pullcounts.size(), std::size_t(numerics::ToyParameter::pullbins));
        double counted = p.pullsbelow + p.pullsabove + p.pullsnotnumbers;
        for (double c : p.pullcounts) counted += c;
        EXPECT_EQ(counted, p.used);
        double middle = 0.0;  // the bins of [-1, 1): 8 of width 0.25
        for (int b = 12; b < 20; ++b) middle += p.pullcounts[std::size_t(b)];
        EXPECT_NEAR(middle / p.used, p.coverage, 0.02);
    }
}

// A toy's data are the model at the truth plus the noise, whatever the data were: at
// the truth its residuals are the deviates, and its chi-square their sum of squares.
TEST(Toys, ToyDataAreTheModelAtTheTruthPlusNoise) {
    Quadratic q;  // data that do not lie on the model (chi2 5 at the minimum)
    const std::vector<double> truth = {2.5, -0.5, 0.1};
    std::vector<double> rtruth(5), r(5);
    q.problem.residualsat(truth.data(), rtruth.data());
    numerics::ShiftedProblem toy(q.problem, numerics::toyoffsets(rtruth, 9, 4));
    toy.residualsat(truth.data(), r.data());
    double squares = 0.0;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(r[i], numerics::toydeviate(9, 4, i), 1e-12) << i;
        squares += r[i] * r[i];
    }
    EXPECT_NEAR(toy.chisquare(truth.data()), squares, 1e-12);
}

// The deviates are a pure function of (seed, toy, residual): repeatable, different for
// another seed, toy or residual, and standard normal.
TEST(Toys, DeviatesAreCounterBased) {
    EXPECT_EQ(numerics::toydeviate(7, 3, 11), numerics::toydeviate(7, 3, 11));
    EXPECT_NE(numerics::toydeviate(7, 3, 11), numerics::toydeviate(8, 3, 11));
    EXPECT_NE(numerics::toydeviate(7, 3, 11), numerics::toydeviate(7, 4, 11));
    EXPECT_NE(numerics::toydeviate(7, 3, 11), numerics::toydeviate(7, 3, 10));
    double sum = 0.0, squares = 0.0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const double z = numerics::toydeviate(1, std::uint64_t(i / 10), std::uint64_t(i % 10));
        sum += z;
        squares += z * z;
    }
    EXPECT_NEAR(sum / n, 0.0, 4.0 / std::sqrt(double(n)));
    EXPECT_NEAR(squares / n, 1.0, 4.0 * std::sqrt(2.0 / n));
}

}  // namespace
