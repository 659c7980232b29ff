/*
 * Draws small sprites and single pixels into a guarded bank and compares the bytes written with
 * values worked out independently. In 8-bit mode the expected values come from the mixing tables,
 * at 3 and 4 bytes per pixel from plain channel arithmetic. The writers are installed first, then
 * setblendmode decides what glyphwriter and pixelwriter do. That mode is global and outlives a
 * test, so mode 3 is put back afterwards. The remaining tests cover wrapped, clipped and far-off
 * positions.
 */
#include "blend/writers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "blend/mixtables.h"
#include "tests/blend/blendfixture.h"

using blend::inversetable;
using blend::multiplytable;
using blend::screentable;

namespace {

// Registered before the tests start, because building the tables reads and writes the cache file
// in the current directory. GoogleTest owns and deletes the environment.
const auto* scratch = ::testing::AddGlobalTestEnvironment(new blendtest::ScratchDirectory);

// A 3 x 2 sprite: values 0 and 255 and four grey-ramp and colour values.
const std::vector<std::uint8_t> sprite8 = {3, 2, 30, 0, 255, 39, 100, 16};

// Runs with the default palette's tables built, since the expected values are looked up in the
// same tables.
class Writers8 : public ::testing::Test {
  protected:
    void SetUp() override {
        blendtest::defaulttables();
        // defaulttables restores the depth it found, so 8-bit mode must be chosen here, before the
        // writers are installed.
        display::bytesperpixel = 1;
        // Emptied so that a multiplypixel called later can only have been set after this point.
        blend::multiplypixel = nullptr;
        blend::installblendwriters();
    }
    void TearDown() override { blend::setblendmode(3); }
    // A bank whose pixels differ from each other, so that swapped axes show.
    void paint(blendtest::Bank& bank) {
        // On the largest painted bank, 10 x 6, the values reach 40 + 63 + 145 = 248, so they
        // neither wrap nor hit the special index 255.
        for (int y = 0; y < bank.height(); ++y)
            for (int x = 0; x < bank.width(); ++x) bank(x, y) = std::uint8_t(40 + 7 * x + 29 * y);
    }
};

// In expected, d is the bank pixel before drawing, s the sprite pixel and k the text colour. With
// drawszero a sprite 0 is written too: mode 1 then gives multiplytable[k][0], which is black.
struct Rule {
    int mode;
    bool drawszero;
    int (*expected)(int d, int s, int k);
};

TEST_F(Writers8, EverySpriteRuleOfTheFourModes) {
    const Rule rules[] = {
        {1, true, [](int, int s, int k) { return int(multiplytable[k][s]); }},
        {2, false,
         [](int d, int s, int k) {
             // The inverse turns a sprite 0 into white, and screening keeps it white, so the bank
             // would be multiplied by white. Skipping zeros therefore loses nothing visible.
             return int(multiplytable[d][screentable[k][inversetable[s]]]);
         }},
        {3, false, [](int d, int s, int k) { return int(screentable[d][multiplytable[k][s]]); }},
        {4, false,
         [](int d, int s, int k) {
             // The sprite acts as its own mask: its inverse dims the bank, then the tinted sprite
             // is screened on top.
             return int(screentable[multiplytable[d][inversetable[s]]][multiplytable[k][s]]);
         }},
    };
    const int colour = 14;  // yellow
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.mode);
        blendtest::Bank bank(10, 6);
        paint(bank);
        blend::setblendmode(rule.mode);
        EXPECT_EQ(blend::blendmode, rule.mode);
        blend::glyphwriter(4, 2, sprite8.data(), colour);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x) {
                // Recomputed from the paint formula because the bank has already been drawn over.
                const int before = 40 + 7 * x + 29 * y;
                const int sx = x - 4, sy = y - 2;
                int want = before;
                if (sx >= 0 && sx < 3 && sy >= 0 && sy < 2) {
                    // The first two bytes are width and height. Bank pixel (5, 3) is sprite pixel
                    // (1, 1), so it reads sprite8[2 + 3 + 1] = 100.
                    const int s = sprite8[2 + sy * 3 + sx];
                    if (s != 255 && (s != 0 || rule.drawszero))
                        want = rule.expected(before, s, colour);
                }
                ASSERT_EQ(bank(x, y), want) << x << "," << y;
            }
        EXPECT_TRUE(bank.outsideuntouched());
    }
}

TEST_F(Writers8, ScreenOverBlackIsTheTintedGlyph) {
    // The bank is all 0, and screening with black returns the tint unchanged, leaving only the
    // multiply step to see.
    blendtest::Bank bank(4, 3);
    blend::setblendmode(3);
    blend::glyphwriter(0, 0, sprite8.data(), 11);
    EXPECT_EQ(bank(0, 0), multiplytable[11][30]);
    EXPECT_EQ(bank(1, 1), multiplytable[11][100]);
}

TEST_F(Writers8, WhiteBankPixelStaysWhiteUnderScreenedText) {
    blendtest::Bank bank(4, 3, 1, 255);
    blend::setblendmode(3);
    blend::glyphwriter(0, 0, sprite8.data(), 14);
    EXPECT_EQ(bank(0, 0), 15);      // white screened with anything is white
    EXPECT_EQ(bank(1, 0), 255);     // transparent pixel: untouched
    blend::screenpixel(3, 2, 255);  // colour 255 looked up as white too
    EXPECT_EQ(bank(3, 2), 15);
}

TEST_F(Writers8, PixelWritersOfMultiplyAndScreen) {
    blendtest::Bank bank(5, 4);
    paint(bank);
    const int d = bank(2, 1);
    blend::multiplypixel(2, 1, 12);
    EXPECT_EQ(bank(2, 1), multiplytable[d][12]);
    const int e = bank(3, 1);
    blend::screenpixel(3, 1, 12);
    EXPECT_EQ(bank(3, 1), screentable[e][12]);

    blend::setblendmode(3);
    paint(bank);
    blend::pixelwriter(1, 1, 0);  // colour 0 is skipped
    EXPECT_EQ(bank(1, 1), 40 + 7 + 29);
    // One step beyond each of the four edges; the check at the end proves that these calls wrote
    // nothing outside.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {5, 0}, {0, 4}}) blend::pixelwriter(x, y, 12);
    blend::pixelwriter(4, 3, 12);
    EXPECT_EQ(bank(4, 3), screentable[40 + 28 + 87][12]);
    blend::setblendmode(2);
    blend::pixelwriter(0, 3, 12);
    blend::pixelwriter(-1, 3, 12);
    EXPECT_EQ(bank(0, 3), multiplytable[40 + 87][12]);
    EXPECT_TRUE(bank.outsideuntouched());
    blend::setblendmode(1);
    EXPECT_EQ(blend::pixelwriter, display::putpixel);
    blend::setblendmode(4);
    EXPECT_EQ(blend::pixelwriter, display::putpixel);
    // Other modes are stored but change no slot.
    blend::setblendmode(7);
    EXPECT_EQ(blend::blendmode, 7);
    EXPECT_EQ(blend::pixelwriter, display::putpixel);
}

TEST_F(Writers8, PlacementWrapsNegativeCoordinatesAndRowsPastTheBottom) {
    const std::vector<std::uint8_t> block = {2, 3, 30, 30, 30, 30, 30, 30};
    const std::uint8_t ink = multiplytable[15][30];
    {
        // x = -3 on a 10-wide bank starts at column 7.
        blendtest::Bank bank(10, 6);
        blend::setblendmode(3);
        // Negative coordinates have the bank size added: -3 + 10 = 7 and -6 + 6 = 0.
        blend::glyphwriter(-3, -6, block.data(), 15);
        EXPECT_EQ(bank(7, 0), ink);
        EXPECT_EQ(bank(8, 2), ink);
        EXPECT_EQ(bank(6, 0), 0);
    }
    {
        // Starting on the last row: rows 2 and 3 of the sprite move up by 5 rows.
        blendtest::Bank bank(10, 6);
        // Mode 3 is still set from the block above. Sprite rows aimed at 6 and 7 land on 1 and 2,
        // so row 0 must stay clear.
        blend::glyphwriter(3, 5, block.data(), 15);
        EXPECT_EQ(bank(3, 5), ink);
        EXPECT_EQ(bank(3, 1), ink);
        EXPECT_EQ(bank(4, 2), ink);
        EXPECT_EQ(bank(3, 0), 0);
        EXPECT_TRUE(bank.outsideuntouched());
    }
    {
        // A row past the right edge runs on linearly (into the row padding here,
        // the next row where the pitch equals the width), never past the bank.
        blendtest::Bank bank(10, 6);
        blend::glyphwriter(9, 0, block.data(), 15);
        EXPECT_EQ(bank(9, 0), ink);
        // Byte 10 is the first padding byte and held the guard value, so the ink is screened over
        // that. This is why only the outer guards are checked below.
        EXPECT_EQ(bank.row(0)[10], screentable[blendtest::Bank::guard][ink]);
        EXPECT_EQ(bank(9, 1), ink);
        EXPECT_TRUE(bank.guardsuntouched());
    }
}

TEST_F(Writers8, FarOffStartsNeverWriteOutsideTheBank) {
    const std::vector<std::uint8_t> block = {2, 2, 30, 30, 30, 30};
    // Only the guards matter here, not where the sprite lands. For the last start, the row times
    // the 15-byte pitch no longer fits in a 32-bit int.
    for (int mode = 1; mode <= 4; ++mode)
        for (auto [x, y] :
             {std::pair{-1000, 0}, {0, -1000}, {1000, 2}, {3, 1000}, {1 << 30, 1 << 30}}) {
            blendtest::Bank bank(10, 6);
            blend::setblendmode(mode);
            blend::glyphwriter(x, y, block.data(), 15);
            EXPECT_TRUE(bank.guardsuntouched()) << mode << " " << x << "," << y;
        }
}

// ---- true colour ----

TEST(WritersTrueColour, ChannelArithmeticOfEveryModeAndPixelWriter) {
    // Sprite pixel channels, bank channels and colour channels all differ.
    const std::vector<std::uint8_t> sprite = {2, 1, 200, 100, 255, 0x56, 0x34, 0x12};
    const int s[3] = {200, 100, 255};
    // The colour's lowest byte belongs to the first channel in memory: 0xFF8040 gives 0x40, 0x80,
    // 0xFF.
    const int k[3] = {0x40, 0x80, 0xFF};
    const std::int32_t colour = 0xFF8040;
    const int d[3] = {10, 120, 250};
    // Shifting by 8 stands in for dividing by 255, so results round down. First channel in mode 3:
    // 64 x 200 >> 8 = 50, 205 x 245 >> 8 = 196, and 255 - 196 = 59.
    auto mix = [](int mode, int s, int d, int k) {
        switch (mode) {
            case 1:
                return (k * s) >> 8;
            case 2:
                return (d * (255 - (((255 - k) * s) >> 8))) >> 8;
            case 3:
                return 255 - (((255 - ((k * s) >> 8)) * (255 - d)) >> 8);
            default:
                return 255 - (((255 - ((d * (255 - s)) >> 8)) * (255 - ((k * s) >> 8))) >> 8);
        }
    };
    for (int bpp : {3, 4})
        for (int mode = 1; mode <= 4; ++mode) {
            SCOPED_TRACE(bpp * 10 + mode);
            blendtest::Bank bank(4, 2, bpp);
            for (int x = 0; x < 2; ++x)
                for (int c = 0; c < 3; ++c) bank.at(x, 1)[c] = std::uint8_t(d[c]);
            // The fourth byte is no colour channel, and the writers must leave it alone.
            if (bpp == 4) bank.at(0, 1)[3] = 0x77;
            blend::multiplypixel = nullptr;
            blend::installblendwriters();
            blend::setblendmode(mode);
            blend::glyphwriter(0, 1, sprite.data(), colour);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(bank.at(0, 1)[c], mix(mode, s[c], d[c], k[c])) << c;
                EXPECT_EQ(bank.at(1, 1)[c], d[c]);  // transparent triple
            }
            if (bpp == 4) {
                EXPECT_EQ(bank.at(0, 1)[3], 0x77);
            }
            EXPECT_TRUE(bank.outsideuntouched());
        }
    blendtest::Bank bank(2, 1, 4);
    blend::multiplypixel = nullptr;
    blend::installblendwriters();
    bank.at(0, 0)[0] = 255, bank.at(0, 0)[1] = 100, bank.at(0, 0)[2] = 0;
    blend::multiplypixel(0, 0, 0x00FFFF);
    EXPECT_EQ(bank.at(0, 0)[0], 254);  // 255 x 255 >> 8
    EXPECT_EQ(bank.at(0, 0)[1], 99);
    EXPECT_EQ(bank.at(0, 0)[2], 0);
    // Works on the multiplied values 254, 99 and 0. Because of the shift, screening with a zero
    // channel still adds one: 99 becomes 100 and 0 becomes 1.
    blend::screenpixel(0, 0, 0x0000FF);
    EXPECT_EQ(bank.at(0, 0)[0], 255 - ((1 * 0) >> 8));
    EXPECT_EQ(bank.at(0, 0)[1], 255 - (((255 - 99) * 255) >> 8));
    EXPECT_EQ(bank.at(0, 0)[2], 255 - ((255 * 255) >> 8));
    blend::setblendmode(3);
}

// A full white triple is drawn here, whereas the 8-bit sprite value 255 is transparent.
TEST(WritersTrueColour, TintedCopyOfFullWhiteGives254) {
    blendtest::Bank bank(2, 1, 3);
    blend::multiplypixel = nullptr;
    blend::installblendwriters();
    blend::setblendmode(1);
    const std::vector<std::uint8_t> sprite = {1, 1, 255, 255, 255};
    blend::glyphwriter(0, 0, sprite.data(), 0xFFFFFF);
    EXPECT_EQ(bank.at(0, 0)[0], 254);
    EXPECT_EQ(bank.at(0, 0)[2], 254);
    blend::setblendmode(3);
}

}  // namespace
