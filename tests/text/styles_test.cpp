#include "text/styles.h"

#include <gtest/gtest.h>

#include "tests/text/textfixture.h"

namespace {

const auto* scratch = ::testing::AddGlobalTestEnvironment(new blendtest::ScratchDirectory);

class Styles : public texttest::TextTest {
  protected:
    void SetUp() override {
        TextTest::SetUp();
        // Every glyph 10 x 12: transparent top rows, ink below.
        normal = text::buildfont(texttest::fontbytes(512,
                                                     [](int) {
                                                         auto r = texttest::solid(10, 12, 39);
                                                         std::fill_n(r.pixels.begin(), 40, 255);
                                                         return r;
                                                     }),
                                 "normal");
    }
    text::FontStyle scaled(float factor) {
        text::FontStyle s = normal->style;
        s.width = s.height = factor;
        return s;
    }
    text::Font* normal = nullptr;
};

TEST_F(Styles, ScriptSizeMakesACompleteDerivedFont) {
    text::setstyle(scaled(179 / 256.0f));
    text::Font* small = text::currentfont;
    ASSERT_NE(small, normal);
    EXPECT_EQ(small->name, "normal:width=0.699219:height=0.699219");
    EXPECT_EQ(small->style.done, 512);
    EXPECT_EQ(small->style.stage, 0);
    EXPECT_EQ(small->style.base, normal);
    EXPECT_EQ(text::fontlist.count, 2u);
    // Every glyph went through shrink and crop: 7 x 9 (10 x 0.699 = 6.99 columns of
    // ink, the last row 0.56 of a row of ink), the blank top rows kept.
    for (int code = 0; code < 512; ++code) {
        ASSERT_EQ(small->glyphs[code].width(), 7) << code;
        ASSERT_EQ(small->glyphs[code].height(), 9) << code;
        ASSERT_EQ(small->glyphs[code].pixels()[0], 255) << code;
    }
    // The metrics were refreshed and published.
    EXPECT_EQ(small->maxwidth, 7);
    EXPECT_EQ(small->maxheight, 9);
    EXPECT_EQ(text::lineheight, 9);
    EXPECT_EQ(text::currentrefwidth, 8);

    // Returning to size 1 selects "normal" itself; asking again for the script
    // size, or for 0.7, reuses the derived font.
    text::setstyle(normal->style);
    EXPECT_EQ(text::currentfont, normal);
    text::setstyle(scaled(179 / 256.0f));
    EXPECT_EQ(text::currentfont, small);
    text::setstyle(scaled(0.7f));
    EXPECT_EQ(text::currentfont, small);
    EXPECT_FLOAT_EQ(text::currentstyle.width, 0.7f);  // the request, not the font's own
    EXPECT_EQ(text::fontlist.count, 2u);

    text::setstyle(scaled(0.5f));
    EXPECT_EQ(text::currentfont->name, "normal:width=0.5:height=0.5");
    EXPECT_EQ(text::fontlist.count, 3u);
}

TEST_F(Styles, ScoresAndOtherFactorsInTheName) {
    const text::FontStyle s = scaled(179 / 256.0f);
    EXPECT_EQ(text::stylescore(s, s), 1.0f);
    text::FontStyle other = s;
    other.base = nullptr;
    EXPECT_EQ(text::stylescore(s, other), -1000.0f);
    other = s;
    other.boldness = 0.02f;
    EXPECT_LE(text::stylescore(s, other), 0.0f);
    // A boldness of 0.02 scores too low to reuse anything: a new font is made.
    text::setstyle(other);
    EXPECT_EQ(text::currentfont->name, "normal:width=0.699219:height=0.699219:boldness=0.02");
    text::FontStyle skewed = normal->style;
    skewed.skew = 0.25f;
    text::setstyle(skewed);
    EXPECT_EQ(text::currentfont->name, "normal:skew=0.25");
    EXPECT_EQ(text::currentfont->style.done, 512);
}

TEST_F(Styles, RequestEqualToCurrentStyleDoesNothing) {
    const text::FontStyle s = scaled(0.5f);
    text::currentstyle = s;
    text::setstyle(s);
    EXPECT_EQ(text::currentfont, normal);
    EXPECT_EQ(text::fontlist.count, 1u);
}

TEST_F(Styles, RestyleFinishesEveryPendingFont) {
    text::Font* pending = text::copyfont(*normal);
    pending->style.width = pending->style.height = 0.5f;
    pending->style.done = 0;
    text::Font* half = text::copyfont(*normal);
    half->style = pending->style;
    half->style.done = 300;
    half->style.stage = 2;
    text::restyle();
    EXPECT_EQ(pending->style.done, 512);
    EXPECT_EQ(half->style.done, 512);
    EXPECT_EQ(pending->glyphs[100].width(), 5);
    // Glyph 0 of the half-done font was finished before (it is the 1st of the
    // order 0, 81, 162, ...), so it still holds the unscaled glyph.
    EXPECT_EQ(half->glyphs[0].width(), 10);
    EXPECT_EQ(normal->glyphs[0].width(), 10);  // the loaded font is never touched
}

}  // namespace
