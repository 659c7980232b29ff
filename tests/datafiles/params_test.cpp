// Parameter files, the probability map and covariance files.
#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "datafiles/covariance.h"
#include "datafiles/paths.h"
#include "datafiles/probmap.h"
#include "datafiles/swpar.h"
#include "tests/datafiles/tempdir.h"

using namespace datafiles;

namespace {
// Four lines including a blank one. The parameters are found by line number, not by skipping
// comments, so the blank line has to count.
const std::string header = "# one\n# two\n\n# four\n";
}

TEST(LoadSwpar, FifthLineInOrderWithUnit) {
    TempDir dir;
    // Seven numbers are taken from the fifth line; the rest of that line and the line after it are
    // ignored. The first number is divided by 1000, so 2000 becomes 2.0, while the others are kept
    // as written.
    dir.writeat(swparpath(dir.path(), 3, 0, Binning::fine),
                header + "2000 1.2 3.4 1.0 0.05 0.8 4.0 99 text\r\n1 1 1 1 1 1 1\n");
    std::optional<ModelParams> c = loadswpar(dir.path(), 3, 0);
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ((*c)[0], 2.0);
    EXPECT_EQ((*c)[1], 1.2);
    EXPECT_EQ((*c)[2], 3.4);
    EXPECT_EQ((*c)[3], 1.0);
    EXPECT_EQ((*c)[4], 0.05);
    EXPECT_EQ((*c)[5], 0.8);
    EXPECT_EQ((*c)[6], 4.0);
}

// The comment line a global fit with a factor writes after the parameters: read only
// when it is exactly that line, anywhere after the fifth; the parameters as before.
TEST(LoadSwpar, GlobalFactorLineAfterTheParameters) {
    const std::string line =
        "# c_1 above is this data set's normalisation factor 0.5 times the shared c_1 2400 "
        "mb/(GeV/c sr), so that ...\n";
    const struct {
        std::string after;  // the lines after the fifth
        bool read;
    } cases[] = {
        {line, true},
        {"# errors of ...\n" + line, true},
        {"1 1 1 1 1 1 1\n", false},
        {"# c_1 above is this data set's normalisation factor x times the shared c_1 2400\n",
         false},
        {"# c_1 above is this data set's normalisation factor 0.5 times the shared c_1\n", false},
        {"# c_1 above is this data set's normalisation factor 0.5 and the shared c_1 2400\n",
         false},
        {"#  c_1 above is this data set's normalisation factor 0.5 times the shared c_1 2400\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        TempDir dir;
        dir.writeat(swparpath(dir.path(), 3, 1, Binning::fine),
                    header + "1200 1.2 3.4 1.0 0.05 0.8 4.0\n" + c.after);
        const std::optional<ParamFile> f = loadswparfile(dir.path(), {3, 1}, nullptr);
        ASSERT_TRUE(f);
        EXPECT_DOUBLE_EQ(f->params[0], 1.2);
        EXPECT_EQ(f->global.has_value(), c.read);
        if (!c.read) continue;
        EXPECT_EQ(f->global->factor, 0.5);
        EXPECT_DOUBLE_EQ(f->global->sharedc1, 2.4);
    }
}

TEST(LoadSwpar, FinePreferredCoarseFallbackNeitherAbsent) {
    TempDir dir;
    // Each file has a different first number, so the value read back shows which file was used:
    // 1.0 means fine and 3.0 coarse for the same data set.
    dir.writeat(swparpath(dir.path(), 8, 1, Binning::fine), header + "1000 1 1 1 1 1 1\n");
    dir.writeat(swparpath(dir.path(), 8, 1, Binning::coarse), header + "3000 1 1 1 1 1 1\n");
    dir.writeat(swparpath(dir.path(), 5, 0, Binning::coarse), header + "4000 1 1 1 1 1 1\n");
    ASSERT_TRUE(loadswpar(dir.path(), 8, 1));
    EXPECT_DOUBLE_EQ((*loadswpar(dir.path(), 8, 1))[0], 1.0);
    ASSERT_TRUE(loadswpar(dir.path(), 5, 0));
    EXPECT_DOUBLE_EQ((*loadswpar(dir.path(), 5, 0))[0], 4.0);
    EXPECT_FALSE(loadswpar(dir.path(), 3, 0));
    EXPECT_FALSE(loadswpar(dir.path(), 5, 1));  // charge matters
}

TEST(LoadSwpar, ShortFilesGiveNothing) {
    // Reading stops at the first text that is not a number, so "1 2 3 x 4 5 6 7" counts as three
    // numbers although it holds seven. An empty fifth line is not skipped in favour of the sixth.
    const std::string cases[] = {
        "",
        "a\nb\nc\nd\n",                // four lines only
        header + "1 2 3 4 5 6\n",      // six numbers
        header + "1 2 3 x 4 5 6 7\n",  // stops at x
        header + "\n1 2 3 4 5 6 7\n",  // fifth line empty
    };
    for (const std::string& text : cases) {
        TempDir dir;
        dir.writeat(swparpath(dir.path(), 3, 0, Binning::fine), text);
        EXPECT_FALSE(loadswpar(dir.path(), 3, 0)) << text;
    }
    // A malformed fine file does not fall back to the coarse one.
    TempDir dir;
    dir.writeat(swparpath(dir.path(), 3, 0, Binning::fine), header);
    dir.writeat(swparpath(dir.path(), 3, 0, Binning::coarse), header + "1 2 3 4 5 6 7\n");
    EXPECT_FALSE(loadswpar(dir.path(), 3, 0));
}

namespace {

// Data line k of a map: coordinates, then a probability that identifies k.
std::string mapline(int k) {
    return "0.01 0.004 " + std::to_string(k * 1e-4) + "\n";
}

numerics::Matrix mapfrom(const std::string& text) {
    TempDir dir;
    return loadprobmap(dir.write("pimuProbMap.dat", text));
}

}  // namespace

TEST(LoadProbmap, RowMajorWithCommentsAnywhere) {
    std::string plain, commented = "# header\n#\n";
    for (int k = 1; k <= 60; ++k) {
        plain += mapline(k);
        commented += mapline(k);
        // Comment lines must not use up a cell. Placed after every seventh line, they would shift
        // the cells behind them if they did.
        if (k % 7 == 0) commented += "# between\r\n";
    }
    numerics::Matrix a = mapfrom(plain), b = mapfrom(commented);
    ASSERT_EQ(a.rows(), 50);
    ASSERT_EQ(a.columns(), 50);
    ASSERT_EQ(b.rows(), 50);
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j) EXPECT_EQ(a[i][j], b[i][j]) << i << "," << j;
    // The expected value takes the same way through six-decimal text as the file, so an exact
    // comparison holds.
    EXPECT_EQ(a[0][0], std::stod(std::to_string(1e-4)));
    EXPECT_EQ(a[0][49], std::stod(std::to_string(50e-4)));
    EXPECT_EQ(a[1][0], std::stod(std::to_string(51e-4)));  // the 51st data line
    EXPECT_EQ(a[1][9], std::stod(std::to_string(60e-4)));
    EXPECT_EQ(a[1][10], 0.0);
    EXPECT_EQ(a[2][0], 0.0);
}

TEST(LoadProbmap, LinesWithoutThirdNumberTakeTheirCell) {
    // Unlike a comment, a line that is blank or lacks a readable third number still uses up a
    // cell, which stays 0. The fifth line therefore lands in [0][4], not in [0][1].
    numerics::Matrix m = mapfrom("0 0 0.5\n0 0\n\n0 0 x\n0 0 0.25\n");
    EXPECT_EQ(m[0][0], 0.5);
    EXPECT_EQ(m[0][1], 0.0);
    EXPECT_EQ(m[0][2], 0.0);
    EXPECT_EQ(m[0][3], 0.0);
    EXPECT_EQ(m[0][4], 0.25);
}

TEST(LoadProbmap, FullMapIgnoresFurtherLines) {
    std::string text;
    // 2500 lines fill the 50 by 50 map. The last one has k = 2499, which is odd, so [49][49] must
    // be 0.5; the line after it must not replace that.
    for (int k = 0; k < 2500; ++k) text += "0 0 " + std::to_string(k % 2 ? 0.5 : 0.25) + "\n";
    text += "0 0 0.75\n";
    numerics::Matrix m = mapfrom(text);
    EXPECT_EQ(m[49][48], 0.25);
    EXPECT_EQ(m[49][49], 0.5);
}

// Probabilities outside [0, 1] are kept as they are and told once for the file,
// with the line of the first and their count; lines past the map are not read.
TEST(LoadProbmap, ValuesOutOfRangeAreToldOnce) {
    const struct {
        std::string text;
        std::string told;  // after the path; empty: nothing told
    } cases[] = {
        {"0 0 0\n0 0 1\n0 0 0.5\n", ""},
        {"# header\n0 0 0.5\n\n0 0 1.5\n0 0 -0.25\n# c\n0 0 1e999\n0 0 1\n",
         ":4: probability 1.5 outside [0, 1], used as it is (3 values of the map out of range)"},
        {"0 0 -1e-300\n",
         ":1: probability -1e-300 outside [0, 1], used as it is (1 value of the map out of range)"},
        {std::string(2500, '\n') + "0 0 2\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        TempDir dir;
        const std::string path = dir.write("pimuProbMap.dat", c.text);
        Problems told;
        const numerics::Matrix m = loadprobmap(path, &told);
        // Compares the whole list, so a second warning for the same file would fail as well.
        EXPECT_EQ(told, c.told.empty() ? Problems{} : Problems{path + c.told});
        if (c.text.starts_with("# header")) {
            EXPECT_EQ(m[0][2], 1.5);  // used as it is
            EXPECT_TRUE(std::isinf(m[0][4]));
        }
    }
}

TEST(LoadProbmap, MissingFileGivesZeroMap) {
    // A missing map still has its full shape, so code that indexes it needs no special case; the
    // zeros alone do not tell it from a map that was read.
    numerics::Matrix m = loadprobmap("no/such/pimuProbMap.dat");
    ASSERT_EQ(m.rows(), 50);
    ASSERT_EQ(m.columns(), 50);
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j) EXPECT_EQ(m[i][j], 0.0);
}

TEST(ParseCov, HeaderShapeAndRowMajorValues) {
    // The second and third numbers of the header are rows and columns; the first does not affect
    // the shape. Value k belongs at [k / 7][k % 7], so 48 is the last element.
    std::string text = "123 7 7\n";
    for (int k = 0; k < 49; ++k) text += std::to_string(k) + (k % 7 == 6 ? "\n" : " ");
    std::optional<numerics::Matrix> m = parsecov(text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->rows(), 7);
    EXPECT_EQ(m->columns(), 7);
    EXPECT_EQ((*m)[0][1], 1.0);
    EXPECT_EQ((*m)[1][0], 7.0);
    EXPECT_EQ((*m)[6][6], 48.0);

    // Line breaks carry no meaning: the first row ends within the header's line. A 2 by 3 shape
    // takes six values, and 7 and 8 are left over.
    std::optional<numerics::Matrix> r =
        parsecov("-5 2 3 1 2 3\n4 5 6e1 7 8");  // extra values ignored
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rows(), 2);
    EXPECT_EQ(r->columns(), 3);
    EXPECT_EQ((*r)[0][2], 3.0);
    EXPECT_EQ((*r)[1][0], 4.0);
    EXPECT_EQ((*r)[1][2], 60.0);
}

TEST(ParseCov, MalformedGiveNothing) {
    // A count of 100000 * 100000 is 10^10 and does not fit a 32-bit int, so a size worked out in
    // int would be wrong before it could be compared with the length of the text.
    const char* cases[] = {
        "",
        "1 7",             // header cut short
        "1 2 2 1 2 3",     // one value short
        "1 2 2 1 2 x 4",   // a value that is not a number
        "1 -2 2 1 2 3 4",  // negative rows
        "1 2 0",           // zero columns
        "1 0 0",
        "1 100000 100000 1 2 3",  // more values than the file could hold
        "1 2147483647 2147483647 1",
        "1 99999999999 1 1",  // does not fit an int
        "x 1 1 1",
        "1 1.5 1 1",
    };
    for (const char* text : cases) EXPECT_FALSE(parsecov(text)) << text;
}

// The shape of a large file comes from its first bytes alone; a header that is not
// there, or not whole within them, gives none.
TEST(LoadCovShape, HeaderFromTheFrontOfTheFile) {
    TempDir dir;
    std::string big = " 1 120\n 119 ";
    // 14280 values of nine bytes make about 128 kB, while the header, spread over two lines, is
    // within the first few bytes.
    for (int k = 0; k < 120 * 119; ++k) big += "1.25e-04 ";
    const std::optional<CovShape> shape = loadcovshape(dir.write("big.txt", big));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->rows, 120);
    EXPECT_EQ(shape->columns, 119);
    EXPECT_FALSE(loadcovshape(dir.write("none.txt", "1 2 x")));
    // After 4091 spaces the digits of 34 are at offsets 4095 and 4096. A front of 4096 bytes would
    // end between them and show 3 columns, so a number touching the end must be refused. In the
    // next case the header ends well before that.
    EXPECT_FALSE(loadcovshape(dir.write("far.txt", std::string(4091, ' ') + "1 2 34 5 6 7")));
    EXPECT_TRUE(loadcovshape(dir.write("near.txt", std::string(4080, ' ') + "1 2 3 4 5 6 7")));
    EXPECT_FALSE(loadcovshape(dir.path() + "/absent.txt"));
}

TEST(LoadCov, FinePreferredCoarseFallback) {
    TempDir dir;
    dir.writeat(covpath(dir.path(), 3, 0, Binning::fine), "0 1 1\n1.5\n");
    dir.writeat(covpath(dir.path(), 3, 0, Binning::coarse), "0 1 1\n2.5\n");
    // A matrix need not be square, and a data set with just a coarse file is still found.
    dir.writeat(covpath(dir.path(), 12, 1, Binning::coarse), "0 1 2\n3.5 4.5\n");
    ASSERT_TRUE(loadcov(dir.path(), 3, 0));
    EXPECT_EQ((*loadcov(dir.path(), 3, 0))[0][0], 1.5);
    std::optional<numerics::Matrix> coarse = loadcov(dir.path(), 12, 1);
    ASSERT_TRUE(coarse);
    EXPECT_EQ(coarse->columns(), 2);
    EXPECT_EQ((*coarse)[0][1], 4.5);
    EXPECT_FALSE(loadcov(dir.path(), 5, 0));
}
