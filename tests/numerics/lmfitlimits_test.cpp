// The least-squares fit with fixed and bounded parameters, on problems whose
// constrained minima and errors are known in closed form.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "numerics/lmfit.h"
#include "tests/numerics/testproblem.h"

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;
using numerics::FitStatus;
using numerics::ParamLimit;
using numerics::ParamState;
using testproblem::Problem;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using testproblem::Quadratic;

numerics::FitOptions withlimits(std::vector<ParamLimit> limits) {
    numerics::FitOptions o;
    o.limits = std::move(limits);
    return o;
}

bool samebits(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::bit_cast<std::uint64_t>(x[i]) != std::bit_cast<std::uint64_t>(y[i])) return false;
    return true;
}

// Parameter k held at v: the others sit at their conditional minimum
// a_r + C_rk (v - a_k) / C_kk, chi2 rises by (v - a_k)^2 / C_kk, and their covariance
// is the conditional one C_rr - C_rk C_kr / C_kk.
void expectconditional(const Quadratic& q, const numerics::FitResult& f, int k, double v) {
    EXPECT_NEAR(f.chisquare, 5.0 + (v - q.a[k]) * (v - q.a[k]) / q.C(k, k), 1e-10);
    for (int i = 0; i < 3; ++i) {
        if (i == k) continue;
        EXPECT_NEAR(f.params[std::size_t(i)], q.a[i] + q.C(i, k) * (v - q.a[k]) / q.C(k, k), 1e-9)
            << i;
    }
    ASSERT_TRUE(f.haserrors) << f.warning;
    EXPECT_EQ(f.errors[std::size_t(k)], 0.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.covariance[i][k], 0.0);
        EXPECT_EQ(f.correlation[k][i], 0.0);
        if (i == k) continue;
        for (int j = 0; j < 3; ++j) {
            if (j == k) continue;
            const double expected = q.C(i, j) - q.C(i, k) * q.C(k, j) / q.C(k, k);
            EXPECT_NEAR(f.covariance[i][j], expected, 1e-9) << i << " " << j;
        }
        EXPECT_NEAR(f.errors[std::size_t(i)],
                    std::sqrt(q.C(i, i) - q.C(i, k) * q.C(i, k) / q.C(k, k)), 1e-9);
    }
}

// A minimum outside the box ends on the bound it lies beyond, with the status that
// says so, and the others' errors from the chi-square with that parameter held.
TEST(LmFitLimits, MinimumOutsideTheBoxEndsOnTheRightBound) {
    struct Case {
        int k;
        ParamLimit limit;
        double bound;
        ParamState state;
    };
    const Case cases[] = {
        {0, {false, -inf, 2.0}, 2.0, ParamState::atupper},    // a_0 = 3 above
        {1, {false, 0.0, inf}, 0.0, ParamState::atlower},     // a_1 = -1 below
        {2, {false, -5.0, -0.5}, -0.5, ParamState::atupper},  // both sides closed
        {0, {false, 3.5, 10.0}, 3.5, ParamState::atlower},
    };
    for (const Case& c : cases) {
        Quadratic q;
        std::vector<ParamLimit> limits(3);
        limits[std::size_t(c.k)] = c.limit;
        std::vector<double> start{2.0, 1.0, -1.0};
        numerics::intolimits(limits, start);
        numerics::FitResult f = numerics::lmfit(q.problem, start, withlimits(limits), {});
        ASSERT_EQ(f.status, FitStatus::convergedatlimit) << numerics::fitstatustext(f.status);
        EXPECT_TRUE(f.converged());
        EXPECT_STREQ(numerics::fitstatustext(f.status), "converged at a limit");
        EXPECT_EQ(f.params[std::size_t(c.k)], c.bound);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.states[std::size_t(i)], i == c.k ? c.state : ParamState::free);
        EXPECT_EQ(f.ndf, 2);  // a parameter on its bound was fitted all the same
        numerics::fiterrors(q.problem, f);
        expectconditional(q, f, c.k, c.bound);
    }
}

// A fixed parameter keeps its value bit for bit; it is not fitted, so ndf grows.
TEST(LmFitLimits, FixedParameterStaysAtItsValue) {
    Quadratic q;
    const double v = 0.1 + 0.2;  // not a round number
    std::vector<ParamLimit> limits(3);
    limits[2].fixed = true;
    numerics::FitResult f =
        numerics::lmfit(q.problem, std::vector<double>{10.0, 10.0, v}, withlimits(limits), {});
    ASSERT_EQ(f.status, FitStatus::converged) << numerics::fitstatustext(f.status);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(f.params[2]), std::bit_cast<std::uint64_t>(v));
    EXPECT_EQ(f.states[2], ParamState::fixed);
    EXPECT_EQ(f.ndf, 3);
    numerics::fiterrors(q.problem, f);
    expectconditional(q, f, 2, v);

    // Equal bounds hold a parameter the same way.
    limits[2] = {false, v, v};
    const numerics::FitResult g =
        numerics::lmfit(q.problem, std::vector<double>{10.0, 10.0, v}, withlimits(limits), {});
    EXPECT_EQ(g.states[2], ParamState::fixed);
    EXPECT_TRUE(samebits(g.params, f.params));

    // Everything fixed: nothing moves, the fit has converged where it started.
    std::vector<ParamLimit> all(3, ParamLimit{true});
    numerics::FitResult h =
        numerics::lmfit(q.problem, std::vector<double>{1.0, 2.0, 3.0}, withlimits(all), {});
    EXPECT_EQ(h.status, FitStatus::converged);
    EXPECT_EQ(h.params, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(h.ndf, 5);
    numerics::fiterrors(q.problem, h);
    EXPECT_FALSE(h.haserrors);
    EXPECT_NE(h.warning, "");
}

// Limits that hold nothing change nothing, bit for bit: open limits, and bounds wide
// of the path; a start on a bound with the minimum inside leaves the bound.
TEST(LmFitLimits, InactiveLimitsGiveTheUnboundedFit) {
    Quadratic q;
    const std::vector<double> start{10.0, 10.0, 10.0};
    numerics::FitResult plain = numerics::lmfit(q.problem, start, {}, {});
    numerics::fiterrors(q.problem, plain);
    for (const std::vector<ParamLimit>& limits :
         {std::vector<ParamLimit>(3),
          std::vector<ParamLimit>(3, ParamLimit{false, -100.0, 100.0})}) {
        numerics::FitResult f = numerics::lmfit(q.problem, start, withlimits(limits), {});
        numerics::fiterrors(q.problem, f);
        EXPECT_EQ(f.status, FitStatus::converged);
        EXPECT_EQ(f.iterations, plain.iterations);
        EXPECT_TRUE(samebits(f.params, plain.params));
        EXPECT_TRUE(samebits(f.errors, plain.errors));
        EXPECT_EQ(f.ndf, plain.ndf);
    }
    std::vector<ParamLimit> limits(3);
    limits[0] = {false, -inf, 10.0};  // the start sits on it, the minimum is at 3
    const numerics::FitResult f = numerics::lmfit(q.problem, start, withlimits(limits), {});
    EXPECT_EQ(f.status, FitStatus::converged);
    EXPECT_EQ(f.states[0], ParamState::free);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.params[std::size_t(i)], q.a[i], 1e-10);
}

// Rosenbrock's valley cut by x0 <= 0.5: the fit follows the curved valley to the
// cut and ends at (0.5, 0.25), chi2 0.25; with the cut beyond the minimum, (1, 1).
TEST(LmFitLimits, CurvedValleyEndsOnTheCut) {
    Problem p(2, 2, [](const VectorXd& x, VectorXd& r, MatrixXd& J) {
        r = (VectorXd(2) << 10.0 * (x[1] - x[0] * x[0]), 1.0 - x[0]).finished();
        J = (MatrixXd(2, 2) << -20.0 * x[0], 10.0, -1.0, 0.0).finished();
    });
    std::vector<ParamLimit> limits(2);
    limits[0].upper = 0.5;
    const numerics::FitResult f =
        numerics::lmfit(p, std::vector<double>{-1.2, 1.0}, withlimits(limits), {});
    ASSERT_EQ(f.status, FitStatus::convergedatlimit) << numerics::fitstatustext(f.status);
    EXPECT_EQ(f.params[0], 0.5);
    EXPECT_NEAR(f.params[1], 0.25, 1e-9);
    EXPECT_NEAR(f.chisquare, 0.25, 1e-12);
    EXPECT_EQ(f.states[0], ParamState::atupper);

    limits[0].upper = 2.0;
    limits[1].lower = 0.0;
    const numerics::FitResult g =
        numerics::lmfit(p, std::vector<double>{-1.2, 1.0}, withlimits(limits), {});
    ASSERT_EQ(g.status, FitStatus::converged);
    EXPECT_NEAR(g.params[0], 1.0, 1e-6);
    EXPECT_NEAR(g.params[1], 1.0, 1e-6);
}

// A parameter on its bound can leave another without effect: r = (x0 (x1 - 3), x0 - k)
// with x0 >= 0 and x0 starting at 0, where x1's column is 0. The fit holds x1 until x0
// has left the bound and ends at (2, 3) for k = 2; for k = -2 the minimum has x0 on its
// bound, x1 stays without effect, and with every parameter held or without effect there
// are no errors.
TEST(LmFitLimits, ParameterWithoutEffectWaits) {
    for (double k : {2.0, -2.0}) {
        Problem p(2, 2, [k](const VectorXd& x, VectorXd& r, MatrixXd& J) {
            r = (VectorXd(2) << x[0] * (x[1] - 3.0), x[0] - k).finished();
            J = (MatrixXd(2, 2) << x[1] - 3.0, x[0], 1.0, 0.0).finished();
        });
        std::vector<ParamLimit> limits(2);
        limits[0].lower = 0.0;
        numerics::FitResult f =
            numerics::lmfit(p, std::vector<double>{0.0, 0.0}, withlimits(limits), {});
        numerics::fiterrors(p, f);
        if (k > 0) {
            ASSERT_EQ(f.status, FitStatus::converged) << numerics::fitstatustext(f.status);
            EXPECT_NEAR(f.params[0], 2.0, 1e-9);
            EXPECT_NEAR(f.params[1], 3.0, 1e-9);
            EXPECT_TRUE(f.haserrors);
        } else {
            ASSERT_EQ(f.status, FitStatus::convergedatlimit) << numerics::fitstatustext(f.status);
            EXPECT_EQ(f.params, (std::vector<double>{0.0, 0.0}));
            EXPECT_FALSE(f.haserrors);
            EXPECT_EQ(f.withouteffect, std::vector<int>{1});
            EXPECT_EQ(f.warning,
                      "every parameter is held or has no effect on the chi-square at the "
                      "result: there is nothing to take errors of");
        }
    }
}

// Two kinds of values: x0 exp(-x1 t), and 0.1 x0 + x2 exp(-x3 t) where the values lie
// below 0.1 x0 at every t, so that with x2 kept >= 0 the fit ends with x2 on its bound,
// which leaves x3 without effect. The errors of x0 and x1 are those of the free
// subspace, twice the inverse of the chi-square's curvature in x0 and x1 alone, here
// taken from second differences of the chi-square itself; x2 and x3 have error 0 and
// rows and columns of zeros, and x3 is named as without effect.
TEST(LmFitLimits, ParameterWithoutEffectLeavesTheOthersTheirErrors) {
    constexpr int ma = 8, mb = 6, m = ma + mb;
    constexpr double sigma = 0.01;  // of every value
    Problem p(4, m, [](const VectorXd& x, VectorXd& r, MatrixXd& J) {
        r.resize(m);
        J = MatrixXd::Zero(m, 4);
        for (int i = 0; i < ma; ++i) {
            // A wiggle on the values, so that the minimum is not exact.
            const double t = 0.5 * i, e = std::exp(-x[1] * t);
            r[i] = (x[0] * e - 2.0 * std::exp(-0.5 * t) - 0.003 * std::sin(2.0 * i)) / sigma;
            J(i, 0) = e / sigma;
            J(i, 1) = -x[0] * t * e / sigma;
        }
        for (int j = 0; j < mb; ++j) {
            const double t = 0.5 * j, e = std::exp(-x[3] * t);
            r[ma + j] = (0.1 * x[0] + x[2] * e - 0.15 - 0.003 * std::sin(3.0 * j)) / sigma;
            J(ma + j, 0) = 0.1 / sigma;
            J(ma + j, 2) = e / sigma;
            J(ma + j, 3) = -x[2] * t * e / sigma;
        }
    });
    std::vector<ParamLimit> limits(4);
    limits[2].lower = 0.0;
    numerics::FitResult f =
        numerics::lmfit(p, std::vector<double>{1.0, 1.0, 0.5, 0.3}, withlimits(limits), {});
    ASSERT_EQ(f.status, FitStatus::convergedatlimit) << numerics::fitstatustext(f.status);
    ASSERT_EQ(f.states[2], ParamState::atlower);
    EXPECT_EQ(f.params[2], 0.0);
    numerics::fiterrors(p, f);
    ASSERT_TRUE(f.haserrors) << f.warning;
    EXPECT_EQ(f.withouteffect, std::vector<int>{3});

    // The curvature in x0 and x1 by central second differences of the chi-square.
    const VectorXd x = Eigen::Map<const VectorXd>(f.params.data(), 4);
    const double h[2] = {1e-4 * std::fabs(x[0]), 1e-4 * std::fabs(x[1])};
    const auto chi2 = [&](int i, double di, int j, double dj) {
        VectorXd y = x;
        y[i] += di;
        y[j] += dj;
        return p.chisquare(y.data());
    };
    MatrixXd H(2, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            H(i, j) = (chi2(i, h[i], j, h[j]) - chi2(i, h[i], j, -h[j]) - chi2(i, -h[i], j, h[j]) +
                       chi2(i, -h[i], j, -h[j])) /
                      (4.0 * h[i] * h[j]);
    const MatrixXd C = 2.0 * H.inverse();
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(f.errors[std::size_t(i)], std::sqrt(C(i, i)), 1e-5 * std::sqrt(C(i, i))) << i;
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(f.covariance[i][j], C(i, j), 1e-5 * std::sqrt(C(i, i) * C(j, j)));
    }
    for (int k : {2, 3}) {
        EXPECT_EQ(f.errors[std::size_t(k)], 0.0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(f.covariance[i][k], 0.0);
            EXPECT_EQ(f.covariance[k][i], 0.0);
            EXPECT_EQ(f.correlation[i][k], 0.0);
        }
    }
}

// x0 exp(-x2 t^x1) with x1 on its bound 0 is x0 exp(-x2) at every t: x0 and x2 cannot be
// told apart there, the curvature is singular. In a box the fit goes on with damped
// steps, x1 leaves its bound, and the fit ends at the parameters the values came from.
TEST(LmFitLimits, SingularCurvatureOnABoundDoesNotEndTheFit) {
    Problem p(3, 5, [](const VectorXd& x, VectorXd& r, MatrixXd& J) {
        r.resize(5);
        J.resize(5, 3);
        for (int i = 0; i < 5; ++i) {
            const double t = i + 1.0, tx = std::pow(t, x[1]), e = std::exp(-x[2] * tx);
            r[i] = x[0] * e - 2.0 * std::exp(-1.5 * t);
            J(i, 0) = e;
            J(i, 1) = -x[0] * x[2] * tx * std::log(t) * e;
            J(i, 2) = -x[0] * tx * e;
        }
    });
    std::vector<ParamLimit> limits(3);
    limits[1] = {false, 0.0, 5.0};
    const std::vector<double> start{1.0, 0.0, 1.0};
    EXPECT_EQ(numerics::lmfit(p, start, {}, {}).status, FitStatus::singular);
    const numerics::FitResult f = numerics::lmfit(p, start, withlimits(limits), {});
    ASSERT_EQ(f.status, FitStatus::converged) << numerics::fitstatustext(f.status);
    EXPECT_NEAR(f.params[0], 2.0, 1e-7);
    EXPECT_NEAR(f.params[1], 1.0, 1e-7);
    EXPECT_NEAR(f.params[2], 1.5, 1e-7);
}

// The geodesic acceleration takes the curved valley in fewer steps to the same
// minimum, bounded or not; residualsat's default goes through the Jacobian.
TEST(LmFitLimits, AccelerationFollowsTheValley) {
    Problem p(2, 2, [](const VectorXd& x, VectorXd& r, MatrixXd& J) {
        r = (VectorXd(2) << 10.0 * (x[1] - x[0] * x[0]), 1.0 - x[0]).finished();
        J = (MatrixXd(2, 2) << -20.0 * x[0], 10.0, -1.0, 0.0).finished();
    });
    for (const std::vector<ParamLimit>& limits :
         {std::vector<ParamLimit>{}, std::vector<ParamLimit>(2, ParamLimit{false, -5.0, 5.0})}) {
        numerics::FitOptions plain = withlimits(limits), accelerated = plain;
        accelerated.acceleration = true;
        const std::vector<double> start{-1.2, 1.0};
        const numerics::FitResult f = numerics::lmfit(p, start, plain, {});
        const numerics::FitResult g = numerics::lmfit(p, start, accelerated, {});
        ASSERT_EQ(g.status, FitStatus::converged) << numerics::fitstatustext(g.status);
        EXPECT_NEAR(g.params[0], 1.0, 1e-6);
        EXPECT_NEAR(g.params[1], 1.0, 1e-6);
        EXPECT_LT(g.iterations, f.iterations);
    }
}

// Limits the fit cannot use are refused before any step, with the reason; intolimits
// moves a start into its bounds and says which parameters it moved.
TEST(LmFitLimits, UnusableLimitsAreRefused) {
    struct Case {
        std::vector<ParamLimit> limits;
        std::vector<double> start;
        std::string why;
    };
    const std::vector<Case> cases = {
        {std::vector<ParamLimit>(2), {1.0, 1.0, 1.0}, "limits for 2 parameters but 3 parameters"},
        {{{}, {false, 2.0, 1.0}, {}},
         {1.0, 1.5, 1.0},
         "parameter 2 has its lower bound 2 above its upper bound 1"},
        {{{}, {}, {false, nan, 1.0}},
         {1.0, 1.0, 0.0},
         "parameter 3 has a bound that is not a number"},
        {{{false, 0.0, 100.0}, {}, {}},
         {120.0, 1.0, 1.0},
         "parameter 1 starts at 120, above its upper bound 100"},
        {{{}, {false, 0.5, inf}, {}},
         {1.0, 0.25, 1.0},
         "parameter 2 starts at 0.25, below its lower bound 0.5"},
        {{{true}, {}, {}}, {inf, 1.0, 1.0}, "parameter 1 starts at inf, not a finite number"},
    };
    for (const Case& c : cases) {
        Quadratic q;
        numerics::FitOptions o = withlimits(c.limits);
        const numerics::FitResult f = numerics::lmfit(q.problem, c.start, o, {});
        EXPECT_EQ(f.status, FitStatus::badlimits);
        EXPECT_FALSE(f.converged());
        EXPECT_EQ(f.warning, c.why);
        EXPECT_EQ(f.iterations, 0);
        EXPECT_EQ(numerics::assessfit(q.problem, c.start, o).status, FitStatus::badlimits);
    }
    std::vector<ParamLimit> limits{{false, 0.0, 1.0}, {true}, {false, -inf, 2.0}};
    std::vector<double> x{-3.0, 50.0, 7.0};
    EXPECT_EQ(numerics::intolimits(limits, x), (std::vector<int>{0, 2}));
    EXPECT_EQ(x, (std::vector<double>{0.0, 50.0, 2.0}));
}

// assessfit names the states at a point: on a bound with the chi-square falling
// outward is at the limit; on a bound with it falling inward is free.
TEST(LmFitLimits, AssessNamesTheStates) {
    Quadratic q;
    std::vector<ParamLimit> limits(3);
    limits[0].upper = 2.0;
    limits[1].upper = 0.0;
    std::vector<double> at{2.0, 0.0, 0.0};  // a_0 = 3 lies beyond, a_1 = -1 inside
    const numerics::FitResult f = numerics::assessfit(q.problem, at, withlimits(limits));
    EXPECT_EQ(f.states[0], ParamState::atupper);
    EXPECT_EQ(f.states[1], ParamState::free);
    EXPECT_EQ(f.status, FitStatus::iterationlimit);  // far from the minimum in x_1
}

}  // namespace
