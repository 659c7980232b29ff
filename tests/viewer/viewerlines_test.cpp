// A chi-square line as the viewer formats it, drawn with the font the build
// renders from DejaVu Sans into a 1024 x 768 bank: Greek glyphs and a raised,
// smaller superscript.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/text/textfixture.h"
#include "text/drawtext.h"
#include "text/markup.h"
#include "viewer/overlays.h"

namespace {

const auto* scratch = ::testing::AddGlobalTestEnvironment(new blendtest::ScratchDirectory);

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool empty() const { return right < left; }
};

class ViewerLines : public texttest::TextTest {
  protected:
    static constexpr int width = 1024, height = 768;

    void SetUp() override {
        TextTest::SetUp();
        bank = std::make_unique<blendtest::Bank>(width, height);
        ASSERT_EQ(text::loadfont(PV_SAMPLE_FONT, "normal"), 1);
        normal = text::currentfont;
        lh = text::lineheight;
    }
    void TearDown() override {
        bank.reset();
        TextTest::TearDown();
    }
    void clear() {
        for (int y = 0; y < height; ++y) std::fill_n(bank->row(y), width, 0);
    }
    std::vector<std::uint8_t> snapshot() {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < height; ++y) out.insert(out.end(), bank->row(y), bank->row(y) + width);
        return out;
    }
    // The pixels that drawing the line gains from glyph code in font f: the
    // difference from the same drawing with that glyph made transparent.
    Box glyphbox(const std::string& line, int y, int colour, text::Font* f, int code, int* count) {
        clear();
        text::drawtext(0, y, 0, line, colour);
        const auto with = snapshot();
        const text::Glyph saved = f->glyphs[code];
        f->glyphs[code] = text::makeglyph(saved.width(), saved.height(), 255);
        clear();
        text::drawtext(0, y, 0, line, colour);
        const auto without = snapshot();
        f->glyphs[code] = saved;
        Box box;
        *count = 0;
        for (int i = 0; i < width * height; ++i) {
            if (with[i] == without[i]) continue;
            ++*count;
            const int x = i % width, row = i / width;
            box.left = std::min(box.left, x), box.right = std::max(box.right, x);
            box.top = std::min(box.top, row), box.bottom = std::max(box.bottom, row);
        }
        return box;
    }
    // Ink box of a glyph image (pixels that tint to something other than black).
    static Box inkbox(const text::Glyph& g, int colour, int* count) {
        Box box;
        *count = 0;
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width(); ++x) {
                const int v = g.pixels()[y * g.width() + x];
                if (v == 0 || v == 255 || blend::multiplytable[colour][v] == 0) continue;
                ++*count;
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
            }
        return box;
    }

    std::unique_ptr<blendtest::Bank> bank;
    text::Font* normal = nullptr;
    int lh = 0;
};

TEST_F(ViewerLines, ChiSquareLineHasGreekLettersAndARaisedSmallerSuperscript) {
    const double chi2 = 12.5;
    const int bins = 117;
    std::string line = viewer::chisquareline("LAS", chi2, bins);
    ASSERT_EQ(line, "LAS: chi^2 / bins = 12.5 / 117 = 0.106838 (0.32686sigma)");
    text::markup(line, -1);
    const int y = 6 * lh, colour = 10;

    // chi (277) and sigma (273) are drawn whole, from their own glyphs.
    for (int code : {277, 273}) {
        SCOPED_TRACE(code);
        int drawn = 0, ink = 0;
        const Box box = glyphbox(line, y, colour, normal, code, &drawn);
        const Box glyph = inkbox(normal->glyphs[code], colour, &ink);
        ASSERT_FALSE(box.empty());
        EXPECT_EQ(drawn, ink);
        EXPECT_EQ(box.width(), glyph.width());
        EXPECT_EQ(box.height(), glyph.height());
        EXPECT_EQ(box.top, y + glyph.top);  // at full size, on the line's top line
    }
    // The derived font of the superscript exists after the first drawing.
    ASSERT_EQ(text::fontlist.count, 2u);
    text::Font* small = text::fonttable[1];
    EXPECT_EQ(small->name, "normal:width=0.699219:height=0.699219");
    EXPECT_EQ(text::currentfont, normal);

    // The superscript 2 comes from the derived font, smaller than a normal 2 and
    // raised: its top line moves up by (38 x maxheight + 128) / 256 rows.
    int drawn = 0, ink = 0;
    const Box sup = glyphbox(line, y, colour, small, '2', &drawn);
    const Box two = inkbox(normal->glyphs['2'], colour, &ink);
    ASSERT_FALSE(sup.empty());
    const int shift = (38 * normal->maxheight + 128) / 256;
    EXPECT_GT(shift, 0);
    EXPECT_LT(sup.height(), two.height());
    EXPECT_LT(sup.width(), two.width());
    EXPECT_LT(sup.top, y + two.top);
    EXPECT_LT(sup.bottom, y + two.bottom - shift / 2);
    int smallink = 0;
    const Box smalltwo = inkbox(small->glyphs['2'], colour, &smallink);
    EXPECT_EQ(sup.top, y - shift + smalltwo.top);
    EXPECT_EQ(drawn, smallink);
}

}  // namespace

// A formatted line keeps at most 99 characters, as the line buffer holds.
TEST(ViewerLineBuffer, ChiSquareLineIsCutAtNinetyNineCharacters) {
    const std::string tail = ": chi^2 / bins = 1 / 1 = 1 (1sigma)";
    for (const std::size_t length : {98u, 99u, 100u, 160u}) {
        SCOPED_TRACE(length);
        const std::string name(length - tail.size(), 'n');
        EXPECT_EQ(viewer::chisquareline(name.c_str(), 1, 1), (name + tail).substr(0, 99));
    }
}
