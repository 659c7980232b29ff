#include "datafiles/las.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/datafiles/tempdir.h"

using namespace datafiles;

namespace {

const std::string header = "h1\nh2\nh3\nh4\n";
const std::string pm = "\xB1";

// A data line: row marker, pmin, pmax and the four cells value+-error.
std::string dataline(const std::string& marker, double pmin, double pmax, double v0 = 1.0) {
    std::string line = marker + ",x," + std::to_string(pmin) + "," + std::to_string(pmax);
    for (int j = 0; j < 4; ++j) {
        line += ',';
        line += std::to_string(v0 * (j + 1));
        line += pm;
        line += std::to_string(0.1 * (j + 1));
    }
    return line + "\n";
}

BinList readtext(const std::string& text) {
    TempDir dir;
    BinList bins;
    arrayinit(bins);
    EXPECT_TRUE(loadlas(dir.write("las.csv", text), bins));
    return bins;
}

double solidangle(double thmin, double thmax) {
    return 2.0 * std::numbers::pi * (std::cos(thmin) - std::cos(thmax));
}

}  // namespace

TEST(LoadLas, FirstLineGivesFourBinsWithExactValues) {
    BinList bins = readtext(header + "0.35-0.55,x,0.1,0.15,1.0" + pm + "0.1,2.0" + pm + "0.2,3.0" +
                            pm + "0.3,4.0" + pm + "0.4\n");
    ASSERT_EQ(bins.count, 4u);
    const double domega = 2.0 * std::numbers::pi * (std::cos(0.35) - std::cos(0.55));
    const double values[] = {1.0, 2.0, 3.0, 4.0}, errors[] = {0.1, 0.2, 0.3, 0.4};
    for (std::uint32_t j = 0; j < 4; ++j) {
        const Bin& b = bins[j];
        EXPECT_EQ(b.pmin, 0.1);
        EXPECT_EQ(b.pmax, 0.15);
        EXPECT_EQ(b.thmin, 0.35);
        EXPECT_EQ(b.thmax, 0.55);
        EXPECT_EQ(b.w, 0.2 * values[j] / domega);
        EXPECT_EQ(b.e, 0.2 * errors[j] / domega);
        EXPECT_EQ(b.gevc, momenta[j]);
        EXPECT_EQ(b.sign, 0);
    }
    // 0.2 rad of polar angle over 0.546 sr: the value per steradian is smaller.
    EXPECT_NEAR(bins[0].w, 0.366, 0.001);
}

TEST(LoadLas, RowsBlocksSeparatorAndEndMarker) {
    std::string text = header;
    for (int block = 0; block < 2; ++block) {
        for (int row = 0; row < 9; ++row) {
            text += dataline("r", 0.1 * row, 0.1 * row + 0.05);
            if (row == 4) text += dataline("", 0.1 * row + 0.05, 0.1 * row + 0.1);  // continuation
        }
        text += block == 0 ? "pi-\n" : "end\n";
    }
    text += dataline("r", 5, 6) + dataline("", 5, 6);  // after the end marker: ignored
    BinList bins = readtext(text);
    ASSERT_EQ(bins.count, 2u * 10u * 4u);
    for (std::uint32_t i = 0; i < bins.count; ++i) {
        const Bin& b = bins[i];
        int line = int(i / 4) % 10;             // line within its block
        int row = line <= 4 ? line : line - 1;  // the continuation shares row 4
        EXPECT_EQ(b.sign, i < 40 ? 0 : 1) << i;
        EXPECT_DOUBLE_EQ(b.thmin, 0.35 + 0.2 * row) << i;
        EXPECT_DOUBLE_EQ(b.thmax, 0.55 + 0.2 * row) << i;
        EXPECT_EQ(b.gevc, momenta[i % 4]) << i;
    }
    EXPECT_DOUBLE_EQ(bins[5 * 4].pmin, 0.45);  // the continuation line keeps its own momenta
    EXPECT_EQ(bins[5 * 4].thmin, bins[4 * 4].thmin);
}

TEST(LoadLas, ContinuationBeforeAnyRowIsRowMinusOne) {
    std::string text = header + dataline("", 0.1, 0.15);
    for (int row = 0; row < 9; ++row) text += dataline("r", 0.2, 0.25);
    text += "sep\n" + dataline("", 0.3, 0.35) + dataline("r", 0.4, 0.45);
    BinList bins = readtext(text);
    ASSERT_EQ(bins.count, 4u * 12u);
    EXPECT_DOUBLE_EQ(bins[0].thmin, 0.15);
    EXPECT_DOUBLE_EQ(bins[0].thmax, 0.35);
    EXPECT_EQ(bins[0].sign, 0);
    const Bin& afterseparator = bins[40];
    EXPECT_DOUBLE_EQ(afterseparator.thmin, 0.15);
    EXPECT_EQ(afterseparator.sign, 1);
    EXPECT_EQ(afterseparator.pmin, 0.3);
    EXPECT_EQ(bins[44].thmin, 0.35);
    EXPECT_EQ(bins[44].w, 0.2 * 1.0 / solidangle(0.35, 0.55));
}

TEST(LoadLas, LineEndsReadAlike) {
    std::string lf = header + dataline("r", 0.1, 0.15) + dataline("", 0.15, 0.2, 2.0);
    lf.pop_back();  // last line without terminator
    std::string crlf, cr;
    for (char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    BinList a = readtext(lf), b = readtext(crlf), c = readtext(cr);
    ASSERT_EQ(a.count, 8u);
    ASSERT_EQ(b.count, 8u);
    ASSERT_EQ(c.count, 8u);
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(a[i].w, b[i].w);
        EXPECT_EQ(a[i].w, c[i].w);
    }
    EXPECT_EQ(a[7].w, 0.2 * 8.0 / solidangle(0.35, 0.55));
}

TEST(LoadLas, CellNumbers) {
    BinList bins = readtext(header + "r,x, 0.1 ,0.15,1.5e-2" + pm + "3e-3,abc" + pm + "0.2,-2" +
                            pm + "x,4" + pm + "0.4" + pm + "9\n");
    ASSERT_EQ(bins.count, 4u);
    const double domega = solidangle(0.35, 0.55);
    EXPECT_EQ(bins[0].pmin, 0.1);
    EXPECT_EQ(bins[0].w, 0.2 * 1.5e-2 / domega);
    EXPECT_EQ(bins[0].e, 0.2 * 3e-3 / domega);
    EXPECT_EQ(bins[1].w, 0.0);  // value that is not a number
    EXPECT_EQ(bins[2].e, 0.0);  // error that is not a number
    EXPECT_EQ(bins[2].w, 0.2 * -2.0 / domega);
    EXPECT_EQ(bins[3].e, 0.2 * 0.4 / domega);  // a second separator: the rest is not read
}

TEST(LoadLas, MalformedLinesAndCells) {
    std::string text = header;
    text += "r,x,0.1\n";                     // row marker on a short line: row 0, no bins
    text += "\n";                            // empty line: no bins
    text += ",x,0.1,0.15,1" + pm + "0.1\n";  // fewer than eight fields: no bins
    text += ",x,0.1,0.15,1" + pm + "0.1,,2,3" + pm + "0.3\n";  // cells without +-: no bins for them
    text +=
        ",x,0.1,0.15,1\xC2\xB1"
        "0.1,2" +
        pm + "0.2,3" + pm + "0.3,4" + pm + "0.4,extra\n";  // UTF-8 +-
    BinList bins = readtext(text);
    ASSERT_EQ(bins.count, 6u);
    EXPECT_EQ(bins[0].gevc, 3);
    EXPECT_EQ(bins[1].gevc, 12);
    const double domega = solidangle(0.35, 0.55);  // the short marker line began row 0
    EXPECT_EQ(bins[1].thmin, 0.35);
    EXPECT_EQ(bins[1].w, 0.2 * 3.0 / domega);
    EXPECT_EQ(bins[2].w, 0.2 * 1.0 / domega);
    EXPECT_EQ(bins[2].e, 0.2 * 0.1 / domega);
    EXPECT_EQ(bins[5].gevc, 12);
}

TEST(LoadLas, ShortOrMissingFile) {
    EXPECT_EQ(readtext("h1\nh2\n").count, 0u);
    EXPECT_EQ(readtext("").count, 0u);
    BinList bins;
    arrayinit(bins);
    EXPECT_FALSE(loadlas("no/such/VeskTaLASdata.csv", bins));
    EXPECT_EQ(bins.count, 0u);
}

TEST(LoadLas, AppendsAfterExistingBins) {
    TempDir dir;
    std::string path = dir.write("las.csv", header + dataline("r", 0.1, 0.15));
    BinList bins;
    arrayinit(bins);
    Bin first{};
    first.gevc = 99;
    arrayadd(bins, first);
    ASSERT_TRUE(loadlas(path, bins));
    ASSERT_EQ(bins.count, 5u);
    EXPECT_EQ(bins[0].gevc, 99);
    EXPECT_EQ(bins[1].gevc, 3);
}
