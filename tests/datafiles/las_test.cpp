/*
 * Feeds small LAS tables to loadlas and checks the bins it appends and the warnings it gives. The
 * first group writes text through readtext and looks at the bins: angle rows are counted from row
 * markers, the separator flips the sign, and a cell value becomes a value per steradian. The
 * second group starts from one well-formed table in tablelines, damages it in one way per case,
 * and compares the bin count and the told lines through readchecked. Bins come out in file order,
 * four to a full data line, so tests find a line's bins at four times its index.
 */
#include "datafiles/las.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "tests/datafiles/tempdir.h"

using namespace datafiles;

namespace {

// Exactly four lines, because the loader skips that many by count. One more or one fewer shifts
// every row after them, as the layout cases further down show.
const std::string header = "h1\nh2\nh3\nh4\n";
// The single byte 0xB1, plus-minus in Latin-1, which separates value from error in a cell.
const std::string pm = "\xB1";

// A data line: row marker, pmin, pmax and the four cells value+-error.
std::string dataline(const std::string& marker, double pmin, double pmax, double v0 = 1.0) {
    // Builds the eight fields of a full line. With "r", 0.1 and 0.15 it starts
    // "r,x,0.100000,0.150000,1.000000" and goes on with the separator byte and "0.100000". An
    // empty marker makes the line a continuation of the current angle row. v0 scales the values
    // but not the errors, so 2.0 gives the values 2, 4, 6 and 8.
    std::string line = marker + ",x," + std::to_string(pmin) + "," + std::to_string(pmax);
    for (int j = 0; j < 4; ++j) {
        line += ',';
        line += std::to_string(v0 * (j + 1));
        line += pm;
        line += std::to_string(0.1 * (j + 1));
    }
    return line + "\n";
}

// For text that must load: a file that can be opened counts as success even when it yields no
// bins. The list is initialised first because loadlas appends to what it is given.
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
        // Cell values are per radian of polar angle, so the row width of 0.2 rad times the value,
        // divided by the solid angle, gives the value per steradian. The comparison is exact, so
        // the expected number is worked out as multiply, then divide; another order could round
        // differently.
        EXPECT_EQ(b.w, 0.2 * values[j] / domega);
        EXPECT_EQ(b.e, 0.2 * errors[j] / domega);
        // The column decides the momentum: the four cells belong to 3, 5, 8 and 12 GeV/c in that
        // order.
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
        // After nine rows the next line with a non-empty first field closes the block, whatever
        // its text. The first such line switches from pi+ (sign 0) to pi- (sign 1), the second
        // ends the reading.
        text += block == 0 ? "pi-\n" : "end\n";
    }
    text += dataline("r", 5, 6) + dataline("", 5, 6);  // after the end marker: ignored
    BinList bins = readtext(text);
    // Each block has nine marker lines and one continuation, ten lines of four bins, so the pi-
    // block starts at bin 40.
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
    // The row count starts again after the separator, so the continuation here has no row of its
    // own block to belong to and gets row minus one too, not row 8 of the block before.
    text += "sep\n" + dataline("", 0.3, 0.35) + dataline("r", 0.4, 0.45);
    BinList bins = readtext(text);
    ASSERT_EQ(bins.count, 4u * 12u);
    // Row r starts at 0.35 + 0.2 r, so row minus one covers 0.15 to 0.35 rad. Its bins are kept
    // rather than dropped.
    EXPECT_DOUBLE_EQ(bins[0].thmin, 0.15);
    EXPECT_DOUBLE_EQ(bins[0].thmax, 0.35);
    EXPECT_EQ(bins[0].sign, 0);
    // Ten lines of four bins come before the separator, so bin 40 is the first cell after it and
    // bin 44 the first of the following marker line.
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
    // Derives both variants from the same text, so a difference between the lists can come from
    // the line ends alone. A lone CR must end a line as well, or the whole table would be one
    // header line.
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
    // The last cell of the unterminated line: value 2.0 * 4 = 8, in row 0 because the line
    // continues it.
    EXPECT_EQ(a[7].w, 0.2 * 8.0 / solidangle(0.35, 0.55));
}

TEST(LoadLas, CellNumbers) {
    // Spaces around a number and exponents are accepted. A part that is not a number counts as 0
    // but its bin is still added, so later cells keep their place and the count stays four.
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
    // The marker counts even though the line is too short for bins. Without it the lines below
    // would fall in row minus one, 0.15 to 0.35 rad.
    text += "r,x,0.1\n";                     // row marker on a short line: row 0, no bins
    text += "\n";                            // empty line: no bins
    text += ",x,0.1,0.15,1" + pm + "0.1\n";  // fewer than eight fields: no bins
    text += ",x,0.1,0.15,1" + pm + "0.1,,2,3" + pm + "0.3\n";  // cells without +-: no bins for them
    // UTF-8 writes plus-minus as C2 B1. The cell is split at B1, and the C2 left behind the value
    // does not stop it from being read as 1. The literal is broken after \xB1 because a hex escape
    // takes in every hex digit that follows, here the 0 of "0.1".
    text +=
        ",x,0.1,0.15,1\xC2\xB1"
        "0.1,2" +
        pm + "0.2,3" + pm + "0.3,4" + pm + "0.4,extra\n";  // UTF-8 +-
    BinList bins = readtext(text);
    // Two bins come from the line with two usable cells, for 3 and 12 GeV/c, and four from the
    // UTF-8 line. Its ninth field adds none.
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
    // A file shorter than its header still loads, with no bins; failure is kept for a file that
    // cannot be opened.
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
    // A bin with a momentum that no column has, so it can be recognised if loadlas cleared the
    // list or wrote over its front.
    Bin first{};
    first.gevc = 99;
    arrayadd(bins, first);
    ASSERT_TRUE(loadlas(path, bins));
    ASSERT_EQ(bins.count, 5u);
    EXPECT_EQ(bins[0].gevc, 99);
    EXPECT_EQ(bins[1].gevc, 3);
}

namespace {

// A table as its layout describes it, one line per element: four header lines,
// then for each block nine angle rows of a marker line and a continuation line,
// the separator after the pi+ block and the end marker after the pi- block.
// Lines 1-4 header, 5-22 pi+ rows (row r at 5 + 2r), 23 separator, 24-41 pi-
// rows, 42 end marker; 144 bins.
std::vector<std::string> tablelines() {
    std::vector<std::string> lines = {
        "Title", "units", "theta (rad),p,pmin,pmax,3 GeV/c,5 GeV/c,8 GeV/c,12 GeV/c", "pi+,,,,,,,"};
    for (int block = 0; block < 2; ++block) {
        for (int row = 0; row < 9; ++row) {
            for (const char* marker : {"r", ""}) {
                std::string line = dataline(marker, 0.1 * row, 0.1 * row + 0.1);
                // Drops the newline, because each case joins the lines with its own line end.
                line.pop_back();
                lines.push_back(line);
            }
        }
        lines.push_back(block == 0 ? "pi-,,,,,,," : "end,,,,,,,");
    }
    return lines;
}

// One expected warning. The text in says needs to be just a part of the message, while the line
// number must match exactly.
struct Told {
    int line;  // 0: the warning names the file only
    const char* says;
};

// One edit of the 42-line table and what must come of it: the number of bins and the warnings in
// the order they are told. An empty told means the table must pass as matching the layout.
struct LayoutCase {
    const char* name;
    std::function<void(std::vector<std::string>&)> change;
    std::uint32_t bins;
    std::vector<Told> told;
    const char* ends = "\r\n";
};

// A table read with its checks; path is where it was written.
struct Checked {
    std::string path;
    BinList bins;
    Problems told;
    std::optional<LasCheck> check;
};
// The third argument makes loadlas report mismatches. check is empty if the file could not be
// read, so callers test it before they use it.
Checked readchecked(const TempDir& dir, const std::string& text) {
    Checked r;
    r.path = dir.write("las.csv", text);
    arrayinit(r.bins);
    r.check = loadlas(r.path, r.bins, &r.told);
    return r;
}

// Replaces the first data line (line 5) with the line given, "~" standing for the
// plus-minus byte.
std::function<void(std::vector<std::string>&)> firstline(std::string line) {
    std::replace(line.begin(), line.end(), '~', '\xB1');
    return [line](std::vector<std::string>& l) { l[4] = line; };
}

}  // namespace

// What is read stays what the reading rules give (the bin counts); every place
// where it does not match the layout is told with the file and line, and nothing
// else is.
TEST(LasLayout, EveryMismatchIsToldWithItsLine) {
    const auto none = [](std::vector<std::string>&) {};
    const LayoutCase cases[] = {
        {"the layout", none, 144, {}},
        {"LF line ends", none, 144, {}, "\n"},
        {"CR line ends", none, 144, {}, "\r"},
        {"blank lines and commas alone among the data",
         [](auto& l) {
             // Inserts from the back to the front, so each index still refers to the unchanged
             // part of the table. Such lines neither begin a row nor count as a mismatch.
             l.insert(l.begin() + 30, ",,,,,,,,,");
             l.insert(l.begin() + 10, "");
             l.insert(l.begin() + 4, ",,,,,,,");
         },
         144,
         {}},
        {"a blank line added to the header",
         [](auto& l) { l.insert(l.begin() + 2, ""); },
         132,
         {{5,
           "not a data line: pmin \"\" and pmax \"\" are not both numbers; yet its first "
           "field \"pi+\" begins angle row 1 (0.35 to 0.55 rad) of the pi+ block"},
          {22,
           "taken as the separator after the nine angle rows of the pi+ block, but it is a "
           "data line; not read"},
          {23, "data line before the first row marker of the pi- block"},
          {24, "field \"pi-\" begins angle row 1"},
          {41,
           "taken as the end marker after the nine angle rows of the pi- block, but it is "
           "a data line; it and the rest of the file are not read"}}},
        {"CR CR LF line ends",
         none,
         124,
         {{5,
           "pmin \"pmin\" and pmax \"pmax\" are not both numbers; yet its first field \"theta "
           "(rad)\" begins angle row 1"},
          {7, "field \"pi+\" begins angle row 2"},
          {37, "taken as the separator"},
          {39, "before the first row marker of the pi- block"},
          {45, "field \"pi-\" begins angle row 2"},
          {75, "taken as the end marker"}},
         "\r\r\n"},
        {"a header line lost",
         [](auto& l) { l.erase(l.begin()); },
         136,
         {{4, "a header line that holds a data line; not read"},
          {5, "before the first row marker of the pi+ block"},
          {22, "field \"pi-\" begins angle row 9 (1.95 to 2.15 rad) of the pi+ block"},
          {23, "taken as the separator"},
          {24, "before the first row marker of the pi- block"},
          {41, "field \"end\" begins angle row 9"},
          {41,
           "the file ends in the pi- block after 9 of its nine angle rows, before the end "
           "marker"}}},
        {"a line of white space begins a row",
         [](auto& l) { l.insert(l.begin() + 6, " "); },
         132,
         {{7, "1 fields, not eight; no bins; yet its first field \" \" begins angle row 2"},
          {22, "taken as the separator"},
          {23, "before the first row marker"},
          {24, "field \"pi-\" begins angle row 1"},
          {41, "taken as the end marker"}}},
        {"a continuation before the first row",
         [](auto& l) { l.insert(l.begin() + 4, ",x,0.1,0.15,1" + std::string(pm) + "2,,,"); },
         145,
         {{5,
           "data line before the first row marker of the pi+ block, read as the angle row "
           "0.15 to 0.35 rad outside the nine"}}},
        {"plus and minus written +-",
         firstline("r,x,0.1,0.15,0.4178+-0.0266,2~0.2,3~0.3,4~0.4"),
         143,
         {{5,
           "cell for 3 GeV/c \"0.4178+-0.0266\": no plus-minus byte (0xB1) between value "
           "and error; no bin"}}},
        {"empty cells are no measurement", firstline("r,x,0.1,0.15,, ,3~0.3,4~0.4"), 142, {}},
        {"UTF-8 plus-minus, exponents, spaces",
         firstline("r,x, 0.1 ,0.15,1\xC2~0.1,1.5e-2~3e-3, 2 ~ 0.2 ,4~0.4"),
         144,
         {}},
        {"a value and an error that are not numbers",
         firstline("r,x,0.1,0.15,x~0.1,2~e,3~0.3,0.4.1~0.4"),
         144,
         {{5, "cell for 3 GeV/c \"x\\xB10.1\": the value is not a number; the bin takes 0"},
          {5, "cell for 5 GeV/c \"2\\xB1e\": the error is not a number; the bin takes 0"},
          {5,
           "cell for 12 GeV/c \"0.4.1\\xB10.4\": the value is not a number; the bin takes 0.4"}}},
        {"a second plus-minus",
         firstline("r,x,0.1,0.15,1~0.1~9,2~0.2,3~0.3,4~0.4"),
         144,
         {{5, "cell for 3 GeV/c \"1\\xB10.1\\xB19\": a second plus-minus byte"}}},
        {"seven fields",
         firstline("r,x,0.1,0.15,1~0.1,2~0.2,3~0.3"),
         140,
         {{5, "7 fields, not eight; no bins; yet its first field \"r\" begins angle row 1"}}},
        {"a ninth field that holds text",
         firstline("r,x,0.1,0.15,1~0.1,2~0.2,3~0.3,4~0.4,5~1"),
         144,
         {{5, "fields after the eighth are not read"}}},
        {"empty fields after the eighth",
         firstline("r,x,0.1,0.15,1~0.1,2~0.2,3~0.3,4~0.4,, ,"),
         144,
         {}},
        {"momenta that are not numbers",
         firstline("r,x,0.1x,0.15,1~0.1,2~0.2,3~0.3,4~0.4"),
         144,
         {{5,
           "not a data line: pmin \"0.1x\" and pmax \"0.15\" are not both numbers; yet its "
           "first field \"r\" begins angle row 1"}}},
        {"no end marker",
         [](auto& l) { l.pop_back(); },
         144,
         {{41,
           "the file ends in the pi- block after 9 of its nine angle rows, before the end "
           "marker"}}},
        {"no pi- block",
         [](auto& l) { l.resize(20); },
         64,
         {{20,
           "the file ends in the pi+ block after 8 of its nine angle rows, before the "
           "separator"}}},
        {"empty file",
         [](auto& l) { l.clear(); },
         0,
         {{0, "no data line after the four header lines"}}},
        {"header only", [](auto& l) { l.resize(4); }, 0, {{0, "no data line"}}},
        {"garbage",
         [](auto& l) {
             // With no data line in the file, one warning for the whole file takes the place of
             // warnings for single lines such as "x". "\x7F" stands apart because the E after it
             // would be read as part of the hex escape.
             l = {
                 "\x7F"
                 "ELF\x02\x01",
                 "lorem ipsum",
                 "a,b,c,d,e,f,g,h",
                 "",
                 "x",
                 "1,2,3"};
         },
         0,
         {{0,
           "no data line after the four header lines (an empty, header-only or garbled "
           "table); no LAS bins"}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = tablelines();
        c.change(lines);
        std::string text;
        for (const std::string& line : lines) text += line + c.ends;
        TempDir dir;
        const Checked r = readchecked(dir, text);
        ASSERT_TRUE(r.check);
        EXPECT_EQ(r.bins.count, c.bins);
        EXPECT_EQ(r.check->matches(), c.told.empty());
        // Holds for these cases because each table with a full data line has at least one cell
        // that gives a bin.
        EXPECT_EQ(r.check->datalines == 0, c.bins == 0);
        // Stops the test on a different count, since the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(r.told.size(), c.told.size()) << ::testing::PrintToString(r.told);
        for (std::size_t i = 0; i < r.told.size(); ++i) {
            const std::string where =
                r.path + (c.told[i].line ? ":" + std::to_string(c.told[i].line) : "") + ": ";
            EXPECT_EQ(r.told[i].rfind(where, 0), 0u) << r.told[i];
            EXPECT_NE(r.told[i].find(c.told[i].says), std::string::npos) << r.told[i];
        }
    }
}

// A file with more mismatches than are listed: the first ones with their lines,
// then one line with the count and the lines of the rest.
TEST(LasLayout, ManyMismatchesEndInOneCount) {
    std::string text = header;
    for (int i = 0; i < 60; ++i)
        text += (i == 0 ? "r" : "") + std::string(",x,0.1,0.15,1+-0.1,2+-0.2,3") + pm + "0.3,4" +
                pm + "0.4\n";
    TempDir dir;
    const Checked r = readchecked(dir, text);
    ASSERT_TRUE(r.check);
    EXPECT_EQ(r.check->mismatches, 2 * 60 + 1);  // two cells a line, and the file ends early
    ASSERT_EQ(r.told.size(), 101u);
    EXPECT_EQ(r.told[99], r.path +
                              ":54: cell for 5 GeV/c \"2+-0.2\": no plus-minus byte (0xB1) "
                              "between value and error; no bin");
    EXPECT_EQ(r.told[100], r.path + ": 21 more warnings not listed (lines 55 to 64)");
}
