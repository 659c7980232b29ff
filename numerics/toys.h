// Toy experiments of a least-squares fit: pseudo-data generated from the fitted model
// with the data's errors, each refitted from the fitted parameters, and how the refits'
// errors cover the truth (the pulls (fitted - true) / error, their mean and width, and
// the share of toys whose interval holds the true value).
//
// The pseudo-data live in the residuals. A residual vector r(x) = W (w - a(x)) whitens
// the data w by W (1 / e per bin, or the inverse Cholesky factor of a covariance), so
// data generated as a(truth) + noise of that covariance give the residuals
// r(x) - r(truth) + z with z standard normal per residual: the same whatever the
// problem's errors are, correlated or not, penalty terms included (a constraint's own
// measurement fluctuates as well). No problem needs to know it is being toyed with.
//
// Reproducible on any number of threads: z of residual i of toy k is a pure function of
// (seed, k, i), drawn from the counter-based generator Philox-4x32-10 (Random123), two
// uniform 53-bit numbers per call turned into normal deviates by the inverse normal
// distribution; each toy is one task of a pool of threads, and the calling thread adds
// the results up in toy order as they come in (a toy finished ahead of an unfinished
// one waits in a window of a few per thread), so that the memory does not grow with
// the number of toys. A run stopped early keeps exactly the toys 0 .. done-1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "numerics/lmfit.h"

namespace numerics {

// The standard normal deviate of residual i of toy k in stream seed.
double toydeviate(std::uint64_t seed, std::uint64_t toy, std::uint64_t i);

// The offsets that turn a problem into toy k: r(truth) - z, so that its residuals
// r(x) - offsets are those of data generated at the truth with the data's errors.
std::vector<double> toyoffsets(const std::vector<double>& rtruth, std::uint64_t seed,
                               std::uint64_t toy);

// A problem whose residuals are another's less fixed offsets: r(x) - offsets.
class ShiftedProblem : public ResidualProblem {
  public:
    // base outlives this; offsets has base.residuals() values.
    ShiftedProblem(ResidualProblem& base, std::vector<double> offsets);
    int parameters() const override { return base_.parameters(); }
    int residuals() const override { return base_.residuals(); }
    double chisquare(const double* x) override;
    void jacobian(const double* x, double* r, double* J) override;
    void residualsat(const double* x, double* r) override;

  private:
    ResidualProblem& base_;
    std::vector<double> offsets_, work_;
};

struct ToySettings {
    int toys = 1000;
    int threads = 1;  // at least 1
    std::uint64_t seed = 1;
    bool profile = false;  // profile intervals of each toy as well
    double delta = 1.0;    // their rise
};

// What the toys say of one parameter; nothing counted for a parameter the fit holds.
struct ToyParameter {
    double truth = 0.0;
    int used = 0;  // toys whose fit converged with an error for it
    double pullmean = 0.0, pullmeanerror = 0.0;
    double pullwidth = 0.0, pullwidtherror = 0.0;
    double coverage = 0.0, coverageerror = 0.0;  // |fitted - true| <= error
    int profileused = 0;                         // toys with both sides of the interval
    double profilecoverage = 0.0, profilecoverageerror = 0.0;
    // The pulls counted in pullbins bins of equal width over [-pullrange, pullrange),
    // and those beyond it (below, at or above, not a number).
    static constexpr int pullbins = 32;
    static constexpr double pullrange = 4.0;
    std::vector<double> pullcounts = std::vector<double>(pullbins, 0.0);
    int pullsbelow = 0, pullsabove = 0, pullsnotnumbers = 0;
};

struct ToyRun {
    int requested = 0;
    int done = 0;    // toys run (all, unless stopped)
    int failed = 0;  // of them, refits that did not converge
    bool stopped = false;
    std::vector<ToyParameter> params;
};

// Runs the toys of the fit `truth` (converged, its parameters the truth) with the fit's
// options, one problem per thread (problems.size() threads, each problem the same
// chi-square; problems[0] also gives r(truth)). progress (may be empty) is called on
// the calling thread now and then with the toys done; stop (may be empty, called from
// every thread) ends the run before the next toy. An exception of a toy ends the run
// and leaves runtoys, once every thread has stopped.
ToyRun runtoys(std::vector<std::unique_ptr<ResidualProblem>>& problems, const FitOptions& options,
               const FitResult& truth, const ToySettings& settings,
               const std::function<void(int done)>& progress = {},
               const std::function<bool()>& stop = {});

}  // namespace numerics
