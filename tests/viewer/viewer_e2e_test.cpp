// End-to-end tests of the viewer: real start-up on the generated sample data, real
// frames on the headless backend, scripted keyboard and mouse, and checks of the
// pictures it saves and presents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "blend/mixtables.h"
#include "datafiles/swpar.h"
#include "foundation/places.h"
#include "platform/vkeys.h"
#include "tests/viewer/viewersession.h"
#include "text/font.h"
#include "viewer/layers.h"
#include "analysis/objective.h"

namespace {

using platform::headless::Event;
using platform::headless::leftbutton;
using platform::headless::rightbutton;

constexpr int W = 1024, H = 768;

// An 8-bit BMP as the viewer writes it, read independently of the writer.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> index;       // row-major, top row first
    std::vector<std::uint32_t> palette;    // 0xRRGGBB
    int at(int x, int y) const { return index[std::size_t(y) * width + x]; }
    std::uint32_t rgb(int x, int y) const { return palette[at(x, y)]; }
};

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t o) {
    return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (std::uint32_t(b[o + 3]) << 24);
}

Picture readbmp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

class ViewerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        session = std::make_unique<testsupport::ViewerSession>(PV_SAMPLE_DIR, W, H);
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
        auto p = datafiles::loadswpar(analysis::resultsfolder, gevc, sign);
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
    EXPECT_EQ(hb->windowcaption().rfind(
                  "VESK Ta 5% data bins plotter and analysis (", 0), 0u);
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
    auto cov = v->cov;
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
    EXPECT_EQ(v->cov.has_value(), cov.has_value()) << "the covariance matrix is left alone";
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
    EXPECT_TRUE(hascolour(4 * lh, 5 * lh, [&](auto c) { return r(c) > 200 && g(c) > 200 && b(c) > 200; }));
    EXPECT_TRUE(hascolour(6 * lh, 7 * lh, [&](auto c) { return g(c) > 200 && r(c) < 80 && b(c) < 80; }));
    EXPECT_TRUE(hascolour(7 * lh, 8 * lh, [&](auto c) { return g(c) > 200 && b(c) > 200 && r(c) < 80; }));
    EXPECT_TRUE(hascolour(8 * lh, 9 * lh, [&](auto c) { return r(c) > 200 && g(c) > 200 && b(c) < 80; }));
    EXPECT_TRUE(hascolour(10 * lh, 12 * lh, [&](auto c) { return r(c) > 200 && g(c) > 200 && b(c) > 200; }));
    EXPECT_TRUE(hascolour(12 * lh, 13 * lh, [&](auto c) { return r(c) > 200 && g(c) > 200 && b(c) > 200; }));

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
    double value = analysis::swmodel(std::sqrt(pz * pz + pt * pt), std::atan2(pt, pz), 3.0,
                                   v->params->data());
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
    int datadiff = 0, mapdiff = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool differs = plain.at(x, y) != invariant.at(x, y);
            if (y > H / 2 + 2) datadiff += differs;
            // Left of the origin beyond the largest angle of the data: model only.
            if (y > 14 * text::lineheight && y < H / 2 - 60 && x < v->plotx - 300) mapdiff += differs;
        }
    EXPECT_GT(datadiff, 1000);
    EXPECT_EQ(mapdiff, 0);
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
