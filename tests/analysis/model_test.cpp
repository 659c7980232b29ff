/*
 * Checks the model, its average over a bin, and the invariant-yield and boost helpers against
 * results reached another way: numbers worked out separately, parameter choices that reduce the
 * formula to a simple one, and operations that undo each other. The bin average takes the model as
 * a function argument, so one test passes a recording function in place of the real model to see
 * which points are visited.
 */
#include "analysis/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using analysis::swmodel;
using datafiles::Bin;

const double somec[7] = {2.0, 1.5, 0.5, 1.2, 0.2, 0.3, 4.0};

Bin makebin(double pmin, double pmax, double thmin, double thmax) {
    return Bin{pmin, pmax, thmin, thmax, 0.0, 0.0, 8, 0};
}

TEST(Model, ValueAtAPoint) {
    // Worked out independently: 2 * 0.7^1.5 * (1 - 0.35) *
    // exp(-0.5 * 0.7^1.2 * 2^-1.2 - 0.1 * 0.2 * (0.7 - 2 * 0.3 * exp(4 (cos 0.1 - 1)))).
    EXPECT_NEAR(swmodel(0.7, 0.1, 2.0, somec), 0.659190401761689, 1e-14);
}

TEST(Model, ZeroFromTheBeamMomentumUp) {
    // Beyond the beam momentum 1 - p / 8 is negative and these parameters make the other factors
    // enormous, so an exact 0 can only come from cutting the model off there.
    const double big[7] = {1e300, -3.0, -50.0, 2.0, -9.0, 5.0, 1.0};
    for (double p : {8.0, 8.0000001, 9.0, 1e6}) {
        EXPECT_EQ(swmodel(p, 0.2, 8.0, somec), 0.0) << p;
        EXPECT_EQ(swmodel(p, 1.3, 8.0, big), 0.0) << p;
    }
    EXPECT_GT(swmodel(7.999, 0.2, 8.0, somec), 0.0);
}

// The angle multiplies the whole second part of the exponent, so at 0 the last three parameters
// drop out.
TEST(Model, NoAngularTermAtThetaZero) {
    for (double p : {0.1, 0.6, 2.5}) {
        const double expected =
            2.0 * std::pow(p, 1.5) * (1 - p / 5.0) * std::exp(-0.5 * std::pow(p / 5.0, 1.2));
        EXPECT_NEAR(swmodel(p, 0.0, 5.0, somec), expected, 1e-14 * expected) << p;
    }
}

TEST(Model, LinearFormWithOnlyNormalisation) {
    const double c[7] = {1, 0, 0, 0, 0, 0, 0};
    for (double th : {0.0, 0.3, 2.0})
        EXPECT_NEAR(swmodel(1.2, th, 3.0, c), 1.0 - 1.2 / 3.0, 1e-15) << th;
    const Bin bins[] = {makebin(0.1, 0.15, 0.35, 0.55), makebin(1.0, 2.5, 0.02, 0.05),
                        makebin(0.5, 0.9, 1.95, 2.15)};
    // The average of a linear function over a symmetric grid is its value at the bin centre: for
    // 1.0 to 2.5 that is 1 - 1.75 / 3, or 1 - 3.5 / 6.
    for (const Bin& b : bins)
        EXPECT_NEAR(analysis::binaverage(b, swmodel, c, 3), 1.0 - (b.pmin + b.pmax) / 6.0, 1e-15);
}

struct Seen {
    std::vector<double> p, theta;
};
Seen seen;
double constantmodel(double p, double theta, double, const double*) {
    seen.p.push_back(p);
    seen.theta.push_back(theta);
    return 2.5;
}

TEST(Model, BinAverageWalksTheMidpointGrid) {
    // The record is shared by the whole file and only grows, so it must be emptied before the
    // count of 100 means anything.
    seen = {};
    const Bin b = makebin(0.2, 0.3, 1.0, 1.4);
    EXPECT_DOUBLE_EQ(analysis::binaverage(b, constantmodel, somec, 12), 2.5);
    ASSERT_EQ(seen.p.size(), 100u);
    // Point 37, for example, has momentum step 3 and angle step 7: p = 0.2 + 0.35 * 0.1 = 0.235
    // and theta = 1.0 + 0.75 * 0.4 = 1.3.
    for (std::size_t k = 0; k < 100; ++k) {
        EXPECT_GT(seen.p[k], b.pmin);
        EXPECT_LT(seen.p[k], b.pmax);
        EXPECT_GT(seen.theta[k], b.thmin);
        EXPECT_LT(seen.theta[k], b.thmax);
        // Momentum in the outer loop, angle in the inner one.
        EXPECT_NEAR(seen.p[k], 0.2 + (0.05 + 0.1 * double(k / 10)) * 0.1, 1e-15) << k;
        EXPECT_NEAR(seen.theta[k], 1.0 + (0.05 + 0.1 * double(k % 10)) * 0.4, 1e-15) << k;
    }
}

TEST(Model, GridFractions) {
    const auto& f = analysis::gridfractions();
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(f[std::size_t(k)], 0.05 + 0.1 * k, 1e-15);
    EXPECT_GE(f[9] + 0.1, 1.0);  // the next sum is no longer below 1: ten values
}

TEST(Model, InvariantIntegralAndFactor) {
    EXPECT_EQ(analysis::invintegral(0.0), 0.0);
    // m * integral_0^0.5 p^2 / sqrt(p^2 + m^2) dp by Simpson's rule.
    EXPECT_NEAR(analysis::invintegral(0.5), 0.015410551938934059, 1e-12);
    // Over a range only 2e-5 wide the factor approaches the reciprocal of the integrand at p,
    // which is e / (m p^2).
    for (double p : {0.05, 0.4, 3.0}) {
        const double e = std::sqrt(p * p + 0.13957 * 0.13957);
        const double expected = e / (0.13957 * p * p);
        EXPECT_NEAR(analysis::invfactor(p - 1e-5, p + 1e-5), expected, 1e-6 * expected) << p;
    }
}

TEST(Model, BoostAlongTheBeam) {
    double pz = 0.37;
    analysis::boostpz(&pz, 0.2, 0.0);
    EXPECT_EQ(pz, 0.37);
    for (double phi : {0.1, 0.8, 2.0}) {
        // With no momentum at all the energy is just the mass, so the boost alone sets the result
        // and its sign.
        double rest = 0.0;
        analysis::boostpz(&rest, 0.0, -phi);
        EXPECT_NEAR(rest, -0.13957 * std::sinh(phi), 1e-15);
        // Boosting back returns the momentum.
        double q = 0.5;
        analysis::boostpz(&q, 0.3, phi);
        analysis::boostpz(&q, 0.3, -phi);
        EXPECT_NEAR(q, 0.5, 1e-12);
    }
}

}  // namespace
