// The viewer on folders that pionfit import wrote: the published tantalum tables
// imported at build time, and a HEPData record imported here. The viewer must
// start on them and see the same bins and chi-squares as pionfit does.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "datafiles/dataimport.h"
#include "tests/viewer/viewersession.h"
#include "viewer/overlays.h"

namespace {

namespace fs = std::filesystem;

constexpr int W = 800, H = 600;

// The numbers of the data set the viewer starts on (3 GeV/c pi+).
viewer::FitNumbers firstframe(testsupport::ViewerSession& session) {
    EXPECT_TRUE(session.frame());
    const viewer::FrameNumbers n = viewer::computeframe(*session.state, false);
    EXPECT_EQ(n.gevc, 3);
    EXPECT_EQ(n.sign, 0);
    EXPECT_TRUE(n.fit.has_value());
    return n.fit.value_or(viewer::FitNumbers{});
}

// The sums pionfit report prints (six digits) for the imported published tables.
TEST(ViewerOnImportedData, PublishedTablesShowAsPionfitReportsThem) {
    testsupport::ViewerSession session(PV_PUBLISHED_DIR, W, H);
    ASSERT_TRUE(session.open());
    const viewer::FitNumbers f = firstframe(session);
    EXPECT_EQ(f.las.nbins, 80);
    EXPECT_EQ(f.forward.nbins, 12);
    EXPECT_NEAR(f.las.sum, 1863.95, 0.005);
    EXPECT_NEAR(f.forward.sum, 22.9887, 0.00005);
    EXPECT_NEAR(f.total.sum, 1886.94, 0.005);
}

// A HEPData table of forward bins at 3 GeV/c pi+, in microbarn per GeV/c and
// milliradian: the one data set with bins; every other one is empty.
TEST(ViewerOnImportedData, HepdataRecordOpensWithItsBins) {
    const fs::path dir = fs::temp_directory_path() / ("pv_imported_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        std::ofstream(dir / "fw.yaml")
            << "independent_variables:\n"
               "- header: {name: P, units: GEV/C}\n"
               "  values: [{low: 0.5, high: 1.0}, {low: 1.0, high: 1.5}]\n"
               "dependent_variables:\n"
               "- header: {name: D2(SIG)/DP/DTHETA, units: "
               "MUB/(GEV/C*MRAD)}\n"
               "  qualifiers:\n"
               "  - {name: RE, value: P TA --> PI+ X}\n"
               "  - {name: PLAB, units: GEV/C, value: 3}\n"
               "  - {name: THETA, units: MRAD, value: 50 TO 100}\n"
               "  values:\n"
               "  - {value: 45, errors: [{symerror: 3}]}\n"
               "  - {value: 31, errors: [{symerror: 2}]}\n";
    }
    datafiles::ImportRequest q;
    q.inputs = {(dir / "fw.yaml").string()};
    q.out = (dir / "out").string();
    q.probmaps = {fs::path(PV_PUBLISHED_DIR) / "pimuProbMap.dat"};
    q.version = "test";
    const datafiles::ImportOutcome r = datafiles::runimport(q);
    ASSERT_EQ(r.status, 0) << r.error;
    fs::copy_file(fs::path(PV_PUBLISHED_DIR) / "font.dat", dir / "out" / "font.dat");
    {
        testsupport::ViewerSession session(dir / "out", W, H);
        ASSERT_TRUE(session.open());
        const viewer::FitNumbers f = firstframe(session);
        EXPECT_EQ(f.las.nbins, 0);
        EXPECT_EQ(f.forward.nbins, 2);
        EXPECT_TRUE(std::isfinite(f.forward.sum));
        EXPECT_GT(f.forward.sum, 0.0);
    }
    fs::remove_all(dir);
}

}  // namespace
