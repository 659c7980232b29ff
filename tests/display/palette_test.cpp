/*
 * Checks the 256-colour palette as bytes in the shared table paletteentries and as floats written
 * to three arrays that the caller supplies. The table is global and outlives each test, so the
 * tests that read it fill it first.
 */
#include "display/palette.h"

#include <gtest/gtest.h>

#include <array>

namespace dp = display;

namespace {

struct Rgb {
    int index, red, green, blue;
};

TEST(Palette, DefaultBytesFollowTheBitGreyAndCubeRules) {
    // The filler 9s make any entry or flags byte that setdefaultpalette leaves unwritten fail
    // below.
    dp::paletteentries.fill({9, 9, 9, 9});
    dp::setdefaultpalette();
    // From 40 on, the index is 40 + red + 6 * green + 36 * blue in steps of 51: 161 - 40 = 121 = 1
    // + 6 * 2 + 36 * 3, giving 51, 102, 153.
    const Rgb cases[] = {
        {0, 0, 0, 0},     {1, 0, 0, 128},      {2, 0, 128, 0},      {4, 128, 0, 0},
        {6, 128, 128, 0}, {7, 128, 128, 128},  {8, 0, 0, 0},        {9, 0, 0, 255},
        {12, 255, 0, 0},  {14, 255, 255, 0},   {15, 255, 255, 255}, {16, 0, 0, 0},
        {17, 11, 11, 11}, {39, 253, 253, 253}, {40, 0, 0, 0},       {41, 51, 0, 0},
        {46, 0, 51, 0},   {76, 0, 0, 51},      {161, 51, 102, 153}, {255, 255, 255, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const auto& e = dp::paletteentries[c.index];
        EXPECT_EQ(e.red, c.red);
        EXPECT_EQ(e.green, c.green);
        EXPECT_EQ(e.blue, c.blue);
    }
    for (const auto& e : dp::paletteentries) EXPECT_EQ(e.flags, dp::pc_nocollapse);
}

TEST(Palette, DefaultFloatsDifferFromBytesAtIndexEightAndTheGreyRamp) {
    std::array<float, 256> r{}, g{}, b{};
    dp::defaultpalettergb(r.data(), g.data(), b.data());
    struct F {
        int index;
        float red, green, blue;
    };
    // Grey is (index - 16) / 23 here, so 39 reaches 1, while its byte form stops at 23 * 11 = 253.
    const F cases[] = {
        {0, 0, 0, 0},
        {1, 0, 0, 0.5f},
        {4, 0.5f, 0, 0},
        {7, 0.5f, 0.5f, 0.5f},
        {8, 0.25f, 0.25f, 0.25f},
        {12, 1, 0, 0},
        {15, 1, 1, 1},
        {16, 0, 0, 0},
        {39, 1, 1, 1},
        {17, 1.0f / 23, 1.0f / 23, 1.0f / 23},
        {161, float(0.2 * 1), float(0.2 * 2), float(0.2 * 3)},
        {255, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_FLOAT_EQ(r[c.index], c.red);
        EXPECT_FLOAT_EQ(g[c.index], c.green);
        EXPECT_FLOAT_EQ(b[c.index], c.blue);
    }
    EXPECT_EQ(r[39], 1.0f);  // exactly, not just nearly
}

TEST(Palette, PaletteRgbDividesBy256) {
    dp::setdefaultpalette();
    dp::paletteentries[200] = {255, 128, 0, 4};
    dp::paletteentries[3] = {1, 2, 3, 4};
    std::array<float, 256> r{}, g{}, b{};
    dp::palettergb(r.data(), g.data(), b.data());
    // Dividing by a power of two is exact, so plain equality works; byte 255 gives 255 / 256, not
    // 1.
    EXPECT_EQ(r[200], 0.99609375f);
    EXPECT_EQ(g[200], 0.5f);
    EXPECT_EQ(b[200], 0.0f);
    EXPECT_EQ(r[3], 1.0f / 256);
    EXPECT_EQ(g[3], 2.0f / 256);
    EXPECT_EQ(b[3], 3.0f / 256);
}

}  // namespace
