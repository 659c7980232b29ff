// Least-squares fitting: a Levenberg-Marquardt damped Gauss-Newton minimiser of a
// chi-square that is a sum of squared residuals, the parameter uncertainties at its
// result, and the goodness of fit.
//
// The chi-square is chi2(x) = r(x)^T r(x) for m residuals of n parameters. With the
// Jacobian J of r, the gradient is g = 2 J^T r and the Gauss-Newton curvature
// H = 2 J^T J. Each iteration solves (H + lambda diag H) d = -g in the scale where
// diag H is 1, and accepts x + d when it lowers the chi-square (lambda then shrinks
// tenfold), otherwise grows lambda tenfold and tries again. The fit has converged when
// the estimated distance to the minimum, edm = g^T H^-1 g / 2, is below tolerance x
// chi2 (tolerance x 1 while chi2 is below 1); it then takes the undamped step to that
// estimated minimum if it lowers the chi-square, and reports the values there.
//
// Uncertainties use the full second-derivative matrix of the chi-square at the result,
// formed by central differences of the analytic gradient, symmetrised: the covariance
// is twice its inverse (the convention where chi2 rises by 1 at one standard error).
//
// Nothing here prints; a fit returns one FitResult. The solver is generic: it knows
// nothing of the problem but its residuals, so any least-squares fit can use it.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "numerics/vecmat.h"

namespace numerics {

// A chi-square as a sum of squared residuals. Implementations may keep work space, so
// the calls are not const; the same x must always give the same values.
class ResidualProblem {
  public:
    virtual ~ResidualProblem() = default;
    virtual int parameters() const = 0;  // n
    virtual int residuals() const = 0;   // m
    // chi2 at the n parameters x; may be infinite or not a number.
    virtual double chisquare(const double* x) = 0;
    // Writes r (m values) and J (m x n values, column-major: J[i + j m] = dr_i / dx_j)
    // at x. Both buffers belong to the caller and are exactly that large.
    virtual void jacobian(const double* x, double* r, double* J) = 0;
};

enum class FitStatus {
    converged,       // edm below the tolerance
    iterationlimit,  // the iterations ran out first
    singular,        // the curvature matrix is singular or not positive
    nonfinite,       // the chi-square or its derivatives are not finite numbers
    stalled,         // no step lowers the chi-square, yet edm is above the tolerance
};

// "converged", "iteration limit reached", ... for messages and JSON.
const char* fitstatustext(FitStatus status);

struct FitOptions {
    double tolerance = 1e-7;  // edm below tolerance x max(chi2, 1)
    int iterations = 100;     // at most this many accepted steps
};

// What a fit reports after each accepted step.
struct FitIteration {
    int iteration = 0;       // from 1
    int result = 0;          // 0: moved; 1: no lower chi-square found (the fit stops)
    double chisquare = 0.0;  // after the step
    double edm = 0.0;        // at the new point; not a number when it cannot be formed
    double lambda = 0.0;     // damping of the accepted step
};

struct FitResult {
    FitStatus status = FitStatus::iterationlimit;
    bool converged() const { return status == FitStatus::converged; }
    int iterations = 0;            // accepted steps
    double chisquare = 0.0;        // at params
    double edm = 0.0;              // at params; not a number when it cannot be formed
    int nresiduals = 0;            // m
    int ndf = 0;                   // m - n
    std::optional<double> pvalue;  // P(chi-square of ndf degrees >= chisquare); none if ndf < 1
    std::vector<double> params;    // the result, or the last finite parameters of a failure

    // Filled by fiterrors; empty with haserrors false when the second-derivative matrix
    // is not positive definite (warning says why).
    bool haserrors = false;
    std::vector<double> errors;  // one standard error per parameter, units of params
    Matrix covariance;           // n x n, [row][column]
    Matrix correlation;          // n x n, 1 on the diagonal
    std::string warning;
};

using FitObserver = std::function<void(const FitIteration&)>;

// Fits from start (n values). onstep (may be empty) sees each accepted step. Never
// throws; a failure keeps the last parameters with a finite chi-square.
FitResult lmfit(ResidualProblem& problem, std::span<const double> start, const FitOptions& options,
                const FitObserver& onstep);

// A result record for the given parameters without fitting: chi-square, edm, ndf and
// p-value (status converged when edm is below the tolerance, else iterationlimit).
FitResult assessfit(ResidualProblem& problem, std::span<const double> params,
                    const FitOptions& options);

// Fills the uncertainty fields of result at result.params.
void fiterrors(ResidualProblem& problem, FitResult& result);

// sqrt(gradient^T covariance gradient): the standard error of a function of the
// parameters with that gradient; none without errors or when not finite.
std::optional<double> propagatederror(std::span<const double> gradient, const FitResult& result);

// The upper tail probability of a chi-square of ndf degrees of freedom; none when ndf
// is below 1 or chisquare is negative or not finite.
std::optional<double> chisquarepvalue(double chisquare, int ndf);

}  // namespace numerics
