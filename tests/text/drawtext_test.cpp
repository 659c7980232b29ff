#include "text/drawtext.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "tests/text/textfixture.h"
#include "text/markup.h"
#include "text/styles.h"

namespace {

const auto* scratch = ::testing::AddGlobalTestEnvironment(new blendtest::ScratchDirectory);

using texttest::ref;
using texttest::sizeseq;
using Cells = std::map<std::pair<int, int>, int>;  // (x, y) -> pixel value

// Glyphs 4 rows tall with a transparent top row; "B" 2 wide, everything else 3
// wide ("C" too, so refwidth is 4 and the spacing 1). Each code's ink has its
// own grey, 22 + code % 18, so the bank shows which glyph landed where.
std::uint8_t inkof(int code) {
    return std::uint8_t(22 + code % 18);
}

class DrawText : public texttest::TextTest {
  protected:
    void SetUp() override {
        TextTest::SetUp();
        normal = text::buildfont(
            texttest::fontbytes(512,
                                [](int code) {
                                    auto r = texttest::solid(code == 'B' ? 2 : 3, 4, inkof(code));
                                    std::fill_n(r.pixels.begin(), r.width, 255);
                                    return r;
                                }),
            "normal");
    }
    // The non-black pixels of the bank.
    static Cells cells(blendtest::Bank& bank) {
        Cells out;
        for (int y = 0; y < bank.height(); ++y)
            for (int x = 0; x < bank.width(); ++x)
                if (bank(x, y) != 0) out[{x, y}] = bank(x, y);
        return out;
    }
    // What a full-size glyph of the code drawn at (x, y) in colour 15 adds to a black bank.
    static void expectglyph(Cells& cells, int code, int x, int y, int w = 3) {
        const int v = blend::screentable[0][blend::multiplytable[15][inkof(code)]];
        for (int r = 1; r < 4; ++r)
            for (int c = 0; c < w; ++c) cells[{x + c, y + r}] = v;
    }
    // The cells a drawing makes in a fresh 20 x 6 bank (guards checked too).
    static Cells render(const std::function<void()>& draw) {
        blendtest::Bank bank(20, 6);
        draw();
        EXPECT_TRUE(bank.outsideuntouched());
        return cells(bank);
    }
    text::Font* normal = nullptr;
};

TEST_F(DrawText, SpacingUsesTheSinglePrecisionFactor) {
    EXPECT_EQ(text::currentrefwidth, 4);
    EXPECT_EQ(text::spacingpixels(), 1);
    text::currentrefwidth = 50;
    EXPECT_EQ(text::spacingpixels(), 6);  // 50 x 0.13f + 0.5 is just below 7
    text::currentrefwidth = 12;
    EXPECT_EQ(text::spacingpixels(), 2);
}

TEST_F(DrawText, GlyphsAdvanceByWidthPlusSpacingAndLineEndsGoBackAndDown) {
    Cells want;
    expectglyph(want, 'A', 2, 3);
    expectglyph(want, 'B', 6, 3, 2);
    expectglyph(want, 'A', 2, 3 + 4 + 1);
    expectglyph(want, 277, 6, 8);
    // A glyph reference to code 10 ends the line as the plain byte does.
    for (const std::string& lineend : {std::string("\n"), ref(10)}) {
        blendtest::Bank bank(30, 20);
        text::drawtext(2, 3, 0, "AB" + lineend + "A" + ref(277), 15);
        EXPECT_EQ(cells(bank), want) << lineend.size();
        EXPECT_TRUE(bank.outsideuntouched());
    }
}

TEST_F(DrawText, SizeSequencesDrawFromADerivedFontAndReturn) {
    blendtest::Bank bank(30, 20);
    text::drawtext(2, 6, 0, "A" + sizeseq(128, 64) + "A" + sizeseq(256, 0) + "A", 15);
    EXPECT_EQ(text::currentfont, normal);
    EXPECT_EQ(text::lineheight, 4);
    ASSERT_EQ(text::fontlist.count, 2u);
    const text::Font* half = text::fonttable[1];
    EXPECT_EQ(half->name, "normal:width=0.5:height=0.5");
    const Cells got = cells(bank);
    // The half-size "A" advances by floor(3 x 0.5 + 0.5) = 2 plus the spacing, and
    // its top line rises by (64 x 4 + 128) / 256 = 1 row: it lies in columns 6..7
    // and rows 5..7. The third "A" is full size again at x = 9.
    Cells want;
    expectglyph(want, 'A', 2, 6);
    expectglyph(want, 'A', 9, 6);
    int small = 0;
    for (const auto& [at, v] : got) {
        if (want.count(at)) continue;
        ++small;
        EXPECT_GE(at.first, 6);
        EXPECT_LE(at.first, 7);
        EXPECT_GE(at.second, 5);
        EXPECT_LE(at.second, 7);
    }
    EXPECT_GT(small, 0);
    for (const auto& [at, v] : want) EXPECT_EQ(got.at(at), v);
}

TEST_F(DrawText, GlyphsAcrossTheScreenEdgeAreClipped) {
    struct Case {
        int x, y;
        std::vector<std::pair<int, int>> columnsrows;  // drawn (glyph column, glyph row)
    };
    const Case cases[] = {
        {9, 2, {{0, 1}, {0, 2}, {0, 3}}},  // crosses the right edge: column 9 only
        {10, 2, {}},                       // starts at the screen width
        {-3, 2, {}},                       // ends left of x = 0 (next x is 1, but no column lands)
        {-4, 2, {}},                       // next x = 0
        {-2, 2, {{2, 1}, {2, 2}, {2, 3}}},
        {0, -2, {{0, 3}, {1, 3}, {2, 3}, {0, 2}, {1, 2}, {2, 2}}},
        {0, 4, {{0, 1}, {1, 1}, {2, 1}}},  // crosses the bottom edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        blendtest::Bank bank(10, 6);
        text::drawtext(c.x, c.y, 0, "A", 15);
        Cells want;
        const int v = blend::screentable[0][blend::multiplytable[15][inkof('A')]];
        for (auto [col, row] : c.columnsrows) want[{c.x + col, c.y + row}] = v;
        EXPECT_EQ(cells(bank), want);
        EXPECT_TRUE(bank.outsideuntouched());
    }
}

TEST_F(DrawText, NullEmptyAndCutTexts) {
    const Cells null = render([] { text::drawtext(1, 0, 0, nullptr, 15); });
    EXPECT_FALSE(null.empty());
    EXPECT_EQ(render([] { text::drawtext(1, 0, 0, "NULL?", 15); }), null);

    EXPECT_TRUE(render([] { text::drawtext(1, 0, 0, "", 15); }).empty());
    EXPECT_EQ(text::currentfont, normal);
    // Sequences cut short by the end of the text end it; nothing is read beyond.
    Cells one;
    expectglyph(one, 'A', 1, 0);
    for (std::string cut : {std::string("A\x02\x01", 3), std::string("A\x02", 2),
                            std::string("A\x05\x02\x00\x01", 5)}) {
        SCOPED_TRACE(cut.size());
        EXPECT_EQ(render([&] { text::drawtext(1, 0, 0, std::string_view(cut), 15); }), one);
    }
    // The text also ends at a zero byte outside a sequence.
    EXPECT_EQ(render([] { text::drawtext(1, 0, 0, std::string_view("A\0A", 3), 15); }), one);
}

TEST_F(DrawText, CodesBeyondTheFontAndOutOfRangeColoursAreGuarded) {
    const Cells plain = render([] { text::drawtext(1, 0, 0, "AA", 15); });
    EXPECT_EQ(render([] { text::drawtext(1, 0, 0, "A" + ref(600) + ref(65535) + "A", 15); }),
              plain);
    // Colour 255 is looked up as the same white as 15, on both the whole-glyph and
    // the clipped path; other values use their low byte.
    const Cells white = render([] { text::drawtext(-1, 0, 0, "AA", 15); });
    EXPECT_EQ(render([] { text::drawtext(-1, 0, 0, "AA", 255); }), white);
    const Cells twelve = render([] { text::drawtext(-1, 0, 0, "AA", 12); });
    EXPECT_EQ(render([] { text::drawtext(-1, 0, 0, "AA", 256 + 12); }), twelve);
    EXPECT_FALSE(render([] { text::drawtext(-1, 0, 0, "AA", -1); }).empty());
}

TEST_F(DrawText, ControlSequencesSetColourAndPenX) {
    blendtest::Bank bank(30, 6);
    const std::string colour12 = {5, 0, 12, 0, 0, 0};
    const std::string penx20 = {5, 1, 20, 0, 0, 0};
    const std::string unknown = {5, 9, 1, 2, 3, 4};
    text::drawtext(0, 0, 0, "A" + colour12 + unknown + "A" + penx20 + "A", 15);
    const Cells got = cells(bank);
    EXPECT_EQ(got.at({0, 1}), blend::multiplytable[15][inkof('A')]);
    EXPECT_EQ(got.at({4, 1}), blend::multiplytable[12][inkof('A')]);
    EXPECT_EQ(got.at({20, 1}), blend::multiplytable[12][inkof('A')]);
    EXPECT_EQ(got.count({8, 1}), 0u);
}

// A pen that a control sequence puts at the end of the int range draws nothing
// there and goes no further; a space with a wrap edge then breaks the line, and a
// later pen position draws as usual.
TEST_F(DrawText, PenAtTheEndOfTheIntRange) {
    const std::string far = {5, 1, char(0xfe), char(0xff), char(0xff), 0x7f};
    const std::string penx10 = {5, 1, 10, 0, 0, 0};
    Cells want;
    expectglyph(want, 'A', 10, 0);
    EXPECT_EQ(render([&] { text::drawtext(0, 0, 0, far + "AAA" + penx10 + "A", 15); }), want);
    Cells wrapped;
    expectglyph(wrapped, 'A', 0, 5);
    expectglyph(wrapped, 'A', 4, 5);
    blendtest::Bank bank(20, 12);
    text::drawtext(0, 0, 4, far + "A AA", 15);
    EXPECT_TRUE(bank.outsideuntouched());
    EXPECT_EQ(cells(bank), wrapped);
    EXPECT_EQ(text::textwidth(far + "AA"), 8) << "control sequences add no width";
}

TEST_F(DrawText, WrapEdgeBreaksBeforeAWordThatWouldEndBeyondIt) {
    blendtest::Bank bank(40, 12);
    text::drawtext(2, 0, 12, "AA AA", 15);
    Cells want;
    expectglyph(want, 'A', 2, 0);
    expectglyph(want, 'A', 6, 0);
    expectglyph(want, 'A', 2, 5);
    expectglyph(want, 'A', 6, 5);
    EXPECT_EQ(cells(bank), want);  // the space itself is never drawn

    blendtest::Bank wide(40, 12);
    text::drawtext(2, 0, 30, "AA AA", 15);
    Cells onerow;
    for (int x : {2, 6, 14, 18}) expectglyph(onerow, 'A', x, 0);
    EXPECT_EQ(cells(wide), onerow);

    blendtest::Bank nowrap(40, 12);
    text::drawtext(2, 0, 0, "AA AA", 15);
    Cells withspace = onerow;
    expectglyph(withspace, ' ', 10, 0);
    EXPECT_EQ(cells(nowrap), withspace);
}

TEST_F(DrawText, TextWidthCountsPlainGlyphsUpToTheLineEnd) {
    EXPECT_EQ(text::textwidth("AB"), 4 + 3);
    EXPECT_EQ(text::textwidth("A" + ref(277) + sizeseq(179, 38) + "B\nAAAA"), 4 + 3);
    EXPECT_EQ(text::textwidth(""), 0);
    text::resettextengine();
    EXPECT_EQ(text::textwidth("AB"), 10);
}

TEST_F(DrawText, ArbitraryTextsThroughMarkupNeverLeaveTheBank) {
    // Texts made of pieces that mean something to markup and drawtext, in random
    // order (fixed seed): markup characters, glyph references, size, colour and
    // pen sequences, bytes 0 and 255, and sequences cut short.
    std::uint32_t state = 12345;
    auto next = [&] { return (state = state * 1103515245u + 12345u) >> 16; };
    const std::string plain = "^_{}pichAB 9\n\xff";
    blendtest::Bank bank(24, 10);
    for (int round = 0; round < 300; ++round) {
        std::string t;
        const int pieces = int(next() % 30);
        for (int i = 0; i < pieces; ++i) {
            switch (next() % 7) {
                case 0:
                    t += ref(int(next() % 700));
                    break;
                case 1:
                    t += sizeseq(64 + int(next() % 320), int(next() % 400) - 200);
                    break;
                case 2:
                    t += std::string{
                        5, char(next() % 2 ? 9 : next() % 2), char(next()), char(next()), 0, 0};
                    break;
                case 4:
                    t += '\0';
                    break;
                default:
                    t += plain[next() % plain.size()];
                    break;
            }
        }
        text::markup(t, int(next() % 3) - 1);
        // Cut short at the very end only: in the middle the next bytes would
        // complete it into a size sequence of some huge size, slow to restyle.
        if (next() % 2)
            t += std::string(next() % 2 ? "\x02\x01" : "\x05\x02\x00", next() % 2 ? 2 : 3);
        text::drawtext(int(next() % 30) - 5, int(next() % 14) - 4, round % 2 ? 0 : 12, t,
                       int(next() % 300));
        ASSERT_EQ(text::currentfont, normal);
    }
    EXPECT_TRUE(bank.outsideuntouched());
}

}  // namespace
