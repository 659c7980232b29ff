#include "text/glyphtransforms.h"

#include <gtest/gtest.h>

#include <numeric>

#include "tests/text/textfixture.h"

namespace {

const auto* scratch = ::testing::AddGlobalTestEnvironment(new blendtest::ScratchDirectory);

using texttest::TextTest;

class Transforms : public TextTest {
  protected:
    void SetUp() override {
        TextTest::SetUp();
        font = text::blankfont("test");
    }
    text::Glyph& glyph(int code) { return font->glyphs[code]; }
    void setglyph(int code, int w, int h, std::vector<std::uint8_t> pixels) {
        glyph(code) = text::makeglyph(w, h, 0);
        std::copy(pixels.begin(), pixels.end(), glyph(code).pixels());
    }
    std::vector<std::uint8_t> pixels(int code) {
        const auto& g = glyph(code);
        return {g.pixels(), g.pixels() + g.width() * g.height()};
    }
    text::Font* font = nullptr;
};

TEST_F(Transforms, IntensityAndGreyLevel) {
    const std::vector<std::uint8_t> px = {255, 15, 16, 27, 39, 12};
    const auto v = text::glyphintensity(px.data(), 3, 2);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_FLOAT_EQ(v[3], 11 * 11 * 10 / 2550.0f);
    EXPECT_FLOAT_EQ(v[4], 253 * 10 / 2550.0f);
    EXPECT_FLOAT_EQ(v[5], 0.3f);  // red: 3 x 255 / 2550
    EXPECT_EQ(text::greylevel(0.0f), 16);
    EXPECT_EQ(text::greylevel(0.5f), 27);
    EXPECT_EQ(text::greylevel(1.0f), 39);  // 23.9, not 24: full ink stays on the ramp
    EXPECT_EQ(text::greylevel(1.0000001f), 39);
    EXPECT_EQ(text::greylevel(-0.2f), 16);
}

TEST_F(Transforms, ShrinkSizeAndAreaSums) {
    setglyph(65, 10, 4, std::vector<std::uint8_t>(40, 39));
    text::scaleglyph(*font, 65, 179 / 256.0f, 179 / 256.0f);
    EXPECT_EQ(glyph(65).width(), 7);   // floor(6.99...) + 1
    EXPECT_EQ(glyph(65).height(), 3);  // floor(2.79...) + 1
    // Halving a 4 x 2 glyph whose left half is ink: each target cell takes two
    // source columns, so the ink lands in column 0 at full intensity.
    setglyph(66, 4, 2, {15, 15, 255, 255, 15, 15, 255, 255});
    text::scaleglyph(*font, 66, 0.5f, 0.5f);
    EXPECT_EQ(pixels(66), (std::vector<std::uint8_t>{39, 16, 16, 16, 16, 16}));
}

TEST_F(Transforms, TransparentGlyphShrinksToBlackAndCropsToTransparent) {
    setglyph(65, 4, 4, std::vector<std::uint8_t>(16, 255));
    text::scaleglyph(*font, 65, 0.5f, 0.5f);
    EXPECT_EQ(pixels(65), std::vector<std::uint8_t>(9, 16));
    text::cropglyph(*font, 65, 0.25f);
    EXPECT_EQ(glyph(65).width(), 3);
    EXPECT_EQ(glyph(65).height(), 3);
    EXPECT_EQ(pixels(65), std::vector<std::uint8_t>(9, 255));
}

TEST_F(Transforms, ShrunkDigitsAndGreekLettersAreBrighter) {
    // The same half-covered image as a digit, a Greek letter and a Latin letter.
    const std::vector<std::uint8_t> image = {27, 15, 27, 15, 255, 15};
    for (int code : {int('1'), int('l'), 271}) setglyph(code, 3, 2, image);
    for (int code : {int('1'), int('l'), 271}) text::scaleglyph(*font, code, 0.5f, 0.5f);
    const auto sum = [&](int code) {
        const auto p = pixels(code);
        return std::accumulate(p.begin(), p.end(), 0);
    };
    EXPECT_GT(sum('1'), sum('l'));
    EXPECT_EQ(sum('1'), sum(271));
}

TEST_F(Transforms, EnlargeThresholdsAndShadesEdges) {
    setglyph(65, 4, 4, std::vector<std::uint8_t>(16, 15));
    text::scaleglyph(*font, 65, 2.0f, 2.0f);
    ASSERT_EQ(glyph(65).width(), 9);
    ASSERT_EQ(glyph(65).height(), 9);
    const auto p = pixels(65);
    EXPECT_EQ(p[3 * 9 + 3], 15);  // inside the ink
    // Beyond it: black (0, or 16 where the column-by-column edge pass has met a
    // neighbour it already changed).
    EXPECT_TRUE(p[8 * 9 + 8] == 0 || p[8 * 9 + 8] == 16) << int(p[8 * 9 + 8]);
    // The border between ink and background is shaded from the ramp.
    EXPECT_GE(p[3 * 9 + 7], 16);
    EXPECT_LE(p[3 * 9 + 7], 39);
    // Mixed factors run as two passes: (2, 1) then (1, 0.5).
    setglyph(66, 3, 4, std::vector<std::uint8_t>(12, 15));
    text::scaleglyph(*font, 66, 2.0f, 0.5f);
    EXPECT_EQ(glyph(66).width(), 8);   // 7 after the first pass, + 1 after the second
    EXPECT_EQ(glyph(66).height(), 3);  // 5 after the first pass, then floor(2.5) + 1
    // Sizes beyond one byte are capped.
    setglyph(67, 200, 1, std::vector<std::uint8_t>(200, 15));
    text::scaleglyph(*font, 67, 2.0f, 2.0f);
    EXPECT_EQ(glyph(67).width(), 255);
    EXPECT_EQ(glyph(67).height(), 3);
}

TEST_F(Transforms, CropTrimsRightLeftAndBottomButNeverTheTop) {
    // 4 x 5 with ink (index 22, just above the threshold) only at (1, 2) and a
    // faint 21 at (2, 3).
    std::vector<std::uint8_t> image(20, 255);
    image[2 * 4 + 1] = 22;
    image[3 * 4 + 2] = 21;
    setglyph(65, 4, 5, image);
    text::cropglyph(*font, 65, 0.25f);
    EXPECT_EQ(glyph(65).width(), 1);
    EXPECT_EQ(glyph(65).height(), 3);
    EXPECT_EQ(pixels(65), (std::vector<std::uint8_t>{255, 255, 22}));
    // A 1 x 1 glyph of faint ink keeps its size.
    setglyph(66, 1, 1, {18});
    text::cropglyph(*font, 66, 0.25f);
    EXPECT_EQ(glyph(66).bytes, (std::vector<std::uint8_t>{1, 1, 255}));
}

TEST_F(Transforms, BoldWidensWithAFractionalFirstTap) {
    font->maxwidth = 12;  // boldness 0.1: 2a = 1.2, n = 2, kernel (0.2, 1, 1)
    setglyph(65, 1, 1, {15});
    text::boldglyph(*font, 65, 0.1f);
    EXPECT_EQ(glyph(65).bytes, (std::vector<std::uint8_t>{3, 1, 20, 39, 39}));
    // Thinning by a whole kernel of 3 taps narrows a 5-pixel stroke by 2.
    font->maxwidth = 10;
    setglyph(66, 5, 1, std::vector<std::uint8_t>(5, 15));
    text::boldglyph(*font, 66, -0.2f);
    EXPECT_EQ(glyph(66).bytes, (std::vector<std::uint8_t>{3, 1, 16, 39, 39}));
}

TEST_F(Transforms, SkewShiftsTheTopRowMost) {
    setglyph(65, 1, 3, {15, 15, 15});
    text::skewglyph(*font, 65, 0.5f);
    EXPECT_EQ(glyph(65).bytes, (std::vector<std::uint8_t>{2, 3, 16, 39, 27, 27, 39, 16}));
    setglyph(66, 1, 3, {15, 15, 15});
    text::skewglyph(*font, 66, -0.5f);
    EXPECT_EQ(glyph(66).bytes, (std::vector<std::uint8_t>{2, 3, 39, 16, 27, 27, 16, 39}));
}

TEST_F(Transforms, CopyGlyph) {
    text::Font* other = text::copyfont(*font);
    setglyph(65, 2, 1, {30, 31});
    const auto before = glyph(65).bytes;
    text::copyglyph(*font, 65, *font);
    EXPECT_EQ(glyph(65).bytes, before);
    text::copyglyph(*font, 65, *other);
    EXPECT_EQ(other->glyphs[65].bytes, before);
    text::copyglyph(*font, 512, *other);  // codes outside the font are ignored
    text::scaleglyph(*font, -1, 0.5f, 0.5f);
}

}  // namespace
