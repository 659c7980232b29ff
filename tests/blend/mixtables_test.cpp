#include "blend/mixtables.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "display/palette.h"
#include "foundation/timer.h"
#include "tests/blend/blendfixture.h"
#include "tests/display/displayfixture.h"

namespace fs = std::filesystem;
using blend::inversetable;
using blend::multiplytable;
using blend::screentable;

namespace {

const auto* scratch = ::testing::AddGlobalTestEnvironment(new blendtest::ScratchDirectory);

blend::PaletteFloats defaultfloats() {
    display::setdefaultpalette();
    blend::PaletteFloats p;
    display::palettergb(p.red, p.green, p.blue);
    return p;
}

// A palette whose every entry is far from everything, for tie tests.
blend::PaletteFloats farpalette() {
    blend::PaletteFloats p;
    for (int i = 0; i < 256; ++i) p.red[i] = p.green[i] = p.blue[i] = 9.0f;
    return p;
}

std::vector<std::uint8_t> readfile(const char* name) {
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void writefile(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Names of new cache files left beside the cache, space-separated.
std::string leftovers() {
    std::string names;
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().filename().string().rfind("crarray.cgf.", 0) == 0)
            names += entry.path().filename().string() + " ";
    return names;
}

// Counts the clock readings the builder makes (one per computed row while a
// display is open) and advances 300 ms per reading, so that every row is due a
// progress frame.
int tickreadings = 0;
std::uint32_t fakeclock = 0;
std::uint32_t fasttick() {
    ++tickreadings;
    return fakeclock += 300;
}

class MixTables : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::remove(blend::mixcachefile);
        blendtest::unbuildtables();
        display::setdefaultpalette();
        display::bytesperpixel = 1;
        display::shadpixels = nullptr;
        tickreadings = 0;
        savedtick = foundation::clocksource::tickcount;
        foundation::clocksource::tickcount = fasttick;
    }
    void TearDown() override {
        foundation::clocksource::tickcount = savedtick;
        fs::remove(blend::mixcachefile);
        blendtest::unbuildtables();
    }
    std::uint32_t (*savedtick)() = nullptr;
};

TEST(NearestColour, EarlierFreeColourWinsTiesAndCubeMustBeStrictlyNearer) {
    blend::PaletteFloats p = farpalette();
    // Entries 3 and 5 equally distant from the query: the lower index wins.
    p.red[3] = 0.1f, p.green[3] = 0.0f, p.blue[3] = 0.0f;
    p.red[5] = 0.0f, p.green[5] = 0.1f, p.blue[5] = 0.0f;
    EXPECT_EQ(blend::nearestcolour(p, 0.0f, 0.0f, 0.0f), 3);
    // The rounded cube entry for (0.6, 0.6, 0.6) is 40 + 3 + 18 + 108 = 169. At the
    // same distance as entry 3 it loses; a little nearer, it wins.
    p.red[169] = 0.6f, p.green[169] = 0.6f, p.blue[169] = 0.7f;
    p.red[3] = 0.7f, p.green[3] = 0.6f, p.blue[3] = 0.6f;
    EXPECT_EQ(blend::nearestcolour(p, 0.6f, 0.6f, 0.6f), 3);
    p.blue[169] = 0.65f;
    EXPECT_EQ(blend::nearestcolour(p, 0.6f, 0.6f, 0.6f), 169);
}

TEST(NearestColour, OnlyTheRoundedCubeEntryIsTried) {
    blend::PaletteFloats p = farpalette();
    // (0.1, 0, 0) rounds to cube level 1 in red: entry 41. Entry 40 holds the exact
    // colour but is not searched; 41 is nearer than every free colour.
    p.red[40] = 0.1f, p.green[40] = 0.0f, p.blue[40] = 0.0f;
    p.red[41] = 1.0f, p.green[41] = 1.0f, p.blue[41] = 1.0f;
    EXPECT_EQ(blend::nearestcolour(p, 0.1f, 0.0f, 0.0f), 41);
}

TEST(NearestColour, DefaultPaletteExamples) {
    const blend::PaletteFloats p = defaultfloats();
    EXPECT_EQ(blend::nearestcolour(p, 0, 0, 0), 0);  // 0, 8, 16 and 40 are all black
    // Pure bright red equals entry 12 and cube entry 45: the free colour wins.
    EXPECT_EQ(blend::nearestcolour(p, p.red[12], 0, 0), 12);
    // A cube colour with no free equal: (51, 102, 153) is entry 161.
    EXPECT_EQ(blend::nearestcolour(p, p.red[161], p.green[161], p.blue[161]), 161);
    // Mid grey 7 is (128, 128, 128): exactly 0.5.
    EXPECT_EQ(blend::nearestcolour(p, 0.5f, 0.5f, 0.5f), 7);
}

TEST_F(MixTables, DefaultPaletteTablesAreSymmetricWithTheDocumentedEdges) {
    blendtest::Bank bank(8, 4);
    blend::buildmixtables();
    ASSERT_TRUE(blend::tablesbuilt);
    const blend::PaletteFloats p = defaultfloats();
    for (int i = 0; i < 255; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(multiplytable[i][0], 0);
        EXPECT_EQ(screentable[i][0], blend::nearestcolour(p, p.red[i], p.green[i], p.blue[i]));
        for (int j = 0; j < 255; ++j) {
            ASSERT_EQ(multiplytable[i][j], multiplytable[j][i]);
            ASSERT_EQ(screentable[i][j], screentable[j][i]);
            ASSERT_LT(multiplytable[i][j], 255);
            ASSERT_LT(screentable[i][j], 255);
        }
    }
    // Multiplying by white and screening with black leave a colour as it is;
    // screening with white gives white.
    EXPECT_EQ(multiplytable[15][161], 161);
    EXPECT_EQ(screentable[0][161], 161);
    EXPECT_EQ(screentable[15][161], 15);
    // Red times yellow is red; red screened with green is yellow.
    EXPECT_EQ(multiplytable[12][14], 12);
    EXPECT_EQ(screentable[12][10], 14);
    EXPECT_EQ(inversetable[0], 15);
    EXPECT_EQ(inversetable[15], 0);
    EXPECT_EQ(inversetable[12], 11);  // red -> cyan
    // Index 255 is looked up as the same white, 15.
    EXPECT_EQ(blend::index255, 15);
    EXPECT_EQ(blend::tableindex(255), 15);
    EXPECT_EQ(blend::tableindex(254), 254);
}

TEST_F(MixTables, CacheFileHoldsBothTrianglesAndReadsBackTheSameTables) {
    blend::buildmixtables();
    const auto multiply = multiplytable;
    const auto screen = screentable;
    const auto bytes = readfile(blend::mixcachefile);
    ASSERT_EQ(bytes.size(), 65280u);
    EXPECT_EQ(leftovers(), "");
    EXPECT_EQ(bytes[3 * 255 + 200], multiply[200][3]);
    EXPECT_EQ(bytes[(200 + 1) * 255 + 3], screen[3][200]);

    blendtest::unbuildtables();
    blend::buildmixtables();
    EXPECT_EQ(multiplytable, multiply);
    EXPECT_EQ(screentable, screen);
    // A second call in the same run changes nothing.
    multiplytable[1][2] = 99;
    blend::buildmixtables();
    EXPECT_EQ(multiplytable[1][2], 99);
}

TEST_F(MixTables, ValidCacheIsReadWithoutComputingOrProgressFrames) {
    blend::buildmixtables();
    std::vector<std::uint8_t> cache = readfile(blend::mixcachefile);
    ASSERT_EQ(cache.size(), 65280u);
    // An entry the start-up check does not recompute, changed, shows that the
    // tables come from the file: both (1, 2) and (2, 1) read this one byte.
    cache[1 * 255 + 2] = std::uint8_t(multiplytable[1][2] + 1);
    writefile(blend::mixcachefile, cache);
    blendtest::unbuildtables();
    tickreadings = 0;
    blendtest::Bank bank(16, 8, 1, 77);
    blend::buildmixtables();
    EXPECT_EQ(multiplytable[1][2], cache[1 * 255 + 2]);
    EXPECT_EQ(multiplytable[2][1], cache[1 * 255 + 2]);
    EXPECT_EQ(tickreadings, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(bank(x, y), 77);
    EXPECT_EQ(readfile(blend::mixcachefile), cache);
}

TEST_F(MixTables, DamagedCacheIsRebuiltAndRewritten) {
    blend::buildmixtables();
    const auto multiply = multiplytable;
    const auto good = readfile(blend::mixcachefile);
    std::vector<std::uint8_t> withbad = good;
    withbad[1000] = 255;  // not a table index
    std::vector<std::uint8_t> shifted(good.begin() + 1, good.end());
    shifted.push_back(good[0]);
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {},
        std::vector<std::uint8_t>(good.begin(), good.end() - 1),
        withbad,
        [&] {
            auto longer = good;
            longer.push_back(0);
            return longer;
        }(),
        // The right size and valid indexes, but not these tables.
        std::vector<std::uint8_t>(good.size(), 0),
        shifted};
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        writefile(blend::mixcachefile, bytes);
        blendtest::unbuildtables();
        blend::buildmixtables();
        EXPECT_EQ(multiplytable, multiply);
        EXPECT_EQ(readfile(blend::mixcachefile), good);
    }
}

TEST_F(MixTables, UnreadableAndUnwritableCacheIsToldAndTablesStillBuilt) {
    blend::buildmixtables();
    const auto screen = screentable;
    fs::remove(blend::mixcachefile);
    blendtest::unbuildtables();
    // A folder of that name can neither be read nor replaced.
    fs::create_directory(blend::mixcachefile);
    ::testing::internal::CaptureStderr();
    blend::buildmixtables();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(screentable, screen);
    EXPECT_TRUE(fs::is_directory(blend::mixcachefile));
    EXPECT_EQ(
        told,
        "crarray.cgf: Is a directory; the colour-mix tables are computed afresh\n"
        "crarray.cgf: Is a directory; the colour-mix tables are not saved and will be computed "
        "again\n");
    fs::remove(blend::mixcachefile);
    EXPECT_EQ(leftovers(), "");
}

TEST_F(MixTables, NamedPipeCacheIsReplacedWithoutWaiting) {
    blend::buildmixtables();
    const auto good = readfile(blend::mixcachefile);
    fs::remove(blend::mixcachefile);
    blendtest::unbuildtables();
    ASSERT_EQ(::mkfifo(blend::mixcachefile, 0600), 0);
    alarm(20);  // a read that waited for a writer would end the test here
    ::testing::internal::CaptureStderr();
    blend::buildmixtables();
    const std::string told = ::testing::internal::GetCapturedStderr();
    alarm(0);
    EXPECT_NE(told.find("crarray.cgf: not a regular file (a named pipe)"), std::string::npos)
        << told;
    EXPECT_TRUE(fs::is_regular_file(blend::mixcachefile));
    EXPECT_EQ(readfile(blend::mixcachefile), good);
}

TEST_F(MixTables, TrueColourWithoutCacheLeavesPairTablesZero) {
    blendtest::Bank bank(4, 4, 4);
    blend::buildmixtables();
    EXPECT_TRUE(blend::tablesbuilt);
    EXPECT_EQ(multiplytable, blend::PairTable{});
    EXPECT_EQ(screentable, blend::PairTable{});
    EXPECT_FALSE(fs::exists(blend::mixcachefile));
    EXPECT_EQ(tickreadings, 0);
}

// With the display open on the headless screen: the progress frames reach the
// screen, and a run that finds the cache shows none.
class MixProgress : public testsupport::DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        blendtest::unbuildtables();
        savedtick = foundation::clocksource::tickcount;
        foundation::clocksource::tickcount = fasttick;
    }
    void TearDown() override {
        foundation::clocksource::tickcount = savedtick;
        blendtest::unbuildtables();
        DisplayTest::TearDown();
    }
    std::uint32_t (*savedtick)() = nullptr;
};

TEST_F(MixProgress, ProgressBarIsShownWhileComputingOnly) {
    display::startgraphics(640, 480, "c", 1, 0);
    const int before = h->presentcount();
    blend::buildmixtables();
    EXPECT_EQ(h->presentcount(), before + 255);  // every row was due a frame
    // The last frame, after row 254: colour 45 up to 254^2 x 640 / 255^2 = 634,
    // colour 42 beyond, on the middle row only.
    EXPECT_EQ(h->screenrgb(0, 240), 0xFF0000u);
    EXPECT_EQ(h->screenrgb(634, 240), 0xFF0000u);
    EXPECT_EQ(h->screenrgb(635, 240), 0x660000u);
    EXPECT_EQ(h->screenrgb(639, 240), 0x660000u);
    EXPECT_EQ(h->screenrgb(300, 239), 0u);
    EXPECT_EQ(display::getpixel(300, 240), 0);  // shad is clear again

    blendtest::unbuildtables();
    const int again = h->presentcount();
    blend::buildmixtables();
    EXPECT_EQ(h->presentcount(), again);
    EXPECT_TRUE(blend::tablesbuilt);
}

}  // namespace
