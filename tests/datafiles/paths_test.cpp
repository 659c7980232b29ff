#include "datafiles/paths.h"

#include <gtest/gtest.h>

using namespace datafiles;

TEST(DataSetPaths, NamesAndPaths) {
    EXPECT_EQ(datasetname(3, 0, Binning::fine), "3gev_pr_Ta-rebin-fine-piplus");
    EXPECT_EQ(datasetname(12, 1, Binning::coarse), "12gev_pr_Ta-rebin-piminus");
    EXPECT_EQ(forwardpath("FW_TaResults", 3, 0, Binning::fine),
              "FW_TaResults/fw_036_3gev_pr_Ta-rebin-fine-piplus/"
              "Ta_OMEGA_pos3gev_pr_Ta-rebin-fine-piplus.dat");
    EXPECT_EQ(
        forwardpath("FW_TaResults", 8, 1, Binning::coarse),
        "FW_TaResults/fw_036_8gev_pr_Ta-rebin-piminus/Ta_OMEGA_pos8gev_pr_Ta-rebin-piminus.dat");
    EXPECT_EQ(swparpath("FW_TaResults", 3, 0, Binning::fine),
              "FW_TaResults/fw_036_3gev_pr_Ta-rebin-fine-piplus/"
              "SWpar_Ta_OMEGA_3gev_pr_Ta-fine-piplus.dat");
    EXPECT_EQ(
        swparpath("FW_TaResults", 12, 1, Binning::coarse),
        "FW_TaResults/fw_036_12gev_pr_Ta-rebin-piminus/SWpar_Ta_OMEGA_12gev_pr_Ta-piminus.dat");
    EXPECT_EQ(covpath("FW_TaResults", 5, 1, Binning::fine),
              "FW_TaResults/fw_036_5gev_pr_Ta-rebin-fine-piminus/total-cov_OMEGA.txt");
}
