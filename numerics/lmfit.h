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
// estimated minimum if it lowers the chi-square (unless told not to), and reports the
// values there.
//
// Large residuals. J^T J leaves out the residuals' own curvature, sum r_i d2r_i; where
// the residuals are large (a chi-square well above the number of bins, a model that
// does not describe the data) that term can dominate in some direction, and
// Gauss-Newton steps then approach the minimum only linearly, overshooting or falling
// short by a constant share, for hundreds of steps. After three such steps running
// (a step that gains less than a quarter of what the model promised, or leaves more
// than a quarter of the edm) the fit takes a Newton step with the full second
// derivatives instead (central differences of the analytic gradient, as for the
// errors: two Jacobians per free parameter), when they are positive definite and the
// step lowers the chi-square. From then on the fit ends only when the edm of the full
// derivatives is below the tolerance too. A fit whose steps all do well runs exactly
// as before. FitOptions::fullnewton off leaves these steps out.
//
// Uncertainties use the full second-derivative matrix of the chi-square at the result,
// formed by central differences of the analytic gradient, symmetrised: the covariance
// is twice its inverse (the convention where chi2 rises by 1 at one standard error).
//
// Fixed and bounded parameters. A parameter may be held at its starting value, or
// kept in an interval with either side open. Bounds are honoured exactly by an
// active-set step, not by a change of variables: at each point, a parameter that is
// fixed, or sits on a bound with the gradient pushing it outward, is held; the damped
// step is solved for the other (free) parameters only, and a trial point is projected
// back into the box. The edm and the convergence test are those of the free
// parameters. This way a parameter can end exactly on its bound and be reported
// there, the chi-square is the problem's own everywhere (a transformation such as
// x = l + (u - l)(sin t + 1)/2 flattens the chi-square near a bound, so its minimum
// on the bound is never reached and its error there is meaningless), and the errors
// of the others come from the chi-square with the bound parameters held, which is
// what they are at such a minimum. In a box, a parameter on its bound may take all
// effect from another (c_3 = 0 leaves c_4 nothing to do): a parameter whose column of
// the Jacobian is 0 is held too while that lasts, and a curvature that is singular in
// the free parameters does not end the fit, whose damped steps are still defined; it
// ends when the edm, which needs a regular curvature, is small, or at the iteration
// limit. A fit without fixed parameters and bounds runs the very same operations as
// one that knows nothing of them.
//
// Re-minimising with one parameter moved and fixed (a profile of the chi-square) is
// cheap: the problem keeps whatever it prepared, the fit starts from the previous
// result with limits[k].fixed set, and options.lambda may take the damping the last
// fit ended with (FitResult::lambda), so a nearby start needs a step or two.
//
// Nothing here prints; a fit returns one FitResult. The solver is generic: it knows
// nothing of the problem but its residuals, so any least-squares fit can use it.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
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
    // Writes r alone (m values, the caller's buffer) at x; by default through jacobian,
    // a problem that can do it for less overrides it.
    virtual void residualsat(const double* x, double* r);
};

enum class FitStatus {
    converged,         // edm below the tolerance
    convergedatlimit,  // edm below the tolerance with a parameter held by its bound
    iterationlimit,    // the iterations ran out first
    singular,          // the curvature matrix is singular or not positive (no limits)
    nonfinite,         // the chi-square or its derivatives are not finite numbers
    stalled,           // no step lowers the chi-square, yet edm is above the tolerance
    badlimits,         // the limits do not fit the parameters (FitResult::warning says how)
};

// "converged", "iteration limit reached", ... for messages and JSON.
const char* fitstatustext(FitStatus status);

// How a fit may move one parameter, in the parameter's own units. Either bound may be
// infinite (open); lower == upper holds the parameter like fixed.
struct ParamLimit {
    bool fixed = false;  // held at its starting value; lower and upper are not used
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
};

struct FitOptions {
    double tolerance = 1e-7;  // edm below tolerance x max(chi2, 1)
    int iterations = 100;     // at most this many accepted steps
    // Empty: every parameter free and unbounded. Otherwise one entry per parameter; a
    // start outside its bounds is refused (status badlimits), so the caller decides
    // and says what happens to it (see intolimits).
    std::vector<ParamLimit> limits;
    double lambda = 1e-3;  // damping of the first trial step
    // Correct each step by its geodesic acceleration (one more evaluation of the
    // residuals per trial step; the plain step where the correction is large): fewer
    // steps along a curved valley, as bounded and global fits of the model meet.
    bool acceleration = false;
    // Take the undamped step to the estimated minimum once converged (one more
    // evaluation of the residuals and Jacobian). Without it the result lies within the
    // tolerance's edm of the minimum: enough where many nearby fits are made, as in a
    // profile, and a third cheaper there.
    bool polish = true;
    // Take the Newton step with the full second derivatives after three poor steps
    // (above). Without it every step is a Gauss-Newton one: cheaper, where a fit only
    // has to show which minimum it heads for.
    bool fullnewton = true;
};

// What a parameter is at the end of a fit.
enum class ParamState : std::uint8_t {
    free,     // moved by the fit, inside its bounds or on one with the gradient inward
    fixed,    // held at its starting value
    atlower,  // held on its lower bound: the chi-square falls outward
    atupper,  // held on its upper bound
};

// Why the limits cannot be used with the n starting values: their number, a bound
// that is not a number, lower above upper, a start that is not finite or lies
// outside its bounds ("parameter 3 starts at 120, above its upper bound 100", the
// parameters counted from 1). None when they can.
std::optional<std::string> checklimits(std::span<const ParamLimit> limits,
                                       std::span<const double> start);

// Moves each free parameter of x that lies outside its bounds onto the nearer one;
// returns the indices (from 0) of those moved. limits is empty or of x's size.
std::vector<int> intolimits(std::span<const ParamLimit> limits, std::span<double> x);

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
    bool converged() const {
        return status == FitStatus::converged || status == FitStatus::convergedatlimit;
    }
    int iterations = 0;              // accepted steps
    double chisquare = 0.0;          // at params
    double edm = 0.0;                // at params, of the free parameters; not a number when
                                     // it cannot be formed
    int nresiduals = 0;              // m
    int ndf = 0;                     // m - (n - fixed parameters); bound ones count as fitted
    std::optional<double> pvalue;    // P(chi-square of ndf degrees >= chisquare); none if ndf < 1
    std::vector<double> params;      // the result, or the last finite parameters of a failure
    std::vector<ParamState> states;  // per parameter at params (all free without limits)
    double lambda = 0.0;             // damping of the last accepted step, for a warm restart

    // Filled by fiterrors; empty with haserrors false when the second-derivative matrix
    // is not positive definite (warning says why). The free parameters' errors are
    // those with every held parameter (fixed or on a bound) held; a held parameter has
    // error 0 and a row and column of zeros in both matrices. A free parameter that a
    // held one leaves without effect (its curvature exactly 0, as c_8 once c_7 sits on
    // 0) is left out the same way, and named in withouteffect: the others' errors are
    // then those of the remaining free parameters, the inverse of the curvature
    // restricted to them, as for parameters on a bound.
    bool haserrors = false;
    std::vector<int> withouteffect;  // indices (from 0), ascending
    // Parameter i (from 0) has no error of its own: held (fixed or on a bound), or
    // without effect.
    bool noerror(int i) const;
    // The same but for the fixed ones, whose value the caller gave: parameter i is on a
    // bound or without effect.
    bool heldbyfit(int i) const;
    std::vector<double> errors;  // one standard error per parameter, units of params
    Matrix covariance;           // n x n, [row][column]
    Matrix correlation;          // n x n, 1 on the diagonal of the free parameters
    std::string warning;
};

using FitObserver = std::function<void(const FitIteration&)>;

// Fits from start (n values; a fixed parameter stays at its value there bit for bit).
// onstep (may be empty) sees each accepted step. Never throws; a failure keeps the
// last parameters with a finite chi-square.
FitResult lmfit(ResidualProblem& problem, std::span<const double> start, const FitOptions& options,
                const FitObserver& onstep);

// A result record for the given parameters without fitting: chi-square, edm, ndf,
// p-value and parameter states under options.limits (status converged or
// convergedatlimit when edm is below the tolerance, else iterationlimit).
FitResult assessfit(ResidualProblem& problem, std::span<const double> params,
                    const FitOptions& options);

// Fills the uncertainty fields of result at result.params, holding the parameters
// that result.states (empty: none) says are held.
void fiterrors(ResidualProblem& problem, FitResult& result);

// sqrt(gradient^T covariance gradient): the standard error of a function of the
// parameters with that gradient; none without errors or when not finite.
std::optional<double> propagatederror(std::span<const double> gradient, const FitResult& result);

// The upper tail probability of a chi-square of ndf degrees of freedom; none when ndf
// is below 1 or chisquare is negative or not finite.
std::optional<double> chisquarepvalue(double chisquare, int ndf);

}  // namespace numerics
