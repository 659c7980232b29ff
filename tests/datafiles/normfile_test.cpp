// The normalisation file: its entries as written, and every line that cannot be one
// refused with the file, the line and the reason.
#include "datafiles/normfile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/datafiles/tempdir.h"

namespace {

// Covers what may surround an entry: comment lines, a comment behind an entry, blank lines, tabs,
// leading spaces, CR LF, and a last line without a terminator.
TEST(NormFile, ReadsEntriesCommentsAndFree) {
    TempDir tmp;
    const std::string path = tmp.write("norm.txt",
                                       "# normalisation errors\n"
                                       "3 plus 0.05\n"
                                       "\n"
                                       "  12\tminus   7.5e-2  # from the paper\r\n"
                                       "8 minus free\n"
                                       "5 plus 1");
    const datafiles::NormFile f = datafiles::loadnormfile(path);
    ASSERT_EQ(f.error, "");
    ASSERT_EQ(f.entries.size(), 4u);
    EXPECT_EQ(f.entries[0].gevc, 3);
    EXPECT_EQ(f.entries[0].sign, 0);
    EXPECT_EQ(f.entries[0].sigma, 0.05);
    EXPECT_EQ(f.entries[1].gevc, 12);
    EXPECT_EQ(f.entries[1].sign, 1);
    EXPECT_EQ(f.entries[1].sigma, 0.075);
    // "free" is stored as an infinite error, so code that computes with sigma has to expect
    // infinity.
    EXPECT_TRUE(std::isinf(f.entries[2].sigma));
    EXPECT_EQ(f.entries[3].sigma, 1.0);
    // An entry is looked up by momentum and sign together: "8 minus" is there, "8 plus" is not,
    // and the missing one tests as false.
    EXPECT_EQ(datafiles::normentry(f, 8, 1)->gevc, 8);
    EXPECT_FALSE(datafiles::normentry(f, 8, 0));
}

TEST(NormFile, RefusesWhatIsNotAnEntry) {
    const struct {
        const char* text;
        // A part of the message; where it starts with ":2:" it also checks that comment lines
        // count towards the line number.
        const char* why;
    } cases[] = {
        {"3 plus\n", ":1: expected \"<beam momentum> <plus|minus> <error>\", found 2 fields"},
        {"3 plus 0.05 extra\n", "found 4 fields"},
        {"# ok\n4 plus 0.05\n", ":2: \"4\" is not a beam momentum of the data (3, 5, 8 or 12)"},
        {"3.5 plus 0.05\n", "\"3.5\" is not a beam momentum"},
        {"3 pi+ 0.05\n", "\"pi+\" is not a charge (plus or minus)"},
        {"3 plus 0\n", "\"0\" is not a normalisation error (a number above 0, or free)"},
        {"3 plus -0.1\n", "\"-0.1\" is not a normalisation error"},
        {"3 plus 0.05%\n", "\"0.05%\" is not a normalisation error"},
        {"3 plus inf\n", "\"inf\" is not a normalisation error"},
        {"3 plus nan\n", "\"nan\" is not a normalisation error"},
        {"3 plus 0.05\n3 plus 0.1\n", ":2: the data set 3 GeV/c plus is given twice"},
    };
    TempDir tmp;
    for (const auto& c : cases) {
        const std::string path = tmp.write("norm.txt", c.text);
        const datafiles::NormFile f = datafiles::loadnormfile(path);
        EXPECT_NE(f.error.find(path), std::string::npos) << f.error;
        EXPECT_NE(f.error.find(c.why), std::string::npos) << f.error;
        // One bad line rejects the whole file. In the duplicate case the valid first entry is
        // dropped as well, so no caller works with half a file.
        EXPECT_TRUE(f.entries.empty());
    }
    // A file that is not there, and a folder.
    EXPECT_NE(datafiles::loadnormfile(tmp.path() + "/none").error, "");
    // A folder must give an error naming its path, not pass as an empty file.
    EXPECT_NE(datafiles::loadnormfile(tmp.path()).error.find(tmp.path()), std::string::npos);
}

}  // namespace
