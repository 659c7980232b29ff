// What a data-set page holds before drawing: panels per angle bin in their order,
// millibarn values, pulls, model curve and band, and what a log axis leaves out; and
// the propagation of the parameter covariance that gives the band.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "analysis/model.h"
#include "plot/dataset.h"
#include "plot/propagate.h"

namespace {

using datafiles::Bin;
using datafiles::ModelParams;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const ModelParams params{1.6e-3 * 1000, 0.9, 3.6, 1.4, 4.2, 0.08, 9.0};

Bin bin(double pmin, double pmax, double thmin, double thmax, double w, double e) {
    return Bin{pmin, pmax, thmin, thmax, w, e, 5, 0};
}

plot::Covariance diagonal(double v0) {
    plot::Covariance c{};
    c[0] = v0;
    return c;
}

TEST(DataSetPage, PanelsPerAngleBinLargeAnglesFirstPointsByMomentum) {
    plot::DataSetInput in;
    in.gevc = 5;
    in.bins = {bin(1.0, 1.5, 0.06, 0.09, 0.5, 0.05),  bin(0.5, 1.0, 0.03, 0.06, 0.9, 0.09),
               bin(0.5, 1.0, 0.06, 0.09, 0.6, 0.06),  bin(0.15, 0.2, 0.55, 0.75, 0.2, 0.02),
               bin(0.1, 0.15, 0.35, 0.55, 0.3, 0.03), bin(0.1, 0.15, 0.55, 0.75, 0.25, 0.02)};
    const plot::DataSetPage page = plot::makedatasetpage(in, false);
    ASSERT_EQ(page.panels.size(), 4u);
    const double thmins[] = {0.35, 0.55, 0.03, 0.06};
    const std::size_t counts[] = {1, 2, 1, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(page.panels[i].thmin, thmins[i]) << i;
        EXPECT_EQ(page.panels[i].points.size(), counts[i]) << i;
        EXPECT_EQ(page.panels[i].las, i < 2) << i;
    }
    EXPECT_EQ(page.panels[1].points[0].pmin, 0.1);
    EXPECT_EQ(page.panels[1].points[1].pmin, 0.15);
    EXPECT_EQ(page.panels[3].points[0].pmin, 0.5);
    // Without parameters: data only.
    EXPECT_TRUE(page.panels[0].curve.empty());
    EXPECT_TRUE(std::isnan(page.panels[0].points[0].average));
    EXPECT_TRUE(std::isnan(page.panels[0].points[0].pull));
    EXPECT_FALSE(page.band);
    EXPECT_EQ(page.leftout, 0);
    // The axes hold every bar.
    for (const plot::Panel& p : page.panels)
        for (const plot::PanelPoint& q : p.points) {
            EXPECT_LE(p.x.lo, q.pmin);
            EXPECT_GE(p.x.hi, q.pmax);
            EXPECT_LE(p.y.lo, q.value - q.error);
            EXPECT_GE(p.y.hi, q.value + q.error);
        }
}

TEST(DataSetPage, MillibarnValuesPullsCurveAndBand) {
    plot::DataSetInput in;
    in.gevc = 5;
    in.bins = {bin(0.5, 1.0, 0.03, 0.06, 0.9, 0.09), bin(1.0, 1.5, 0.03, 0.06, 0.5, 0.05)};
    in.params = params;
    in.covariance = diagonal(0.04);  // c_1 +- 0.2 barn: the model moves by 0.2 / c_1 of itself
    const plot::DataSetPage page = plot::makedatasetpage(in, false);
    ASSERT_EQ(page.panels.size(), 1u);
    EXPECT_TRUE(page.band);
    const plot::Panel& panel = page.panels[0];
    for (std::size_t i = 0; i < 2; ++i) {
        const plot::PanelPoint& q = panel.points[i];
        const double average =
            analysis::binaverage(in.bins[i], analysis::swmodel, params.data(), 5);
        EXPECT_DOUBLE_EQ(q.value, 1000.0 * in.bins[i].w);
        EXPECT_DOUBLE_EQ(q.error, 1000.0 * in.bins[i].e);
        EXPECT_DOUBLE_EQ(q.average, 1000.0 * average);
        EXPECT_DOUBLE_EQ(q.pull, (in.bins[i].w - average) / in.bins[i].e);
    }
    ASSERT_EQ(panel.curve.size(), std::size_t(plot::curvepoints));
    EXPECT_EQ(panel.curve.front().p, panel.x.lo);
    EXPECT_EQ(panel.curve.back().p, panel.x.hi);
    for (const plot::CurvePoint& c : panel.curve) {
        const double model = analysis::swmodel(c.p, 0.045, 5.0, params.data());
        EXPECT_DOUBLE_EQ(c.value, 1000.0 * model);
        EXPECT_NEAR(c.sigma, 1000.0 * model * 0.2 / params[0], 1e-9 * (1.0 + c.value)) << c.p;
    }
}

TEST(DataSetPage, LogAxisLeavesOutWhatItCannotShow) {
    plot::DataSetInput in;
    in.gevc = 5;
    in.bins = {bin(0.5, 1.0, 0.03, 0.06, 0.9, 0.09),  bin(1.0, 1.5, 0.03, 0.06, 0.0, 0.05),
               bin(1.5, 2.0, 0.03, 0.06, -0.1, 0.05), bin(2.0, 2.5, 0.03, 0.06, nan, 0.05),
               bin(2.5, 3.0, nan, 0.06, 0.2, 0.05),   bin(3.0, 3.5, 0.03, 0.06, 0.2, 0.0)};
    const plot::DataSetPage lin = plot::makedatasetpage(in, false);
    EXPECT_EQ(lin.leftout, 2);  // the value that is not a number, the bin without an angle
    const plot::DataSetPage log = plot::makedatasetpage(in, true);
    EXPECT_EQ(log.leftout, 4);  // and zero and negative
    ASSERT_EQ(log.panels.size(), 1u);
    const std::vector<bool> drawn = {true, false, false, false, true};
    for (std::size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(log.panels[0].points[i].drawn, drawn[i]) << i;
    EXPECT_TRUE(log.panels[0].y.log);
    EXPECT_LE(log.panels[0].y.lo, 200.0);
    // A model average of zero (beyond the beam momentum) counts as well, and a zero
    // error gives no pull.
    in.params = params;
    in.bins = {bin(0.5, 1.0, 0.03, 0.06, 0.9, 0.09), bin(6.0, 7.0, 0.03, 0.06, 0.1, 0.0)};
    const plot::DataSetPage model = plot::makedatasetpage(in, true);
    EXPECT_EQ(model.leftout, 1);
    EXPECT_FALSE(model.panels[0].points[1].averagedrawn);
    EXPECT_TRUE(std::isnan(model.panels[0].points[1].pull));
}

TEST(Propagate, QuadraticFormOfTheGradient) {
    plot::Covariance cov{};
    cov[0] = 4.0;  // c_1 variance
    cov[8] = 9.0;  // c_2 variance
    cov[1] = 1.0;  // their covariance, both ways
    cov[7] = 1.0;
    cov[48] = 5.0;  // c_8, which the quantity does not depend on
    // 1^2 4 + 2^2 9 + 2 (1 2 1) = 44
    EXPECT_DOUBLE_EQ(plot::propagatedsigma({1.0, 2.0, 0, 0, 0, 0, 0}, cov), std::sqrt(44.0));
    // Correlations beyond -1 are not a covariance: the form goes negative.
    cov[1] = cov[7] = -7.0;
    EXPECT_TRUE(std::isnan(plot::propagatedsigma({1.0, 1.0, 0, 0, 0, 0, 0}, cov)));
}

}  // namespace
