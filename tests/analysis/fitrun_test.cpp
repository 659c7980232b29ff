// The layer's runs of a finished request on noise-free data whose answer is known:
// where each starts, what it tells, and the profile intervals only when asked and the
// fit can be taken.
#include "analysis/fitrun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/objective.h"
#include "tests/analysis/support.h"
#include "tests/analysis/synthetic.h"

namespace {

using datafiles::BinList;
using Kind = analysis::ControlEntry::Kind;

// The seven entries are c1, c2, c3, c4, c6, c7 and c8 in that order. There is no c5, so c7 sits at
// index 5, and an index taken straight from the name would check the wrong parameter.
constexpr datafiles::ModelParams truth{1.10, 0.90, 3.0, 1.6, 4.0, 0.100, 8.0};

// Overwrites each synthetic bin's value with the model's own average at truth, so the residuals
// vanish there and truth is the known minimum for every set. The small constant in the error keeps
// it above zero where the average is 0.
BinList noisefree() {
    BinList bins;
    foundation::arrayinit(bins);
    synthetic::fill(bins);
    for (std::uint32_t i = 0; i < bins.count; ++i) {
        datafiles::Bin& b = bins[i];
        b.w = analysis::binaverage(b, analysis::swmodel, truth.data(), b.gevc);
        b.e = 0.05 * b.w + 1e-6;
    }
    return bins;
}

// Multiplies the entries of even index by the factor and divides those of odd index, so
// neighbouring parameters move in opposite ways. With 1.05, c1 goes from 1.10 to 1.155 and c7 from
// 0.100 to about 0.0952.
datafiles::ModelParams scaled(double by) {
    datafiles::ModelParams c = truth;
    for (std::size_t i = 0; i < c.size(); ++i) c[i] *= i % 2 ? 1.0 / by : by;
    return c;
}

// Builds only the request as asked. Callers must still pass it through finishcontrol and set both
// fields of their run request, asked and control.
analysis::ControlRequest limited(const char* text) {
    analysis::ControlRequest r;
    r.entries.push_back(analysis::parsecontrol(Kind::limit, "--limit", text));
    return r;
}

// Takes the sets of sign 0 at every measured momentum, each with a normalisation error of 0.05, so
// the fit has factors after the seven shared parameters.
std::shared_ptr<analysis::GlobalProblem> globalproblem(const BinList& bins) {
    std::vector<analysis::GlobalSet> sets;
    for (int gevc : datafiles::momenta)
        sets.push_back({analysis::DataSetProblem(bins, {gevc, 0}), 0.05});
    return std::make_shared<analysis::GlobalProblem>(std::move(sets));
}

TEST(FitRun, GlobalStartsFromTheBestCandidateMovedIntoItsLimits) {
    const BinList bins = noisefree();
    analysis::GlobalRequest request;
    request.asked = limited("c7=0.2:1");
    request.control = analysis::finishcontrol(request.asked);
    request.minos = 1.0;
    // The second candidate lies nearer the truth: the fit starts there, c_7 moved up
    // onto its lower bound, and says so.
    const std::vector<analysis::StartCandidate> candidates{{"far", scaled(1.5), {}, {}},
                                                           {"near", scaled(1.02), {}, {}}};
    std::vector<std::string> told;
    int restarts = 0;
    const analysis::GlobalRun run = analysis::runglobal(
        request, globalproblem(bins), candidates,
        [&](const std::string& line) { told.push_back(line); }, [&](double) { ++restarts; });
    EXPECT_EQ(run.source, "the parameter file of near");
    // The far candidate's c7, 0.1 / 1.5 or about 0.067, is below the bound too. A single line
    // therefore shows that only the chosen start is reported.
    ASSERT_EQ(told.size(), 1u);
    // Only the beginning of the message is compared: 0.1 / 1.02 is 0.09804, of which the text must
    // show at least 0.098.
    EXPECT_EQ(told[0].rfind("c7 of near starts at 0.098", 0), 0u) << told[0];
    EXPECT_EQ(run.fit.start[5], 0.2);
    EXPECT_EQ(run.controltext, "--limit c7=0.2:1");
    ASSERT_TRUE(run.limited);
    EXPECT_EQ(run.limits[5].lower, 0.2);
    // c_7 ends on its bound (the truth lies below it), and the intervals are there.
    EXPECT_TRUE(run.fit.solver.converged()) << numerics::fitstatustext(run.fit.solver.status);
    EXPECT_EQ(run.fit.solver.states[5], numerics::ParamState::atlower);
    ASSERT_TRUE(run.fit.minos);
    // The callback must fire once for each restart the profile recorded, which also holds when
    // there were none.
    EXPECT_EQ(restarts, int(run.fit.minos->restartchisquares.size()));
}

TEST(FitRun, GlobalFromTheStartGivenOrRefused) {
    const BinList bins = noisefree();
    analysis::GlobalRequest request;
    request.control = analysis::finishcontrol({});
    request.start = scaled(1.05);
    request.startname = "start.txt";
    // With no candidates the given start is the only one, and its name becomes the source. The
    // callbacks are empty, so the run has to manage without listeners.
    const analysis::GlobalRun run = analysis::runglobal(request, globalproblem(bins), {}, {}, {});
    EXPECT_EQ(run.source, "start.txt");
    EXPECT_FALSE(run.limited);
    EXPECT_FALSE(run.fit.minos);  // not asked
    ASSERT_TRUE(run.fit.solver.converged());
    for (std::size_t i = 0; i < truth.size(); ++i)
        EXPECT_NEAR(run.fit.solver.params[i], truth[i], 1e-7 * std::fabs(truth[i])) << i;

    // Now neither a start nor a candidate is left, which must raise an error rather than fall back
    // on some default.
    request.start.reset();
    EXPECT_THROW(analysis::runglobal(request, globalproblem(bins), {}, {}, {}), analysis::RunError);
}

TEST(FitRun, OneSetProfiledOnlyWhenAskedAndTaken) {
    const BinList bins = noisefree();
    analysis::DataSetRequest request;
    request.settings.method = analysis::FitMethod::newton;
    request.settings.iterations = 100;
    request.minos = 1.0;
    // Only an upper bound is given. The truth, 1.10, lies below it, so the fit can leave the bound
    // it starts on and still reach the exact minimum.
    request.asked = limited("c1=:1.12");
    request.control = analysis::finishcontrol(request.asked);
    const datafiles::DataSetId set{8, 0};
    analysis::DataSetProblem problem(bins, set);
    std::vector<std::string> told;
    const auto tell = [&](const std::string& line) { told.push_back(line); };
    const analysis::DataSetFit f = analysis::runone(request, problem, bins, scaled(1.05),
                                                    "8 GeV/c pi+", nullptr, {}, tell, {});
    ASSERT_EQ(told.size(), 1u);  // c_1 = 1.155 moved onto 1.12
    EXPECT_EQ(told[0].rfind("c1 of 8 GeV/c pi+ starts at 1.155", 0), 0u) << told[0];
    EXPECT_EQ(f.start[0], 1.12);
    ASSERT_FALSE(f.failed()) << f.failure();
    EXPECT_NEAR(f.params()[0], truth[0], 1e-7);
    ASSERT_TRUE(f.minos);
    // One interval for each model parameter, as a single set has no normalisation factor.
    EXPECT_EQ(f.minos->intervals.size(), 7u);

    // A fit stopped short of its minimum is not profiled.
    request.settings.iterations = 1;
    // The request still asks for intervals and differs only in its iteration count, so their
    // absence below comes from the failed fit alone.
    const analysis::DataSetFit shortfit =
        analysis::runone(request, problem, bins, scaled(1.05), "8 GeV/c pi+", nullptr, {}, {}, {});
    ASSERT_TRUE(shortfit.failed());
    EXPECT_FALSE(shortfit.minos);
}

}  // namespace
