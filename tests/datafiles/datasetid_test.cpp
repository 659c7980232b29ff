// The data-set record, the walk over a data set's bins, and which binning each
// loader read.
#include "datafiles/datasetid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datafiles/forward.h"
#include "datafiles/paths.h"
#include "datafiles/swpar.h"
#include "tests/datafiles/tempdir.h"

using namespace datafiles;

// Momentum rises, and pi+ comes before pi- within each. Other code relies on the position: the
// loader test below uses it as an index.
TEST(DataSetId, OrderAndLabels) {
    std::vector<std::string> labels;
    for (DataSetId set : alldatasets) labels.push_back(datasetlabel(set));
    EXPECT_EQ(labels, (std::vector<std::string>{"3 GeV/c pi+", "3 GeV/c pi-", "5 GeV/c pi+",
                                                "5 GeV/c pi-", "8 GeV/c pi+", "8 GeV/c pi-",
                                                "12 GeV/c pi+", "12 GeV/c pi-"}));
    EXPECT_EQ(forwardpath("r", DataSetId{5, 1}, Binning::coarse),
              forwardpath("r", 5, 1, Binning::coarse));
}

// The bins of one set only, from the end of the list to its start.
TEST(DataSetId, BinsListEndFirst) {
    BinList bins;
    arrayinit(bins);
    // Pairs of momentum and sign. The position in this list is what datasetbins returns: 3 GeV/c
    // pi+ stands at 0, 3 and 4, so the answer is 4, 3, 0.
    const int sets[][2] = {{3, 0}, {5, 0}, {3, 1}, {3, 0}, {3, 0}, {12, 0}};
    for (const auto& s : sets) arrayadd(bins, Bin{0, 1, 0, 1, 1, 1, s[0], std::int8_t(s[1])});
    EXPECT_EQ(datasetbins(bins, {3, 0}), (std::vector<std::uint32_t>{4, 3, 0}));
    EXPECT_EQ(datasetbins(bins, {3, 1}), std::vector<std::uint32_t>{2});
    EXPECT_TRUE(datasetbins(bins, {8, 0}).empty());
}

TEST(DataSetId, LoadersTellTheBinningTheyRead) {
    TempDir dir;
    const std::string line = "0.5 0.6 0.03 0.06 1 1\n";
    for (DataSetId set : alldatasets)
        dir.writeat(forwardpath(dir.path(), set, Binning::fine), line);
    // Leaves 8 GeV/c pi- with a coarse file only, so exactly one set has to fall back.
    std::filesystem::remove(forwardpath(dir.path(), {8, 1}, Binning::fine));
    dir.writeat(forwardpath(dir.path(), {8, 1}, Binning::coarse), line);
    BinList bins;
    arrayinit(bins);
    const ForwardStatus status = loadforward(dir.path(), bins);
    ASSERT_TRUE(status.complete);
    std::vector<Binning> expected(alldatasets.size(), Binning::fine);
    // Two sets per momentum, with 3 and 5 GeV/c before it: 2 * 2 + 1 = 5.
    expected[5] = Binning::coarse;  // 8 GeV/c pi-
    EXPECT_EQ(status.binnings, expected);

    // Four header lines come before the line of parameters.
    const std::string header = "h\nh\nh\nh\n";
    dir.writeat(swparpath(dir.path(), {3, 0}, Binning::coarse), header + "1000 1 1 1 1 1 1\n");
    // 5 GeV/c pi+ has both binnings with different first numbers, so 2.0 below proves the fine
    // file was read and not the coarse one.
    dir.writeat(swparpath(dir.path(), {5, 0}, Binning::fine), header + "2000 1 1 1 1 1 1\n");
    dir.writeat(swparpath(dir.path(), {5, 0}, Binning::coarse), header + "3000 1 1 1 1 1 1\n");
    const auto coarse = loadswparfile(dir.path(), {3, 0}, nullptr);
    const auto fine = loadswparfile(dir.path(), {5, 0}, nullptr);
    ASSERT_TRUE(coarse && fine);
    EXPECT_EQ(coarse->binning, Binning::coarse);
    // The first parameter is stored a thousand times larger than it is used: 1000 in the file
    // reads as 1.0.
    EXPECT_DOUBLE_EQ(coarse->params[0], 1.0);
    EXPECT_EQ(fine->binning, Binning::fine);
    EXPECT_DOUBLE_EQ(fine->params[0], 2.0);
}
