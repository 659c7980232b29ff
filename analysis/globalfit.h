// The global fit: one set of the seven model parameters shared by several data sets
// of one charge (the beam momenta), each set's model optionally multiplied by its own
// normalisation factor, as a least-squares problem for lmfit and as a fit with one
// result record.
//
// Parameters x: the seven shared parameters c_1 ... c_8 (as in ModelParams), then one
// factor s_k for each set that has a normalisation error sigma_k, in set order; an
// infinite sigma_k makes a free factor, fitted without a penalty (a set whose
// normalisation is unknown). Residuals: every set's own residuals (datasetfit.h: the
// viewer's order, and the set's correlated form when the set was correlated) with the
// model times s_k, set after set, then one penalty (s_k - 1) / sigma_k per factor with
// a finite sigma_k. So
//   chi2 = sum over sets of chi2_k(c, s_k) + sum over factors of ((s_k - 1) / sigma_k)^2,
// each set's part formed exactly as DataSetProblem forms it at c with c_1 s_k (the
// model is linear in c_1, so the factor and c_1 multiply alike). A set without a
// factor takes c as it is.
//
// The Jacobian is analytic: each set's derivatives by c' = (c_1 s_k, c_2, ...) by the
// chain rule, dr/dc_1 = s_k dr/dc'_1, dr/ds_k = c_1 dr/dc'_1. The sets are evaluated
// side by side on the two threads of foundation::workshare when the timings say it
// pays; every set's values are formed alike on either thread and summed in set order,
// so the results do not depend on the split.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/datasetfit.h"
#include "datafiles/datasetid.h"
#include "datafiles/modelparams.h"
#include "numerics/lmfit.h"
#include "numerics/multistart.h"
#include "numerics/profile.h"
#include "numerics/vecmat.h"

namespace analysis {

// One data set of a global fit (its beam momentum and charge are the problem's).
struct GlobalSet {
    DataSetProblem problem;
    // The set's normalisation error: a factor s_k is fitted with the penalty
    // ((s_k - 1) / sigma)^2; infinite: a factor without a penalty. None: no factor
    // (the model as it is).
    std::optional<double> normsigma;
};

class GlobalProblem : public numerics::ResidualProblem {
  public:
    // Takes the sets over; see globalproblemcheck for what they must be.
    explicit GlobalProblem(std::vector<GlobalSet> sets);
    // A copy has work space of its own, for a fit on another thread.
    GlobalProblem(const GlobalProblem& other) = default;
    GlobalProblem& operator=(const GlobalProblem&) = delete;
    GlobalProblem(GlobalProblem&&) noexcept = default;
    GlobalProblem& operator=(GlobalProblem&&) noexcept = default;

    int parameters() const override { return datafiles::nmodelparams + nfactors_; }
    int residuals() const override { return residuals_; }
    double chisquare(const double* x) override;
    void jacobian(const double* x, double* r, double* J) override;
    void residualsat(const double* x, double* r) override;

    const std::vector<GlobalSet>& sets() const { return sets_; }
    int factors() const { return nfactors_; }
    int penalties() const { return npenalties_; }
    // The index in x of set k's factor, or -1 when the set has none.
    int factorindex(std::size_t k) const { return factorindex_[k]; }
    // The chi-square of each set at x (without the penalties), in set order.
    std::vector<double> setchisquares(const double* x);
    // x for the shared parameters c and every factor 1.
    std::vector<double> startvector(const datafiles::ModelParams& c) const;

  private:
    // Per set: the model parameters it sees (c_1 times its factor), its chi-square,
    // and its residuals' Jacobian by those parameters.
    struct Work {
        std::vector<datafiles::ModelParams> c;
        std::vector<double> chisquare;
        std::vector<std::vector<double>> J;
    };
    struct Job;
    void setparams(std::size_t k, const double* x);
    static void chisquarerange(const void* arg, std::size_t begin, std::size_t end);
    static void jacobianrange(const void* arg, std::size_t begin, std::size_t end);
    static void residualsrange(const void* arg, std::size_t begin, std::size_t end);
    // Writes the penalty residuals at the end of r (and, with J, their derivatives).
    void penalties(const double* x, double* r, double* J) const;
    std::vector<GlobalSet> sets_;
    std::vector<int> factorindex_;
    std::vector<int> firstrow_;  // the first residual of each set
    int nfactors_ = 0;
    int npenalties_ = 0;
    int residuals_ = 0;
    Work work_;
};

// Why the sets cannot make a global problem: none given, a set without bins, a
// normalisation error that is not a positive number, the same beam momentum and
// charge twice, or every set with a free factor (c_1 and the factors could not be
// told apart). None when they can.
std::optional<std::string> globalproblemcheck(const std::vector<GlobalSet>& sets);

// How a global fit runs.
struct GlobalSettings {
    int iterations = 100;     // at most this many steps
    double tolerance = 1e-7;  // edm below tolerance x max(chi-square, 1)
    // The shared parameters' limits: empty, or seven entries (the factors are free).
    std::vector<numerics::ParamLimit> limits;
    // Multiply every error by sqrt(chi2 / ndf) when chi2 / ndf exceeds 1.
    bool scaleerrors = false;
    // At convergence, take the step to the estimated minimum when it is no worse
    // (numerics::FitOptions::polish). Off for a fit that starts where a converged fit of
    // the same problem ended, so that it ends there too.
    bool polish = true;
    // Fit from this many starts and keep the lowest minimum (numerics/multistart.h):
    // the usual start, and others spread over the shared parameters' bounds and
    // plausible ranges (the factors start from 1). A global fit starts from the best
    // of the sets' own parameter files and its many bins leave fewer local minima than
    // one set; eight starts side by side take about the time of two plain fits on a
    // few cores. 1 fits from the usual start alone. On the published folder eight find
    // what the usual start finds (pi+ 1740.41 free and with the physical limits,
    // 1615.94 with factors of 5 %; pi- 1234.50 and 1023.69); lower minima need many
    // more: pi+ 1611.77 with factors 32 starts (and 30-step probes), pi+ free 1542.31
    // 64. On the sample eight find pi- free 6887.25 (7880.85 from the usual start).
    // More starts would take the global fit further from its speed (the probes set
    // the time), so the default stays at eight.
    int starts = defaultstarts;
    static constexpr int defaultstarts = 8;
    // Steps of a spread fit before it is judged (numerics/multistart.h). A global fit's
    // step costs a set's several times over, and the probes, not the usual start, set
    // the search's time; fifteen steps leave every default search of the sample and
    // published folders (each charge; free, physical limits, factors of 5 %) with the
    // minimum thirty steps found there, in about four fifths of the time.
    int probe = 15;
    int threads = 0;  // at most this many fits at once; 0: the machine's cores
};

// One data set's part of the result.
struct GlobalSetResult {
    datafiles::DataSetId set;
    int bins = 0;
    double chisquare = 0.0;  // the set's own, without its penalty, at the result
    std::optional<double> normsigma;
    int factorindex = -1;               // of the factor in the fit's parameters, or -1
    double factor = 1.0;                // 1 without a factor
    std::optional<double> factorerror;  // when fitted and the fit has errors
    std::optional<double> pull;         // (factor - 1) / sigma, when fitted with a penalty
};

// Everything a global fit gives.
struct GlobalFit {
    datafiles::ModelParams start{};
    double startchisquare = 0.0;
    // The result of the shared parameters and factors (x as in GlobalProblem), with the
    // errors, covariance and correlation of all of them when the fit converged. Its ndf
    // is the number of bins less the fitted (not fixed) parameters: the penalties of the
    // factors are constraints, not bins; the p-value is of that ndf.
    numerics::FitResult solver;
    std::vector<GlobalSetResult> sets;
    // The factor the errors and covariance were multiplied by (1 when not scaled).
    double errorscale = 1.0;
    // The profile intervals, when asked for (profilefit.h).
    std::optional<numerics::ProfileErrors> minos;
    // The starts run and the distinct minima they reached; solver is the lowest one's.
    numerics::MinimaFound minima;

    datafiles::ModelParams params() const;  // the shared parameters reached
};

// The index of the start whose global chi-square (every factor 1) is lowest, the first
// of equal ones: where a fit from the data sets' parameter files begins. Starts whose
// chi-square is not a finite number are passed over; none when no start is left.
std::optional<std::size_t> beststart(GlobalProblem& problem,
                                     const std::vector<datafiles::ModelParams>& starts);

// Fits the problem from the shared parameters start (factors from 1); when start lies
// outside settings.limits the solver refuses it (status badlimits), so the caller
// moves it in first and says so (numerics::intolimits). onstep may be empty.
GlobalFit fitglobal(GlobalProblem& problem, const datafiles::ModelParams& start,
                    const GlobalSettings& settings, const numerics::FitObserver& onstep = {});
// The same from every parameter of the problem (the factors too), x0 in the box.
GlobalFit fitglobal(GlobalProblem& problem, std::span<const double> x0,
                    const GlobalSettings& settings, const numerics::FitObserver& onstep = {});

// The fit yield of the global model at beam momentum beam (GeV/c), also between the
// measured momenta (yield.h, fityieldat), with its standard error propagated through
// the fit's whole covariance (the yield depends on the shared parameters only, so the
// factors enter through their correlations with them). No error when the fit has none.
// A beam momentum below the lowest or above the highest of the data sets fitted is an
// extrapolation of the model beyond its data, and marked so.
struct BeamYield {
    double beam = 0.0;
    double value = 0.0;
    std::optional<double> error;
    bool extrapolated = false;
};
BeamYield globalyield(const GlobalFit& fit, double beam, const numerics::Matrix& probmap, double dz,
                      double dt, double length);

// The lowest and the highest beam momentum of the data sets fitted, GeV/c: the range
// where a yield of the fit is an interpolation.
std::pair<int, int> fittedmomenta(const GlobalFit& fit);

}  // namespace analysis
