// The least-squares fit on small problems whose answers are known exactly.
#include "numerics/lmfit.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "tests/numerics/testproblem.h"

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using testproblem::Problem;

// chi2 = (x - a)^T C^-1 (x - a) + 5 over five residuals: the minimum is a with chi2 5,
// the covariance C, and ndf 2, whose upper tail at 5 is exp(-5/2).
TEST(LmFit, QuadraticWithKnownCovariance) {
    testproblem::Quadratic q;
    const MatrixXd& C = q.C;
    const VectorXd& a = q.a;
    numerics::ResidualProblem& p = q.problem;
    std::vector<numerics::FitIteration> seen;
    numerics::FitResult f =
        numerics::lmfit(p, std::vector<double>{10.0, 10.0, 10.0}, {},
                        [&](const numerics::FitIteration& s) { seen.push_back(s); });
    ASSERT_TRUE(f.converged()) << numerics::fitstatustext(f.status);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.params[std::size_t(i)], a[i], 1e-12);
    EXPECT_NEAR(f.chisquare, 5.0, 1e-12);
    EXPECT_EQ(f.nresiduals, 5);
    EXPECT_EQ(f.ndf, 2);
    ASSERT_TRUE(f.pvalue);
    EXPECT_NEAR(*f.pvalue, std::exp(-2.5), 1e-14);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(int(seen.size()), f.iterations);
    for (std::size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k].iteration, int(k) + 1);
        EXPECT_EQ(seen[k].result, 0);
        if (k > 0) {
            EXPECT_LT(seen[k].chisquare, seen[k - 1].chisquare);
        }
    }

    numerics::fiterrors(p, f);
    ASSERT_TRUE(f.haserrors) << f.warning;
    EXPECT_TRUE(f.warning.empty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(f.errors[std::size_t(i)], std::sqrt(C(i, i)), 1e-9 * std::sqrt(C(i, i)));
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(f.covariance[i][j], C(i, j), 1e-9);
            EXPECT_NEAR(f.correlation[i][j], C(i, j) / std::sqrt(C(i, i) * C(j, j)), 1e-9);
        }
    }
    // A function with gradient (1, 1, 0) has the variance C00 + 2 C01 + C11.
    const std::vector<double> gradient{1.0, 1.0, 0.0};
    EXPECT_NEAR(*numerics::propagatederror(gradient, f), std::sqrt(4.0 + 2.4 + 1.0), 1e-9);
}

// Rosenbrock's valley as residuals 10 (x1 - x0^2) and 1 - x0: minimum 0 at (1, 1).
void rosenbrock(const VectorXd& x, VectorXd& r, MatrixXd& J) {
    r = (VectorXd(2) << 10.0 * (x[1] - x[0] * x[0]), 1.0 - x[0]).finished();
    J = (MatrixXd(2, 2) << -20.0 * x[0], 10.0, -1.0, 0.0).finished();
}

TEST(LmFit, CurvedValleyAndTheIterationLimit) {
    Problem p(2, 2, rosenbrock);
    const std::vector<double> start{-1.2, 1.0};
    const numerics::FitResult f = numerics::lmfit(p, start, {}, {});
    ASSERT_TRUE(f.converged()) << numerics::fitstatustext(f.status);
    EXPECT_NEAR(f.params[0], 1.0, 1e-6);
    EXPECT_NEAR(f.params[1], 1.0, 1e-6);
    EXPECT_FALSE(f.pvalue);  // no degrees of freedom

    numerics::FitOptions two;
    two.iterations = 2;
    const numerics::FitResult g = numerics::lmfit(p, start, two, {});
    EXPECT_EQ(g.status, numerics::FitStatus::iterationlimit);
    EXPECT_FALSE(g.converged());
    EXPECT_EQ(g.iterations, 2);
    EXPECT_LT(g.chisquare, p.chisquare(start.data()));
    EXPECT_EQ(g.chisquare, p.chisquare(g.params.data()));

    // Without the closing step to the estimated minimum a loose fit ends where its edm
    // first fell below the tolerance: short of the minimum by about that edm, where the
    // closing step comes much nearer.
    numerics::FitOptions loose;
    loose.tolerance = 1e-2;
    numerics::FitOptions rough = loose;
    rough.polish = false;
    const numerics::FitResult polished = numerics::lmfit(p, start, loose, {});
    const numerics::FitResult unpolished = numerics::lmfit(p, start, rough, {});
    ASSERT_TRUE(polished.converged());
    ASSERT_TRUE(unpolished.converged());
    EXPECT_EQ(unpolished.iterations, polished.iterations);
    EXPECT_GT(unpolished.edm, 1e-6);
    EXPECT_LE(unpolished.edm, 1e-2);
    EXPECT_NEAR(unpolished.chisquare, unpolished.edm, 0.5 * unpolished.edm);
    EXPECT_LT(polished.chisquare, 1e-3 * unpolished.chisquare);
}

// Residuals x + 1 and l x^2 + x - 1: the minimum is x = 0 with chi2 2 for every l, and
// the second derivative 2 (1 + (2 l x + 1)^2 + 2 l (l x^2 + x - 1)), 4 (1 - l) at the
// minimum, where J^T J gives 4. Gauss-Newton steps shrink x only by the factor l each
// (l = 0.99: hundreds of steps to the tolerance, more than the fit may take); the
// Newton steps with the full second derivatives, taken once the steps leave most of
// the edm, reach it in a few, and the fit ends by the edm of those derivatives (J^T J's
// is a hundred times too small at l = 0.99).
TEST(LmFit, LargeResidualsConvergeByFullNewtonSteps) {
    for (const double l : {0.9, 0.99}) {
        Problem p(1, 2, [l](const VectorXd& x, VectorXd& r, MatrixXd& J) {
            r = (VectorXd(2) << x[0] + 1.0, l * x[0] * x[0] + x[0] - 1.0).finished();
            J = (MatrixXd(2, 1) << 1.0, 2.0 * l * x[0] + 1.0).finished();
        });
        int newtonsteps = 0;
        numerics::FitResult f = numerics::lmfit(
            p, std::vector<double>{1.0}, {},
            [&](const numerics::FitIteration& i) { newtonsteps += i.lambda == 0.0 ? 1 : 0; });
        ASSERT_TRUE(f.converged()) << l << " " << numerics::fitstatustext(f.status);
        const double x = f.params[0], error = std::sqrt(2.0 / (4.0 * (1.0 - l)));
        EXPECT_LT(std::fabs(x), 1e-4 * error) << l;
        EXPECT_LT(f.chisquare - 2.0, 1e-7 * 2.0) << l;
        EXPECT_LT(f.iterations, 25) << l;
        EXPECT_GT(newtonsteps, 0) << l;
        numerics::fiterrors(p, f);
        ASSERT_TRUE(f.haserrors) << f.warning;
        const double second = 2.0 * (1.0 + (2.0 * l * x + 1.0) * (2.0 * l * x + 1.0) +
                                     2.0 * l * (l * x * x + x - 1.0));
        EXPECT_NEAR(f.errors[0], std::sqrt(2.0 / second), 1e-4 * f.errors[0]) << l;
        EXPECT_NEAR(f.errors[0], error, 0.02 * error) << l;

        // Told to take none, the fit creeps by Gauss-Newton steps alone.
        numerics::FitOptions gaussnewton;
        gaussnewton.fullnewton = false;
        newtonsteps = 0;
        const numerics::FitResult g = numerics::lmfit(
            p, std::vector<double>{1.0}, gaussnewton,
            [&](const numerics::FitIteration& i) { newtonsteps += i.lambda == 0.0 ? 1 : 0; });
        EXPECT_EQ(newtonsteps, 0) << l;
        EXPECT_GT(g.iterations, f.iterations) << l;
        EXPECT_GT(std::fabs(g.params[0]), std::fabs(x)) << l;
    }
}

TEST(LmFit, FailuresKeepFiniteParameters) {
    // x1 has no effect: the curvature is singular.
    Problem flat(2, 2, [](const VectorXd& x, VectorXd& r, MatrixXd& J) {
        r = (VectorXd(2) << x[0] - 1.0, x[0] + 1.0).finished();
        J = (MatrixXd(2, 2) << 1.0, 0.0, 1.0, 0.0).finished();
    });
    const numerics::FitResult s = numerics::lmfit(flat, std::vector<double>{3.0, 4.0}, {}, {});
    EXPECT_EQ(s.status, numerics::FitStatus::singular);
    EXPECT_EQ(s.params, (std::vector<double>{3.0, 4.0}));
    EXPECT_TRUE(std::isnan(s.edm));

    // Not a number from the start.
    Problem broken(1, 1, [](const VectorXd&, VectorXd& r, MatrixXd& J) {
        r = VectorXd::Constant(1, nan);
        J = MatrixXd::Constant(1, 1, 1.0);
    });
    const numerics::FitResult b = numerics::lmfit(broken, std::vector<double>{1.0}, {}, {});
    EXPECT_EQ(b.status, numerics::FitStatus::nonfinite);
    EXPECT_EQ(b.params, std::vector<double>{1.0});

    // log(x) - log(2) from x = 50: the first full step lands below 0, where the residual
    // is not a number; damping brings the fit back and it converges.
    Problem logarithm(1, 1, [](const VectorXd& x, VectorXd& r, MatrixXd& J) {
        r = VectorXd::Constant(1, std::log(x[0]) - std::log(2.0));
        J = MatrixXd::Constant(1, 1, 1.0 / x[0]);
    });
    const numerics::FitResult l = numerics::lmfit(logarithm, std::vector<double>{50.0}, {}, {});
    ASSERT_TRUE(l.converged()) << numerics::fitstatustext(l.status);
    EXPECT_NEAR(l.params[0], 2.0, 1e-9);
}

// chi2 = (x^2 - 1)^2 bends down at x = 0.1 although the Gauss-Newton curvature is
// positive there: no errors, a warning, and nothing that is not a number.
TEST(LmFit, ErrorsNeedAPositiveDefiniteSecondDerivative) {
    Problem p(1, 1, [](const VectorXd& x, VectorXd& r, MatrixXd& J) {
        r = VectorXd::Constant(1, x[0] * x[0] - 1.0);
        J = MatrixXd::Constant(1, 1, 2.0 * x[0]);
    });
    numerics::FitResult f = numerics::assessfit(p, std::vector<double>{0.1}, {});
    EXPECT_EQ(f.status, numerics::FitStatus::iterationlimit);
    numerics::fiterrors(p, f);
    EXPECT_FALSE(f.haserrors);
    EXPECT_TRUE(f.errors.empty());
    EXPECT_TRUE(f.covariance.empty());
    EXPECT_NE(f.warning, "");
    EXPECT_FALSE(numerics::propagatederror(std::vector<double>{1.0}, f));
    // At the minimum x = 1 the curvature is 8, so the error is sqrt(2 / 8) (to the
    // accuracy of the differences).
    f = numerics::assessfit(p, std::vector<double>{1.0}, {});
    EXPECT_TRUE(f.converged());
    numerics::fiterrors(p, f);
    ASSERT_TRUE(f.haserrors);
    EXPECT_NEAR(f.errors[0], 0.5, 1e-6);
}

TEST(LmFit, PValues) {
    EXPECT_NEAR(*numerics::chisquarepvalue(5.0, 2), std::exp(-2.5), 1e-15);
    EXPECT_NEAR(*numerics::chisquarepvalue(1.0, 1), 0.31731050786291415, 1e-14);
    EXPECT_FALSE(numerics::chisquarepvalue(1.0, 0));
    EXPECT_FALSE(numerics::chisquarepvalue(nan, 3));
    EXPECT_FALSE(numerics::chisquarepvalue(-1.0, 3));
}

}  // namespace
