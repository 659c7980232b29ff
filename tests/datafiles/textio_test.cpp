#include "datafiles/textio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace datafiles;

namespace {

// Every line readline gives for the bytes, until it gives none.
std::vector<std::string> alllines(std::string_view bytes) {
    FilePtr file(std::tmpfile());
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    std::rewind(file.get());
    std::vector<std::string> lines;
    while (std::optional<std::string> line = readline(file.get())) {
        lines.push_back(*line);
        if (lines.size() > 100) break;  // a reader that never ends fails here
    }
    return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(ReadLine, LineEndsAndEmptyLines) {
    struct Case {
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"ab\r\ncd\nef\rgh",
         {"ab", "cd", "ef", "gh"}},        // CR LF, LF, CR alike; last line without end
        {"ab\n", {"ab"}},                  // final line end: no extra line
        {"ab\n\ncd\n", {"ab", "", "cd"}},  // empty line in the middle
        {"\r\n\r\n", {"", ""}},
        {"\n", {""}},
        {"", {}},
        {std::string("ab\0cd\0", 6), {"ab", "cd"}},  // zero byte ends a line
        {"ab\r\r\ncd", {"ab", "", "cd"}},            // CR, then CR LF
        {"ab\n\r", {"ab"}},  // lone CR at the very end: look-ahead meets the end
        {"ab\n\rcd", {"ab", "", "cd"}},
    };
    for (const Case& c : cases) EXPECT_EQ(alllines(c.bytes), c.lines) << "bytes: " << c.bytes;
}

TEST(ReadLine, LongLineComesBackWhole) {
    std::string longline(200000, 'x');
    longline[123456] = 'F';
    EXPECT_EQ(alllines(longline + "\r\nz"), (Lines{longline, "z"}));
}

TEST(ReadLine, UnreadableFileEndsLikeEndOfFile) {
    // A folder opens on Linux but every read fails; the reader must not loop.
    FilePtr folder(std::fopen(".", "rb"));
    if (!folder) GTEST_SKIP() << "folder did not open";
    EXPECT_FALSE(readline(folder.get()).has_value());
}

TEST(SplitFields, Cases) {
    struct Case {
        std::string separator, text;
        Lines fields;
    };
    const Case cases[] = {
        {",", "a,,b", {"a", "", "b"}},
        {",", ",", {"", ""}},
        {",", "", {""}},
        {",", "abc", {"abc"}},
        {",", ",a,", {"", "a", ""}},
        {"aa", "aaa", {"", "a"}},  // occurrences do not overlap, left to right
        {"aa", "aaaa", {"", "", ""}},
        {"::", "x::y:z::", {"x", "y:z", ""}},
        {"\xB1",
         "1.0\xB1"
         "0.1",
         {"1.0", "0.1"}},
        {"", "a,b", {"a,b"}},  // an empty separator occurs nowhere
    };
    for (const Case& c : cases) {
        FieldList fields = splitfields(c.separator, c.text);
        EXPECT_EQ(fields, c.fields) << "'" << c.separator << "' in '" << c.text << "'";
        EXPECT_EQ(fieldcount(fields), int(c.fields.size()));
    }
}

TEST(TextNumber, DecimalFormLikeAtof) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"1.5e-2", 1.5e-2}, {"  \t-3", -3.0}, {"+2.5E+3x", 2500.0}, {".5", 0.5},      {"5.", 5.0},
        {"1e", 1.0},        {"1e+", 1.0},     {"7e-1.5", 0.7},      {"0.1\xC2", 0.1}, {"abc", 0.0},
        {"", 0.0},          {".", 0.0},       {"-", 0.0},           {"inf", 0.0},     {"nan", 0.0},
        {"0x10", 0.0},      {"- 1", 0.0},     {"1,5", 1.0},
    };
    for (const Case& c : cases) EXPECT_EQ(textnumber(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(textnumber("1e999")));  // beyond a double's range, as atof
}

TEST(ScanNumbers, StopsAtFirstNonNumber) {
    double v[4] = {9, 9, 9, 9};
    EXPECT_EQ(scannumbers(" 1\t2e1\n3 x 4", v), 3);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], 20.0);
    EXPECT_EQ(v[2], 3.0);
    EXPECT_EQ(v[3], 9.0);
    EXPECT_EQ(scannumbers("1-2", std::span(v, 2)), 2);  // no white space needed between numbers
    EXPECT_EQ(v[1], -2.0);
}

TEST(ScanInt, RangeAndSyntax) {
    std::string_view rest = " -12 +7 2147483648 x";
    int a = 0, b = 0, c = 5;
    EXPECT_TRUE(scanint(rest, a));
    EXPECT_TRUE(scanint(rest, b));
    EXPECT_FALSE(scanint(rest, c));  // does not fit an int
    EXPECT_EQ(a, -12);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(rest, " 2147483648 x");
    std::string_view word = "x1";
    EXPECT_FALSE(scanint(word, c));
}

TEST(WholeNumber, OneNumberAndWhiteSpaceOnly) {
    const struct {
        const char* text;
        bool whole, blank;
    } cases[] = {
        {"0.15", true, false},  {" -1.5e-2\t", true, false}, {"", false, true},
        {" \t\r", false, true}, {"0.1x", false, false},      {"1 2", false, false},
        {"nan", false, false},  {"inf", false, false},       {"0.4.1", false, false},
        {".", false, false},    {"1e", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wholenumber(c.text), c.whole) << c.text;
        EXPECT_EQ(blank(c.text), c.blank) << c.text;
    }
}

TEST(QuotedText, PrintableAsciiAsIsEverythingElseInHex) {
    EXPECT_EQ(quotedtext("0.4178+-0.0266"), "\"0.4178+-0.0266\"");
    EXPECT_EQ(quotedtext(""), "\"\"");
    EXPECT_EQ(quotedtext(std::string_view("1\xB1\"\\\n\0", 6)), "\"1\\xB1\\x22\\x5C\\x0A\\x00\"");
    EXPECT_EQ(quotedtext(std::string(41, 'a')), "\"" + std::string(40, 'a') + "...\"");
    EXPECT_EQ(quotedtext(std::string(40, 'a')), "\"" + std::string(40, 'a') + "\"");
}
