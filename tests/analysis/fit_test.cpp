// The one fit path of a data set (both methods) and the report's summary, on the
// synthetic list.
#include "analysis/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/objective.h"
#include "analysis/paramlimits.h"
#include "analysis/profilefit.h"
#include "analysis/summary.h"
#include "tests/analysis/support.h"
#include "tests/analysis/synthetic.h"

namespace {

using analysis::DataSetFit;
using analysis::FitMethod;
using datafiles::BinList;

BinList syntheticlist() {
    BinList bins;
    foundation::arrayinit(bins);
    synthetic::fill(bins);
    return bins;
}

numerics::Matrix flatmap(double p) {
    numerics::Matrix map(50, 50);
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j) map[i][j] = p;
    return map;
}

// The steepest method is the viewer's fit: the same steps, bit for bit, as the
// objective and the minimiser set up by hand; a stop after the second step ends it.
TEST(FitDataSet, SteepestIsTheViewersFitAndStopsWhenAsked) {
    const BinList bins = syntheticlist();
    const datafiles::DataSetId set{5, 1};
    datafiles::ModelParams c = synthetic::truth;
    c[2] *= 1.2;
    analysis::FitContext ctx;
    ctx.bins = &bins;
    ctx.model = analysis::swmodel;
    ctx.gevc = set.gevc;
    ctx.sign = std::int8_t(set.sign);
    numerics::Minimiser m;
    analysis::fitsetup(m, ctx);
    datafiles::ModelParams x = c;
    m.x = x.data();
    const double start = analysis::chisquare(x.data(), m);

    analysis::DataSetProblem problem(bins, set);
    analysis::FitSettings settings;
    settings.iterations = 5;
    int seen = 0, started = 0;
    analysis::FitObserver observer;
    observer.onstart = [&](const DataSetFit& f) {
        ++started;
        EXPECT_EQ(f.startchisquare, start);
        EXPECT_EQ(f.solver.nresiduals, 246);
        EXPECT_TRUE(f.steps.empty());
    };
    observer.onstep = [&](const analysis::FitStep&) { ++seen; };
    observer.stop = [&] { return seen == 2; };
    const DataSetFit f = analysis::fitdataset(problem, bins, c, settings, nullptr, observer);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(f.stopped);
    ASSERT_EQ(f.steps.size(), 2u);
    EXPECT_EQ(f.solver.iterations, 2);
    EXPECT_FALSE(f.assessed);
    for (const analysis::FitStep& s : f.steps) {
        EXPECT_EQ(s.result, numerics::minimiserstep(m));
        EXPECT_EQ(s.laststep, m.laststep);
        EXPECT_EQ(s.chisquare, analysis::chisquare(x.data(), m));
        EXPECT_TRUE(std::isnan(s.edm));
    }
    EXPECT_EQ(f.params(), x);
    EXPECT_EQ(f.chisquare(), f.steps.back().chisquare);
    EXPECT_FALSE(f.failed());

    // Assessed, it gains the goodness of fit at the same parameters.
    settings.assess = true;
    const DataSetFit a = analysis::fitdataset(problem, bins, c, settings);
    EXPECT_FALSE(a.stopped);
    EXPECT_EQ(a.steps.size(), 5u);
    EXPECT_TRUE(a.assessed);
    EXPECT_EQ(a.solver.haserrors, a.solver.warning.empty());
    EXPECT_EQ(a.solver.iterations, 5);
    EXPECT_EQ(a.solver.ndf, 246 - 7);
    EXPECT_TRUE(support::samebits(a.chisquare(), a.steps.back().chisquare));
}

// Values that are the model's own bin averages: the Newton method finds the
// parameters again, with the yield and its error from the one routine for both.
TEST(FitDataSet, NewtonFindsKnownParametersWithYieldAndError) {
    BinList bins = syntheticlist();
    const datafiles::ModelParams truth{1.1, 0.9, 3.0, 1.6, 4.0, 0.1, 8.0};
    for (datafiles::Bin& b : bins.items()) {
        b.w = analysis::binaverage(b, analysis::swmodel, truth.data(), b.gevc);
        b.e = 0.05 * b.w + 1e-6;
    }
    analysis::DataSetProblem problem(bins, {3, 0});
    datafiles::ModelParams start = truth;
    for (std::size_t i = 0; i < start.size(); ++i) start[i] *= i % 2 ? 0.9 : 1.1;
    analysis::FitSettings settings;
    settings.method = FitMethod::newton;
    const numerics::Matrix map = flatmap(0.5);
    std::vector<analysis::FitStep> steps;
    analysis::FitObserver observer;
    observer.onstep = [&](const analysis::FitStep& s) { steps.push_back(s); };
    const DataSetFit f = analysis::fitdataset(problem, bins, start, settings, &map, observer);
    ASSERT_TRUE(f.solver.converged()) << numerics::fitstatustext(f.solver.status);
    EXPECT_FALSE(f.failed());
    EXPECT_STREQ(f.failure(), "");
    for (std::size_t i = 0; i < truth.size(); ++i)
        EXPECT_NEAR(f.params()[i], truth[i], 1e-8 * truth[i]) << i;
    EXPECT_EQ(f.startchisquare, problem.chisquare(start.data()));
    EXPECT_EQ(int(f.steps.size()), f.solver.iterations);
    ASSERT_EQ(steps.size(), f.steps.size());
    EXPECT_TRUE(std::isnan(steps.front().laststep));
    EXPECT_TRUE(f.assessed);
    ASSERT_TRUE(f.yield);
    const analysis::FitYield expected =
        analysis::fityieldwitherror(f.params().data(), 3, map, f.solver);
    EXPECT_EQ(f.yield->value, expected.value);
    ASSERT_TRUE(f.yield->error);
    EXPECT_EQ(*f.yield->error, *expected.error);
    EXPECT_GT(*f.yield->error, 0.0);
}

// A bounded Newton fit searches several starts, side by side: the same result bit for
// bit on one thread and on many, its errors those of the minimum kept, and with one
// start the fit from the usual start alone.
TEST(FitDataSet, SearchIsTheSameOnAnyNumberOfThreads) {
    const BinList bins = syntheticlist();
    analysis::DataSetProblem problem(bins, {3, 0});
    analysis::FitSettings settings;
    settings.method = FitMethod::newton;
    settings.limits = analysis::physicallimits();
    datafiles::ModelParams start = synthetic::truth;
    start[2] *= 1.5;
    std::vector<DataSetFit> fits;
    for (int threads : {1, 3, 8}) {
        settings.threads = threads;
        fits.push_back(analysis::fitdataset(problem, bins, start, settings));
    }
    ASSERT_TRUE(fits[0].solver.converged());
    EXPECT_EQ(fits[0].minima.starts, analysis::FitSettings::defaultstarts);
    for (const DataSetFit& f : fits) {
        EXPECT_EQ(f.solver.params, fits[0].solver.params);
        EXPECT_EQ(f.solver.errors, fits[0].solver.errors);
        EXPECT_EQ(f.minima.chisquares, fits[0].minima.chisquares);
        EXPECT_EQ(f.minima.beststart, fits[0].minima.beststart);
    }
    numerics::FitResult again = fits[0].solver;
    numerics::fiterrors(problem, again);
    EXPECT_EQ(again.errors, fits[0].solver.errors);

    settings.starts = 1;
    const DataSetFit alone = analysis::fitdataset(problem, bins, start, settings);
    const numerics::FitResult plain =
        numerics::lmfit(problem, start, analysis::newtonoptions(settings), {});
    EXPECT_EQ(alone.solver.params, plain.params);
    EXPECT_EQ(alone.minima.starts, 1);
}

// A fit whose result must not be taken: a Newton fit short of the minimum, and a
// steepest fit from a parameter that is not a finite number.
TEST(FitDataSet, FailuresSayWhy) {
    const BinList bins = syntheticlist();
    analysis::DataSetProblem problem(bins, {8, 0});
    analysis::FitSettings newton;
    newton.method = FitMethod::newton;
    newton.iterations = 1;
    datafiles::ModelParams start = synthetic::truth;
    start[2] *= 1.5;
    const DataSetFit limited = analysis::fitdataset(problem, bins, start, newton);
    EXPECT_TRUE(limited.failed());
    EXPECT_TRUE(limited.finiteparams());
    EXPECT_STREQ(limited.failure(), "iteration limit reached");

    start[0] = std::numeric_limits<double>::infinity();
    analysis::FitSettings steepest;
    steepest.iterations = 2;
    const DataSetFit broken = analysis::fitdataset(problem, bins, start, steepest);
    EXPECT_TRUE(broken.failed());
    EXPECT_FALSE(broken.finiteparams());
    EXPECT_NE(std::string(broken.failure()).find("not a finite number"), std::string::npos);
}

// The summary's numbers are the viewer's three chi-squares and the yields.
TEST(Summary, TheViewersChiSquaresAndYields) {
    const BinList bins = syntheticlist();
    const numerics::Matrix map = flatmap(0.25);
    const datafiles::DataSetId set{12, 1};
    const analysis::SetSummary none = analysis::summarise(bins, set, std::nullopt, &map);
    EXPECT_EQ(none.nlas, 126);
    EXPECT_EQ(none.nforward, 120);
    EXPECT_EQ(none.ntotal, 246);
    EXPECT_EQ(none.chitotal, 0.0);
    const analysis::DataYields y = analysis::datayields(bins, 12, 1, map, 0.02, 0.008, 20.0);
    ASSERT_TRUE(none.data);
    EXPECT_EQ(none.data->plain, y.plain);
    EXPECT_EQ(none.data->extended, y.extended);
    EXPECT_FALSE(none.yieldfit);
    EXPECT_FALSE(none.nodata);

    const analysis::SetSummary r = analysis::summarise(bins, set, synthetic::truth, &map);
    analysis::FitContext ctx;
    ctx.bins = &bins;
    ctx.model = support::swcopy;  // the bin-by-bin reference
    ctx.gevc = 12;
    ctx.sign = 1;
    const double expected[] = {r.chitotal, r.chilas, r.chiforward};
    for (int selector = 0; selector < 3; ++selector)
        EXPECT_TRUE(
            support::samebits(analysis::chisquaredirect(ctx, selector, synthetic::truth.data()).sum,
                              expected[selector]))
            << selector;
    EXPECT_EQ(r.yieldfit, analysis::fityield(analysis::swmodel, synthetic::truth.data(), 12, map,
                                             0.02, 0.008, 20.0));

    // Without the map only the yields are missing.
    const analysis::SetSummary nomap = analysis::summarise(bins, set, synthetic::truth, nullptr);
    EXPECT_FALSE(nomap.data);
    EXPECT_FALSE(nomap.yieldfit);
    EXPECT_TRUE(support::samebits(nomap.chitotal, r.chitotal));
    EXPECT_FALSE(nomap.nodata);
}

// A data set without a bin has no data: no chi-square and no yield, though the
// parameters and the map are there.
TEST(Summary, ASetWithoutBinsHasNoData) {
    const BinList bins = syntheticlist();
    const numerics::Matrix map = flatmap(0.25);
    const datafiles::DataSetId set{12, 1};
    BinList others;
    foundation::arrayinit(others);
    for (const datafiles::Bin& b : bins.items())
        if (!datafiles::inset(b, set)) foundation::arrayadd(others, b);
    const analysis::SetSummary r = analysis::summarise(others, set, synthetic::truth, &map);
    EXPECT_TRUE(r.nodata);
    EXPECT_EQ(r.ntotal, 0);
    EXPECT_FALSE(r.data);
    EXPECT_FALSE(r.yieldfit);
    EXPECT_EQ(r.chitotal, 0.0);
    ASSERT_TRUE(r.params);
    // The summary of a missing set keeps the counts of the bins there are.
    const analysis::SetSummary missing = analysis::nodatasummary(bins, set, std::nullopt);
    EXPECT_TRUE(missing.nodata);
    EXPECT_EQ(missing.ntotal, 246);
    EXPECT_FALSE(missing.data);
}

}  // namespace
