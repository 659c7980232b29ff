// Profiles of a least-squares chi-square: the chi-square with some parameters held at
// chosen values and every other one re-minimised (lmfit.h), and what is built on it:
// the interval of one parameter where the profile rises by less than delta above the
// minimum (asymmetric errors), the profile along a line through the minimum, and the
// crossing of such a line with a contour of the profile.
//
// A crossing along x(t) = xmin + t d (d nonzero in the held parameters) is found on
// sqrt(profile rise) - sqrt(delta), which is nearly linear in t (exactly so for a
// parabola): outward from the minimum, each trial where the secant through the last
// two points reaches zero (the first, from the minimum itself, is the parabolic
// estimate), until one lies beyond the crossing; then the bracketing root finder TOMS
// 748. The search ends at the first point whose rise is delta within what a
// re-minimisation resolves (the fit's tolerance on the chi-square), so two or three
// re-minimisations usually suffice. Each starts from the evaluated point nearest in t,
// moved along the line through it and the next nearest (before there are two: the
// regression line of the fit's covariance, the conditional minimum of the parabolic
// approximation), with the damping that point ended with, and stops without the
// closing step of a lone fit (lmfit's polish): a start a step or two from its minimum.
//
// A side may end without a crossing, each way named: a bound of a held parameter
// reached before the profile rose by delta, the profile still below delta far out
// (10^4 first steps), a re-minimisation that did not converge, or a lower chi-square
// than the minimum's (a new minimum, lower by more than the fit's own tolerance): the
// caller then refits from there and profiles again (intervals() does so itself through
// the refit routine it is given).
//
// Nothing here prints; the problem is used from one thread. Results do not depend on
// anything but the problem, the options and the fit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "numerics/lmfit.h"

namespace numerics {

// How the search on one side of the minimum ended.
enum class SideStatus : std::uint8_t {
    found,       // the profile crosses the minimum + delta there
    atlimit,     // a held parameter reached its bound with the profile still below delta
    norise,      // the profile stays below delta as far as the search goes
    newminimum,  // a lower chi-square than the minimum's was found on the way
    failed,      // a re-minimisation did not converge
    held,        // the parameter is fixed, or sits on a bound, in the fit: nothing to profile
};

// "found", "at limit", "no rise", "new minimum", "not converged", "held".
const char* sidestatustext(SideStatus status);

// One point of a profile: the chi-square with the held parameters at their values and
// the others re-minimised.
struct ProfilePoint {
    double chisquare = 0.0;
    std::vector<double> params;  // all n, the held ones at their values
    FitStatus status = FitStatus::iterationlimit;
    int iterations = 0;
    double lambda = 1e-3;  // the damping the re-minimisation ended with
};

// Where the search along one line ended.
struct Crossing {
    SideStatus status = SideStatus::failed;
    double t = 0.0;              // the crossing; or where the search stopped (a bound, the
                                 // farthest point, the new minimum, the failed point)
    double chisquare = 0.0;      // the profile at the evaluated point nearest t
    std::vector<double> params;  // the re-minimised parameters there
    int fits = 0;                // re-minimisations spent
};

class Profiler {
  public:
    // The problem (kept by reference), the options the fit ran with (tolerance,
    // iterations, limits, acceleration) and its converged result; a covariance in it
    // (fiterrors) gives the warm starts their regression lines.
    Profiler(ResidualProblem& problem, const FitOptions& options, const FitResult& minimum);

    // The profile with parameters held[j] at values[j], the others re-minimised from
    // warm (n values) with damping lambda. Held values outside their bounds are moved
    // onto them.
    ProfilePoint at(std::span<const int> held, std::span<const double> values,
                    std::span<const double> warm, double lambda);

    // The first t > 0 where the profile along x(t) = xmin + t d rises by delta, the
    // first trial at t0 > 0 (the parabolic estimate), with the parameters held (d may
    // be 0 in some of them) on the line and the others re-minimised; d has n entries,
    // 0 outside held.
    Crossing crossing(std::span<const int> held, std::span<const double> direction, double delta,
                      double t0);

    // How the re-minimised parameters move per unit of t along direction d (n values)
    // with the parameters held: d itself in those, the regression on them of the fit's
    // covariance in the others (0 without errors).
    std::vector<double> slope(std::span<const int> held, std::span<const double> direction) const;
    // J_k^T J_k at the minimum: half the chi-square's curvature in parameter k alone.
    double curvature(int k);
    // The profile rise below which a point counts as a new minimum (negative).
    double newminimumbelow() const { return -newminimum_; }
    const FitResult& minimum() const { return minimum_; }

  private:
    ResidualProblem& problem_;
    FitOptions options_;
    FitResult minimum_;
    double newminimum_ = 0.0;
    std::vector<double> curvature_;  // per parameter, formed on first use
};

// The profile interval of one parameter: lower.t and upper.t are its offsets from the
// fitted value (lower <= 0 <= upper) where both sides are found.
struct ProfileInterval {
    int parameter = 0;
    Crossing lower, upper;
};

// The profile intervals a fit reports beside its parabolic errors: at which rise of
// the chi-square, one per parameter of the fit in order, and the restarts they took.
struct ProfileErrors {
    double delta = 1.0;
    std::vector<ProfileInterval> intervals;
    int restarts = 0;
    std::vector<double> restartchisquares;  // the fit's chi-square before each restart
};

// A fit again from the given parameters (a new minimum), with errors; the caller keeps
// its own record of it in step.
using Refit = std::function<FitResult(std::span<const double> from)>;

// The intervals of the given parameters (every one when empty) at delta, with the fit
// restarted from each new minimum found (at most maxrestarts times; refit empty: lmfit
// with the options and fiterrors).
struct Intervals {
    std::vector<ProfileInterval> intervals;  // in the order asked
    FitResult minimum;                       // the fit they belong to
    int restarts = 0;                        // fits restarted from a new minimum
    std::vector<double> restartchisquares;   // the minimum's chi-square before each restart
};
Intervals profileintervals(ResidualProblem& problem, const FitOptions& options,
                           const FitResult& minimum, double delta, std::vector<int> parameters = {},
                           const Refit& refit = {}, int maxrestarts = 5);

// The interval of one parameter at the minimum, without restarts.
ProfileInterval profileinterval(Profiler& profiler, int parameter, double delta);

// The profile of parameter k at each value (any order); each point re-minimised from
// its neighbour nearer the minimum.
std::vector<ProfilePoint> profilescan(Profiler& profiler, int k, std::span<const double> values);

// The profile of parameter k at the values values(minimum) gives, and its interval at
// delta, with the fit restarted from a lower minimum found at a point or on the way to
// a crossing (as profileintervals), the values then asked again for the new minimum.
struct Scan {
    std::vector<double> values;
    std::vector<ProfilePoint> points;  // at values
    ProfileInterval interval;
    FitResult minimum;  // the fit they belong to
    int restarts = 0;
    std::vector<double> restartchisquares;  // the minimum's chi-square before each restart
};
Scan profilescanned(ResidualProblem& problem, const FitOptions& options, const FitResult& minimum,
                    int k, double delta,
                    const std::function<std::vector<double>(const FitResult&)>& values,
                    const Refit& refit = {}, int maxrestarts = 5);

// A contour of two parameters a and b: where the profile in both (every other
// parameter re-minimised) rises by delta. Traced along rays from the minimum in the
// plane of (a, b), evenly in angle in the coordinates where the parabolic
// approximation's ellipse is a circle (through the Cholesky factor of the two
// parameters' covariance block, so a strong correlation does not bunch the points):
// at least `rays`, then, where the contour turns by more than 0.3 rad at a point in
// those coordinates, a ray halfway to each neighbour, until it turns less everywhere
// or holds maxpoints points. Each ray's first trial is the ellipse's point, so on a
// quadratic chi-square the contour is that ellipse.
struct ContourPoint {
    double angle = 0.0;       // of the ray, radians, in the coordinates of the circle
    double x = 0.0, y = 0.0;  // a and b where the ray ended
    Crossing crossing;        // how it ended (status, t, the parameters there)
};
struct Contour {
    double delta = 0.0;
    std::vector<ContourPoint> points;  // by angle
    int fits = 0;                      // re-minimisations spent
};
// Needs errors in the fit (the rays' scale); a and b must differ and be free.
Contour profilecontour(Profiler& profiler, int a, int b, double delta, int rays = 48,
                       int maxpoints = 240);

// The ellipse of the parabolic approximation at delta: n points (x, y) evenly in the
// angle of the rays above.
std::vector<std::pair<double, double>> hessianellipse(const FitResult& fit, int a, int b,
                                                      double delta, int n);

// Contours at each delta, with the fit restarted from a lower minimum found on a ray
// (as profileintervals).
struct Contours {
    std::vector<Contour> contours;  // one per delta
    FitResult minimum;
    int restarts = 0;
    std::vector<double> restartchisquares;
};
Contours profilecontours(ResidualProblem& problem, const FitOptions& options,
                         const FitResult& minimum, int a, int b, const std::vector<double>& deltas,
                         const Refit& refit = {}, int maxrestarts = 5);

// The rise of the chi-square whose region holds the true values with probability level
// (in (0, 1)) for ndf parameters: the chi-square quantile (0.6827 and one parameter: 1;
// 0.95: 3.84; 0.6827 and two: 2.30).
double deltaforlevel(double level, int ndf = 1);
// The inverse: the probability level of a rise delta (>= 0) for ndf parameters (1:
// 0.6827; 3.84: 0.95).
double levelfordelta(double delta, int ndf = 1);

}  // namespace numerics
