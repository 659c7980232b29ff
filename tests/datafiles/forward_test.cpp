#include "datafiles/forward.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "datafiles/paths.h"
#include "tests/datafiles/tempdir.h"

using namespace datafiles;

namespace {

// One forward line whose w marks the data set (gevc * 10 + sign) and the line.
std::string line(int gevc, int sign, int index) {
    return "0.5 0.6 0.03 0.06 " + std::to_string(1000 * (gevc * 10 + sign) + index) + " 5\n";
}

// Writes all eight data sets in the fine binning, two lines each.
void writeall(const TempDir& dir) {
    for (int gevc : momenta)
        for (int sign = 0; sign <= 1; ++sign)
            dir.writeat(forwardpath(dir.path(), gevc, sign, Binning::fine),
                        line(gevc, sign, 0) + line(gevc, sign, 1));
}

struct Loaded {
    BinList bins;
    ForwardStatus status;
};
Loaded load(const TempDir& dir) {
    Loaded r;
    arrayinit(r.bins);
    r.status = loadforward(dir.path(), r.bins);
    return r;
}

}  // namespace

TEST(LoadForward, AllSetsInOrderWithUnits) {
    TempDir dir;
    writeall(dir);
    Loaded r = load(dir);
    EXPECT_TRUE(r.status.complete);
    EXPECT_EQ(r.status.message, "");
    ASSERT_EQ(r.bins.count, 16u);
    for (std::uint32_t i = 0; i < 16; ++i) {
        int gevc = momenta[i / 4], sign = int(i / 2) % 2;
        EXPECT_EQ(r.bins[i].gevc, gevc) << i;
        EXPECT_EQ(r.bins[i].sign, sign) << i;
        EXPECT_EQ(r.bins[i].w, (1000 * (gevc * 10 + sign) + int(i % 2)) * 0.001) << i;
        EXPECT_EQ(r.bins[i].e, 5 * 0.001);
        EXPECT_EQ(r.bins[i].pmin, 0.5);
        EXPECT_EQ(r.bins[i].pmax, 0.6);
        EXPECT_EQ(r.bins[i].thmin, 0.03);
        EXPECT_EQ(r.bins[i].thmax, 0.06);
    }
}

TEST(LoadForward, FinePreferredCoarseFallback) {
    TempDir dir;
    writeall(dir);
    // 5 GeV/c pi+ has both: only the fine one counts.
    dir.writeat(forwardpath(dir.path(), 5, 0, Binning::coarse),
                line(7, 7, 0) + line(7, 7, 1) + line(7, 7, 2));
    // 12 GeV/c pi- has only the coarse one.
    std::filesystem::remove(forwardpath(dir.path(), 12, 1, Binning::fine));
    dir.writeat(forwardpath(dir.path(), 12, 1, Binning::coarse), line(9, 9, 0));
    Loaded r = load(dir);
    EXPECT_TRUE(r.status.complete);
    EXPECT_EQ(r.status.message, "");
    ASSERT_EQ(r.bins.count, 15u);
    EXPECT_DOUBLE_EQ(r.bins[4].w, 50.0);  // 5 GeV/c pi+, fine line 0
    EXPECT_DOUBLE_EQ(r.bins[5].w, 50.001);
    EXPECT_DOUBLE_EQ(r.bins[14].w, 99.0);  // coarse line, read as the 12 GeV/c pi- set
    EXPECT_EQ(r.bins[14].gevc, 12);
    EXPECT_EQ(r.bins[14].sign, 1);
}

TEST(LoadForward, MissingSetStopsWithMessageAndKeepsEarlierBins) {
    TempDir dir;
    writeall(dir);
    std::filesystem::remove(forwardpath(dir.path(), 8, 1, Binning::fine));
    Loaded r = load(dir);
    EXPECT_FALSE(r.status.complete);
    EXPECT_EQ(r.status.message,
              "Even " + dir.path() +
                  "/fw_036_8gev_pr_Ta-rebin-piminus/Ta_OMEGA_pos8gev_pr_Ta-rebin-piminus.dat"
                  " doesn't exist\n");
    // Both files looked for, for a fuller message than the one above.
    EXPECT_EQ(r.status.missing, (DataSetId{8, 1}));
    EXPECT_EQ(r.status.missingfine, forwardpath(dir.path(), 8, 1, Binning::fine));
    EXPECT_EQ(r.status.missingcoarse, forwardpath(dir.path(), 8, 1, Binning::coarse));
    ASSERT_EQ(r.bins.count, 10u);  // 3+, 3-, 5+, 5-, 8+
    EXPECT_EQ(r.bins[9].gevc, 8);
    EXPECT_EQ(r.bins[9].sign, 0);
}

TEST(LoadForward, LineRules) {
    TempDir dir;
    writeall(dir);
    // Mixed line ends, a header, a comment, an empty line, a short line, trailing
    // text, and a last line without terminator.
    dir.writeat(forwardpath(dir.path(), 3, 0, Binning::fine),
                "pmin pmax thmin thmax w e\r\n# comment\n\n0.1 0.2 0.05 0.1 250 12\r"
                "1 2 3 4 5\n0.1\t0.2  0.05 0.1 1e3 2.5e1 trailing\n0.3 0.4 0.1 0.2 8 0.5");
    dir.writeat(forwardpath(dir.path(), 3, 1, Binning::fine), "");  // empty file: no bins, no error
    Loaded r = load(dir);
    EXPECT_TRUE(r.status.complete);
    ASSERT_EQ(r.bins.count, 3u + 12u);
    EXPECT_DOUBLE_EQ(r.bins[0].w, 0.25);
    EXPECT_DOUBLE_EQ(r.bins[0].e, 0.012);
    EXPECT_EQ(r.bins[0].pmin, 0.1);
    EXPECT_EQ(r.bins[0].thmax, 0.1);
    EXPECT_DOUBLE_EQ(r.bins[1].w, 1.0);
    EXPECT_DOUBLE_EQ(r.bins[1].e, 0.025);
    EXPECT_DOUBLE_EQ(r.bins[2].w, 0.008);
    EXPECT_EQ(r.bins[3].gevc, 5);  // 3 GeV/c pi- gave nothing
}

// A fine file that exists but cannot be read gives way to the coarse one as a
// missing one does, and says why; a missing one says nothing.
TEST(LoadForward, RefusedFineFileFallsBackAndIsNamed) {
    TempDir dir;
    writeall(dir);
    const std::string fine = forwardpath(dir.path(), 5, 1, Binning::fine);
    const std::string coarse = forwardpath(dir.path(), 5, 1, Binning::coarse);
    dir.writeat(coarse, "0.5 0.6 0.03 0.06 7777 5\n");
    std::filesystem::remove(fine);
    std::filesystem::create_directory(fine);
    Loaded r;
    arrayinit(r.bins);
    Problems problems;
    r.status = loadforward(dir.path(), r.bins, &problems);
    EXPECT_TRUE(r.status.complete);
    EXPECT_EQ(problems, Problems{fine + ": Is a directory"});
    ASSERT_EQ(r.bins.count, 15u);
    EXPECT_DOUBLE_EQ(r.bins[6].w, 7.777);
    // The coarse file refused as well: the data set is missing, and both are named.
    std::filesystem::remove(coarse);
    std::filesystem::create_directory(coarse);
    problems.clear();
    arrayinit(r.bins);
    r.status = loadforward(dir.path(), r.bins, &problems);
    EXPECT_FALSE(r.status.complete);
    EXPECT_EQ(problems, (Problems{fine + ": Is a directory", coarse + ": Is a directory"}));
    // Missing files are the documented fallback and are not problems.
    std::filesystem::remove(fine);
    problems.clear();
    r.status = loadforward(dir.path(), r.bins, &problems);
    EXPECT_EQ(problems, Problems{coarse + ": Is a directory"});
}

// Every line that is skipped and is not blank is told with its file and line and
// what stood where a number belongs; blank lines and lines that give a bin are not.
TEST(LoadForward, EverySkippedLineThatIsNotBlankIsTold) {
    const struct {
        const char* line;
        const char* told;  // nullptr: a bin, or a blank line, told nothing
        bool bin;
    } cases[] = {
        {"0.1 0.2 0.05 0.1 250 12", nullptr, true},
        {"0.1\t0.2 0.05 0.1 250 12 trailing text", nullptr, true},
        {"", nullptr, false},
        {" \t ", nullptr, false},
        {"0.1 0.2 0.05 0.1 nan 12", "\"nan\" where number 5 of six belongs", false},
        {"0.1 0.2 0.05 0.1 250 inf", "\"inf\" where number 6 of six belongs", false},
        {"0.1 0.2 0.05 0.1 -inf 12", "\"-inf\" where number 5 of six belongs", false},
        {"0.1 0.2 0.05 0.1 250", "5 numbers, not six", false},
        {"# comment", "\"#\" where number 1 of six belongs", false},
        {"pmin pmax thmin thmax w e", "\"pmin\" where number 1 of six belongs", false},
        {"0.1,0.2,0.05,0.1,250,12", "\",0.2,0.05,0.1,250,12\" where number 2 of six belongs",
         false},
    };
    TempDir dir;
    writeall(dir);
    const std::string file = forwardpath(dir.path(), 5, 1, Binning::fine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The line after a good one, with CR LF ends: it is line 2.
        dir.writeat(file, std::string("0.5 0.6 0.03 0.06 1 1\r\n") + c.line + "\r\n");
        Loaded r;
        arrayinit(r.bins);
        Problems told;
        r.status = loadforward(dir.path(), r.bins, &told);
        EXPECT_TRUE(r.status.complete);
        EXPECT_EQ(r.bins.count, c.bin ? 16u : 15u);
        EXPECT_EQ(r.status.skipped, c.told ? 1 : 0);
        if (c.told)
            EXPECT_EQ(told, Problems{file + ":2: line skipped: " + c.told});
        else
            EXPECT_EQ(told, Problems{});
    }
}
