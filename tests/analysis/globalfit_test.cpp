// The global fit: one parameter set for the four beam momenta of a charge, with
// normalisation factors, on generated data whose answers are known.
#include "analysis/globalfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <Eigen/Dense>

#include "analysis/fitwarnings.h"
#include "analysis/paramlimits.h"
#include "analysis/yield.h"
#include "foundation/workshare.h"
#include "tests/analysis/support.h"
#include "tests/analysis/synthetic.h"

namespace {

using datafiles::BinList;
using Eigen::MatrixXd;
using Eigen::VectorXd;
using numerics::FitStatus;

constexpr datafiles::ModelParams truth{1.10, 0.90, 3.0, 1.6, 4.0, 0.100, 8.0};

// The synthetic bins, their values the model's averages for truth times the factor of
// their beam momentum (none: 1), errors 5 % of the value.
BinList noisefree(const std::vector<double>& factors) {
    BinList bins;
    foundation::arrayinit(bins);
    synthetic::fill(bins);
    for (std::uint32_t i = 0; i < bins.count; ++i) {
        datafiles::Bin& b = bins[i];
        std::size_t k = 0;
        while (datafiles::momenta[k] != b.gevc) ++k;
        const double s = factors.empty() ? 1.0 : factors[k];
        b.w = s * analysis::binaverage(b, analysis::swmodel, truth.data(), b.gevc);
        b.e = 0.05 * b.w + 1e-6;
    }
    return bins;
}

// The four sets of one charge, each with normalisation error sigma (none: no factors).
std::vector<analysis::GlobalSet> sets(const BinList& bins, int sign, std::optional<double> sigma) {
    std::vector<analysis::GlobalSet> out;
    for (int gevc : datafiles::momenta)
        out.push_back({analysis::DataSetProblem(bins, {gevc, sign}), sigma});
    return out;
}

datafiles::ModelParams displaced(const datafiles::ModelParams& c) {
    datafiles::ModelParams d = c;
    for (std::size_t i = 0; i < d.size(); ++i) d[i] *= i % 2 ? 0.93 : 1.08;
    return d;
}

// The search of a global fit runs on copies of the problem: the same result bit for bit
// on one thread and on many, and the copies leave the problem as it was.
TEST(GlobalFit, SearchIsTheSameOnAnyNumberOfThreads) {
    const BinList bins = noisefree({1.0, 1.1, 1.0, 0.93});
    analysis::GlobalProblem problem(sets(bins, 1, 0.05));
    analysis::GlobalSettings settings;
    settings.limits = analysis::physicallimits();
    std::vector<analysis::GlobalFit> fits;
    for (int threads : {1, 4}) {
        settings.threads = threads;
        fits.push_back(analysis::fitglobal(problem, displaced(truth), settings));
    }
    ASSERT_TRUE(fits[0].solver.converged());
    EXPECT_EQ(fits[0].minima.starts, analysis::GlobalSettings::defaultstarts);
    EXPECT_EQ(fits[1].solver.params, fits[0].solver.params);
    EXPECT_EQ(fits[1].solver.errors, fits[0].solver.errors);
    EXPECT_EQ(fits[1].minima.chisquares, fits[0].minima.chisquares);
    const analysis::GlobalProblem copy(problem);
    const std::vector<double> x = fits[0].solver.params;
    EXPECT_EQ(analysis::GlobalProblem(copy).chisquare(x.data()), problem.chisquare(x.data()));
}

// Noise-free data made with shared parameters and factors: 3 GeV/c without a factor,
// 5 and 12 GeV/c with free factors (no penalty), 8 GeV/c with a factor of 1 and a
// penalty. Every residual and penalty is 0 there, so that is the exact minimum.
TEST(GlobalFit, RecoversSharedParametersAndFactors) {
    const std::vector<double> factors{1.0, 1.1, 1.0, 0.93};
    const BinList bins = noisefree(factors);
    std::vector<analysis::GlobalSet> s = sets(bins, 1, HUGE_VAL);
    s[0].normsigma.reset();
    s[2].normsigma = 0.05;
    analysis::GlobalProblem problem(std::move(s));
    EXPECT_EQ(problem.parameters(), 10);
    EXPECT_EQ(problem.penalties(), 1);
    EXPECT_EQ(problem.residuals(), 4 * 246 + 1);
    const analysis::GlobalFit f = analysis::fitglobal(problem, displaced(truth), {});
    ASSERT_TRUE(f.solver.converged()) << numerics::fitstatustext(f.solver.status);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(f.solver.params[i], truth[i], 1e-8 * std::fabs(truth[i])) << i;
    for (std::size_t k = 1; k < 4; ++k) {
        const int x = problem.factorindex(k);
        EXPECT_NEAR(f.solver.params[std::size_t(x)], factors[k], 1e-8) << k;
        EXPECT_EQ(f.sets[k].factor, f.solver.params[std::size_t(x)]);
        ASSERT_TRUE(f.sets[k].factorerror);
        EXPECT_EQ(*f.sets[k].factorerror, f.solver.errors[std::size_t(x)]);
        EXPECT_GT(*f.sets[k].factorerror, 0.0);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(f.sets[k].set.gevc, datafiles::momenta[k]);
        EXPECT_EQ(f.sets[k].set.sign, 1);
        EXPECT_EQ(f.sets[k].bins, 246);
        EXPECT_LT(f.sets[k].chisquare, 1e-12);
    }
    EXPECT_FALSE(f.sets[0].factorerror);  // no factor
    EXPECT_FALSE(f.sets[1].pull);         // free
    EXPECT_NEAR(*f.sets[2].pull, 0.0, 1e-7);
    EXPECT_EQ(f.solver.ndf, 4 * 246 - 10);  // the penalty is no bin
    EXPECT_EQ(*f.solver.pvalue, *numerics::chisquarepvalue(f.solver.chisquare, 4 * 246 - 10));
    ASSERT_TRUE(f.solver.haserrors) << f.solver.warning;
    EXPECT_EQ(f.solver.covariance.rows(), 10);

    // Without factors, data of factors 1 give the shared parameters again.
    const BinList plainbins = noisefree({});
    analysis::GlobalProblem plain(sets(plainbins, 0, std::nullopt));
    EXPECT_EQ(plain.parameters(), 7);
    const analysis::GlobalFit g = analysis::fitglobal(plain, displaced(truth), {});
    ASSERT_EQ(g.solver.status, FitStatus::converged);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(g.solver.params[i], truth[i], 1e-8 * std::fabs(truth[i])) << i;
    EXPECT_FALSE(g.sets[0].pull);
    EXPECT_EQ(g.sets[0].factor, 1.0);
}

// The chi-square is the sets' own plus the penalties, r^T r of the residuals; the
// analytic Jacobian matches differences of the residuals in every column, the factors'
// included.
TEST(GlobalFit, ChiSquareAndJacobian) {
    BinList bins;
    foundation::arrayinit(bins);
    synthetic::fill(bins);
    std::vector<analysis::GlobalSet> s = sets(bins, 0, 0.1);
    s[2].normsigma.reset();  // 8 GeV/c without a factor
    analysis::GlobalProblem problem(std::move(s));
    ASSERT_EQ(problem.parameters(), 10);
    EXPECT_EQ(problem.factorindex(2), -1);
    EXPECT_EQ(problem.factorindex(3), 9);
    std::vector<double> x = problem.startvector(synthetic::truth);
    x[7] = 1.07, x[8] = 0.9, x[9] = 1.02;
    const int m = problem.residuals(), n = problem.parameters();
    VectorXd r(m);
    MatrixXd J(m, n);
    problem.jacobian(x.data(), r.data(), J.data());
    const double chisquare = problem.chisquare(x.data());
    EXPECT_NEAR(r.squaredNorm(), chisquare, 1e-12 * chisquare);
    VectorXd alone(m);
    problem.residualsat(x.data(), alone.data());
    EXPECT_LT((alone - r).norm(), 1e-12 * r.norm());

    // The sets' own chi-squares at c_1 times their factor, and the penalties.
    const std::vector<double> own = problem.setchisquares(x.data());
    const double factor[4] = {1.07, 0.9, 1.0, 1.02};
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) {
        analysis::DataSetProblem alone(bins, {datafiles::momenta[std::size_t(k)], 0});
        auto c = synthetic::truth;
        c[0] *= factor[k];
        EXPECT_TRUE(support::samebits(own[std::size_t(k)], alone.chisquare(c.data()))) << k;
        sum += own[std::size_t(k)];
    }
    for (double s : {1.07, 0.9, 1.02}) sum += (s - 1.0) * (s - 1.0) / 0.01;
    EXPECT_NEAR(chisquare, sum, 1e-13 * sum);

    for (int j = 0; j < n; ++j) {
        std::vector<double> up = x, down = x;
        const double h = 1e-6 * std::fabs(x[std::size_t(j)]);
        up[std::size_t(j)] += h;
        down[std::size_t(j)] -= h;
        VectorXd ru(m), rd(m);
        MatrixXd scratch(m, n);
        problem.jacobian(up.data(), ru.data(), scratch.data());
        problem.jacobian(down.data(), rd.data(), scratch.data());
        const VectorXd fd = (ru - rd) / (up[std::size_t(j)] - down[std::size_t(j)]);
        EXPECT_LT((fd - J.col(j)).norm(), 1e-6 * (J.col(j).norm() + 1e-12)) << j;
    }
}

// Results do not depend on how the sets are shared between the threads.
TEST(GlobalFit, SameResultsOnOneOrTwoThreads) {
    BinList bins;
    foundation::arrayinit(bins);
    synthetic::fill(bins);
    std::vector<numerics::FitResult> results;
    for (foundation::ShareMode mode :
         {foundation::ShareMode::never, foundation::ShareMode::always}) {
        foundation::worksharemode(mode);
        analysis::GlobalProblem problem(sets(bins, 1, 0.05));
        results.push_back(analysis::fitglobal(problem, displaced(synthetic::truth), {}).solver);
    }
    foundation::workshareenable(true);
    EXPECT_EQ(results[0].iterations, results[1].iterations);
    EXPECT_TRUE(support::samebits(results[0].chisquare, results[1].chisquare));
    for (std::size_t i = 0; i < results[0].params.size(); ++i) {
        EXPECT_TRUE(support::samebits(results[0].params[i], results[1].params[i])) << i;
        EXPECT_TRUE(support::samebits(results[0].errors[i], results[1].errors[i])) << i;
    }
}

// The fit begins where the global chi-square of a start is lowest; starts where it is
// not a number are passed over.
TEST(GlobalFit, BestStart) {
    const BinList bins = noisefree({});
    analysis::GlobalProblem problem(sets(bins, 0, 0.05));
    auto broken = truth;
    broken[1] = std::nan("");
    const std::vector<datafiles::ModelParams> starts{displaced(truth), broken, truth,
                                                     displaced(displaced(truth)), truth};
    EXPECT_EQ(analysis::beststart(problem, starts), 2u);
    EXPECT_EQ(analysis::beststart(problem, {broken}), std::nullopt);
    EXPECT_EQ(analysis::beststart(problem, {}), std::nullopt);
}

// A shared parameter whose minimum lies beyond its bound ends on it; the factors stay
// free; errors come from the others.
TEST(GlobalFit, BoundedSharedParameter) {
    const BinList bins = noisefree({1.05, 0.98, 1.0, 0.95});
    analysis::GlobalProblem problem(sets(bins, 0, 0.05));
    analysis::GlobalSettings settings;
    settings.limits = analysis::physicallimits();
    settings.limits[5].upper = 0.095;  // c_7 = 0.1 in truth, 0.093 at the start
    const analysis::GlobalFit f = analysis::fitglobal(problem, displaced(truth), settings);
    ASSERT_EQ(f.solver.status, FitStatus::convergedatlimit)
        << numerics::fitstatustext(f.solver.status);
    EXPECT_EQ(f.solver.params[5], 0.095);
    EXPECT_EQ(f.solver.states[5], numerics::ParamState::atupper);
    for (std::size_t i = 0; i < f.solver.states.size(); ++i)
        EXPECT_EQ(f.solver.states[i],
                  i == 5 ? numerics::ParamState::atupper : numerics::ParamState::free)
            << i;
    ASSERT_TRUE(f.solver.haserrors);
    EXPECT_EQ(f.solver.errors[5], 0.0);
    EXPECT_GT(f.solver.errors[7], 0.0);
    EXPECT_GT(f.solver.chisquare, 1.0);  // the data cannot be met with c_7 held
}

// Errors scaled by sqrt(chi2 / ndf) only when that exceeds 1, the covariance by its
// square.
TEST(GlobalFit, ScaledErrors) {
    BinList bins;
    foundation::arrayinit(bins);
    synthetic::fill(bins);
    for (std::uint32_t i = 0; i < bins.count; ++i) bins[i].e *= 0.3;  // chi2 / ndf near 10
    analysis::GlobalSettings scaled;
    scaled.scaleerrors = true;
    analysis::GlobalProblem problem(sets(bins, 0, std::nullopt));
    const analysis::GlobalFit plain = analysis::fitglobal(problem, synthetic::truth, {});
    const analysis::GlobalFit f = analysis::fitglobal(problem, synthetic::truth, scaled);
    ASSERT_TRUE(f.solver.haserrors);
    const double scale = std::sqrt(plain.solver.chisquare / plain.solver.ndf);
    ASSERT_GT(scale, 2.0);
    EXPECT_EQ(f.errorscale, scale);
    EXPECT_EQ(plain.errorscale, 1.0);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(f.solver.errors[i], scale * plain.solver.errors[i], 1e-12 * f.solver.errors[i]);
        EXPECT_NEAR(f.solver.covariance[int(i)][0],
                    scale * scale * plain.solver.covariance[int(i)][0],
                    1e-12 * std::fabs(f.solver.covariance[int(i)][0]));
    }
    // A good fit (chi2 / ndf below 1) keeps its errors.
    const BinList exact = noisefree({});
    analysis::GlobalProblem good(sets(exact, 0, std::nullopt));
    EXPECT_EQ(analysis::fitglobal(good, truth, scaled).errorscale, 1.0);
}

TEST(GlobalFit, SetsThatCannotMakeAProblem) {
    BinList bins;
    foundation::arrayinit(bins);
    synthetic::fill(bins);
    const auto set = [&](int gevc, std::optional<double> sigma) {
        return analysis::GlobalSet{analysis::DataSetProblem(bins, {gevc, 0}), sigma};
    };
    BinList empty;
    foundation::arrayinit(empty);
    const auto check = [](std::vector<analysis::GlobalSet> s) {
        return analysis::globalproblemcheck(s);
    };
    std::vector<analysis::GlobalSet> none;
    EXPECT_EQ(check(std::move(none)), "a global fit needs at least one data set");
    std::vector<analysis::GlobalSet> nobins;
    nobins.push_back({analysis::DataSetProblem(empty, {5, 0}), std::nullopt});
    EXPECT_EQ(check(std::move(nobins)), "the data set 5 GeV/c pi+ has no bins");
    for (double sigma : {0.0, -0.1, std::nan(""), -HUGE_VAL}) {
        std::vector<analysis::GlobalSet> s;
        s.push_back(set(3, 0.05));
        s.push_back(set(8, sigma));
        EXPECT_EQ(check(std::move(s)),
                  "the normalisation error of 8 GeV/c pi+ is not a positive number");
    }
    std::vector<analysis::GlobalSet> twice;
    twice.push_back(set(12, std::nullopt));
    twice.push_back(set(12, std::nullopt));
    EXPECT_EQ(check(std::move(twice)), "the data set 12 GeV/c pi+ is given twice");
    std::vector<analysis::GlobalSet> allfree;
    allfree.push_back(set(3, HUGE_VAL));
    allfree.push_back(set(5, HUGE_VAL));
    EXPECT_NE(check(std::move(allfree)).value_or("").find("cannot be told apart"),
              std::string::npos);
    std::vector<analysis::GlobalSet> good;
    good.push_back(set(3, 0.05));
    good.push_back(set(5, std::nullopt));
    EXPECT_FALSE(check(std::move(good)));

    // A start outside the limits is refused; one where the model is not a number fails
    // with its parameters kept.
    analysis::GlobalProblem problem(sets(bins, 0, 0.05));
    analysis::GlobalSettings settings;
    settings.limits = analysis::physicallimits();
    auto outside = synthetic::truth;
    outside[5] = 1.5;
    const analysis::GlobalFit f = analysis::fitglobal(problem, outside, settings);
    EXPECT_EQ(f.solver.status, FitStatus::badlimits);
    EXPECT_EQ(f.solver.warning, "parameter 6 starts at 1.5, above its upper bound 1");
    EXPECT_FALSE(f.solver.haserrors);
    auto broken = synthetic::truth;
    broken[2] = std::nan("");
    const analysis::GlobalFit g = analysis::fitglobal(problem, broken, {});
    EXPECT_EQ(g.solver.status, FitStatus::nonfinite);
    EXPECT_FALSE(g.solver.haserrors);
}

// The yield at any beam momentum: at a measured one the viewer's value bit for bit,
// between them the model at that momentum; its error is the gradient through the
// whole covariance.
TEST(GlobalFit, YieldAtAnyBeamMomentum) {
    numerics::Matrix map(40, 30);
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 30; ++j) map[i][j] = 0.5 + 0.01 * ((i * 7 + j * 3) % 11);
    const auto c = synthetic::truth;
    EXPECT_TRUE(support::samebits(
        analysis::fityieldat(analysis::swmodel, c.data(), 8.0, map, 0.02, 0.008, 20.0),
        analysis::fityield(analysis::swmodel, c.data(), 8, map, 0.02, 0.008, 20.0)));
    double g[7], ga[7];
    analysis::fityieldgradient(c.data(), 5, map, 0.02, 0.008, 20.0, g);
    analysis::fityieldgradientat(c.data(), 5.0, map, 0.02, 0.008, 20.0, ga);
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(support::samebits(g[i], ga[i]));
    // Between momenta: the gradient by each parameter against differences.
    analysis::fityieldgradientat(c.data(), 6.5, map, 0.02, 0.008, 20.0, ga);
    for (std::size_t i = 0; i < 7; ++i) {
        auto up = c, down = c;
        const double h = 1e-6 * c[i];
        up[i] += h;
        down[i] -= h;
        const double fd =
            (analysis::fityieldat(analysis::swmodel, up.data(), 6.5, map, 0.02, 0.008, 20.0) -
             analysis::fityieldat(analysis::swmodel, down.data(), 6.5, map, 0.02, 0.008, 20.0)) /
            (up[i] - down[i]);
        EXPECT_NEAR(ga[i], fd, 1e-6 * std::fabs(fd) + 1e-18) << i;
    }

    BinList bins;
    foundation::arrayinit(bins);
    synthetic::fill(bins);
    analysis::GlobalProblem problem(sets(bins, 0, 0.05));
    const analysis::GlobalFit f = analysis::fitglobal(problem, synthetic::truth, {});
    ASSERT_TRUE(f.solver.haserrors);
    const analysis::BeamYield y = analysis::globalyield(f, 6.5, map, 0.02, 0.008, 20.0);
    const auto p = f.params();
    EXPECT_EQ(y.beam, 6.5);
    EXPECT_TRUE(support::samebits(
        y.value, analysis::fityieldat(analysis::swmodel, p.data(), 6.5, map, 0.02, 0.008, 20.0)));
    analysis::fityieldgradientat(p.data(), 6.5, map, 0.02, 0.008, 20.0, ga);
    const int n = f.solver.covariance.rows();
    MatrixXd cov(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) cov(i, j) = f.solver.covariance[i][j];
    const VectorXd grad =
        (VectorXd(7) << ga[0], ga[1], ga[2], ga[3], ga[4], ga[5], ga[6]).finished();
    const double variance = grad.dot(cov.topLeftCorner(7, 7) * grad);
    ASSERT_TRUE(y.error);
    EXPECT_NEAR(*y.error, std::sqrt(variance), 1e-12 * std::sqrt(variance));
    EXPECT_GT(*y.error, 0.0);
}

// One set's data at 0.7 of the model, the others at 1, each with a factor of error
// 0.05: the data are met by factors (0.7 t, t, t, t) with c_1 / t, and the penalties
// (0.7 t - 1)^2 + 3 (t - 1)^2 are least at t = 3.7 / 3.49 (to a few parts in a
// thousand: the shared shape, which depends on the beam momentum, takes a little of
// the scale between the sets at a small cost in their chi-squares). So the
// 3 GeV/c factor ends near 0.742, 5.2 standard deviations below 1, the others 1.2
// above: the one beyond 3 is warned, by name and pull; beyond 1.1 all four, beyond 5.5
// none.
TEST(GlobalFit, WarnsOfAFactorPulledFarFromOne) {
    const BinList bins = noisefree({0.7, 1.0, 1.0, 1.0});
    analysis::GlobalProblem problem(sets(bins, 0, 0.05));
    const analysis::GlobalFit f = analysis::fitglobal(problem, displaced(truth), {});
    ASSERT_TRUE(f.solver.converged());
    const double t = 3.7 / 3.49;
    EXPECT_NEAR(f.sets[0].factor, 0.7 * t, 0.003);
    for (std::size_t k = 1; k < 4; ++k) EXPECT_NEAR(f.sets[k].factor, t, 0.002) << k;
    const std::vector<std::string> warned = analysis::fitwarnings(f, {});
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].rfind("the normalisation factor s(3 GeV/c) = 0.74", 0), 0u) << warned[0];
    EXPECT_NE(warned[0].find(" lies 5.1"), std::string::npos) << warned[0];
    EXPECT_NE(warned[0].find(" standard deviations below 1 (its error 0.05, warned beyond 3): "),
              std::string::npos)
        << warned[0];
    const std::vector<std::string> all = analysis::fitwarnings(f, {}, 1.1);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3].rfind("the normalisation factor s(12 GeV/c) = 1.05", 0), 0u) << all[3];
    EXPECT_NE(all[3].find(" standard deviations above 1 (its error 0.05, warned beyond 1.1)"),
              std::string::npos)
        << all[3];
    EXPECT_TRUE(analysis::fitwarnings(f, {}, 5.5).empty());
    // The same sets at their model's scale: no factor far from 1, no warning.
    analysis::GlobalProblem clean(sets(noisefree({}), 0, 0.05));
    const analysis::GlobalFit g = analysis::fitglobal(clean, displaced(truth), {});
    ASSERT_TRUE(g.solver.converged());
    EXPECT_TRUE(analysis::fitwarnings(g, analysis::physicallimits()).empty());
}

}  // namespace
