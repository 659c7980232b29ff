/*
 * Turns the bins of one data set into weighted residuals, their derivatives and a chi-square for a
 * least-squares fit. The constructor copies the measured values and errors and builds the grid;
 * each evaluation then refills the shared work arrays from the parameters and weights the
 * differences. After a successful correlate, the forward bins are weighted together by a
 * triangular solve, and their rows follow those of the bins with their own errors. Because
 * evaluations write to the work arrays, one object must not be evaluated by two threads at once.
 */
#include "analysis/datasetfit.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>

#include "analysis/swjacobian.h"

namespace analysis {

namespace {

// w - a of the correlated bins, in the order of their covariance matrix.
Eigen::VectorXd differences(const std::vector<double>& w, const std::vector<double>& a,
                            const std::vector<std::size_t>& positions) {
    Eigen::VectorXd d(Eigen::Index(positions.size()));
    for (std::size_t i = 0; i < positions.size(); ++i)
        d[Eigen::Index(i)] = w[positions[i]] - a[positions[i]];
    return d;
}

}  // namespace

struct DataSetProblem::Cholesky {
    Eigen::LLT<Eigen::MatrixXd> llt;
};

DataSetProblem::~DataSetProblem() = default;
DataSetProblem::DataSetProblem(DataSetProblem&&) noexcept = default;
DataSetProblem& DataSetProblem::operator=(DataSetProblem&&) noexcept = default;

DataSetProblem::DataSetProblem(const DataSetProblem&) = default;

// The derivatives take seven consecutive places per bin, so parameter i of bin k is at 7 * k + i.
// At first every position counts as having its own error, which makes the residual rows follow the
// bin order.
DataSetProblem::DataSetProblem(const datafiles::BinList& bins, datafiles::DataSetId set)
    : set_(set), index_(datafiles::datasetbins(bins, set)) {
    std::vector<const datafiles::Bin*> selected;
    for (std::uint32_t i : index_) {
        const datafiles::Bin& b = bins[i];
        selected.push_back(&b);
        w_.push_back(b.w);
        e_.push_back(b.e);
    }
    swgridbuild(grid_, selected, set.gevc);
    averages_.resize(w_.size());
    derivatives_.resize(7 * w_.size());
    for (std::size_t k = 0; k < w_.size(); ++k) diagonal_.push_back(k);
}

// Works on locals until every check has passed, which is what leaves the problem unchanged on a
// refusal. The split starts from index_, not from an earlier split, so a second call can replace
// the first covariance.
std::optional<std::string> DataSetProblem::correlate(const numerics::Matrix& v,
                                                     std::uint32_t firstforward) {
    std::vector<std::size_t> diagonal, forward;
    // With index_ {9, 8, 3, 2} and firstforward 8, the backward walk gives forward {1, 0}, that is
    // bins 8 and 9 as in the matrix rows, and diagonal {3, 2}, which is reversed to {2, 3}.
    for (std::size_t k = index_.size(); k-- > 0;)  // file order: list start first
        (index_[k] >= firstforward ? forward : diagonal).push_back(k);
    std::reverse(diagonal.begin(), diagonal.end());  // the viewer's order again
    const int n = int(forward.size());
    if (v.rows() != n || v.columns() != n)
        return "the covariance matrix is " + std::to_string(v.rows()) + " x " +
               std::to_string(v.columns()) + " but the data set has " + std::to_string(n) +
               " forward bins";
    Eigen::MatrixXd m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) m(i, j) = v[i][j];
    // Must precede the symmetry test: comparisons with NaN are false, so a NaN would pass there.
    if (!m.allFinite()) return "the covariance matrix holds values that are not finite";
    // The factorisation reads the lower triangle alone, so a differing upper half would otherwise
    // be ignored silently. Diagonal elements 4 and 9 allow a difference of 6e-9.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            if (std::fabs(m(i, j) - m(j, i)) >
                1e-9 * std::sqrt(std::fabs(m(i, i)) * std::fabs(m(j, j))))
                return "the covariance matrix is not symmetric (row " + std::to_string(i + 1) +
                       ", column " + std::to_string(j + 1) + ")";
    Eigen::LLT<Eigen::MatrixXd> llt(m);
    // The solves divide by the diagonal of L, so each element of it must be above zero.
    if (llt.info() != Eigen::Success || (llt.matrixLLT().diagonal().array() <= 0.0).any())
        return "the covariance matrix is not positive definite";
    cholesky_ = std::make_shared<const Cholesky>(Cholesky{std::move(llt)});
    diagonal_ = std::move(diagonal);
    forward_ = std::move(forward);
    correlated_ = true;
    return std::nullopt;
}

double DataSetProblem::chisquare(const double* c) {
    swgridaverages(grid_, c, averages_.data());
    double sum = 0.0;
    if (!correlated_) {
        for (std::size_t k = 0; k < w_.size(); ++k) {
            const double r = (w_[k] - averages_[k]) / e_[k];
            sum += r * r;
        }
        return sum;
    }
    for (std::size_t k : diagonal_) {
        const double r = (w_[k] - averages_[k]) / e_[k];
        sum += r * r;
    }
    // For V = ((4, 2), (2, 5)), L is ((2, 0), (1, 2)); d = (2, 3) solves to (1, 1), which adds 2
    // to the sum.
    return sum + cholesky_->llt.matrixL().solve(differences(w_, averages_, forward_)).squaredNorm();
}

// Writes residuals() values in the same row order as jacobian, so the two can be mixed at one
// point.
void DataSetProblem::residualsat(const double* c, double* rbuffer) {
    swgridaverages(grid_, c, averages_.data());
    std::size_t row = 0;
    for (std::size_t k : diagonal_) rbuffer[row++] = (w_[k] - averages_[k]) / e_[k];
    if (!correlated_) return;
    const Eigen::Index nf = Eigen::Index(forward_.size());
    Eigen::Map<Eigen::VectorXd>(rbuffer + row, nf) =
        cholesky_->llt.matrixL().solve(differences(w_, averages_, forward_));
}

void DataSetProblem::jacobian(const double* c, double* rbuffer, double* Jbuffer) {
    swgridjacobian(grid_, c, averages_.data(), derivatives_.data());
    const Eigen::Index m = Eigen::Index(w_.size());
    Eigen::Map<Eigen::VectorXd> r(rbuffer, m);
    // Eigen stores this by columns: the derivative of row i by parameter j is at Jbuffer[i + m *
    // j], unlike derivatives_, which runs bin by bin.
    Eigen::Map<Eigen::MatrixXd> J(Jbuffer, m, 7);
    Eigen::Index row = 0;
    for (std::size_t k : diagonal_) {
        r[row] = (w_[k] - averages_[k]) / e_[k];
        for (int i = 0; i < 7; ++i) J(row, i) = -derivatives_[7 * k + std::size_t(i)] / e_[k];
        ++row;
    }
    if (!correlated_) return;
    const Eigen::Index nf = Eigen::Index(forward_.size());
    Eigen::VectorXd d(nf);
    Eigen::MatrixXd D(nf, 7);
    for (Eigen::Index i = 0; i < nf; ++i) {
        const std::size_t k = forward_[std::size_t(i)];
        d[i] = w_[k] - averages_[k];
        for (int j = 0; j < 7; ++j) D(i, j) = -derivatives_[7 * k + std::size_t(j)];
    }
    // L does not depend on the parameters, so the same solve that weights the differences also
    // weights each column of their derivatives. Both need the same factor, or J would not be the
    // derivative of r.
    r.tail(nf) = cholesky_->llt.matrixL().solve(d);
    J.bottomRows(nf) = cholesky_->llt.matrixL().solve(D);
}

}  // namespace analysis
