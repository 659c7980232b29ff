/*
 * Font files are built as raw bytes, each record a width, a height and then width times height
 * pixels in code order, and turned into fonts through loadfont or buildfont. The checks then read
 * the result and the engine's shared state: the current font, its style, the line height and the
 * font table. That state outlives a font, so the fixture empties the engine around each test, and
 * loops that load several files empty it again for every file.
 */
#include "text/font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/text/textfixture.h"

namespace {

// Registering during static initialization puts the environment in place before the tests run.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* scratch = ::testing::AddGlobalTestEnvironment(new blendtest::ScratchDirectory);

using texttest::fontbytes;
using texttest::solid;
using texttest::TextTest;

// An existing file of the same name is overwritten. The stream closes on return, so the bytes are
// flushed before a loader opens the file.
void writefile(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The default glyph is 1 wide and 1 high with a single pixel of value 1, so a file record with
// those same three bytes would also count as default.
bool isdefault(const text::Glyph& g) {
    return g.bytes == std::vector<std::uint8_t>{1, 1, 1};
}

using FontFile = TextTest;

TEST_F(FontFile, OneRecordGivesGlyphZeroAndDefaultGlyphs) {
    // One record, 2 wide and 3 high, followed by its 6 pixels.
    writefile("one.dat", {2, 3, 20, 21, 22, 23, 24, 25});
    EXPECT_EQ(text::loadfont("one.dat", "normal"), 1);
    ASSERT_NE(text::currentfont, nullptr);
    const text::Font& f = *text::currentfont;
    EXPECT_EQ(f.name, "normal");
    EXPECT_EQ(f.glyphs[0].bytes, (std::vector<std::uint8_t>{2, 3, 20, 21, 22, 23, 24, 25}));
    // ASSERT rather than EXPECT stops at the first wrong code instead of reporting up to 511 of
    // them.
    for (int code = 1; code < 512; ++code) ASSERT_TRUE(isdefault(f.glyphs[code])) << code;
    EXPECT_EQ(f.maxwidth, 2);
    EXPECT_EQ(f.maxheight, 3);
    // The reference width is the width of glyph 67 plus 1. That glyph is a default one here, so 1
    // + 1 = 2, whatever the width of glyph 0.
    EXPECT_EQ(f.refwidth, 2);
    EXPECT_EQ(text::lineheight, 3);
    EXPECT_EQ(text::currentrefwidth, 2);
    // A loaded font is its own base; a copied one points back to the font it came from.
    EXPECT_EQ(f.style.base, &f);
    EXPECT_EQ(f.style.done, 512);
    EXPECT_EQ(f.style.width, 1.0f);
    EXPECT_EQ(text::fontlist.count, 1u);
    EXPECT_EQ(text::fonttable[0], &f);
    // The text engine's set-up ran: tables and writers are in place.
    EXPECT_TRUE(blend::tablesbuilt);
    EXPECT_NE(blend::glyphwriter, nullptr);
}

TEST_F(FontFile, RecordsCutShortGiveWayToTheDefaultGlyph) {
    const std::vector<std::uint8_t> whole = {2, 1, 30, 31};
    // Each file starts with the whole 4-byte record of code 0. The record after it announces more
    // than follows: 3 x 2 needs 6 pixels and has 5, and 255 x 255 needs 65025 and has none.
    const std::vector<std::vector<std::uint8_t>> files = {
        {2, 1, 30, 31, 3, 2, 30, 31, 32, 33, 34},  // pixels cut short
        {2, 1, 30, 31, 3},                         // height byte missing
        {2, 1, 30, 31, 255, 255},                  // sizes only
    };
    for (const auto& bytes : files) {
        SCOPED_TRACE(bytes.size());
        text::resettextengine();
        // An exact-size buffer, so that any read past its end is caught.
        text::Font* f = text::buildfont(std::vector<std::uint8_t>(bytes), "cut");
        EXPECT_EQ(f->glyphs[0].bytes, whole);
        for (int code = 1; code < 512; ++code) ASSERT_TRUE(isdefault(f->glyphs[code])) << code;
    }
}

TEST_F(FontFile, EmptyOrMissingFileMakesABlankFont) {
    writefile("empty.dat", {});
    // Only empty.dat is written, so the second path does not exist. Both return 0 but still leave
    // a usable current font.
    for (const char* path : {"empty.dat", "missing.dat"}) {
        SCOPED_TRACE(path);
        text::resettextengine();
        EXPECT_EQ(text::loadfont(path, "normal"), 0);
        ASSERT_NE(text::currentfont, nullptr);
        const text::Font& f = *text::currentfont;
        EXPECT_EQ(f.name, "normal");
        for (const auto& g : f.glyphs) ASSERT_TRUE(isdefault(g));
        EXPECT_EQ(f.maxwidth, 1);
        EXPECT_EQ(f.maxheight, 1);
        EXPECT_EQ(f.refwidth, 2);
        EXPECT_EQ(f.style.base, &f);
        EXPECT_EQ(f.style.done, 512);
    }
}

// A font file that gives no text to see, or only part of it, is said, as a
// refused one is; a missing one is left to the caller, a whole one says nothing.
TEST_F(FontFile, FilesWithoutTextToSeeAreTold) {
    // Read as records, 1024 zero bytes are 512 glyphs of size 0 x 0.
    std::vector<std::uint8_t> zeros(1024, 0), clear;
    // Every code gets a 2 x 1 glyph with the pixels 0 and 255, so the font is complete but neither
    // value counts as something to draw.
    for (int code = 0; code < 512; ++code)
        for (std::uint8_t b :
             {std::uint8_t(2), std::uint8_t(1), std::uint8_t(0), std::uint8_t(255)})
            clear.push_back(b);
    std::filesystem::create_directory("folder.dat");
    // The sizes in the messages include the two size bytes. In words.dat 'h' is 104 and 'e' is
    // 101, so the first record needs 2 + 104 x 101 = 10506 bytes. In cut.dat code 0 takes 4 of the
    // 9 bytes, which leaves 5 of the 8 that code 1 needs.
    const struct Case {
        const char* path;
        std::vector<std::uint8_t> bytes;
        int result;
        std::string told;  // after "<path>: "
    } cases[] = {
        {"empty.dat", {}, 0, "empty; text stays blank"},
        {"words.dat",
         {'h', 'e', 'l', 'l', 'o'},
         1,
         "not a font (its first glyph record needs 10506 bytes, of which the file holds 5); text "
         "stays blank"},
        {"onebyte.dat",
         {7},
         1,
         "not a font (its first glyph record needs 2 bytes, of which the file holds 1); text stays "
         "blank"},
        {"zeros.dat", zeros, 1, "no glyph has a pixel to draw; text stays blank"},
        {"clear.dat", clear, 1, "no glyph has a pixel to draw; text stays blank"},
        {"cut.dat",
         {2, 1, 30, 31, 3, 2, 30, 31, 32},
         1,
         "the glyph record of code 1 needs 8 bytes, of which the file holds 5; codes 1 to 511 stay "
         "blank"},
        {"one.dat", {2, 1, 0, 30}, 1, ""},
        {"folder.dat", {}, 0, "Is a directory"},
        {"missing.dat", {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // folder.dat is already a directory and missing.dat has to stay absent, so neither is
        // written.
        if (c.result == 1 || std::string(c.path) == "empty.dat") writefile(c.path, c.bytes);
        text::resettextengine();
        // The marker tells a cleared message from one that was never set: a successful load
        // without complaint empties the string, while a missing file leaves it as it was.
        std::string problem = "untouched";
        EXPECT_EQ(text::loadfont(c.path, "normal", &problem), c.result);
        if (c.told.empty()) {
            EXPECT_EQ(problem, std::string(c.result == 1 ? "" : "untouched"));
        } else {
            EXPECT_EQ(problem, c.path + std::string(": ") + c.told);
        }
    }
}

TEST_F(FontFile, WideReferenceGlyphAndSurplusRecords) {
    // 513 records; glyph 67 ("C") is 255 wide, so refwidth wraps to 0.
    auto bytes = fontbytes(513, [](int code) {
        // The pixel value tells which record a glyph came from: 511 % 200 = 111, so glyph 511 must
        // hold 111. The 513th record has no code to go to.
        return code == 67 ? solid(255, 1, 30) : solid(1, 2, std::uint8_t(code % 200));
    });
    text::Font* f = text::buildfont(bytes, "normal");
    // The sum is kept in one byte: 255 + 1 = 256 becomes 0.
    EXPECT_EQ(f->refwidth, 0);
    EXPECT_EQ(f->maxwidth, 255);
    EXPECT_EQ(f->glyphs[511].bytes, (std::vector<std::uint8_t>{1, 2, 111, 111}));
}

TEST_F(FontFile, SelectingTheCurrentFontKeepsCurrentStyle) {
    text::Font* f = text::buildfont(fontbytes(1, [](int) { return solid(2, 2, 30); }), "normal");
    // The current style is a separate copy, so this change shows there only if selecting the font
    // copies the style again.
    f->style.width = 0.5f;
    text::selectfont(f);
    EXPECT_EQ(text::currentstyle.width, 1.0f);
}

TEST_F(FontFile, FreeingTheCurrentFontSelectsAnother) {
    text::Font* a = text::buildfont(fontbytes(1, [](int) { return solid(2, 2, 30); }), "a");
    text::Font* b = text::buildfont(fontbytes(1, [](int) { return solid(3, 4, 30); }), "b");
    // Building a second font adds it to the table without taking over the selection.
    ASSERT_EQ(text::currentfont, a);
    // From here on a is dangling and must not be used, so the checks look only at b and the
    // engine's state.
    text::freefont(a);
    EXPECT_EQ(text::currentfont, b);
    EXPECT_EQ(text::lineheight, 4);
    EXPECT_EQ(text::fontlist.count, 1u);
    text::freefont(b);
    EXPECT_EQ(text::currentfont, nullptr);
    EXPECT_EQ(text::fontlist.count, 0u);
}

TEST_F(FontFile, BlankFontReplacesFontsOfTheSameNameAnyCase) {
    text::buildfont(fontbytes(1, [](int) { return solid(2, 2, 30); }), "Normal");
    text::Font* other = text::buildfont(fontbytes(1, [](int) { return solid(2, 2, 30); }), "other");
    text::buildfont(fontbytes(1, [](int) { return solid(2, 2, 30); }), "NORMAL");
    text::Font* blank = text::blankfont("normal");
    ASSERT_EQ(text::fontlist.count, 2u);
    // The order of the table after a removal is not fixed, so both arrangements pass.
    EXPECT_TRUE((text::fonttable[0] == other && text::fonttable[1] == blank) ||
                (text::fonttable[0] == blank && text::fonttable[1] == other));
    EXPECT_EQ(text::currentfont, other);  // the first font was current and was replaced
}

TEST_F(FontFile, CopyIsDeepAndJoinsTheTable) {
    text::Font* f = text::buildfont(
        fontbytes(2, [](int c) { return solid(2, 1, std::uint8_t(30 + c)); }), "normal");
    text::Font* copy = text::copyfont(*f);
    EXPECT_EQ(text::fontlist.count, 2u);
    EXPECT_EQ(text::fonttable[1], copy);
    EXPECT_EQ(copy->name, "normal");
    EXPECT_EQ(copy->glyphs[1].bytes, f->glyphs[1].bytes);
    EXPECT_EQ(copy->style.base, f);
    // Writing through the copy shows whether the two fonts share pixel storage; the original must
    // keep 30 + 1 = 31.
    copy->glyphs[1].pixels()[0] = 99;
    EXPECT_EQ(f->glyphs[1].pixels()[0], 31);
}

}  // namespace
