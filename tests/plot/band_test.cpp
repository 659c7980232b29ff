// The band of a fitted model on cases with known answers: a parameter the model is
// linear in, whose band is exactly |d model / d p| sigma; a normalisation factor s of a
// global fit, whose band is of s times the model with the factor's covariance with
// the shared parameters; and a page drawn with a factor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "analysis/model.h"
#include "numerics/lmfit.h"
#include "plot/band.h"
#include "plot/dataset.h"

namespace {

using datafiles::ModelParams;

const ModelParams params{1.6, 0.9, 3.6, 1.4, 4.2, 0.08, 9.0};
constexpr int shared = datafiles::nmodelparams;
constexpr double p = 1.2, theta = 0.1, beam = 8.0;

// A converged result of n parameters with the given covariance entries.
numerics::FitResult withcovariance(int n, const std::vector<std::vector<double>>& entries) {
    numerics::FitResult f;
    f.status = numerics::FitStatus::converged;
    f.haserrors = true;
    f.covariance = numerics::Matrix(n, n);
    for (const std::vector<double>& e : entries) {
        f.covariance[int(e[0])][int(e[1])] = e[2];
        f.covariance[int(e[1])][int(e[0])] = e[2];
    }
    return f;
}

TEST(Band, ScaledGradientPutsTheFactorWhereTheFitHasIt) {
    const std::vector<double> g = {1, 2, 3, 4, 5, 6, 7};
    const std::vector<double> out = plot::scaledgradient(g, 10.0, {0.5, 8}, 10);
    const std::vector<double> expected = {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 0, 10, 0};
    EXPECT_EQ(out, expected);
    // Without a factor: the model's own gradient.
    EXPECT_EQ(plot::scaledgradient(g, 10.0, {}, 7), g);
}

struct Case {
    const char* name;
    plot::ModelScale scale;
    int n;
    std::vector<std::vector<double>> covariance;  // row, column, value
    double sigma;                                 // over the model at params
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The model is linear in c_1 (d m / d c_1 = m / c_1) and, in a global fit, in the
// factor s (d (s m) / d s = m).
std::vector<Case> cases() {
    const double c1 = params[0];
    return {
        {"LinearInC1", {}, shared, {{0, 0, 0.04}}, 0.2 / c1},
        {"LinearInC1TimesFactor", {1.5, 7}, shared + 2, {{0, 0, 0.04}}, 1.5 * 0.2 / c1},
        {"LinearInTheFactor", {1.5, 7}, shared + 2, {{7, 7, 0.01}}, 0.1},
        // Another set's factor does not move this set's model.
        {"OtherFactorIgnored", {1.5, 7}, shared + 2, {{8, 8, 0.01}}, 0.0},
        // c_1 and s with errors of 10 % each: their correlation -0.5 leaves the product
        // 10 % (0.01 + 0.01 - 0.01 in the variance), ...
        {"ProductAnticorrelated",
         {1.5, 7},
         shared + 1,
         {{0, 0, 0.01 * c1 * c1}, {7, 7, 0.01 * 1.5 * 1.5}, {0, 7, -0.005 * c1 * 1.5}},
         1.5 * 0.1},
        // ... fully correlated, the relative errors add, 0.1 + 0.1.
        {"ProductCorrelatedAdds",
         {1.5, 7},
         shared + 1,
         {{0, 0, 0.01 * c1 * c1}, {7, 7, 0.01 * 1.5 * 1.5}, {0, 7, 0.01 * c1 * 1.5}},
         1.5 * 0.2},
    };
}

class BandCase : public ::testing::TestWithParam<Case> {};

TEST_P(BandCase, KnownWidth) {
    const Case& c = GetParam();
    const numerics::FitResult fit = withcovariance(c.n, c.covariance);
    const double model = analysis::swmodel(p, theta, beam, params.data());
    ASSERT_GT(model, 0.0);
    const std::optional<double> sigma = plot::bandsigma(p, theta, beam, params, c.scale, fit);
    ASSERT_TRUE(sigma);
    EXPECT_NEAR(*sigma, c.sigma * model, 1e-7 * model);
}

INSTANTIATE_TEST_SUITE_P(Plot, BandCase, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

TEST(Band, NoneWithoutErrorsOrWithTheWrongSize) {
    numerics::FitResult fit = withcovariance(shared, {{0, 0, 0.04}});
    EXPECT_FALSE(plot::bandsigma(p, theta, beam, params, {2.0, 7}, fit));  // no factor's row
    fit.haserrors = false;
    EXPECT_FALSE(plot::bandsigma(p, theta, beam, params, {}, fit));
}

// A page of a set with a factor draws the factor times the model: bin averages, pulls,
// curve and band.
TEST(Band, PageDrawsTheFactorTimesTheModel) {
    plot::DataSetInput in;
    in.gevc = 8;
    in.bins = {datafiles::Bin{1.0, 1.5, 0.06, 0.09, 0.9, 0.09, 5, 0}};
    in.params = params;
    in.scale = {0.8, 7};
    in.fit = std::make_shared<const numerics::FitResult>(
        withcovariance(shared + 1, {{7, 7, 0.0016}}));  // s = 0.8 +- 0.04: 5 % of the model
    const plot::DataSetPage page = plot::makedatasetpage(in, false);
    ASSERT_TRUE(page.band);
    ASSERT_EQ(page.panels.size(), 1u);
    const plot::PanelPoint& q = page.panels[0].points[0];
    const double average =
        0.8 * analysis::binaverage(in.bins[0], analysis::swmodel, params.data(), 8);
    EXPECT_DOUBLE_EQ(q.average, 1000.0 * average);
    EXPECT_DOUBLE_EQ(q.pull, (0.9 - average) / 0.09);
    for (const plot::CurvePoint& c : page.panels[0].curve) {
        const double model = 0.8 * analysis::swmodel(c.p, 0.075, 8.0, params.data());
        EXPECT_DOUBLE_EQ(c.value, 1000.0 * model);
        EXPECT_NEAR(c.sigma, 0.05 * c.value, 1e-9 * (1.0 + c.value)) << c.p;
    }
}

}  // namespace
