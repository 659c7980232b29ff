/*
 * Checks the drawing primitives, which are function pointers chosen by installprimitives from
 * bytesperpixel, against small in-memory banks. A TestBank stands in for the display's shad bank;
 * its painted() gives the set of changed pixels, and outsideuntouched() tells whether memory
 * around them was left alone. Tests on SlotDepth run at 1, 3 and 4 bytes per pixel, since each
 * depth has its own clipping to get right.
 */
#include "display/primitives.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/graphics.h"
#include "tests/display/testbank.h"

namespace dp = display;
using testsupport::PixelSet;
using testsupport::TestBank;

namespace {

// block(6, 4, 7, 5) holds four pixels; a second corner before the first gives an empty set.
PixelSet block(int x0, int y0, int x1, int y1) {  // inclusive corners
    PixelSet s;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) s.insert({x, y});
    return s;
}

class SlotDepth : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Depths, SlotDepth, ::testing::Values(1, 3, 4));

TEST_P(SlotDepth, PixelsOutsideTheBankReadAsMinusOneAndAreNotWritten) {
    TestBank bank(7, 5, GetParam());
    // The extreme values must be rejected before any address is worked out from them. The smallest
    // int is written as a subtraction because 2147483648 does not fit in an int.
    const int outside[][2] = {{-1, 0},        {7, 0}, {0, -1}, {0, 5}, {-2147483647 - 1, 2},
                              {3, 2147483647}};
    for (const auto& p : outside) {
        EXPECT_EQ(dp::getpixel(p[0], p[1]), -1);
        dp::putpixel(p[0], p[1], 0x0F0F0F);
    }
    EXPECT_TRUE(bank.painted().empty());
    EXPECT_TRUE(bank.outsideuntouched());
    // The corners are inside.
    dp::putpixel(6, 4, 0x010203);
    dp::putpixel(0, 0, 0x010203);
    EXPECT_EQ(bank.painted(), (PixelSet{{0, 0}, {6, 4}}));
    // At one byte per pixel only the low byte of the colour is stored, so 0x010203 reads back as
    // 3.
    EXPECT_EQ(dp::getpixel(6, 4), GetParam() == 1 ? 0x03 : 0x010203);
}

TEST(Primitives, TrueColourStoresBlueGreenRedAndLeavesTheFourthByte) {
    TestBank bank(4, 2, 4);
    // A marker in the unused byte, to show that a write touches three bytes and not a whole 32-bit
    // word.
    bank.at(2, 1)[3] = 0x77;
    dp::putpixel(2, 1, 0xFF8000);
    EXPECT_EQ(bank.at(2, 1)[0], 0x00);
    EXPECT_EQ(bank.at(2, 1)[1], 0x80);
    EXPECT_EQ(bank.at(2, 1)[2], 0xFF);
    EXPECT_EQ(bank.at(2, 1)[3], 0x77);
    EXPECT_EQ(dp::getpixel(2, 1), 0xFF8000);

    TestBank bank3(4, 2, 3);
    dp::putpixel(1, 0, 0x123456);
    EXPECT_EQ(bank3.at(1, 0)[0], 0x56);
    EXPECT_EQ(bank3.at(1, 0)[2], 0x12);
    EXPECT_EQ(bank3.painted(), (PixelSet{{1, 0}}));
    EXPECT_EQ(dp::getpixel(1, 0), 0x123456);
}

TEST(Primitives, ClearshadSetsEveryByteOfEveryRowToTheLowByte) {
    TestBank bank(5, 3, 1);
    dp::clearshad(300);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < bank.pitch(); ++i) ASSERT_EQ(bank.row(y)[i], 44) << y << "," << i;
    EXPECT_EQ(dp::getpixel(4, 2), 44);
}

TEST(Primitives, UnknownDepthLeavesTheSlotsAsTheyWere) {
    TestBank bank(4, 4, 3);
    // Copies of the current pointers, to compare after a call with a depth that has no primitives.
    // The switch to depth 1 at the end proves that the comparison can tell depths apart.
    const auto put = dp::putpixel;
    const auto rect = dp::fillrect;
    dp::bytesperpixel = 2;
    dp::installprimitives();
    EXPECT_EQ(dp::putpixel, put);
    EXPECT_EQ(dp::fillrect, rect);
    dp::bytesperpixel = 1;
    dp::installprimitives();
    EXPECT_NE(dp::putpixel, put);
}

TEST_P(SlotDepth, FillrectClipsToTheBank) {
    TestBank bank(8, 6, GetParam());
    // The rectangle ends before -2 + 5 = 3, so columns and rows 0 to 2 remain.
    dp::fillrect(-2, -2, 5, 5, 0x0A0B0C);
    EXPECT_EQ(bank.painted(), block(0, 0, 2, 2));
    dp::fillrect(6, 4, 10, 10, 0x0A0B0C);  // past the right and bottom edges
    dp::fillrect(3, 3, 0, 4, 0x0A0B0C);    // width 0
    dp::fillrect(3, 3, 4, -1, 0x0A0B0C);   // negative height
    dp::fillrect(8, 0, 3, 3, 0x0A0B0C);    // starts at the right edge
    // The far edge is -2147483647 + 2147483647 = 0, just short of the bank, so nothing is painted
    // despite the huge size.
    dp::fillrect(-2147483647, -2147483647, 2147483647, 2147483647, 0x0A0B0C);
    PixelSet expect = block(0, 0, 2, 2);
    for (auto p : block(6, 4, 7, 5)) expect.insert(p);
    EXPECT_EQ(bank.painted(), expect);
    EXPECT_TRUE(bank.outsideuntouched());
    if (GetParam() == 4) {
        EXPECT_EQ(bank.at(0, 0)[3], 0);  // fourth byte never written
    }
}

TEST_P(SlotDepth, RectoutlineDrawsBothEdgeColumnsAndRowsInclusive) {
    TestBank bank(10, 8, GetParam());
    // Width is a distance, not a count: 1 + 3 = 4 is drawn as well, giving four columns.
    dp::rectoutline(1, 2, 3, 2, 0x112233);  // columns 1 and 4, rows 2 and 4
    PixelSet expect;
    for (int x = 1; x <= 4; ++x) expect.insert({x, 2}), expect.insert({x, 4});
    expect.insert({1, 3});
    expect.insert({4, 3});
    EXPECT_EQ(bank.painted(), expect);
    dp::rectoutline(5, 5, -1, 2, 0x112233);
    // Its side columns are -3 and 17 and its bottom row is 6 + 5 = 11, all outside a 10 by 8 bank.
    dp::rectoutline(-3, 6, 20, 5, 0x112233);  // only its top row is inside
    for (int x = 0; x < 10; ++x) expect.insert({x, 6});
    EXPECT_EQ(bank.painted(), expect);
    EXPECT_TRUE(bank.outsideuntouched());
}

TEST(Primitives, ClipspriteSkipsTransparentAndOutsidePixels) {
    TestBank bank(4, 3, 1);
    // 3 x 2 image; 255 is transparent.
    const std::uint8_t image[] = {3, 2, 1, 255, 2, 3, 4, 5};
    dp::clipsprite(2, 1, image);
    EXPECT_EQ(bank.painted(), (PixelSet{{2, 1}, {2, 2}, {3, 2}}));
    EXPECT_EQ(*bank.at(2, 1), 1);
    EXPECT_EQ(*bank.at(3, 2), 4);
    // The shift by -1 drops image row 0 and column 0, so 4 lands at (0, 0) and 5 at (1, 0).
    dp::clipsprite(-1, -1, image);  // only the image's bottom-right part lands
    EXPECT_EQ(*bank.at(0, 0), 4);
    EXPECT_EQ(*bank.at(1, 0), 5);
    EXPECT_TRUE(bank.outsideuntouched());

    TestBank bank4(4, 3, 4);
    // Image pixels take three bytes, blue first, even though the bank uses four: 9, 8, 7 becomes
    // 0x070809.
    const std::uint8_t colour[] = {2, 1, 0x56, 0x34, 0x12, 9, 8, 7};  // first pixel transparent
    dp::clipsprite(0, 0, colour);
    EXPECT_EQ(bank4.painted(), (PixelSet{{1, 0}}));
    EXPECT_EQ(dp::getpixel(1, 0), 0x070809);
}

TEST(Primitives, WrapspriteWrapsIntoTheBankWithoutLeavingIt) {
    TestBank bank(4, 3, 1);
    const std::uint8_t image[] = {2, 2, 1, 2, 3, 4};
    // Adding the bank size brings -1 to column 3 and row 2. The rows below do not wrap by a plain
    // remainder: 3 % 3 would give row 0, but row 1 is expected.
    dp::wrapsprite(-1, -1, image);  // starts at (3, 2)
    // Column 4 wraps to column 0 of the same row; row 3 moves up by 2 rows to 1.
    EXPECT_EQ(*bank.at(3, 2), 1);
    EXPECT_EQ(*bank.at(0, 2), 2);
    EXPECT_EQ(*bank.at(3, 1), 3);
    EXPECT_EQ(*bank.at(0, 1), 4);
    EXPECT_EQ(bank.painted().size(), 4u);
    EXPECT_TRUE(bank.outsideuntouched());
}

TEST(Primitives, ScreenSlotsUseTheLockedPrimaryOnly) {
    TestBank bank(4, 3, 1);
    EXPECT_EQ(dp::getscreenpixel(1, 1), -1);  // primary not locked
    dp::putscreenpixel(1, 1, 5);
    std::vector<std::uint8_t> primary(6 * 3, 0);
    dp::screenpixels = primary.data();
    // The pitch is wider than the 4 visible columns, so (1, 2) must be found at 2 * 6 + 1 = 13.
    dp::screenpitch = 6;
    dp::putscreenpixel(1, 2, 5);
    dp::putscreenpixel(4, 0, 5);  // outside
    EXPECT_EQ(primary[2 * 6 + 1], 5);
    EXPECT_EQ(dp::getscreenpixel(1, 2), 5);
    // The pointer is global, so it is cleared before the vector it points into is destroyed; later
    // tests would otherwise see a locked primary in freed memory.
    dp::screenpixels = nullptr;
    dp::screenpitch = 0;
    EXPECT_TRUE(bank.painted().empty());
}

}  // namespace
