// The viewer on folders that pionfit import wrote: the published tantalum tables
// imported at build time, and a HEPData record imported here. The viewer must
// start on them and see the same bins and chi-squares as pionfit does, also after a
// global fit with normalisation factors wrote its parameter files there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "datafiles/dataimport.h"
#include "platform/headless/headless.h"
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

// pionfit fit --global --norm writes each pi- set's parameter file with its factor
// folded into c_1: the viewer, reading those files, shows every set's chi-square of
// the fit, on the published tables and on the sample.
TEST(ViewerOnImportedData, GlobalFitWithFactorsShowsEachSetsChiSquareOfTheFit) {
    using platform::headless::leftbutton;
    using platform::headless::rightbutton;
    const fs::path dir = fs::temp_directory_path() / ("pv_carried_" + std::to_string(::getpid()));
    const fs::path json = dir.string() + ".json";
    for (const char* source : {PV_PUBLISHED_DIR, PV_SAMPLE_DIR}) {
        SCOPED_TRACE(source);
        fs::remove_all(dir);
        fs::copy(source, dir, fs::copy_options::recursive);
        const std::string command = std::string(PIONFIT_PATH) + " --data '" + dir.string() +
                                    "' fit --global --charge minus --limits physical --norm 0.05 "
                                    "--json --force --write-params '" +
                                    dir.string() + "' > '" + json.string() + "' 2> /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const nlohmann::json fit = nlohmann::json::parse(std::ifstream(json));
        ASSERT_EQ(fit["sets"].size(), 4u);
        testsupport::ViewerSession session(dir, W, H);
        ASSERT_TRUE(session.open());
        platform::headless::HeadlessBackend* hb = session.backend;
        // A press and a release, a frame each, then a frame that shows the new set.
        const auto click = [&](std::uint32_t button) {
            hb->press(button);
            session.frame();
            session.frame();
            hb->release(button);
            session.frame();
        };
        hb->mousemove(W / 2, H / 2);  // releases the start-up button latch
        ASSERT_TRUE(session.frame());
        click(rightbutton);
        for (const nlohmann::json& set : fit["sets"]) {
            const viewer::FrameNumbers n = viewer::computeframe(*session.state, false);
            ASSERT_EQ(n.sign, 1);
            ASSERT_EQ(n.gevc, set["momentum"].get<int>());
            ASSERT_TRUE(n.fit);
            const double chisquare = set["chisquare"];
            EXPECT_NEAR(n.fit->total.sum, chisquare, 1e-9 * chisquare) << n.gevc;
            EXPECT_EQ(n.fit->total.nbins, set["bins"].get<int>());
            click(leftbutton);
        }
    }
    fs::remove_all(dir);
    fs::remove(json);
}

}  // namespace
