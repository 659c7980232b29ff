#include "analysis/swjacobian.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "analysis/yield.h"
#include "tests/analysis/synthetic.h"

namespace {

using datafiles::Bin;
using Params = std::array<double, 7>;

// Central difference of fn by parameter i with a step of 1e-5 of the parameter.
template <class Fn>
double centraldifference(Fn fn, Params c, int i) {
    const double h = 1e-5 * std::fabs(c[std::size_t(i)]);
    Params up = c, down = c;
    up[std::size_t(i)] += h;
    down[std::size_t(i)] -= h;
    return (fn(up) - fn(down)) / (up[std::size_t(i)] - down[std::size_t(i)]);
}

// Within 1e-6 of the derivative, or of the value per unit of the parameter where the
// derivative itself is near 0.
void expectderivative(double analytic, double numeric, double value, double parameter) {
    EXPECT_NEAR(analytic, numeric,
                1e-6 * (std::fabs(numeric) + std::fabs(value) / std::fabs(parameter)));
}

const Params parametersets[] = {
    synthetic::truth,
    {1.10, 0.90, 3.0, 1.6, 4.0, 0.100, 8.0},
    {2.60, 1.30, 5.3, 0.7, 4.4, 0.052, 3.0},
    {0.5, -0.4, 1.5, 2.2, 2.0, 0.3, 2.0},
};

TEST(SwJacobian, BinDerivativesMatchDifferencesOfTheBinAverage) {
    struct Case {
        Bin bin;
        int gevc;
    };
    const Case cases[] = {
        {{0.10, 0.15, 0.35, 0.55, 0, 0, 3, 0}, 3},    // LAS
        {{0.50, 0.75, 0.03, 0.06, 0, 0, 8, 0}, 8},    // forward
        {{2.80, 3.20, 0.03, 0.07, 0, 0, 3, 0}, 3},    // reaches past the beam momentum
        {{1.00, 2.50, 0.90, 2.10, 0, 0, 12, 1}, 12},  // wide
    };
    for (const Params& c : parametersets)
        for (const Case& t : cases) {
            std::vector<const Bin*> one{&t.bin};
            analysis::SwGrid g;
            analysis::swgridbuild(g, one, t.gevc);
            double average = 0, d[7];
            analysis::swgridjacobian(g, c.data(), &average, d);
            const double reference =
                analysis::binaverage(t.bin, analysis::swmodel, c.data(), t.gevc);
            EXPECT_NEAR(average, reference, 1e-13 * std::fabs(reference));
            ASSERT_GT(reference, 0.0);
            for (int i = 0; i < 7; ++i) {
                SCOPED_TRACE(testing::Message()
                             << "bin " << t.bin.pmin << " c " << c[0] << " i " << i);
                const double fd = centraldifference(
                    [&](const Params& q) {
                        return analysis::binaverage(t.bin, analysis::swmodel, q.data(), t.gevc);
                    },
                    c, i);
                expectderivative(d[i], fd, reference, c[std::size_t(i)]);
            }
        }
}

TEST(SwJacobian, PointGradientAndZeroBeyondTheBeam) {
    const struct {
        double p, theta, beam;
    } points[] = {{0.3, 0.5, 3.0}, {4.0, 0.05, 8.0}, {11.5, 0.01, 12.0}, {0.05, 2.5, 5.0}};
    for (const Params& c : parametersets)
        for (const auto& pt : points) {
            double d[7];
            analysis::swmodelgradient(pt.p, pt.theta, pt.beam, c.data(), d);
            const double value = analysis::swmodel(pt.p, pt.theta, pt.beam, c.data());
            for (int i = 0; i < 7; ++i) {
                const double fd = centraldifference(
                    [&](const Params& q) {
                        return analysis::swmodel(pt.p, pt.theta, pt.beam, q.data());
                    },
                    c, i);
                expectderivative(d[i], fd, value, c[std::size_t(i)]);
            }
        }
    double d[7];
    analysis::swmodelgradient(3.0, 0.1, 3.0, synthetic::truth.data(), d);
    for (double x : d) EXPECT_EQ(x, 0.0);
}

TEST(SwJacobian, FitYieldGradient) {
    numerics::Matrix map(6, 5);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j) map[i][j] = 0.1 * double((i * 3 + j) % 7);
    for (int gevc : {3, 12}) {
        const Params c = synthetic::truth;
        double d[7];
        analysis::fityieldgradient(c.data(), gevc, map, 0.2, 0.08, 20.0, d);
        const double value =
            analysis::fityield(analysis::swmodel, c.data(), gevc, map, 0.2, 0.08, 20.0);
        for (int i = 0; i < 7; ++i) {
            const double fd = centraldifference(
                [&](const Params& q) {
                    return analysis::fityield(analysis::swmodel, q.data(), gevc, map, 0.2, 0.08,
                                              20.0);
                },
                c, i);
            expectderivative(d[i], fd, value, c[std::size_t(i)]);
        }
    }
}

}  // namespace
