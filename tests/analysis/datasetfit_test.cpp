// The chi-square of a data set as a least-squares problem: the viewer's value, known
// minima, errors against a numerical reference, and correlated forward errors.
#include "analysis/datasetfit.h"

#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <vector>

#include <Eigen/Dense>

#include "analysis/objective.h"
#include "tests/analysis/support.h"
#include "tests/analysis/synthetic.h"

namespace {

using datafiles::BinList;
using Eigen::MatrixXd;
using Eigen::VectorXd;

// The residuals and Jacobian of the problem at c.
void jacobianat(numerics::ResidualProblem& p, const double* c, VectorXd& r, MatrixXd& J) {
    r.resize(p.residuals());
    J.resize(p.residuals(), p.parameters());
    p.jacobian(c, r.data(), J.data());
}

// The synthetic list: 1008 LAS bins first, then 120 forward bins per data set.
constexpr std::uint32_t nlas = 1008;

BinList syntheticlist() {
    BinList bins;
    foundation::arrayinit(bins);
    synthetic::fill(bins);
    return bins;
}

TEST(DataSetFit, ChiSquareIsTheViewersTotal) {
    const BinList bins = syntheticlist();
    analysis::FitContext ctx;
    ctx.bins = &bins;
    ctx.model = analysis::swmodel;
    ctx.selector = 0;
    numerics::Minimiser m;
    analysis::fitsetup(m, ctx);
    for (auto [gevc, sign] : {std::pair{3, 0}, std::pair{12, 1}}) {
        ctx.gevc = gevc;
        ctx.sign = std::int8_t(sign);
        analysis::DataSetProblem p(bins, {gevc, sign});
        EXPECT_EQ(p.residuals(), 246);
        auto c = synthetic::truth;
        c[2] *= 1.1;
        EXPECT_TRUE(support::samebits(p.chisquare(c.data()), analysis::chisquare(c.data(), m)));
        VectorXd r;
        MatrixXd J;
        jacobianat(p, c.data(), r, J);
        EXPECT_NEAR(r.squaredNorm(), analysis::chisquare(c.data(), m), 1e-12 * r.squaredNorm());
        VectorXd alone(r.size());
        p.residualsat(c.data(), alone.data());
        EXPECT_LT((alone - r).norm(), 1e-12 * r.norm());
    }
}

// Values exactly the model's averages for known parameters: the fit finds them again.
TEST(DataSetFit, RecoversNoiseFreeParameters) {
    const datafiles::ModelParams truths[] = {{1.10, 0.90, 3.0, 1.6, 4.0, 0.100, 8.0},
                                             {2.60, 0.90, 5.3, 1.1, 4.4, 0.052, 10.0}};
    const int momenta[] = {3, 12};
    for (int t = 0; t < 2; ++t) {
        BinList bins = syntheticlist();
        for (std::uint32_t i = 0; i < bins.count; ++i) {
            datafiles::Bin& b = bins[i];
            b.w = analysis::binaverage(b, analysis::swmodel, truths[t].data(), b.gevc);
            b.e = 0.05 * b.w + 1e-6;
        }
        analysis::DataSetProblem p(bins, {momenta[t], 0});
        std::vector<double> start(truths[t].begin(), truths[t].end());
        for (std::size_t i = 0; i < 7; ++i) start[i] *= i % 2 ? 0.9 : 1.12;
        const numerics::FitResult f = numerics::lmfit(p, start, {}, {});
        ASSERT_TRUE(f.converged()) << numerics::fitstatustext(f.status);
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_NEAR(f.params[i], truths[t][i], 1e-8 * std::fabs(truths[t][i])) << i;
        EXPECT_LT(f.chisquare, 1e-12);
    }
}

// Second differences of the chi-square itself, inverted by another route.
MatrixXd referencecovariance(numerics::ResidualProblem& p, const std::vector<double>& x,
                             const std::vector<double>& scale) {
    const int n = p.parameters();
    MatrixXd H(n, n);
    auto at = [&](int i, double di, int j, double dj) {
        std::vector<double> y = x;
        y[std::size_t(i)] += di;
        y[std::size_t(j)] += dj;
        return p.chisquare(y.data());
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double hi = 0.02 * scale[std::size_t(i)], hj = 0.02 * scale[std::size_t(j)];
            H(i, j) =
                (at(i, hi, j, hj) - at(i, hi, j, -hj) - at(i, -hi, j, hj) + at(i, -hi, j, -hj)) /
                (4 * hi * hj);
        }
    return 2.0 * H.fullPivLu().inverse();
}

TEST(DataSetFit, ErrorsMatchANumericalReference) {
    const BinList bins = syntheticlist();
    analysis::DataSetProblem p(bins, {8, 1});
    auto start = synthetic::truth;
    start[0] *= 1.2;
    const numerics::FitResult fitted =
        numerics::lmfit(p, std::vector<double>(start.begin(), start.end()), {}, {});
    ASSERT_TRUE(fitted.converged());
    numerics::FitResult f = fitted;
    numerics::fiterrors(p, f);
    ASSERT_TRUE(f.haserrors) << f.warning;
    const MatrixXd reference = referencecovariance(p, f.params, f.errors);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(f.errors[std::size_t(i)], std::sqrt(reference(i, i)),
                    2e-3 * std::sqrt(reference(i, i)));
        for (int j = 0; j < 7; ++j)
            EXPECT_NEAR(f.correlation[i][j],
                        reference(i, j) / std::sqrt(reference(i, i) * reference(j, j)), 2e-3);
    }
    // ndf and the p-value of bins - 7.
    EXPECT_EQ(f.ndf, 246 - 7);
    EXPECT_NEAR(*f.pvalue, *numerics::chisquarepvalue(f.chisquare, 239), 1e-15);
}

// The neighbour-correlated covariance of the generated samples, for n bins of errors e.
MatrixXd arcovariance(const std::vector<double>& e, double rho) {
    const int n = int(e.size());
    MatrixXd v(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            v(i, j) = e[std::size_t(i)] * e[std::size_t(j)] * std::pow(rho, std::abs(i - j));
    return v;
}

numerics::Matrix tomatrix(const MatrixXd& m) {
    numerics::Matrix out(int(m.rows()), int(m.cols()));
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.cols(); ++j) out[i][j] = m(i, j);
    return out;
}

TEST(DataSetFit, CorrelatedForwardErrors) {
    const BinList bins = syntheticlist();
    const int gevc = 5, sign = 1;
    std::vector<std::uint32_t> forward;  // list indices in file order
    for (std::uint32_t i = nlas; i < bins.count; ++i)
        if (bins[i].gevc == gevc && bins[i].sign == sign) forward.push_back(i);
    ASSERT_EQ(forward.size(), 120u);
    std::vector<double> e;
    for (std::uint32_t i : forward) e.push_back(bins[i].e);
    auto c = synthetic::truth;
    c[1] *= 1.05;

    // Uncorrelated errors written as a covariance give the same chi-square.
    analysis::DataSetProblem plain(bins, {gevc, sign}), diagonal(bins, {gevc, sign});
    ASSERT_FALSE(diagonal.correlate(tomatrix(arcovariance(e, 0.0)), nlas));
    EXPECT_TRUE(diagonal.correlated());
    EXPECT_NEAR(diagonal.chisquare(c.data()), plain.chisquare(c.data()),
                1e-11 * plain.chisquare(c.data()));

    // With correlations: the LAS part as before plus d^T V^-1 d.
    const MatrixXd v = arcovariance(e, 0.4);
    analysis::DataSetProblem correlated(bins, {gevc, sign});
    ASSERT_FALSE(correlated.correlate(tomatrix(v), nlas));
    double las = 0.0;
    VectorXd d(120);
    for (std::uint32_t i = 0; i < bins.count; ++i) {
        const datafiles::Bin& b = bins[i];
        if (b.gevc != gevc || b.sign != sign) continue;
        const double a = analysis::binaverage(b, analysis::swmodel, c.data(), gevc);
        if (i < nlas)
            las += (b.w - a) * (b.w - a) / (b.e * b.e);
        else
            d[i - forward[0]] = b.w - a;
    }
    const double expected = las + d.dot(v.fullPivLu().solve(d));
    EXPECT_NEAR(correlated.chisquare(c.data()), expected, 1e-10 * expected);
    // A copy, for a fit on another thread, keeps the correlated form, bit for bit, and
    // outlives the original.
    {
        auto gone = std::make_unique<analysis::DataSetProblem>(correlated);
        const analysis::DataSetProblem copy(*gone);
        gone.reset();
        analysis::DataSetProblem again(copy);
        EXPECT_TRUE(again.correlated());
        EXPECT_EQ(again.chisquare(c.data()), correlated.chisquare(c.data()));
    }
    // Its Jacobian is that of the whitened residuals: the gradient 2 J^T r matches
    // differences of the chi-square.
    VectorXd r;
    MatrixXd J;
    jacobianat(correlated, c.data(), r, J);
    EXPECT_NEAR(r.squaredNorm(), expected, 1e-10 * expected);
    VectorXd alone(r.size());
    correlated.residualsat(c.data(), alone.data());
    EXPECT_LT((alone - r).norm(), 1e-12 * r.norm());
    const VectorXd g = 2.0 * J.transpose() * r;
    for (int i = 0; i < 7; ++i) {
        auto up = c, down = c;
        const double h = 1e-6 * std::fabs(c[std::size_t(i)]);
        up[std::size_t(i)] += h;
        down[std::size_t(i)] -= h;
        const double fd = (correlated.chisquare(up.data()) - correlated.chisquare(down.data())) /
                          (up[std::size_t(i)] - down[std::size_t(i)]);
        EXPECT_NEAR(g[i], fd, 1e-5 * (std::fabs(fd) + expected / std::fabs(c[std::size_t(i)])));
    }
    const numerics::FitResult f =
        numerics::lmfit(correlated, std::vector<double>(c.begin(), c.end()), {}, {});
    EXPECT_TRUE(f.converged());
    EXPECT_EQ(f.nresiduals, 246);
}

TEST(DataSetFit, CovarianceThatCannotBeUsed) {
    const BinList bins = syntheticlist();
    std::vector<double> e(120, 0.01);
    MatrixXd asymmetric = arcovariance(e, 0.2);
    asymmetric(3, 7) *= 1.01;
    MatrixXd indefinite = arcovariance(e, 0.2);
    indefinite(5, 6) = indefinite(6, 5) = 2e-4;  // above the product of the errors
    const struct {
        MatrixXd v;
        const char* message;
    } cases[] = {
        {arcovariance(std::vector<double>(119, 0.01), 0.2), "119 x 119 but the data set has 120"},
        {asymmetric, "not symmetric (row 8, column 4)"},
        {indefinite, "not positive definite"},
    };
    auto c = synthetic::truth;
    for (const auto& t : cases) {
        analysis::DataSetProblem p(bins, {3, 0}), plain(bins, {3, 0});
        const std::optional<std::string> error = p.correlate(tomatrix(t.v), nlas);
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(t.message), std::string::npos) << *error;
        EXPECT_FALSE(p.correlated());
        EXPECT_TRUE(support::samebits(p.chisquare(c.data()), plain.chisquare(c.data())));
    }
}

}  // namespace
