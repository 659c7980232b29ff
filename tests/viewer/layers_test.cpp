// Plot layers on a memory bank: the colour scale, the top of the scale, the sectors
// under extreme boosts, the probability circles, and the kept model map against a
// fresh drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

#include "blend/mixtables.h"
#include "display/palette.h"
#include "tests/display/testbank.h"
#include "viewer/layers.h"
#include "viewer/modelmap.h"

namespace {

// The mixing tables are built (or read) in a scratch directory, once per program.
class LayersTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "pvlayersXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
        std::filesystem::current_path(scratch_);
        display::setdefaultpalette();
        display::bytesperpixel = 1;
        blend::buildmixtables();
        display::bytesperpixel = 0;
    }
    static void TearDownTestSuite() {
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(scratch_);
    }
    static inline std::filesystem::path home_, scratch_;
};

datafiles::Bin bin(double pmin, double pmax, double thmin, double thmax, double w, double e) {
    return {pmin, pmax, thmin, thmax, w, e, 3, 0};
}

TEST_F(LayersTest, ColourScaleEnds) {
    EXPECT_EQ(viewer::colourscale(0, 0, 2), 40);       // black
    EXPECT_EQ(viewer::colourscale(2, 0, 2), 255);      // white at the top
    EXPECT_EQ(viewer::colourscale(1, 0, 2), 178);      // index 18 of the scale
    EXPECT_EQ(viewer::colourscale(1e300, 0, 2), 255);  // far above the top
    EXPECT_EQ(viewer::colourscale(0.5, 0, 0), 40);     // a flat scale
    EXPECT_EQ(viewer::colourscale(std::nan(""), 0, 2), 40);
}

TEST_F(LayersTest, NegativeValuesAreDimmedMirrors) {
    for (double v : {0.1, 0.7, 1.3, 1.9}) {
        int q = viewer::colourscale(v, 0, 2);
        EXPECT_EQ(viewer::colourscale(-v, 0, 2), blend::multiplytable[7][q]) << v;
    }
    // The mirror of the top colour has no table row; it is a darkened white too.
    int dimwhite = viewer::colourscale(-2, 0, 2);
    EXPECT_EQ(dimwhite, viewer::colourscale(-5, 0, 2));
    const auto& pal = display::paletteentries[dimwhite];
    EXPECT_EQ(pal.red, pal.green);
    EXPECT_EQ(pal.green, pal.blue);
    EXPECT_GT(pal.red, 60);
    EXPECT_LT(pal.red, 200);
}

TEST_F(LayersTest, MaxValueOfTheDataSetOnDisplay) {
    datafiles::BinList bins;
    foundation::arrayinit(bins);
    EXPECT_EQ(viewer::maxvalue(bins, 3, 0, false), 0.0);
    foundation::arrayadd(bins, bin(0.1, 0.2, 0.4, 0.6, -1.0, 0.1));
    EXPECT_EQ(viewer::maxvalue(bins, 3, 0, false), 0.0) << "never below 0";
    foundation::arrayadd(bins, bin(0.1, 0.2, 0.4, 0.6, 2.0, 0.1));
    datafiles::Bin other = bin(0.1, 0.2, 0.4, 0.6, 9.0, 0.1);
    other.sign = 1;
    foundation::arrayadd(bins, other);
    EXPECT_EQ(viewer::maxvalue(bins, 3, 0, false), 2.0);
    EXPECT_EQ(viewer::maxvalue(bins, 3, 0, true), 2.0 * analysis::invfactor(0.1, 0.2));
}

TEST_F(LayersTest, ExtremeBoostsStayInsideTheBank) {
    testsupport::TestBank bank(200, 150, 1);
    datafiles::BinList bins;
    foundation::arrayinit(bins);
    foundation::arrayadd(bins, bin(5.0, 11.0, 0.05, 0.2, 1.0, 0.1));
    foundation::arrayadd(bins, bin(0.3, 0.35, 1.0, 1.2, 1.0, 0.1));
    for (double phi : {0.0, 5.0, 30.0, 300.0}) {
        viewer::drawbins(bins, 3, 0, 100.0f, 75.0f, 53000.0f, 1.0, phi, false);
        EXPECT_TRUE(bank.outsideuntouched()) << phi;
    }
}

TEST_F(LayersTest, OriginCrossIsFivePixelsEachWayInWhite) {
    testsupport::TestBank bank(40, 30, 1);
    datafiles::BinList none;
    foundation::arrayinit(none);
    viewer::drawbins(none, 3, 0, 20.0f, 12.0f, 100.0f, 1.0, 0.0, false);
    testsupport::PixelSet want;
    for (int d = -2; d <= 2; ++d) want.insert({20 + d, 12}), want.insert({20, 12 + d});
    EXPECT_EQ(bank.painted(), want);
    for (auto [x, y] : want) EXPECT_EQ(*bank.at(x, y), 15);
}

// The sector above the axis spans the boosted corners: each corner's pz becomes
// cosh(phi) pz - sinh(phi) E (the data seen from a frame moving forward along the
// beam), its pt stays.
TEST_F(LayersTest, BoostMovesSectorsToSmallerPzAndKeepsPt) {
    const double pmin = 0.3, pmax = 0.4, thmin = 1.0, thmax = 1.2, pion = 0.13957;
    const float X = 100.0f, Y = 120.0f, s = 200.0f;
    for (double phi : {0.0, 0.3, 0.8}) {
        SCOPED_TRACE(phi);
        testsupport::TestBank bank(240, 240, 1);
        datafiles::BinList bins;
        foundation::arrayinit(bins);
        foundation::arrayadd(bins, bin(pmin, pmax, thmin, thmax, 1.0, 0.1));
        viewer::drawbins(bins, 3, 0, X, Y, s, 2.0, phi, false);
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (double p : {pmin, pmax})
            for (double th : {thmin, thmax}) {
                const double pz = p * std::cos(th), pt = p * std::sin(th);
                const double e = std::sqrt(p * p + pion * pion);
                const double x = std::trunc(X + s * (std::cosh(phi) * pz - std::sinh(phi) * e));
                const double y = std::trunc(Y - s * pt);
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        int minx = 1 << 30, maxx = -1, miny = 1 << 30, maxy = -1;
        for (auto [x, y] : bank.painted()) {
            if (y >= Y - 3) continue;  // the cross and the mirrored sector
            minx = std::min(minx, x), maxx = std::max(maxx, x);
            miny = std::min(miny, y), maxy = std::max(maxy, y);
        }
        // The fill leaves out the right and bottom edges and the thinnest tips.
        EXPECT_NEAR(minx, left, 2.0);
        EXPECT_NEAR(maxx, right, 2.0);
        EXPECT_NEAR(miny, top, 2.0);
        EXPECT_NEAR(maxy, bottom, 2.0);
    }
}

TEST_F(LayersTest, ProbabilityCirclesScaleWithTheCellHeight) {
    testsupport::TestBank bank(120, 100, 1);
    numerics::Matrix map(2, 3);
    map[1][2] = 1.0;  // row pz 0.02..0.04, column pt 0.016..0.024
    viewer::drawprobmap(map, 0.02, 0.008, 10.0f, 90.0f, 1000.0f);
    // Centre (10 + 1.5 * 20, 90 - 2.5 * 8) = (40, 70), radius 8 pixels.
    auto painted = bank.painted();
    ASSERT_FALSE(painted.empty());
    for (auto [x, y] : painted) {
        double r = std::hypot(x - 40.0, y - 70.0);
        EXPECT_NEAR(r, 8.0, 1.0) << x << "," << y;
        EXPECT_EQ(*bank.at(x, y), 15);
    }
}

TEST_F(LayersTest, KeptModelMapMatchesAFreshDrawing) {
    const int w = 203, h = 157;  // neither a multiple of 5
    testsupport::TestBank fresh(w, h, 1);
    std::vector<std::uint8_t> expected;
    auto snapshot = [&](testsupport::TestBank& bank) {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < h; ++y) out.insert(out.end(), bank.row(y), bank.row(y) + w);
        return out;
    };
    datafiles::ModelParams c{1.1, 0.9, 3.0, 1.6, 4.0, 0.1, 8.0};
    viewer::ModelMapCache cache;
    struct Case {
        float X, Y, s;
        double c1;
    };
    // Same picture twice (kept), new parameters (points kept), new geometry.
    const Case cases[] = {{101, 78, 52.0f, 1.1},
                          {101, 78, 52.0f, 1.1},
                          {101, 78, 52.0f, 0.7},
                          {60, 78, 80.0f, 0.7},
                          {60, 78, 80.0f, 0.7}};
    for (const Case& k : cases) {
        c[0] = k.c1;
        for (int y = 0; y < h; ++y) std::fill_n(fresh.row(y), w, 3);  // something underneath
        viewer::drawmodelmap(analysis::swmodel, c.data(), 3, k.X, k.Y, k.s, 1.5);
        expected = snapshot(fresh);
        for (int y = 0; y < h; ++y) std::fill_n(fresh.row(y), w, 9);
        cache.draw(analysis::swmodel, c.data(), 3, k.X, k.Y, k.s, 1.5);
        auto got = snapshot(fresh);
        const std::size_t maprows = ((h / 2 + 4) / 5) * 5;  // rows the 5 x 5 blocks cover
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (i / w >= maprows) {  // below the map each keeps what was there
                ASSERT_EQ(got[i], 9);
                continue;
            }
            ASSERT_EQ(got[i], expected[i]) << "pixel " << i % w << "," << i / w;
        }
        EXPECT_TRUE(fresh.outsideuntouched());
    }
}

}  // namespace
