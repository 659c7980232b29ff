/*
 * Runs the display start-up against the headless platform, which records the calls made on it and
 * can be told to fail chosen ones. Fixtures derived from DisplayTest supply the display modes
 * through config(). A test first arms failures on h, then calls startgraphics, then reads the
 * globals in display, the recorded calls and the log. Fatal paths run as exit tests in a child
 * process, so the parent's globals stay untouched, while the log the child wrote is read back by
 * the parent.
 */
#include "display/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "display/errorlog.h"
#include "tests/display/displayfixture.h"

namespace dp = display;
namespace hl = platform::headless;
using testsupport::DisplayTest;

namespace {

// Counts the calls that begin with prefix: rfind starting at 0 can match only at the front. A
// short prefix such as "restore" therefore also counts calls that carry arguments after the word.
int count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<int>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

TEST(ModeSearch, WidestWinsThenTallestRegardlessOfDepth) {
    struct Case {
        std::vector<platform::DisplayMode> modes;
        std::uint32_t width, height;
    };
    const Case cases[] = {
        {{{1024, 768, 32}, {1600, 1200, 16}, {1600, 900, 8}, {1280, 1024, 32}}, 1600, 1200},
        {{{800, 600, 8}, {800, 640, 8}, {800, 480, 8}}, 800, 640},
        {{{1280, 720, 8}, {1024, 1400, 8}}, 1280, 720},  // narrower never wins, however tall
        {{{640, 480, 8}, {640, 480, 32}}, 640, 480},
    };
    for (const auto& c : cases) {
        // considermode keeps its best in these globals from call to call. Without the reset, the
        // 1600 of the first case would still beat the 800 of the second.
        dp::bestwidth = dp::bestheight = 0;
        // Every mode returns true, also one that does not improve on the best. In the first case
        // 1024x768 is taken, 1600x1200 replaces it by width, 1600x900 ties on width but is lower,
        // and 1280x1024 is narrower.
        for (const auto& m : c.modes) EXPECT_TRUE(dp::considermode(m, nullptr));
        EXPECT_EQ(dp::bestwidth, c.width);
        EXPECT_EQ(dp::bestheight, c.height);
    }
}

class BigModes : public DisplayTest {
  protected:
    // The largest size is listed at 16 and at 8 bits and the desktop has it at 32, so the size
    // alone cannot show that the mode was changed; the test has to look at the bits per pixel too.
    hl::Config config() override {
        hl::Config c;
        c.modes = {
            {1024, 768, 8}, {1600, 1200, 16}, {1600, 1200, 8}, {1600, 900, 8}, {1280, 1024, 8}};
        c.desktop = {1600, 1200, 32};
        return c;
    }
};

TEST_F(BigModes, LargestModeOpensInEightBitWithTheDefaultPalette) {
    // Width and height both 0 ask for the search of the largest mode. The 1 asks for one byte per
    // pixel and the last 0 for a single bank.
    dp::startgraphics(0, 0, "VESK caption", 1, 0);
    EXPECT_EQ(dp::screenwidth, 1600);
    EXPECT_EQ(dp::screenheight, 1200);
    EXPECT_EQ(dp::bytesperpixel, 1);
    EXPECT_EQ(h->mode().bitsperpixel, 8);
    EXPECT_TRUE(h->exclusive());
    EXPECT_FALSE(h->cursorshown());
    EXPECT_EQ(h->windowcaption(), "VESK caption");
    ASSERT_NE(dp::shadpixels, nullptr);
    // Only a lower bound holds: the pitch may include padding, so code must step rows by shadpitch
    // and not by the width.
    EXPECT_GE(dp::shadpitch, 1600);
    EXPECT_NE(dp::putpixel, nullptr);
    // The mode is set twice: by the search, then again with exclusive use.
    EXPECT_EQ(count(h->calls(), "setdisplaymode 1600x1200x8"), 2);
    // The palette object holds the default palette, flags included.
    std::array<platform::PaletteEntry, 256> entries{};
    ASSERT_EQ(h->getpaletteentries(dp::paletteobject, entries), platform::ok);
    // Refills paletteentries after the object's entries were copied out, so the comparison is with
    // a fresh default table and not with whatever start-up left in the global.
    dp::setdefaultpalette();
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(entries[i].red, dp::paletteentries[i].red) << i;
        EXPECT_EQ(entries[i].green, dp::paletteentries[i].green) << i;
        EXPECT_EQ(entries[i].blue, dp::paletteentries[i].blue) << i;
        EXPECT_EQ(entries[i].flags, 4) << i;
    }
    // The screen shows colour 0 and shad is clear.
    EXPECT_EQ(h->presentcount(), 1);
    EXPECT_EQ(h->screenrgb(1599, 1199), 0u);
    EXPECT_EQ(dp::getpixel(1599, 1199), 0);
}

TEST_F(BigModes, ChosenModeThatCannotBeSetIsFatalAndNothingSmallerIsTried) {
    // The search still picks 1600x1200, because the refusal comes only when the mode is set.
    h->failmode(1600, 1200, 8);
    EXPECT_EXIT(dp::startgraphics(0, 0, "c", 1, 0), testing::ExitedWithCode(1),
                "\\[Oh sod it\\]: Going to exclude 1600x1200 ");
    const std::string text = log();
    EXPECT_NE(
        text.find(
            "Directdraw error DDERR_UNSUPPORTEDMODE @ -directxsetup,8bit - setting display mode\n"),
        std::string::npos);
    // One attempt, then the fatal line: no smaller mode was tried.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_NE(text.find(" Going to exclude 1600x1200\n"), std::string::npos);
}

class TrueColourModes : public DisplayTest {
  protected:
    // No 8-bit mode is offered, and 640x480 is listed at 32 bits only.
    hl::Config config() override {
        hl::Config c;
        c.modes = {{800, 600, 24}, {800, 600, 32}, {640, 480, 32}};
        return c;
    }
};

TEST_F(TrueColourModes, TwentyFourBitsWhenTheDisplayTakesThemElseThirtyTwo) {
    dp::startgraphics(0, 0, "c", 4, 0);
    EXPECT_EQ(dp::screenwidth, 800);
    EXPECT_EQ(dp::bytesperpixel, 3);
    EXPECT_GE(dp::shadpitch, 800 * 3);
    // The coordinates are the last pixel of 800x600. The three bytes of the colour differ, so a
    // byte lost or misplaced on one side only shows in the value read back.
    dp::putpixel(799, 599, 0x123456);
    EXPECT_EQ(dp::getpixel(799, 599), 0x123456);
}

TEST_F(TrueColourModes, OnlyThirtyTwoBitsGivesFourBytesPerPixel) {
    // With 24 bits refused, start-up goes on to 32. The empty log below shows that this refusal is
    // not reported, unlike the refused 8-bit mode in BigModes.
    h->failmode(640, 480, 24);
    dp::startgraphics(640, 480, "c", 0, 0);  // any depth but 1 asks for true colour
    EXPECT_EQ(dp::bytesperpixel, 4);
    EXPECT_EQ(h->mode().bitsperpixel, 32);
    EXPECT_EQ(log(), "");
}

class Startup : public DisplayTest {};

TEST_F(Startup, ZeroHeightMakesTheWindowAndStops) {
    // Only the height is 0 here. This does not start a mode search as two zeros do; start-up
    // returns after the window, before a display is created.
    dp::startgraphics(640, 0, "c", 1, 0);
    EXPECT_NE(dp::window, platform::Window::none);
    EXPECT_EQ(dp::screenwidth, 640);
    EXPECT_EQ(dp::screenheight, 0);
    EXPECT_EQ(dp::shadpixels, nullptr);
    EXPECT_EQ(count(h->calls(), "createdisplay"), 0);
    EXPECT_EQ(h->presentcount(), 0);
}

TEST_F(Startup, TwoBanksAreBothLockedWithTheirOwnPitch) {
    dp::startgraphics(800, 600, "c", 1, 1);
    ASSERT_NE(dp::shadpixels, nullptr);
    ASSERT_NE(dp::backpixels, nullptr);
    EXPECT_NE(dp::shadpixels, dp::backpixels);
    EXPECT_GE(dp::backpitch, 800);
    // The three are the primary, shad and back.
    EXPECT_EQ(h->livesurfaces(), 3);
}

TEST_F(Startup, PaletteThatCannotBeMadeIsLoggedAndTheDisplayStillOpens) {
    // Fixes the clock so that the time stamp at the start of the log line can be compared exactly.
    h->settime({2008, 3, 5, 14, 3, 22});
    h->fail(platform::headless::Op::createpalette);
    dp::startgraphics(640, 480, "c", 1, 0);
    EXPECT_EQ(log(),
              "2008-Mar-05 14:03:22 Directdraw error DDERR_GENERIC @ -directxsetup,8bit - "
              "creating palette\n");
    EXPECT_NE(dp::shadpixels, nullptr);
    // The palette stays none and start-up carries on. Failing to apply a palette that was made is
    // fatal instead, as the PrimaryPalette row shows.
    EXPECT_EQ(dp::paletteobject, platform::Palette::none);
}

TEST_F(Startup, LostPrimaryIsRestored) {
    // The argument says whether a restore will succeed; with false the same loss ends the program,
    // as the last test shows.
    h->losenextprimary(true);
    dp::startgraphics(640, 480, "c", 1, 0);
    EXPECT_EQ(h->islost(dp::primarysurface), platform::ok);
    EXPECT_EQ(count(h->calls(), "restore"), 1);
}

TEST_F(Startup, ReleaseGivesEverythingBackInOrder) {
    dp::startgraphics(640, 480, "c", 1, 1);
    // Remembers how many calls start-up made, so that only those of the release are compared.
    const std::size_t before = h->calls().size();
    dp::releasedirectx();
    const std::vector<std::string> tail(h->calls().begin() + static_cast<long>(before),
                                        h->calls().end());
    // Surfaces go before the palette and the display goes last. Both banks are recorded under the
    // same name, so the list does not tell which of them went first.
    EXPECT_EQ(tail, (std::vector<std::string>{"releasesurface primary", "releasesurface bank",
                                              "releasesurface bank", "releasepalette",
                                              "releasedisplay"}));
    EXPECT_EQ(dp::shadpixels, nullptr);
    EXPECT_EQ(h->livesurfaces(), 0);
    dp::releasedirectx();  // nothing held: nothing to do
    EXPECT_EQ(h->calls().size(), before + 5);
}

// Fatal failures of the start-up, each with the text the user is shown.
struct FatalCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    // The value count means that no failure is armed.
    hl::Op op;
    platform::Result code;
    // How many calls of op succeed before the failing one. Surfaces are created in the order
    // primary, shad, back, so 0, 1 and 2 pick them in turn; locks start with shad at 0.
    int skip;
    // The height is derived as three quarters of this: 640 gives 480, and 0 gives 0, which asks
    // for the mode search.
    std::int32_t width;
    std::int32_t depth;
    std::int32_t twobanks;
    const char* text;
};

// Found by the test library through the argument's type; without it a failing case would be
// printed as raw bytes.
void PrintTo(const FatalCase& c, std::ostream* os) {
    *os << c.name;
}

class StartupFailure : public DisplayTest, public testing::WithParamInterface<FatalCase> {};

TEST_P(StartupFailure, IsFatalWithItsText) {
    const FatalCase& c = GetParam();
    if (c.op != hl::Op::count) h->fail(c.op, c.code, 1, c.skip);
    // The text is used here as a regular expression and below as a plain substring of the log. A
    // new row must therefore avoid characters that are special in a pattern, such as brackets, or
    // one of the two checks fails.
    EXPECT_EXIT(dp::startgraphics(c.width, c.width * 3 / 4, "c", c.depth, c.twobanks),
                testing::ExitedWithCode(1),
                std::string("\\[Oh sod it\\]: ") + c.text +
                    " \\(display released, 0 surfaces, 0 palettes\\)");
    EXPECT_NE(log().find(c.text), std::string::npos);
}

// The last row arms nothing: 1000 gives 1000x750, which is not a listed mode, and the error first
// surfaces when shad is locked.
const FatalCase fatalcases[] = {
    {"RegisterClass", hl::Op::registerclass, platform::err_generic, 0, 640, 1, 0,
     "Couldn't register window class"},
    {"CreateWindow", hl::Op::createwindow, platform::err_generic, 0, 640, 1, 0,
     "Couldn't create a window"},
    {"CreateDisplay", hl::Op::createdisplay, platform::err_outofmemory, 0, 640, 1, 0,
     "Directdraw error DDERR_OUTOFMEMORY @ directxsetup - creating DirectDraw"},
    {"CooperativeLevel", hl::Op::setcooperativelevel, platform::err_generic, 0, 640, 1, 0,
     "Directdraw error DDERR_GENERIC @ directxsetup - setting cooperative level"},
    {"Primary", hl::Op::createsurface, platform::err_generic, 0, 640, 1, 0,
     "Directdraw error DDERR_GENERIC @ directxsetup - creating primary surface"},
    {"PrimaryPalette", hl::Op::setpalette, platform::err_generic, 0, 640, 1, 0,
     "Directdraw error DDERR_GENERIC @ directxsetup,8bit - applying palette to surface"},
    {"Shad", hl::Op::createsurface, platform::err_outofmemory, 1, 640, 1, 0,
     "Directdraw error DDERR_OUTOFMEMORY @ makebank - creating shad"},
    {"ShadPalette", hl::Op::setpalette, platform::err_generic, 1, 640, 1, 0,
     "Directdraw error DDERR_GENERIC @ makebank,8bit - setting palette on shad"},
    {"ShadLock", hl::Op::lock, platform::err_surfacelost, 0, 640, 1, 0,
     "Directdraw error DDERR_SURFACELOST @ makebank - locking shad"},
    {"BanksShad", hl::Op::createsurface, platform::err_generic, 1, 640, 1, 1,
     "Directdraw error DDERR_GENERIC @ makebanks - creating shad"},
    {"BanksShadLock", hl::Op::lock, platform::err_generic, 0, 640, 1, 1,
     "Directdraw error DDERR_GENERIC @ makebanks - locking shad"},
    {"BanksBack", hl::Op::createsurface, platform::err_generic, 2, 640, 1, 1,
     "Directdraw error DDERR_GENERIC @ makebanks - creating back"},
    {"BanksBackPalette", hl::Op::setpalette, platform::err_generic, 2, 640, 1, 1,
     "Directdraw error DDERR_GENERIC @ makebanks,8bit - setting palette on back"},
    {"BanksBackLock", hl::Op::lock, platform::err_generic, 1, 640, 1, 1,
     "Directdraw error DDERR_GENERIC @ makebanks - locking back"},
    {"NoModes", hl::Op::enumdisplaymodes, platform::err_generic, 0, 0, 1, 0,
     "No display mode available to choose from"},
    {"ExplicitSizeNotAMode", hl::Op::count, platform::ok, 0, 1000, 1, 0,
     "Directdraw error DDERR_INVALIDPIXELFORMAT @ makebank - locking shad"},
};
INSTANTIATE_TEST_SUITE_P(Steps, StartupFailure, testing::ValuesIn(fatalcases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, UnrestorableLostPrimaryIsFatal) {
    h->losenextprimary(false);
    EXPECT_EXIT(dp::startgraphics(640, 480, "c", 1, 0), testing::ExitedWithCode(1),
                "Directdraw error DDERR_SURFACELOST @ ddunlosesurface");
}

}  // namespace
