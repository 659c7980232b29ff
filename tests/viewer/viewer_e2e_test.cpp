// End-to-end tests of the viewer: real start-up on the generated sample data, real
// frames on the headless backend, scripted keyboard and mouse, and checks of the
// pictures it saves and presents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "analysis/objective.h"
#include "analysis/yield.h"
#include "blend/mixtables.h"
#include "datafiles/covariance.h"
#include "datafiles/swpar.h"
#include "display/primitives.h"
#include "foundation/places.h"
#include "platform/vkeys.h"
#include "tests/viewer/viewersession.h"
#include "text/drawtext.h"
#include "text/font.h"
#include "text/markup.h"
#include "viewer/layers.h"
#include "viewer/overlays.h"

namespace {

using platform::headless::Event;
using platform::headless::leftbutton;
using platform::headless::rightbutton;

constexpr int W = 1024, H = 768;

// An 8-bit BMP as the viewer writes it, read independently of the writer.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> index;     // row-major, top row first
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
    int at(int x, int y) const { return index[std::size_t(y) * width + x]; }
    std::uint32_t rgb(int x, int y) const { return palette[at(x, y)]; }
};

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t o) {
    return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (std::uint32_t(b[o + 3]) << 24);
}

Picture readbmp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
    Picture p;
    EXPECT_GE(b.size(), 1078u);
    if (b.size() < 1078) return p;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le32(b, 10), 1078u);
    p.width = int(le32(b, 18));
    p.height = int(le32(b, 22));
    EXPECT_EQ(b[28], 8);
    const std::size_t rowsize = (std::size_t(p.width) + 3) / 4 * 4;
    EXPECT_EQ(b.size(), 1078 + rowsize * p.height);
    if (b.size() != 1078 + rowsize * p.height) return Picture{};
    for (int i = 0; i < 256; ++i)
        p.palette.push_back(b[54 + 4 * i] | (b[55 + 4 * i] << 8) | (b[56 + 4 * i] << 16));
    p.index.resize(std::size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)  // rows are stored bottom-up
        std::memcpy(&p.index[std::size_t(y) * p.width], &b[1078 + rowsize * (p.height - 1 - y)],
                    p.width);
    return p;
}

// printf into a string, cut at 99 characters like the viewer's line buffer.
std::string format(const char* pattern, ...) {
    char buffer[100];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// The bank's pixels in columns [x0, x1), every row, row by row.
std::vector<std::uint8_t> bankcolumns(int x0, int x1) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < display::screenheight; ++y)
        for (int x = x0; x < x1; ++x) out.push_back(std::uint8_t(display::getpixel(x, y)));
    return out;
}

class ViewerEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        session = std::make_unique<testsupport::ViewerSession>(
            testsupport::samplesource(PV_SAMPLE_DIR), W, H);
        ASSERT_TRUE(session->open());
        hb = session->backend;
        v = session->state.get();
        // The first mouse message without a button releases the start-up button latch.
        hb->mousemove(W / 2, H / 2);
        ASSERT_TRUE(session->frame());
    }
    void TearDown() override { session.reset(); }

    bool frame() { return session->frame(); }
    // A press of one frame and a release in the next, as a user's click.
    void click(std::uint32_t button) {
        hb->press(button);
        frame();
        hb->release(button);
        frame();
    }
    // A key pressed and released: the snapshot at the end of one frame sees it
    // down, the next frame acts on it.
    void tap(std::uint8_t vk) {
        hb->keydown(vk);
        frame();
        frame();
        hb->keyup(vk);
    }
    datafiles::ModelParams fileparams(int gevc, int sign) {
        auto p = datafiles::loadswpar(datafiles::resultsfolder, gevc, sign);
        EXPECT_TRUE(p) << gevc << " GeV/c sign " << sign;
        return p.value_or(datafiles::ModelParams{});
    }
    int momentum() const { return datafiles::momenta[v->momindex]; }
    Picture shoot() {
        tap('S');
        char name[64];
        std::snprintf(name, sizeof name, "pi%s%dgevc.bmp", datafiles::chargeword(v->sign),
                      momentum());
        return readbmp(session->dir() / name);
    }
    // Screen position of momentum (pz, pt) in the frame's plot, above (sign -1) or
    // below (+1) the axis.
    void toscreen(double pz, double pt, int side, int& x, int& y) const {
        const float s = float(v->scale);
        x = int(float(v->plotx) + s * pz);
        y = int(float(H / 2) + side * s * pt);
    }

    // The text lines a frame must show for the state, written out from their
    // formats and the values they print; marked lines go through markup.
    struct Line {
        int x, y, colour;
        std::string text;
        bool marked;
    };
    std::vector<Line> expectedlines() {
        const int lh = text::lineheight, P = momentum();
        std::vector<Line> lines{
            {0, 0, 15, format("protons @ %d GeV/c -> pi^%c", P, v->sign ? '-' : '+'), true}};
        const double phi = v->phi;
        if (phi > 0)
            lines.push_back({0, 2 * lh, 15,
                             format("Boost phi=%lg beta=%lg betagamma=%lg p_pi=%lg GeV/c", phi,
                                    std::tanh(phi), std::sinh(phi), 0.13957 * std::sinh(phi)),
                             true});
        if (v->params) {
            const double* c = v->params->data();
            const int labels[] = {1, 2, 3, 4, 6, 7, 8};
            for (int i = 0; i < 7; ++i)
                lines.push_back({100 * i, 4 * lh, 15, format("c_%d=%lg", labels[i], c[i]), true});
            const struct {
                int selector, colour, row;
                const char* name;
            } sets[] = {{1, 10, 6, "LAS"}, {2, 11, 7, "Forward"}, {0, 14, 8, "Total"}};
            for (const auto& set : sets) {
                v->ctx.selector = set.selector;
                const double chi2 = analysis::chisquare(c, v->fit);
                const int n = v->ctx.nbins;
                lines.push_back({0, set.row * lh, set.colour,
                                 format("%s: chi^2 / bins = %lg / %d = %lg (%lgsigma)", set.name,
                                        chi2, n, chi2 / n, std::sqrt(chi2 / n)),
                                 true});
            }
            const double fit =
                analysis::fityield(analysis::swmodel, c, P, v->probmap, analysis::mapdz,
                                   analysis::mapdt, analysis::targetlength);
            lines.push_back({0, 12 * lh, 15, format("Yield from fit = %lg", fit), false});
        }
        const analysis::DataYields& y =
            v->datayieldcache.get(v->bins, P, v->sign, v->probmap, analysis::mapdz, analysis::mapdt,
                                  analysis::targetlength);
        lines.push_back({0, 10 * lh, 15,
                         format("Useful pi/p.GeV = %lg\nConservative theta extension = %lg",
                                y.plain, y.extended),
                         true});
        return lines;
    }
    // The viewer's overlays drawn alone into the cleared bank, compared left of
    // the pull bars with a rendering of the expected lines. Returns the pixels of
    // bar colours in the chart's area of the viewer's drawing.
    int expectoverlays() {
        const std::vector<Line> lines = expectedlines();
        display::clearshad(0);
        viewer::drawoverlays(viewer::computeframe(*v, false));
        const auto drawn = bankcolumns(0, 3 * W / 4);
        const int bars = barpixels();
        display::clearshad(0);
        for (Line l : lines) {
            if (l.marked) text::markup(l.text, -1);
            text::drawtext(l.x, l.y, 0, l.text, l.colour);
        }
        EXPECT_EQ(drawn, bankcolumns(0, 3 * W / 4));
        return bars;
    }
    // Pixels of the pull-bar colours (bright green 10, dark cyan 3) in the chart's area.
    static int barpixels() {
        int n = 0;
        for (int y = 0; y < H / 6; ++y)
            for (int x = 3 * W / 4; x < 3 * W / 4 + 60; ++x)
                n += display::getpixel(x, y) == 10 || display::getpixel(x, y) == 3;
        return n;
    }

    std::unique_ptr<testsupport::ViewerSession> session;
    platform::headless::HeadlessBackend* hb = nullptr;
    viewer::ViewerState* v = nullptr;
};

TEST_F(ViewerEndToEnd, FirstFrameShowsThreeGevPiPlusWithItsParameters) {
    EXPECT_EQ(momentum(), 3);
    EXPECT_EQ(v->sign, 0);
    ASSERT_TRUE(v->params);
    EXPECT_EQ(*v->params, fileparams(3, 0));
    EXPECT_EQ(v->fit.x, v->params->data());
    EXPECT_EQ(v->plotx, W / 2);
    EXPECT_EQ(v->showmodel, 1);
    EXPECT_EQ(v->showdata, 1);
    EXPECT_EQ(hb->windowcaption().rfind("VESK Ta 5% data bins plotter and analysis (", 0), 0u);
}

TEST_F(ViewerEndToEnd, LeftClicksCycleMomentaAndLoadEachSetsParameters) {
    const int expected[] = {5, 8, 12, 3};
    for (int want : expected) {
        hb->press(leftbutton);
        frame();  // the press reaches the input state
        frame();  // this frame sees the click and switches the data set
        EXPECT_EQ(momentum(), want);
        EXPECT_TRUE(v->reload);
        frame();  // the next frame loads and shows the new set
        ASSERT_TRUE(v->params);
        EXPECT_EQ(*v->params, fileparams(want, 0));
        hb->release(leftbutton);
        frame();
    }
    EXPECT_EQ(momentum(), 3);
}

TEST_F(ViewerEndToEnd, ClickWhileOtherButtonHeldIsNotSeen) {
    hb->press(rightbutton);
    frame();
    frame();
    EXPECT_EQ(v->sign, 1);  // the right click itself counts
    hb->press(leftbutton);  // left while right is still down
    frame();
    frame();
    EXPECT_EQ(momentum(), 3);
    hb->release(leftbutton);
    hb->release(rightbutton);
    frame();
    click(leftbutton);
    EXPECT_EQ(momentum(), 5);
}

TEST_F(ViewerEndToEnd, ResetLoadsEightGevPiPlusWhateverIsShown) {
    click(rightbutton);
    frame();
    ASSERT_EQ(v->sign, 1);
    ASSERT_EQ(*v->params, fileparams(3, 1));
    ASSERT_TRUE(v->cov);
    const double* covstore = (*v->cov)[0];
    const double c00 = (*v->cov)[0][0];
    hb->keydown('R');
    frame();
    frame();
    EXPECT_EQ(*v->params, fileparams(8, 0));
    hb->keyup('R');
    frame();
    frame();
    EXPECT_EQ(*v->params, fileparams(8, 0)) << "kept until the next click";
    EXPECT_EQ(momentum(), 3);
    EXPECT_EQ(v->sign, 1);
    // The covariance matrix is left alone: the same storage, the same values.
    ASSERT_TRUE(v->cov);
    EXPECT_EQ((*v->cov)[0], covstore);
    EXPECT_EQ((*v->cov)[0][0], c00);
}

TEST_F(ViewerEndToEnd, ThreeFramesOfLDivideC1ByEight) {
    const double c1 = (*v->params)[0];
    hb->keydown('L');
    frame();  // the snapshot with L down is taken at the end of this frame
    frame();
    frame();
    frame();
    EXPECT_EQ((*v->params)[0], c1 / 8);
    EXPECT_EQ((*v->params)[1], fileparams(3, 0)[1]);
}

TEST_F(ViewerEndToEnd, ArrowsBoostTheDataAndNeverBelowZero) {
    hb->keydown(platform::vk_left);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(v->phi, 0.0);
    hb->keyup(platform::vk_left);
    hb->keydown(platform::vk_right);
    frame();
    for (int i = 0; i < 200; ++i) frame();
    EXPECT_NEAR(v->phi, 1.0, 1e-12);
    hb->keyup(platform::vk_right);
    hb->keydown(platform::vk_left);
    for (int i = 0; i < 300; ++i) frame();
    EXPECT_EQ(v->phi, 0.0);
}

TEST_F(ViewerEndToEnd, ShiftTwiceRestoresTheOrigin) {
    const int start = v->plotx;
    tap(platform::vk_shift);
    frame();
    EXPECT_EQ(v->plotx, (3 * W) / 4 - W / 2);
    tap(platform::vk_shift);
    frame();
    EXPECT_EQ(v->plotx, start);
}

TEST_F(ViewerEndToEnd, HoldingSpaceLowersTheChiSquareFrameByFrame) {
    auto total = [&] {
        v->ctx.selector = 0;
        return analysis::chisquare(v->params->data(), v->fit);
    };
    double before = total();
    hb->keydown(platform::vk_space);
    frame();
    for (int i = 0; i < 5; ++i) {
        datafiles::ModelParams was = *v->params;
        frame();
        double now = total();
        EXPECT_LT(now, before) << "frame " << i;
        EXPECT_NE(*v->params, was);
        before = now;
    }
    EXPECT_EQ(v->fit.x, v->params->data());
}

TEST_F(ViewerEndToEnd, FitYieldFollowsTheSameFramesStep) {
    // A frame with Space held prints its chi-squares before its fit step and the fit
    // yield after it. A later frame with the same parameters and no step must show
    // the same yield line but other chi-square lines. The model map, which follows
    // the parameters under the text, is switched off.
    tap('F');
    hb->keydown(platform::vk_space);
    frame();
    hb->keydown('S');
    frame();
    hb->keyup(platform::vk_space);
    hb->keyup('S');
    frame();  // steps, then saves the screen
    Picture stepped = readbmp(session->dir() / "piplus3gevc.bmp");
    frame();
    Picture after = shoot();
    const int lh = text::lineheight;
    auto band = [&](const Picture& p, int row) {
        return std::vector<std::uint8_t>(p.index.begin() + std::size_t(row * lh) * W,
                                         p.index.begin() + std::size_t((row + 1) * lh) * W);
    };
    ASSERT_EQ(stepped.index.size(), after.index.size());
    EXPECT_EQ(band(stepped, 12), band(after, 12)) << "yield from the stepped parameters";
    EXPECT_NE(band(stepped, 8), band(after, 8)) << "total chi-square from before the step";
}

// The frame's record: chi-squares and pulls of the parameters as they stand, the
// step, and the fit yield of the stepped parameters; the pull counters of the
// objective are neither read nor written, and the step minimises the total
// whatever selector the context was left with.
TEST_F(ViewerEndToEnd, FrameNumbersComeBeforeAndAfterTheStep) {
    const datafiles::ModelParams start = *v->params;
    auto evaluate = [&](int selector, const datafiles::ModelParams& c) {
        v->ctx.selector = selector;
        analysis::histlas.fill(0);
        analysis::histfwd.fill(0);
        analysis::ChiSquare r;
        r.sum = analysis::chisquare(c.data(), v->fit);
        r.nbins = v->ctx.nbins;
        r.pulls = selector == 1 ? analysis::histlas : analysis::histfwd;
        return r;
    };
    const analysis::ChiSquare las = evaluate(1, start), forward = evaluate(2, start),
                              total = evaluate(0, start);
    // What one step of the fit does from here, on a copy of the minimiser.
    datafiles::ModelParams stepped = start;
    numerics::Minimiser fit;
    v->ctx.selector = 0;
    analysis::fitsetup(fit, v->ctx);
    fit.x = stepped.data();
    const int code = numerics::minimiserstep(fit);
    ASSERT_NE(stepped, start);

    v->ctx.selector = 1;
    analysis::PullCounts five, six;
    five.fill(5);
    six.fill(6);
    analysis::histlas = five;
    analysis::histfwd = six;
    const viewer::FrameNumbers n = viewer::computeframe(*v, true);
    ASSERT_TRUE(n.fit);
    const viewer::FitNumbers& f = *n.fit;
    EXPECT_EQ(f.params, start);
    EXPECT_EQ(*v->params, stepped);
    EXPECT_EQ(f.step, code);
    EXPECT_EQ(v->ctx.selector, 0);
    EXPECT_EQ(analysis::histlas, five);
    EXPECT_EQ(analysis::histfwd, six);
    const struct {
        const analysis::ChiSquare &got, &want;
        const char* name;
    } sets[] = {{f.las, las, "LAS"}, {f.forward, forward, "forward"}, {f.total, total, "total"}};
    for (const auto& set : sets) {
        EXPECT_EQ(set.got.sum, set.want.sum) << set.name;
        EXPECT_EQ(set.got.nbins, set.want.nbins) << set.name;
    }
    EXPECT_EQ(f.las.pulls, las.pulls);
    EXPECT_EQ(f.forward.pulls, forward.pulls);
    EXPECT_EQ(f.fityield,
              analysis::fityield(analysis::swmodel, stepped.data(), 3, v->probmap, analysis::mapdz,
                                 analysis::mapdt, analysis::targetlength));
    EXPECT_EQ(n.gevc, 3);
    EXPECT_EQ(n.sign, 0);

    // Without the key: no step, the same numbers again for the stepped parameters.
    const viewer::FrameNumbers still = viewer::computeframe(*v, false);
    ASSERT_TRUE(still.fit);
    EXPECT_FALSE(still.fit->step);
    EXPECT_EQ(still.fit->params, stepped);
    EXPECT_EQ(*v->params, stepped);
    EXPECT_EQ(still.fit->fityield, f.fityield);
    v->params.reset();
    v->fit.x = nullptr;
    EXPECT_FALSE(viewer::computeframe(*v, true).fit);
}

TEST_F(ViewerEndToEnd, ScreenshotOfTwelveGevPiMinusShowsAllLayers) {
    for (int i = 0; i < 3; ++i) click(leftbutton);
    click(rightbutton);
    frame();
    ASSERT_EQ(momentum(), 12);
    ASSERT_EQ(v->sign, 1);
    Picture pic = shoot();
    ASSERT_TRUE(std::filesystem::exists(session->dir() / "piminus12gevc.bmp"));
    ASSERT_EQ(pic.width, W);
    ASSERT_EQ(pic.height, H);

    // Text rows: white first line, green, cyan and yellow chi-square lines.
    const int lh = text::lineheight;
    ASSERT_GT(lh, 0);
    auto hascolour = [&](int y0, int y1, auto pred) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < W / 2; ++x)
                if (pred(pic.rgb(x, y))) return true;
        return false;
    };
    auto r = [](std::uint32_t c) { return int(c >> 16); };
    auto g = [](std::uint32_t c) { return int((c >> 8) & 255); };
    auto b = [](std::uint32_t c) { return int(c & 255); };
    EXPECT_TRUE(hascolour(0, lh, [&](auto c) { return r(c) > 200 && g(c) > 200 && b(c) > 200; }));
    EXPECT_TRUE(
        hascolour(4 * lh, 5 * lh, [&](auto c) { return r(c) > 200 && g(c) > 200 && b(c) > 200; }));
    EXPECT_TRUE(
        hascolour(6 * lh, 7 * lh, [&](auto c) { return g(c) > 200 && r(c) < 80 && b(c) < 80; }));
    EXPECT_TRUE(
        hascolour(7 * lh, 8 * lh, [&](auto c) { return g(c) > 200 && b(c) > 200 && r(c) < 80; }));
    EXPECT_TRUE(
        hascolour(8 * lh, 9 * lh, [&](auto c) { return r(c) > 200 && g(c) > 200 && b(c) < 80; }));
    EXPECT_TRUE(hascolour(10 * lh, 12 * lh,
                          [&](auto c) { return r(c) > 200 && g(c) > 200 && b(c) > 200; }));
    EXPECT_TRUE(hascolour(12 * lh, 13 * lh,
                          [&](auto c) { return r(c) > 200 && g(c) > 200 && b(c) > 200; }));

    // Pull bars: bright green or dark cyan columns standing on H/6 from 3W/4.
    int barpixels = 0;
    for (int y = 0; y < H / 6; ++y)
        for (int x = 3 * W / 4; x < 3 * W / 4 + 60; ++x)
            barpixels += pic.at(x, y) == 10 || pic.at(x, y) == 3;
    EXPECT_GT(barpixels, 9 * 20);
    EXPECT_EQ(pic.at(3 * W / 4 + 30, H / 6 + 3), 15) << "zero mark below the base line";
}

TEST_F(ViewerEndToEnd, DataSectorsSitWhereTheBinsAre) {
    const double hi = viewer::maxvalue(v->bins, 3, 0, false);
    const Picture pic = shoot();
    int checked = 0;
    for (const datafiles::Bin& bin : v->bins.items()) {
        // Large-angle bins clear of the text, the probability circles and the chart.
        if (bin.gevc != 3 || bin.sign != 0 || bin.thmin < 1.5 || bin.thmin > 1.6 || bin.pmin < 0.5)
            continue;
        // Points inside the two triangles of the sector: near corner 2 (pmin, thmax)
        // and near corner 3 (pmax, thmin), away from the diagonal 1-4.
        auto corner = [](double p, double th, double& pz, double& pt) {
            pz = p * std::cos(th);
            pt = p * std::sin(th);
        };
        double z[4], t[4];
        corner(bin.pmin, bin.thmin, z[0], t[0]);
        corner(bin.pmin, bin.thmax, z[1], t[1]);
        corner(bin.pmax, bin.thmin, z[2], t[2]);
        corner(bin.pmax, bin.thmax, z[3], t[3]);
        auto inside = [&](int c, int side, int& x, int& y) {
            double pz = 0.6 * z[c] + 0.2 * z[0] + 0.2 * z[3];
            double pt = 0.6 * t[c] + 0.2 * t[0] + 0.2 * t[3];
            toscreen(pz, pt, side, x, y);
        };
        const int val = viewer::colourscale(bin.w, 0, hi);
        const int low = viewer::colourscale(bin.w - bin.e, 0, hi);
        const int high = viewer::colourscale(bin.w + bin.e, 0, hi);
        int x, y;
        inside(1, -1, x, y);
        EXPECT_EQ(pic.at(x, y), val) << "above the axis, corner 2 half";
        inside(2, -1, x, y);
        EXPECT_EQ(pic.at(x, y), val) << "above the axis, corner 3 half";
        inside(1, +1, x, y);
        EXPECT_EQ(pic.at(x, y), low) << "below the axis: value minus error near corner 2";
        inside(2, +1, x, y);
        EXPECT_EQ(pic.at(x, y), high) << "below the axis: value plus error near corner 3";
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST_F(ViewerEndToEnd, ModelMapFillsOnlyTheUpperHalf) {
    tap('D');  // data off
    frame();
    ASSERT_EQ(v->showdata, 0);
    Picture pic = shoot();
    // Below the axis only the grey reference rings remain.
    for (int y = H / 2 + 1; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_TRUE(pic.at(x, y) == 0 || pic.at(x, y) == 7) << x << "," << y;
    // Above it, a block centre away from text and circles carries the model's colour.
    const double hi = viewer::maxvalue(v->bins, 3, 0, false);
    const int bx = 300, by = 150;  // block (300..304, 150..154), centre (302, 152)
    double pz = float(bx + 2 - float(v->plotx)) / float(v->scale);
    double pt = float(float(H / 2) - (by + 2)) / float(v->scale);
    double value =
        analysis::swmodel(std::sqrt(pz * pz + pt * pt), std::atan2(pt, pz), 3.0, v->params->data());
    ASSERT_GT(value, 0.0);
    EXPECT_EQ(pic.at(bx + 4, by + 4), viewer::colourscale(value, 0, hi));
    tap('F');  // model off too: the upper block goes black
    frame();
    Picture bare = shoot();
    EXPECT_EQ(bare.at(bx + 4, by + 4), 0);
}

TEST_F(ViewerEndToEnd, InvariantFormChangesDataColoursButNotTheModel) {
    Picture plain = shoot();
    hb->keydown('I');
    frame();
    Picture invariant = shoot();
    hb->keyup('I');
    int datadiff = 0;
    for (int y = H / 2 + 3; y < H; ++y)
        for (int x = 0; x < W; ++x) datadiff += plain.at(x, y) != invariant.at(x, y);
    EXPECT_GT(datadiff, 1000);
}

TEST_F(ViewerEndToEnd, ModelMapWhileIIsHeldIsTheOrdinaryModelOnTheInvariantScaleTop) {
    tap('D');      // data off: the map shows
    v->phi = 0.5;  // the boost moves the data only, never the map
    hb->keydown('I');
    frame();
    const Picture pic = shoot();
    hb->keyup('I');
    ASSERT_EQ(pic.width, W);
    const double hi = viewer::maxvalue(v->bins, 3, 0, false),
                 top = viewer::maxvalue(v->bins, 3, 0, true);
    ASSERT_NE(hi, top);
    // Block centres below the text where the two scale tops give other colours.
    int differing = 0, matching = 0;
    for (int by = 15 * text::lineheight / 5 * 5; by + 5 <= H / 2 - 5; by += 5)
        for (int bx = 0; bx + 5 <= W; bx += 5) {
            const double pz = float(bx + 2 - float(v->plotx)) / float(v->scale);
            const double pt = float(float(H / 2) - (by + 2)) / float(v->scale);
            const double value = analysis::swmodel(std::sqrt(pz * pz + pt * pt), std::atan2(pt, pz),
                                                   3.0, v->params->data());
            const int want = viewer::colourscale(value, 0, top);
            if (want == viewer::colourscale(value, 0, hi)) continue;
            ++differing;
            matching += pic.at(bx + 2, by + 2) == want;
        }
    ASSERT_GT(differing, 100);
    EXPECT_GT(matching, differing * 9 / 10) << "a few centres lie under rings and circles";
}

TEST_F(ViewerEndToEnd, ReferenceRingsKeepTheirRadiiWhateverTheZoom) {
    tap('D');
    tap('F');  // data and model off: below the axis only the rings remain
    for (int mousey : {H / 2, H / 5}) {
        SCOPED_TRACE(mousey);
        hb->mousemove(W / 2, mousey);
        frame();
        const Picture pic = shoot();
        int onring[5] = {};
        for (int y = H / 2 + 10; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (pic.at(x, y) == 0) continue;
                ASSERT_EQ(pic.at(x, y), 7) << x << "," << y;
                const double d = std::hypot(x - v->plotx, y - H / 2);
                const int ring = int(std::lround(d / 100));
                ASSERT_TRUE(ring >= 1 && ring <= 4 && std::fabs(d - 100 * ring) <= 1.0)
                    << x << "," << y;
                ++onring[ring];
            }
        for (int ring = 1; ring <= 4; ++ring) EXPECT_GT(onring[ring], 100) << ring;
    }
}

TEST_F(ViewerEndToEnd, ZoomFollowsTheMouseHeightInWholeQuotientsOfTheScreenHeight) {
    // The fixture's screen divides evenly; a height of 766 does not (766 / 3, / 2 and
    // / 10 all drop a remainder), so a fractional quotient shows in the scale.
    session.reset();
    const int height = 766;
    session = std::make_unique<testsupport::ViewerSession>(testsupport::samplesource(PV_SAMPLE_DIR),
                                                           800, height);
    ASSERT_TRUE(session->open());
    hb = session->backend;
    v = session->state.get();
    for (int mousey : {height / 2, 0, 100, height - 1}) {
        SCOPED_TRACE(mousey);
        hb->mousemove(400, mousey);
        frame();
        frame();
        EXPECT_EQ(v->scale, 255 * std::exp(double(mousey - 383) / 76));
    }
    EXPECT_NEAR(255 / v->scale, std::exp(-382.0 / 76), 1e-12);
}

TEST_F(ViewerEndToEnd, OverlayLinesAsTheViewerDrawsThem) {
    struct Case {
        double phi;
        bool params;
    };
    for (const Case& c : {Case{0.0, true}, Case{0.5, true}, Case{0.25, false}, Case{0.0, false}}) {
        SCOPED_TRACE(std::to_string(c.phi) + (c.params ? " with parameters" : " without"));
        v->phi = c.phi;
        if (!c.params) v->params.reset(), v->fit.x = nullptr;
        EXPECT_EQ(expectoverlays() > 0, c.params);
    }
}

TEST_F(ViewerEndToEnd, PullBarsStackLasCountsOnForwardCounts) {
    // The counters the bars show: those the objective fills for the LAS and the
    // forward chi-square of the parameters, from cleared counters.
    analysis::histlas.fill(0);
    analysis::histfwd.fill(0);
    v->ctx.selector = 1;
    analysis::chisquare(v->params->data(), v->fit);
    v->ctx.selector = 2;
    analysis::chisquare(v->params->data(), v->fit);
    v->ctx.selector = 0;
    const auto las = analysis::histlas, fwd = analysis::histfwd;
    // Counters left over from elsewhere play no part in the frame's bars.
    analysis::histlas.fill(7);
    analysis::histfwd.fill(3);
    const viewer::FrameNumbers numbers = viewer::computeframe(*v, false);
    ASSERT_TRUE(numbers.fit);
    EXPECT_EQ(numbers.fit->las.pulls, las);
    EXPECT_EQ(numbers.fit->forward.pulls, fwd);
    display::clearshad(0);
    viewer::drawoverlays(numbers);

    const int x0 = 3 * W / 4, y0 = H / 6;
    int stacked = 0;
    for (int i = 0; i < analysis::npullcounters; ++i) stacked += fwd[i] > 0 && las[i] > 0;
    ASSERT_GT(stacked, 2);
    for (int x = x0; x < x0 + 60; ++x)
        for (int y = 0; y <= y0 + 6; ++y) {
            const int f = fwd[(x - x0) / 3], l = las[(x - x0) / 3];
            int want = 0;
            if (y < y0 && y >= y0 - 3 * f)
                want = 3;
            else if (y < y0 - 3 * f && y >= y0 - 3 * (f + l))
                want = 10;
            else if (x == x0 + 30 && y >= y0 && y <= y0 + 5)
                want = 15;
            ASSERT_EQ(display::getpixel(x, y), want)
                << x << "," << y << " counts " << f << " " << l;
        }
}

TEST_F(ViewerEndToEnd, BothButtonsInOnePassChangeMomentumAndCharge) {
    hb->press(leftbutton);
    hb->press(rightbutton);
    frame();
    frame();
    EXPECT_EQ(momentum(), 5);
    EXPECT_EQ(v->sign, 1);
    EXPECT_TRUE(v->reload);
    frame();
    ASSERT_TRUE(v->params);
    EXPECT_EQ(*v->params, fileparams(5, 1));
    EXPECT_FALSE(v->reload);
    hb->release(leftbutton);
    hb->release(rightbutton);
    frame();
}

TEST_F(ViewerEndToEnd, WithoutParametersOnlyTheDataSetAndYieldLinesRemain) {
    // The next data set's parameter file is gone: the click leaves it absent.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(session->dir()))
        if (entry.path().filename().string().rfind("SWpar_Ta_OMEGA_5gev", 0) == 0)
            std::filesystem::remove(entry);
    click(leftbutton);
    frame();
    ASSERT_EQ(momentum(), 5);
    ASSERT_FALSE(v->params);
    EXPECT_EQ(v->fit.x, nullptr);
    hb->keydown('L');
    hb->keydown(platform::vk_space);
    frame();
    frame();
    EXPECT_FALSE(v->params) << "L and Space do nothing";
    hb->keyup('L');
    hb->keyup(platform::vk_space);
    tap('D');  // data off: nothing of a model map may show in the upper half
    const Picture pic = shoot();
    int mapcolours = 0;
    for (int y = 14 * text::lineheight; y < H / 2 - 2; ++y)
        for (int x = 0; x < W; ++x) mapcolours += pic.at(x, y) >= 40;
    EXPECT_EQ(mapcolours, 0);
    EXPECT_EQ(expectoverlays(), 0);
}

// A boost or origin change is made after the layers of its pass are drawn: that
// pass still draws them as before (only the boost line shows the new value), the
// next pass draws them moved. Below the axis only the layers are drawn.
TEST_F(ViewerEndToEnd, BoostAndOriginReachTheLayersOnTheNextPass) {
    struct Case {
        std::uint8_t key;
        bool boostline;
    };
    const int lh = text::lineheight;
    auto rows = [&](const Picture& p, int y0, int y1) {
        return std::vector<std::uint8_t>(p.index.begin() + std::size_t(y0) * W,
                                         p.index.begin() + std::size_t(y1) * W);
    };
    for (const Case c : {Case{platform::vk_right, true}, Case{platform::vk_shift, false}}) {
        SCOPED_TRACE(int(c.key));
        const Picture before = shoot();
        frame();  // S is up again in the snapshot
        hb->keydown(c.key);
        hb->keydown('S');
        frame();  // the snapshot sees both keys down
        hb->keyup(c.key);
        hb->keyup('S');
        frame();  // changes the boost or the origin, then saves the screen
        const Picture changing = readbmp(session->dir() / "piplus3gevc.bmp");
        frame();
        const Picture after = shoot();
        ASSERT_EQ(changing.index.size(), before.index.size());
        EXPECT_EQ(rows(changing, H / 2 + 1, H), rows(before, H / 2 + 1, H));
        EXPECT_NE(rows(after, H / 2 + 1, H), rows(before, H / 2 + 1, H));
        EXPECT_EQ(rows(changing, 2 * lh, 3 * lh) != rows(before, 2 * lh, 3 * lh), c.boostline);
    }
    EXPECT_EQ(v->phi, 0.005);
    EXPECT_EQ(v->plotx, (3 * W) / 4 - W / 2);
}

// The probability circles are drawn over whatever layers are on, and when both
// are off.
TEST_F(ViewerEndToEnd, ProbabilityCirclesShowWhateverLayersAreOff) {
    // Zoomed in e^3 times, so the circles are a few pixels wide and far apart.
    hb->mousemove(W / 2, H / 2 + 3 * (H / 10));
    frame();
    frame();
    // The texts and the pull chart are drawn last and may cover a circle: leave
    // out the pixels they touch.
    display::clearshad(0);
    viewer::drawoverlays(viewer::computeframe(*v, false));
    const std::vector<std::uint8_t> overlays = bankcolumns(0, W);
    display::clearshad(0);
    viewer::drawprobmap(v->probmap, analysis::mapdz, analysis::mapdt, float(v->plotx), float(H / 2),
                        float(v->scale));
    std::vector<std::pair<int, int>> circles;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (display::getpixel(x, y) == 15 && overlays[std::size_t(y) * W + x] == 0)
                circles.emplace_back(x, y);
    ASSERT_GT(circles.size(), 100u);
    // Data off; data and model off; model off only.
    for (const char key : {'D', 'F', 'D'}) {
        tap(std::uint8_t(key));
        const Picture pic = shoot();
        int missing = 0;
        for (const auto& [x, y] : circles) missing += pic.at(x, y) != 15;
        EXPECT_EQ(missing, 0) << "after " << key << ": data " << v->showdata << ", model "
                              << v->showmodel;
    }
    EXPECT_EQ(v->showdata, 1);
    EXPECT_EQ(v->showmodel, 0);
}

TEST_F(ViewerEndToEnd, QuitKeyInTheSnapshotEndsTheLoopAtOnce) {
    for (std::uint8_t key : {std::uint8_t('Q'), platform::vk_escape}) {
        const double c1 = (*v->params)[0];
        hb->keydown(key);
        hb->keydown('L');
        EXPECT_FALSE(frame());
        EXPECT_EQ((*v->params)[0], c1) << "no further frame acts on the other keys";
        hb->keyup(key);
        hb->keyup('L');
        EXPECT_TRUE(frame());
    }
    hb->quit();
    EXPECT_FALSE(frame());
}

TEST_F(ViewerEndToEnd, MinimiseAndRestoreKeepTheFrame) {
    frame();
    std::vector<std::uint8_t> before(hb->screen().pixels,
                                     hb->screen().pixels + std::size_t(hb->screen().pitch) * H);
    auto palette = hb->presentedpalette();
    hb->script({{Event::minimise()}, {Event::restore()}});
    EXPECT_TRUE(frame());
    EXPECT_TRUE(frame());
    EXPECT_FALSE(hb->iconic());
    frame();
    std::vector<std::uint8_t> after(hb->screen().pixels,
                                    hb->screen().pixels + std::size_t(hb->screen().pitch) * H);
    EXPECT_EQ(before, after);
    EXPECT_EQ(0, std::memcmp(palette.data(), hb->presentedpalette().data(), sizeof palette));
}

// A font file that gives no text is said on standard error at start-up, as a
// missing one is; the sample's own font says nothing.
TEST_F(ViewerEndToEnd, FontWithoutTextIsTold) {
    const struct {
        const char* content;
        const char* told;  // nothing for the sample's font
    } cases[] = {
        {nullptr, nullptr},
        {"", "font.dat: empty; text stays blank\n"},
        {"hello",
         "font.dat: not a font (its first glyph record needs 10506 bytes, of which the file holds "
         "5); text stays blank\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "sample");
        session.reset();
        session = std::make_unique<testsupport::ViewerSession>(
            testsupport::samplesource(PV_SAMPLE_DIR), W, H);
        if (c.content) std::ofstream(session->dir() / "font.dat", std::ios::binary) << c.content;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(session->open());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.told ? c.told : "");
    }
}

// Covariance files are held though nothing uses them, so each is bounded by what
// the data set's forward bins allow: 64 bytes per value of an n x n matrix and
// 64 KiB. A file one byte over is refused with a line on standard error, like any
// refused input, and the coarse file (when there is one) is taken instead.
TEST_F(ViewerEndToEnd, CovarianceFilesAreBoundedByTheForwardBins) {
    namespace fs = std::filesystem;
    const fs::path results = datafiles::resultsfolder;
    const fs::path fine = results / "fw_036_3gev_pr_Ta-rebin-fine-piplus" / "total-cov_OMEGA.txt";
    const fs::path onlyfine =
        results / "fw_036_5gev_pr_Ta-rebin-fine-piplus" / "total-cov_OMEGA.txt";
    std::size_t nforward = 0;  // 3 GeV/c pi+ forward bins, as read from the fine file
    for (std::uint32_t i = v->nlas; i < v->bins.count; ++i)
        nforward += v->bins[i].gevc == 3 && v->bins[i].sign == 0 ? 1 : 0;
    ASSERT_EQ(nforward, 120u);
    const std::uint64_t limit = 64 * 120 * 120 + 64 * 1024;
    EXPECT_EQ(datafiles::covfilelimit(nforward), limit);

    // The data set's own matrix, padded with spaces to the given size.
    std::ifstream in(session->dir() / fine, std::ios::binary);
    const std::string matrix{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto write = [&](const fs::path& path, std::uint64_t size) {
        ASSERT_LE(matrix.size(), size);
        std::ofstream(path, std::ios::binary) << matrix << std::string(size - matrix.size(), ' ');
    };
    const struct Case {
        const char* what;
        fs::path file;
        std::uint64_t size;
        int momenta;  // left clicks from 3 GeV/c to the data set
        int rows;     // of the matrix held, 0 for none
        bool refused;
    } cases[] = {
        {"at the bound", fine, limit, 0, 120, false},
        {"one byte over: the coarse file", fine, limit + 1, 0, 66, true},
        {"over, no coarse file", onlyfine, limit + 1, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.reset();
        session = std::make_unique<testsupport::ViewerSession>(
            testsupport::samplesource(PV_SAMPLE_DIR), W, H);
        write(session->dir() / c.file, c.size);
        ASSERT_TRUE(session->open());
        hb = session->backend;
        v = session->state.get();
        testing::internal::CaptureStderr();
        hb->mousemove(W / 2, H / 2);
        frame();
        for (int i = 0; i < c.momenta; ++i) click(leftbutton);
        frame();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(v->cov ? v->cov->rows() : 0, c.rows);
        const std::string refusal = ": too large (" + std::to_string(c.size) + " bytes, at most " +
                                    std::to_string(limit) + ")\n";
        EXPECT_EQ(said.find(refusal) != std::string::npos, c.refused) << said;
    }
}

// A data folder the user may not write: the screenshot and a freshly computed
// colour-mix cache land in the cache folder, each with a line on standard error.
TEST_F(ViewerEndToEnd, UnwritableDataFolderSendsFilesToTheCacheFolder) {
    const std::filesystem::path cache = session->dir() / "usercache";
    const std::filesystem::path folder = cache / "pionview";
    std::filesystem::remove(session->dir() / blend::mixcachefile);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    foundation::workingfolderwritable = [] { return false; };
    blend::tablesbuilt = false;
    testing::internal::CaptureStderr();
    blend::buildmixtables();
    tap('S');
    const std::string said = testing::internal::GetCapturedStderr();
    foundation::workingfolderwritable = nullptr;
    ::unsetenv("XDG_CACHE_HOME");

    EXPECT_FALSE(std::filesystem::exists(session->dir() / "piplus3gevc.bmp"));
    EXPECT_FALSE(std::filesystem::exists(session->dir() / blend::mixcachefile));
    const Picture pic = readbmp(folder / "piplus3gevc.bmp");
    EXPECT_EQ(pic.width, W);
    EXPECT_EQ(pic.height, H);
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(folder / blend::mixcachefile, ec),
              std::uintmax_t(blend::mixcachesize));
    for (const char* name : {"piplus3gevc.bmp", blend::mixcachefile}) {
        const std::string line = std::string(name) + " goes to " + (folder / name).string();
        EXPECT_NE(said.find(line), std::string::npos) << said;
    }
}

}  // namespace
