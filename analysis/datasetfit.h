// The chi-square of one data set (beam momentum and charge) as a least-squares problem
// for lmfit, over the same bins as the viewer's total chi-square: every bin of the set,
// LAS and forward.
//
// Residuals (w - a) / e, with a the model's bin average, in the viewer's order (the bin
// list from its end to its start), so that without correlations chisquare equals the
// viewer's total chi-square bit for bit.
//
// Correlated forward errors: the forward bins of the set (those of its forward results
// file, in file order) may instead take their errors from a covariance matrix V of the
// file's values. Their part of the chi-square is then d^T V^-1 d with d = w - a, formed
// as |L^-1 d|^2 through the Cholesky factor L of V; the LAS bins keep their own errors.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/swgrid.h"
#include "datafiles/bin.h"
#include "datafiles/datasetid.h"
#include "numerics/lmfit.h"
#include "numerics/vecmat.h"

namespace analysis {

class DataSetProblem : public numerics::ResidualProblem {
  public:
    // The bins of the data set in the list, copied; the list need not outlive the
    // problem.
    DataSetProblem(const datafiles::BinList& bins, datafiles::DataSetId set);
    ~DataSetProblem() override;
    DataSetProblem(DataSetProblem&&) noexcept;
    DataSetProblem& operator=(DataSetProblem&&) noexcept;
    // A copy with work space of its own, for a fit on another thread (the covariance
    // factor, read only, is shared).
    DataSetProblem(const DataSetProblem& other);
    DataSetProblem& operator=(const DataSetProblem&) = delete;

    // Uses the covariance v (barn^2 per (GeV/c sr)^2, rows and columns in the order of
    // the set's forward bins) for the set's bins at list index firstforward and beyond.
    // Returns why it cannot: v not square of the size of those bins, not symmetric (to
    // 1e-9 of the diagonal scale), not finite, or not positive definite; the problem
    // then stays as it was.
    std::optional<std::string> correlate(const numerics::Matrix& v, std::uint32_t firstforward);
    bool correlated() const { return correlated_; }
    datafiles::DataSetId set() const { return set_; }

    int parameters() const override { return 7; }
    int residuals() const override { return int(w_.size()); }
    double chisquare(const double* c) override;
    void jacobian(const double* c, double* r, double* J) override;
    void residualsat(const double* c, double* r) override;

  private:
    datafiles::DataSetId set_;
    std::vector<std::uint32_t> index_;  // list index of each bin, list end first
    std::vector<double> w_, e_;
    SwGrid grid_;
    std::vector<double> averages_, derivatives_;

    bool correlated_ = false;
    std::vector<std::size_t> diagonal_;  // positions (in the order above) with own errors
    std::vector<std::size_t> forward_;   // positions of the correlated bins, file order
    struct Cholesky;                     // the factor of the covariance matrix
    // Never changed once made (correlate makes a new one), so copies share it.
    std::shared_ptr<const Cholesky> cholesky_;
};

}  // namespace analysis
