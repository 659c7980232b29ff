// Tables for a terminal: values with errors aligned on their "+-", and columns that
// do not fit the width laid out in blocks one under the other.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pionfit/texttable.h"

namespace {

using pionfit::TextColumn;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(TextTable, ValuesWithErrorsAlignOnTheirSign) {
    const TextColumn c =
        pionfit::witherrors("c_1", {"2.10", "0.0583", "12300", "7"}, {"0.10", "0.0032", "600", ""});
    EXPECT_EQ(c.cells, (std::vector<std::string>{"  2.10 +- 0.10", "0.0583 +- 0.0032",
                                                 " 12300 +- 600", "     7"}));
}

TEST(TextTable, ColumnsWrapIntoBlocksWithinTheWidth) {
    const TextColumn names{"set", {"a", "bb"}, false};
    std::vector<TextColumn> columns;
    for (int i = 0; i < 6; ++i)
        columns.push_back({"col" + std::to_string(i), {"1", "12345678"}, true});
    // Each column is 8 wide plus 2 between: names (3) + 2 columns = 23 fit into 24.
    const std::vector<std::string> out = lines(pionfit::blocktable(names, columns, 24));
    const std::vector<std::string> expected = {
        "set      col0      col1",  //
        "a           1         1",  //
        "bb   12345678  12345678",  //
        "",
        "set      col2      col3",  //
        "a           1         1",  //
        "bb   12345678  12345678",  //
        "",
        "set      col4      col5",  //
        "a           1         1",  //
        "bb   12345678  12345678",
    };
    EXPECT_EQ(out, expected);
    // Width 0: all side by side; a column wider than the width still gets a block.
    EXPECT_EQ(lines(pionfit::blocktable(names, columns)).size(), 3u);
    EXPECT_EQ(lines(pionfit::blocktable(names, columns, 5)).size(), 6u * 4 - 1);
}

TEST(TextTable, WidthCountsCharactersNotBytes) {
    const TextColumn names{"x", {"±", "ab"}, false};
    const std::vector<std::string> out =
        lines(pionfit::blocktable(names, {{"σ", {"1", "2"}, true}}));
    EXPECT_EQ(out, (std::vector<std::string>{"x   σ", "±   1", "ab  2"}));
}

}  // namespace
