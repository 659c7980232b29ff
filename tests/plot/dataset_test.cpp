// What a data-set page holds before drawing: panels per angle bin in their order,
// millibarn values, pulls, model curve and band, and what a log axis leaves out; and
// the parameter covariance of a fit propagated to the band.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/model.h"
#include "analysis/swjacobian.h"
#include "numerics/lmfit.h"
#include "plot/dataset.h"

namespace {

using datafiles::Bin;
using datafiles::ModelParams;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const ModelParams params{1.6e-3 * 1000, 0.9, 3.6, 1.4, 4.2, 0.08, 9.0};

Bin bin(double pmin, double pmax, double thmin, double thmax, double w, double e) {
    return Bin{pmin, pmax, thmin, thmax, w, e, 5, 0};
}

// A fit result at params with errors from the given covariance.
std::shared_ptr<const numerics::FitResult> fitwith(const numerics::Matrix& covariance) {
    auto f = std::make_shared<numerics::FitResult>();
    f->status = numerics::FitStatus::converged;
    f->params.assign(params.begin(), params.end());
    f->haserrors = true;
    f->covariance = covariance;
    return f;
}

// Only c_1 uncertain, with variance v0.
std::shared_ptr<const numerics::FitResult> diagonal(double v0) {
    numerics::Matrix c(datafiles::nmodelparams, datafiles::nmodelparams);
    c[0][0] = v0;
    return fitwith(c);
}

TEST(DataSetPage, PanelsPerAngleBinLargeAnglesFirstPointsByMomentum) {
    plot::DataSetInput in;
    in.gevc = 5;
    in.bins = {bin(1.0, 1.5, 0.06, 0.09, 0.5, 0.05),  bin(0.5, 1.0, 0.03, 0.06, 0.9, 0.09),
               bin(0.5, 1.0, 0.06, 0.09, 0.6, 0.06),  bin(0.15, 0.2, 0.55, 0.75, 0.2, 0.02),
               bin(0.1, 0.15, 0.35, 0.55, 0.3, 0.03), bin(0.1, 0.15, 0.55, 0.75, 0.25, 0.02)};
    plot::FigureOptions o;
    o.order = plot::PanelOrder::largeanglefirst;
    const plot::DataSetPage page = plot::makedatasetpage(in, false, o);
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

// The panel orders, and a selection by angle or by count taken in that order.
TEST(DataSetPage, PanelOrderAndSelection) {
    plot::DataSetInput in;
    in.gevc = 5;
    for (const auto& [thmin, thmax] : std::vector<std::pair<double, double>>{
             {0.55, 0.75}, {0.06, 0.09}, {0.35, 0.55}, {0.03, 0.06}, {0.24, 0.27}})
        in.bins.push_back(bin(0.5, 1.0, thmin, thmax, 0.5, 0.05));
    const struct {
        const char* name;
        plot::PanelOrder order;
        std::optional<std::pair<double, double>> theta;
        int panels;
        std::vector<double> thmins;
    } cases[] = {
        {"forward first (the default)",
         plot::PanelOrder::forwardfirst,
         {},
         0,
         {0.03, 0.06, 0.24, 0.35, 0.55}},
        {"large angles first",
         plot::PanelOrder::largeanglefirst,
         {},
         0,
         {0.35, 0.55, 0.03, 0.06, 0.24}},
        {"by angle", plot::PanelOrder::angle, {}, 0, {0.03, 0.06, 0.24, 0.35, 0.55}},
        {"the first two", plot::PanelOrder::largeanglefirst, {}, 2, {0.35, 0.55}},
        {"middles from 0.05 to 0.5 rad",
         plot::PanelOrder::forwardfirst,
         std::pair{0.05, 0.5},
         0,
         {0.06, 0.24, 0.35}},
        {"both: the first of them",
         plot::PanelOrder::forwardfirst,
         std::pair{0.05, 0.5},
         1,
         {0.06}},
        {"none", plot::PanelOrder::forwardfirst, std::pair{2.5, 3.0}, 0, {}},
    };
    for (const auto& c : cases) {
        plot::FigureOptions o;
        o.order = c.order;
        o.theta = c.theta;
        o.panels = c.panels;
        const plot::DataSetPage page = plot::makedatasetpage(in, false, o);
        std::vector<double> thmins;
        for (const plot::Panel& p : page.panels) thmins.push_back(p.thmin);
        EXPECT_EQ(thmins, c.thmins) << c.name;
        EXPECT_EQ(page.unselected, int(in.bins.size() - c.thmins.size())) << c.name;
        EXPECT_EQ(page.hiddenpanels, 0) << c.name;
    }
}

// A forward panel's momentum axis ends at the beam momentum, where the model ends;
// a large-angle panel's follows its bins.
TEST(DataSetPage, ForwardMomentumAxisEndsAtTheBeam) {
    plot::DataSetInput in;
    in.gevc = 5;
    in.params = params;
    in.bins = {bin(0.5, 1.0, 0.03, 0.06, 0.9, 0.09), bin(3.0, 4.1, 0.03, 0.06, 0.1, 0.01),
               bin(0.10, 0.15, 0.35, 0.55, 0.3, 0.03), bin(0.15, 0.72, 0.35, 0.55, 0.2, 0.02)};
    const plot::DataSetPage page = plot::makedatasetpage(in, false);
    ASSERT_EQ(page.panels.size(), 2u);
    const plot::Panel &forward = page.panels[0], &las = page.panels[1];
    ASSERT_FALSE(forward.las);
    EXPECT_EQ(forward.x.hi, 5.0);
    EXPECT_LE(forward.x.lo, 0.5);
    EXPECT_LE(forward.x.ticks.back(), 5.0);
    EXPECT_EQ(forward.curve.back().p, 5.0);
    EXPECT_EQ(forward.curve.back().value, 0.0);  // nothing at the beam momentum
    ASSERT_TRUE(las.las);
    EXPECT_GE(las.x.hi, 0.72);
    EXPECT_LT(las.x.hi, 1.0);
}

TEST(DataSetPage, MillibarnValuesPullsCurveAndBand) {
    plot::DataSetInput in;
    in.gevc = 5;
    in.bins = {bin(0.5, 1.0, 0.03, 0.06, 0.9, 0.09), bin(1.0, 1.5, 0.03, 0.06, 0.5, 0.05)};
    in.params = params;
    in.fit = diagonal(0.04);  // c_1 +- 0.2 barn: the model moves by 0.2 / c_1 of itself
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

// The band is the quadratic form of the model's gradient with the whole covariance,
// cross terms included; where that form is not a variance there is no band.
TEST(DataSetPage, BandFromTheWholeCovariance) {
    plot::DataSetInput in;
    in.gevc = 5;
    in.bins = {bin(0.5, 1.0, 0.03, 0.06, 0.9, 0.09)};
    in.params = params;
    numerics::Matrix cov(datafiles::nmodelparams, datafiles::nmodelparams);
    cov[0][0] = 4.0;  // c_1
    cov[1][1] = 9.0;  // c_2
    cov[0][1] = cov[1][0] = 1.0;
    in.fit = fitwith(cov);
    const plot::DataSetPage page = plot::makedatasetpage(in, false);
    ASSERT_TRUE(page.band);
    for (const plot::CurvePoint& c : page.panels[0].curve) {
        ModelParams g{};
        analysis::swmodelgradient(c.p, 0.045, 5.0, params.data(), g.data());
        const double variance = 4.0 * g[0] * g[0] + 9.0 * g[1] * g[1] + 2.0 * g[0] * g[1];
        EXPECT_NEAR(c.sigma, 1000.0 * std::sqrt(variance), 1e-12 * (1.0 + c.sigma)) << c.p;
    }
    // A correlation beyond 1 (20 against sqrt(4 * 9) = 6) is not a covariance: the form
    // goes negative where ln p is near -0.35.
    cov[0][1] = cov[1][0] = 20.0;
    in.fit = fitwith(cov);
    bool nosigma = false;
    const plot::DataSetPage wrong = plot::makedatasetpage(in, false);
    for (const plot::CurvePoint& c : wrong.panels[0].curve) {
        ModelParams g{};
        analysis::swmodelgradient(c.p, 0.045, 5.0, params.data(), g.data());
        if (4.0 * g[0] * g[0] + 9.0 * g[1] * g[1] + 2.0 * cov[0][1] * g[0] * g[1] < 0.0) {
            EXPECT_TRUE(std::isnan(c.sigma)) << c.p;
            nosigma = true;
        }
    }
    EXPECT_TRUE(nosigma);
    // A fit without errors draws no band.
    auto noerrors = std::make_shared<numerics::FitResult>(*in.fit);
    noerrors->haserrors = false;
    in.fit = noerrors;
    const plot::DataSetPage plain = plot::makedatasetpage(in, false);
    EXPECT_FALSE(plain.band);
    EXPECT_TRUE(std::isnan(plain.panels[0].curve[0].sigma));
}

}  // namespace
