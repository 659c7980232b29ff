/*
 * Drives the display through the headless platform h: a test opens a display, queues input or
 * failures on h, pumps with dealwithmessages or presents, then compares the display's globals with
 * what h reports as shown. Drawing goes to the shad bank and reaches the screen only on a present,
 * and key and mouse state changes only in a pump. Iconising tears the display down and restoring
 * rebuilds it, so the later tests check what survives that cycle.
 */
#include "display/present.h"

#include <gtest/gtest.h>

#include "display/errorlog.h"
#include "platform/vkeys.h"
#include "tests/display/displayfixture.h"

namespace dp = display;
namespace hl = platform::headless;
using hl::Event;
using testsupport::DisplayTest;

namespace {

class Present : public DisplayTest {
  protected:
    // Zero twobanks is enough for most tests; the one that also uses backpixels passes 1.
    void open(std::int32_t twobanks = 0) { dp::startgraphics(640, 480, "c", 1, twobanks); }
};

TEST_F(Present, ShowandclearShowsTheFrameThenClearsShad) {
    open();
    dp::putpixel(5, 7, 12);      // red
    dp::putpixel(639, 479, 41);  // cube (51, 0, 0)
    const int before = h->presentcount();
    // The argument is the colour left in shad after the present, which is why pixel (5, 7) reads 0
    // below.
    dp::showandclear(0);
    EXPECT_EQ(h->presentcount(), before + 1);
    EXPECT_EQ(h->screenrgb(5, 7), 0xFF0000u);
    // The mirrored position must stay black, which catches swapped x and y.
    EXPECT_EQ(h->screenrgb(7, 5), 0u);
    EXPECT_EQ(h->screenrgb(639, 479), 0x330000u);
    EXPECT_EQ(dp::getpixel(5, 7), 0);
    ASSERT_NE(dp::shadpixels, nullptr);  // locked again after the copy
}

TEST_F(Present, ClearscreenClearsScreenAndShad) {
    open();
    dp::fillrect(0, 0, 640, 480, 9);
    // Unlike showandclear, this leaves shad as drawn; clearscreen below must then change both
    // screen and shad.
    dp::showshad();
    EXPECT_EQ(h->screenrgb(100, 100), 0x0000FFu);
    dp::clearscreen(15);
    EXPECT_EQ(h->screenrgb(100, 100), 0xFFFFFFu);
    EXPECT_EQ(dp::getpixel(100, 100), 15);
}

TEST_F(Present, ShowshadWithoutADisplayDoesNothing) {
    dp::showshad();
    dp::showandclear(0);
    EXPECT_EQ(h->presentcount(), 0);
    // No display was opened, so neither call may reach the platform at all.
    EXPECT_TRUE(h->calls().empty());
}

TEST_F(Present, LostScreenShowsNothingAndTheProgramGoesOn) {
    open();
    h->loseallsurfaces(true);
    const int before = h->presentcount();
    dp::showandclear(0);
    EXPECT_EQ(h->presentcount(), before);
    // Lost surfaces are an expected condition: the frame is dropped without an error being logged.
    EXPECT_EQ(log(), "");
}

TEST_F(Present, KeyPressedThenHeld) {
    open();
    h->keydown('F');
    EXPECT_EQ(dp::dealwithmessages(), 0);
    // Bit 0x80 means down. A press is new when it is set in keys but not in oldkeys; the second
    // pump, with no new input, moves it into both.
    EXPECT_TRUE(dp::keys['F'] & 0x80);
    EXPECT_FALSE(dp::oldkeys['F'] & 0x80);
    EXPECT_EQ(dp::dealwithmessages(), 0);
    EXPECT_TRUE(dp::keys['F'] & 0x80);
    EXPECT_TRUE(dp::oldkeys['F'] & 0x80);
    h->keyup('F');
    dp::dealwithmessages();
    EXPECT_FALSE(dp::keys['F'] & 0x80);
    EXPECT_TRUE(dp::keys['F'] & 0x01);  // toggled by the one press
    EXPECT_FALSE(dp::keys['G'] & 0x80);
}

TEST_F(Present, SidedKeysAlsoSetTheGenericCode) {
    open();
    h->keydown(platform::vk_rshift);
    dp::dealwithmessages();
    EXPECT_TRUE(dp::keys[platform::vk_shift] & 0x80);
    EXPECT_TRUE(dp::keys[platform::vk_rshift] & 0x80);
    EXPECT_FALSE(dp::keys[platform::vk_lshift] & 0x80);
}

TEST_F(Present, MouseMessagesSetPositionAndButtonsOnceTheLatchIsOff) {
    open();
    // A button held from the start is not seen ...
    h->press(hl::leftbutton);
    h->mousemove(100, 200);
    dp::dealwithmessages();
    EXPECT_EQ(dp::mousex, 100);
    EXPECT_EQ(dp::mousey, 200);
    // The latch hides the buttons but not the position, so a click that began before the program
    // was ready is not taken as input.
    EXPECT_EQ(dp::mousebuttons, 0);
    EXPECT_EQ(dp::buttonlatch, 1);
    // ... until a message with no button down.
    h->release(hl::leftbutton);
    dp::dealwithmessages();
    EXPECT_EQ(dp::buttonlatch, 0);
    h->press(hl::rightbutton);
    dp::dealwithmessages();
    EXPECT_EQ(dp::mousebuttons, 2);
    // Press and release within one pump leave nothing for the frame to see.
    h->release(hl::rightbutton);
    h->press(hl::leftbutton);
    h->release(hl::leftbutton);
    dp::dealwithmessages();
    EXPECT_EQ(dp::mousebuttons, 0);
    // Positions are unsigned 16-bit values.
    h->mousemove(-1, 70000);
    dp::dealwithmessages();
    EXPECT_EQ(dp::mousex, 65535);
    // Only the low 16 bits are kept: 70000 - 65536 = 4464, and -1 becomes 65535.
    EXPECT_EQ(dp::mousey, 70000 - 65536);
}

TEST_F(Present, QuitRequestReturnsOne) {
    open();
    h->mousemove(3, 4);
    h->quit();
    h->mousemove(9, 9);
    EXPECT_EQ(dp::dealwithmessages(), 1);
    EXPECT_EQ(dp::mousex, 3);  // messages after the quit are left waiting
}

TEST_F(Present, ScriptedFramesArriveOnePerPump) {
    open();
    // Each inner list is the input of one pump. The empty middle one shows that S stays down
    // without a repeated message.
    h->script(
        {{Event::keydown('S'), Event::mousemove(10, 20)}, {}, {Event::keyup('S'), Event::quit()}});
    EXPECT_EQ(dp::dealwithmessages(), 0);
    EXPECT_TRUE(dp::keys['S'] & 0x80);
    EXPECT_EQ(dp::mousey, 20);
    EXPECT_EQ(dp::dealwithmessages(), 0);
    EXPECT_TRUE(dp::keys['S'] & 0x80);
    EXPECT_EQ(dp::dealwithmessages(), 1);
    EXPECT_FALSE(dp::keys['S'] & 0x80);
}

TEST_F(Present, WindowsKeyIconisesAndRestoreKeepsPixelsAndPalette) {
    open();
    // A palette change made on the palette object must survive as well.
    std::array<platform::PaletteEntry, 256> entries{};
    // The change goes to the palette object alone, so restoring from the program's own table would
    // lose it.
    h->getpaletteentries(dp::paletteobject, entries);
    entries[77] = {1, 2, 3, 4};
    h->setpaletteentries(dp::paletteobject, entries);
    dp::putpixel(1, 2, 77);
    dp::putpixel(638, 477, 15);
    // With a new pitch the saved pixels must be put back row by row; a flat copy of the old memory
    // would shift every row after the first.
    h->setpitchpadding(100);  // the rebuilt bank gets another pitch
    const std::int32_t oldpitch = dp::shadpitch;

    h->keydown(platform::vk_lwin);
    // The whole cycle runs inside this one call: iconise, sleep while waiting, restore and
    // rebuild.
    EXPECT_EQ(dp::dealwithmessages(), 0);
    EXPECT_GT(h->sleeps(), 0);
    EXPECT_TRUE(h->displayexists());
    EXPECT_FALSE(h->iconic());
    EXPECT_NE(dp::shadpitch, oldpitch);
    EXPECT_TRUE(dp::keys[platform::vk_lwin] & 0x80);  // the snapshot from before the iconise
    EXPECT_EQ(dp::getpixel(1, 2), 77);
    EXPECT_EQ(dp::getpixel(638, 477), 15);
    EXPECT_EQ(dp::getpixel(639, 477), 0);
    dp::showshad();
    // Entry 77 was set to {1, 2, 3}, so this colour shows that both the pixel index and the edited
    // palette came back.
    EXPECT_EQ(h->screenrgb(1, 2), 0x010203u);
    EXPECT_EQ(h->screenrgb(638, 477), 0xFFFFFFu);
    // The same counts as one open display needs: the surfaces and palette from before the iconise
    // must have been released.
    EXPECT_EQ(h->livesurfaces(), 2);
    EXPECT_EQ(h->livepalettes(), 1);
}

TEST_F(Present, ControlEscapeIconisesButEscapeAloneDoesNot) {
    open();
    h->keydown(platform::vk_escape);
    dp::dealwithmessages();
    EXPECT_EQ(h->sleeps(), 0);
    // Escape was never released, so both keys are down in this pump and the pair is recognised.
    h->keydown(platform::vk_rcontrol);
    dp::dealwithmessages();
    EXPECT_GT(h->sleeps(), 0);
}

TEST_F(Present, UserMinimiseAndRestoreKeepBothBanks) {
    open(1);
    dp::putpixel(3, 3, 200);
    // Addresses row 4, column 5 through the pitch, at one byte per pixel.
    dp::backpixels[4 * dp::backpitch + 5] = 99;
    h->minimise();
    // This move arrives between minimise and restore; the last check shows that input is still
    // handled while iconised.
    h->mousemove(1, 1);
    h->restore();
    EXPECT_EQ(dp::dealwithmessages(), 0);
    EXPECT_EQ(dp::getpixel(3, 3), 200);
    EXPECT_EQ(dp::backpixels[4 * dp::backpitch + 5], 99);
    EXPECT_EQ(dp::mousex, 1);
}

TEST_F(Present, QuitWhileIconisedReturnsWithoutRebuilding) {
    open();
    h->minimise();
    h->quit();
    EXPECT_EQ(dp::dealwithmessages(), 1);
    // Quitting while iconised leaves the display torn down, so shadpixels is null and must not be
    // drawn to after a return of 1.
    EXPECT_FALSE(h->displayexists());
    EXPECT_EQ(dp::shadpixels, nullptr);
}

TEST_F(Present, FailedPaletteSaveWhileIconisingIsFatal) {
    open();
    // The failure is set after open so that startup itself succeeds.
    h->fail(hl::Op::getpaletteentries);
    h->minimise();
    // The call runs in a child process, which is expected to exit with status 1. The text is a
    // regular expression, hence the escaped bracket.
    EXPECT_EXIT(dp::dealwithmessages(), testing::ExitedWithCode(1),
                "Directdraw error DDERR_GENERIC @ dealwithmessages,8bit,iconising - saving palette "
                "entries \\(display released");
}

TEST_F(Present, FailedPaletteReloadAfterRestoreIsFatal) {
    open();
    h->fail(hl::Op::setpaletteentries);
    h->minimise();
    // Saving the palette succeeds here, so the run gets through the iconise and stops only when
    // the rebuilt palette is loaded.
    EXPECT_EXIT(dp::dealwithmessages(), testing::ExitedWithCode(1),
                "Directdraw error DDERR_GENERIC @ dealwithmessages,8bit,restoring - reloading "
                "palette entries");
}

}  // namespace
