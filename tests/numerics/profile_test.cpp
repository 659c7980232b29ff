// Profile intervals and scans of the least-squares chi-square on problems whose
// profiles are known in closed form: a quadratic (the profile is the parabola of the
// covariance, so the interval is the parabolic error exactly), a parameter that enters
// through an exponential (an asymmetric interval computed by hand), a bound, a
// profile that never rises far enough, and a second, lower minimum.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <limits>
#include <vector>

#include "numerics/profile.h"
#include "tests/numerics/testproblem.h"

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;
using numerics::SideStatus;
using testproblem::Problem;
using testproblem::Quadratic;
constexpr double inf = std::numeric_limits<double>::infinity();

numerics::FitResult fitted(numerics::ResidualProblem& p, std::vector<double> start,
                           const numerics::FitOptions& o = {}) {
    numerics::FitResult f = numerics::lmfit(p, start, o, {});
    EXPECT_TRUE(f.converged()) << numerics::fitstatustext(f.status);
    numerics::fiterrors(p, f);
    EXPECT_TRUE(f.haserrors) << f.warning;
    return f;
}

// The quadratic: for delta 1 and 4 every interval is -/+ sqrt(delta C_kk), and a scan
// lies on the parabola (v - a_k)^2 / C_kk with the others at their conditional minimum.
TEST(Profile, QuadraticIntervalIsTheParabolicError) {
    Quadratic q;
    const numerics::FitResult f = fitted(q.problem, {0.0, 0.0, 0.0});
    for (double delta : {1.0, 4.0}) {
        const numerics::Intervals r = numerics::profileintervals(q.problem, {}, f, delta);
        ASSERT_EQ(r.intervals.size(), 3u);
        EXPECT_EQ(r.restarts, 0);
        for (int k = 0; k < 3; ++k) {
            const numerics::ProfileInterval& iv = r.intervals[std::size_t(k)];
            const double e = std::sqrt(delta * q.C(k, k));
            EXPECT_EQ(iv.lower.status, SideStatus::found);
            EXPECT_EQ(iv.upper.status, SideStatus::found);
            EXPECT_NEAR(iv.upper.t, e, 1e-6 * e) << k << " delta " << delta;
            EXPECT_NEAR(iv.lower.t, -e, 1e-6 * e) << k << " delta " << delta;
            EXPECT_NEAR(iv.upper.t, f.errors[std::size_t(k)] * std::sqrt(delta), 1e-6 * e);
        }
    }
    numerics::Profiler profiler(q.problem, {}, f);
    const std::vector<double> values = {3.5, -1.0, 3.0, 7.0, 2.2};
    const std::vector<numerics::ProfilePoint> scan = numerics::profilescan(profiler, 0, values);
    ASSERT_EQ(scan.size(), values.size());
    for (std::size_t j = 0; j < values.size(); ++j) {
        const double v = values[j];
        EXPECT_NEAR(scan[j].chisquare - 5.0, (v - q.a[0]) * (v - q.a[0]) / q.C(0, 0), 1e-9) << v;
        EXPECT_EQ(scan[j].params[0], v);
        EXPECT_NEAR(scan[j].params[1], q.a[1] + q.C(1, 0) * (v - q.a[0]) / q.C(0, 0), 1e-7);
    }
}

// chi2 = ((e^p + q - y) / s)^2 + (q / u)^2: q re-minimised leaves
// (e^p - y)^2 / (s^2 + u^2), so with y = e the profile of p crosses delta = 1 at
// e^p = e -/+ sqrt(s^2 + u^2) = e -/+ 0.5: offsets ln(e + 0.5) - 1 = +0.168848 and
// ln(e - 0.5) - 1 = -0.203267, against a parabolic error of 0.5 / e = 0.183940.
TEST(Profile, ExponentialParameterHasTheAsymmetricIntervalByHand) {
    const double y = std::exp(1.0), s = 0.3, u = 0.4;
    Problem p(2, 2, [&](const VectorXd& x, VectorXd& r, MatrixXd& J) {
        r.resize(2);
        J.resize(2, 2);
        r << (std::exp(x[0]) + x[1] - y) / s, x[1] / u;
        J << std::exp(x[0]) / s, 1.0 / s, 0.0, 1.0 / u;
    });
    const numerics::FitResult f = fitted(p, {0.5, 0.2});
    EXPECT_NEAR(f.errors[0], 0.5 / y, 1e-6);
    const numerics::Intervals r = numerics::profileintervals(p, {}, f, 1.0, {0});
    ASSERT_EQ(r.intervals.size(), 1u);
    const numerics::ProfileInterval& iv = r.intervals[0];
    ASSERT_EQ(iv.upper.status, SideStatus::found);
    ASSERT_EQ(iv.lower.status, SideStatus::found);
    EXPECT_NEAR(iv.upper.t, std::log(y + 0.5) - 1.0, 1e-6);
    EXPECT_NEAR(iv.lower.t, std::log(y - 0.5) - 1.0, 1e-6);
    EXPECT_NEAR(iv.upper.t, 0.168848, 1e-6);
    EXPECT_NEAR(iv.lower.t, -0.203267, 1e-6);
    // The other parameter at the crossing is where q's own minimum puts it.
    const double q = -(std::exp(1.0 + iv.upper.t) - y) * u * u / (s * s + u * u);
    EXPECT_NEAR(iv.upper.params[1], q, 1e-4);
}

// A bound on the profiled parameter inside the interval ends that side at the bound;
// the other side is found. A fixed parameter has no interval.
TEST(Profile, BoundAndFixedSidesAreNamed) {
    Quadratic q;
    numerics::FitOptions o;
    o.limits.resize(3);
    const double e0 = std::sqrt(q.C(0, 0));
    o.limits[0].upper = q.a[0] + 0.5 * e0;
    o.limits[2].fixed = true;
    const numerics::FitResult f = fitted(q.problem, {0.0, 0.0, q.a[2]}, o);
    const numerics::Intervals r = numerics::profileintervals(q.problem, o, f, 1.0);
    ASSERT_EQ(r.intervals.size(), 3u);
    const numerics::ProfileInterval& iv = r.intervals[0];
    EXPECT_EQ(iv.upper.status, SideStatus::atlimit);
    EXPECT_NEAR(iv.upper.t, 0.5 * e0, 1e-12);
    EXPECT_EQ(iv.lower.status, SideStatus::found);
    // With c fixed at its minimum the profile of a is the parabola of its conditional
    // variance C00 - C02^2 / C22.
    const double conditional = std::sqrt(q.C(0, 0) - q.C(0, 2) * q.C(0, 2) / q.C(2, 2));
    EXPECT_NEAR(iv.lower.t, -conditional, 1e-6);
    EXPECT_EQ(r.intervals[2].lower.status, SideStatus::held);
    EXPECT_EQ(r.intervals[2].upper.status, SideStatus::held);
}

// chi2 = (tanh(p) / 2)^2 + (q - 1)^2 never rises by 1 in p (at most 1/4): both sides
// end as "no rise".
TEST(Profile, ProfileThatNeverRisesIsSaid) {
    Problem p(2, 2, [](const VectorXd& x, VectorXd& r, MatrixXd& J) {
        r.resize(2);
        J.resize(2, 2);
        const double t = std::tanh(x[0]);
        r << t / 2.0, x[1] - 1.0;
        J << (1.0 - t * t) / 2.0, 0.0, 0.0, 1.0;
    });
    const numerics::FitResult f = fitted(p, {0.3, 0.0});
    const numerics::Intervals r = numerics::profileintervals(p, {}, f, 1.0, {0});
    EXPECT_EQ(r.intervals[0].lower.status, SideStatus::norise)
        << r.intervals[0].lower.t << " " << r.intervals[0].lower.fits;
    EXPECT_EQ(r.intervals[0].upper.status, SideStatus::norise);
}

// chi2 = (p^2 - 1)^2 + (p + 1)^2 / 25 + (q - p)^2: a well near p = 1 (chi2 about
// 0.16) and a lower one at p = -1 (chi2 0) behind a barrier that rises by less than 1.
Problem doublewell() {
    return Problem(2, 3, [](const VectorXd& x, VectorXd& r, MatrixXd& J) {
        r.resize(3);
        J.resize(3, 2);
        r << x[0] * x[0] - 1.0, (x[0] + 1.0) / 5.0, x[1] - x[0];
        J << 2.0 * x[0], 0.0, 0.2, 0.0, -1.0, 1.0;
    });
}
// Its profile in p around the lower well (q follows p).
double doublewellprofile(double x) {
    return (x * x - 1.0) * (x * x - 1.0) + (x + 1.0) * (x + 1.0) / 25.0;
}

// Profiling down from the upper well finds the lower one, the fit restarts there, and
// the intervals are those of the lower well.
TEST(Profile, NewMinimumRestartsTheFit) {
    Problem p = doublewell();
    const numerics::FitResult f = fitted(p, {1.0, 1.0});
    ASSERT_GT(f.params[0], 0.9);
    const numerics::Intervals r = numerics::profileintervals(p, {}, f, 1.0, {0});
    EXPECT_EQ(r.restarts, 1);
    ASSERT_EQ(r.restartchisquares.size(), 1u);
    EXPECT_EQ(r.restartchisquares[0], f.chisquare);
    EXPECT_NEAR(r.minimum.params[0], -1.0, 1e-6);
    EXPECT_LT(r.minimum.chisquare, 1e-10);
    ASSERT_EQ(r.intervals.size(), 1u);
    // Around the lower well the profile is (p^2 - 1)^2 + (p + 1)^2 / 25 (q follows p);
    // it reaches 1 below at p near -1.41 and above, on the barrier, near -0.12.
    EXPECT_EQ(r.intervals[0].lower.status, SideStatus::found);
    EXPECT_EQ(r.intervals[0].upper.status, SideStatus::found);
    const double lower = r.minimum.params[0] + r.intervals[0].lower.t;
    const double upper = r.minimum.params[0] + r.intervals[0].upper.t;
    EXPECT_NEAR(doublewellprofile(lower), 1.0, 1e-6);
    EXPECT_NEAR(doublewellprofile(upper), 1.0, 1e-6);
    EXPECT_NEAR(lower, -1.41, 0.01);
    EXPECT_NEAR(upper, -0.12, 0.01);
}

// A scan of the same double well over -/+ 3 errors of the upper well reaches the lower
// one: the fit restarts there and the scan is made again around the new minimum, every
// point on the lower well's profile, none below it. The interval's rise is small enough
// for its crossings to stay in the upper well: only the scan's points find the other.
TEST(Profile, ScanThatFindsALowerMinimumRestartsAroundIt) {
    Problem p = doublewell();
    const numerics::FitResult f = fitted(p, {1.0, 1.0});
    ASSERT_GT(f.params[0], 0.9);
    std::vector<double> centres;
    const auto values = [&](const numerics::FitResult& m) {
        centres.push_back(m.params[0]);
        // Wide enough to reach the lower well from the upper one.
        const double e = std::max(m.errors[0], 0.8);
        std::vector<double> v;
        for (int i = 0; i <= 10; ++i) v.push_back(m.params[0] + e * (i - 5) * 0.6);
        return v;
    };
    const numerics::Scan s = numerics::profilescanned(p, {}, f, 0, 0.01, values);
    EXPECT_EQ(s.restarts, 1);
    ASSERT_EQ(s.restartchisquares.size(), 1u);
    EXPECT_EQ(s.restartchisquares[0], f.chisquare);
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_NEAR(centres[1], -1.0, 1e-6);
    EXPECT_NEAR(s.minimum.params[0], -1.0, 1e-6);
    ASSERT_EQ(s.points.size(), s.values.size());
    EXPECT_EQ(s.values[5], s.minimum.params[0]);
    for (std::size_t j = 0; j < s.values.size(); ++j) {
        const double x = s.values[j];
        EXPECT_NEAR(s.points[j].chisquare, doublewellprofile(x), 1e-9) << x;
        EXPECT_GE(s.points[j].chisquare, s.minimum.chisquare);
    }
    for (const numerics::Crossing* c : {&s.interval.lower, &s.interval.upper}) {
        EXPECT_EQ(c->status, SideStatus::found);
        EXPECT_NEAR(doublewellprofile(s.minimum.params[0] + c->t), 0.01, 1e-8);
    }
}

// The contour of two parameters of a quadratic chi-square is the ellipse of their
// covariance block, dx^T C_ab^-1 dx = delta, with the third parameter re-minimised,
// for a strongly correlated pair (a thin ellipse, sharp at its tips) too.
TEST(Profile, ContourOfAQuadraticIsTheEllipse) {
    struct Case {
        bool thin;  // a and b correlated by 0.99, the third parameter apart
        int a, b;
        double delta;
    };
    const Case cases[] = {{false, 0, 1, 2.295748928898636},
                          {false, 2, 0, 6.180074306244173},
                          {true, 0, 1, 2.295748928898636}};
    for (const Case& c : cases) {
        Quadratic q;  // its problem refers to its own matrices: one per case, not copied
        if (c.thin) {
            q.C(0, 1) = q.C(1, 0) = 0.99 * std::sqrt(q.C(0, 0) * q.C(1, 1));
            q.C(0, 2) = q.C(2, 0) = q.C(1, 2) = q.C(2, 1) = 0.0;
            q.L = Eigen::LLT<MatrixXd>(q.C.inverse()).matrixU();
        }
        const numerics::FitResult f = fitted(q.problem, {0.0, 0.0, 0.0});
        numerics::Profiler profiler(q.problem, {}, f);
        const numerics::Contour contour = numerics::profilecontour(profiler, c.a, c.b, c.delta);
        Eigen::Matrix2d block;
        block << q.C(c.a, c.a), q.C(c.a, c.b), q.C(c.b, c.a), q.C(c.b, c.b);
        const Eigen::Matrix2d inverse = block.inverse();
        // Evenly spread on the ellipse: no refinement is needed.
        EXPECT_EQ(contour.points.size(), 48u);
        double previous = -1.0;
        for (const numerics::ContourPoint& p : contour.points) {
            ASSERT_EQ(p.crossing.status, SideStatus::found);
            EXPECT_GT(p.angle, previous);
            previous = p.angle;
            const Eigen::Vector2d d(p.x - q.a[c.a], p.y - q.a[c.b]);
            EXPECT_NEAR(d.dot(inverse * d), c.delta, 1e-6 * c.delta) << p.angle;
        }
        // The Hessian ellipse is the same curve here.
        for (const auto& [x, y] : numerics::hessianellipse(f, c.a, c.b, c.delta, 16)) {
            const Eigen::Vector2d d(x - q.a[c.a], y - q.a[c.b]);
            EXPECT_NEAR(d.dot(inverse * d), c.delta, 1e-6 * c.delta);
        }
    }
}

// chi2 = ((y - x^2) / 0.1)^2 + ((x - 1) / 0.5)^2 + (z - x)^2: the contour of (x, y) is a
// banana, far from the ellipse of the parabolic approximation; the rays are refined
// where it bends, and every point lies on it.
TEST(Profile, BananaContourIsRefinedWhereItBends) {
    Problem p(3, 3, [](const VectorXd& x, VectorXd& r, MatrixXd& J) {
        r.resize(3);
        J = MatrixXd::Zero(3, 3);
        r << (x[1] - x[0] * x[0]) / 0.1, (x[0] - 1.0) / 0.5, x[2] - x[0];
        J(0, 0) = -20.0 * x[0];
        J(0, 1) = 10.0;
        J(1, 0) = 2.0;
        J(2, 0) = -1.0;
        J(2, 2) = 1.0;
    });
    const numerics::FitResult f = fitted(p, {0.5, 0.5, 0.0});
    numerics::Profiler profiler(p, {}, f);
    const double delta = 2.295748928898636;
    const numerics::Contour contour = numerics::profilecontour(profiler, 0, 1, delta);
    EXPECT_GT(contour.points.size(), 48u);
    for (const numerics::ContourPoint& q : contour.points) {
        ASSERT_EQ(q.crossing.status, SideStatus::found);
        const double a = (q.y - q.x * q.x) / 0.1, b = (q.x - 1.0) / 0.5;
        EXPECT_NEAR(a * a + b * b, delta, 1e-5) << q.angle;
    }
}

// The quantiles that --cl turns into a rise of the chi-square.
TEST(Profile, DeltaForLevel) {
    EXPECT_NEAR(numerics::deltaforlevel(0.682689492137086), 1.0, 1e-9);
    EXPECT_NEAR(numerics::deltaforlevel(0.95), 3.841458820694124, 1e-9);
    EXPECT_NEAR(numerics::deltaforlevel(0.682689492137086, 2), 2.295748928898636, 1e-9);
    EXPECT_NEAR(numerics::deltaforlevel(0.954499736103642, 2), 6.180074306244173, 1e-9);
}

}  // namespace
