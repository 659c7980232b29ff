#include "numerics/lmfit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <Eigen/Dense>
#include <boost/math/distributions/chi_squared.hpp>

namespace numerics {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
// Below this reciprocal condition number of the scaled curvature, a solve is noise.
constexpr double smallestrcond = 1e-13;
constexpr double largestlambda = 1e12;
// Where the residuals are too large for J^T J to stand for the curvature, Gauss-Newton
// steps approach the minimum only linearly: they overshoot, gaining less than this
// share of what the model promised, or fall short, leaving more than this share of the
// edm before them. After this many such steps running, the next step is Newton's with
// the full second derivatives.
constexpr double poorgain = 0.25;
constexpr double pooredm = 0.25;
constexpr int poorsteps = 3;

using EVector = Eigen::VectorXd;
using EMatrix = Eigen::MatrixXd;

// A symmetric matrix in the scale where its diagonal is 1, with its Cholesky
// factorisation: solves that keep their accuracy when the parameters differ in size
// by orders of magnitude.
struct Scaled {
    bool positive = false;  // positive definite and not close to singular
    EVector s;              // 1 / sqrt(diagonal)
    EMatrix S;              // diag(s) A diag(s)
    Eigen::LLT<EMatrix> llt;

    explicit Scaled(const EMatrix& a) {
        const EVector d = a.diagonal();
        if (!a.allFinite() || (d.array() <= 0.0).any()) return;
        s = d.array().rsqrt();
        S = s.asDiagonal() * a * s.asDiagonal();
        llt.compute(S);
        positive = llt.info() == Eigen::Success && llt.rcond() > smallestrcond;
    }
    // A^-1 b.
    EVector solve(const EVector& b) const {
        return s.asDiagonal() * llt.solve(EVector(s.asDiagonal() * b));
    }
    // A^-1.
    EMatrix inverse() const {
        return s.asDiagonal() * llt.solve(EMatrix::Identity(S.rows(), S.cols())) * s.asDiagonal();
    }
};

// The limits of a fit as the iterations use them. Without limits every parameter is
// free and nothing is projected, so the fit runs exactly as an unbounded one.
struct Box {
    bool any = false;  // some parameter fixed or bounded
    std::vector<ParamLimit> limits;
    EVector fixedvalue;  // the starting values, which fixed parameters keep

    Box() = default;
    Box(const FitOptions& options, const EVector& start) : limits(options.limits) {
        for (ParamLimit& l : limits) {
            if (l.lower == l.upper) l.fixed = true;
            any = any || l.fixed || l.lower != -infinity || l.upper != infinity;
        }
        fixedvalue = start;
    }
    bool fixed(int i) const { return any && limits[std::size_t(i)].fixed; }

    // Moves x into the box: fixed parameters to their values, the others onto the
    // nearer bound when outside.
    void project(EVector& x) const {
        if (!any) return;
        for (Eigen::Index i = 0; i < x.size(); ++i) {
            const ParamLimit& l = limits[std::size_t(i)];
            if (l.fixed)
                x[i] = fixedvalue[i];
            else if (x[i] < l.lower)
                x[i] = l.lower;
            else if (x[i] > l.upper)
                x[i] = l.upper;
        }
    }

    // The state of parameter i at x with gradient g: held when fixed, or on a bound
    // with the chi-square falling outward (or flat) there.
    ParamState state(int i, const EVector& x, const EVector& g) const {
        if (!any) return ParamState::free;
        const ParamLimit& l = limits[std::size_t(i)];
        if (l.fixed) return ParamState::fixed;
        if (x[i] <= l.lower && !(g[i] < 0.0)) return ParamState::atlower;
        if (x[i] >= l.upper && !(g[i] > 0.0)) return ParamState::atupper;
        return ParamState::free;
    }
};

// The chi-square, its gradient and Gauss-Newton curvature at one point, with the
// parameters the next step may move.
struct Point {
    EVector x, r, g;
    EMatrix J, H;
    double chisquare = nan;
    bool finite = false;
    bool invertible = false;
    bool allfree = true;
    std::vector<int> free;  // indices of the free parameters (all when allfree)
    EVector newton;         // -H^-1 g in the free parameters, 0 in the held ones
    double edm = nan;
};

// The rows and columns of the free parameters.
EVector freepart(const Point& p, const EVector& v) {
    return p.allfree ? v : EVector(v(p.free));
}
EMatrix freepart(const Point& p, const EMatrix& m) {
    return p.allfree ? m : EMatrix(m(p.free, p.free));
}
// A vector of the free parameters spread out to all, 0 for the held ones.
EVector spread(const Point& p, const EVector& v) {
    if (p.allfree) return v;
    EVector out = EVector::Zero(p.x.size());
    out(p.free) = v;
    return out;
}

// The residuals and Jacobian at x, into buffers of the problem's size.
void residuals(ResidualProblem& problem, const double* x, EVector& r, EMatrix& J) {
    r.resize(problem.residuals());
    J.resize(problem.residuals(), problem.parameters());
    problem.jacobian(x, r.data(), J.data());
}

// known: the chi-square at x when the caller has it already.
Point assess(ResidualProblem& problem, const Box& box, const EVector& x,
             std::optional<double> known = {}) {
    Point p;
    p.x = x;
    p.chisquare = known ? *known : problem.chisquare(x.data());
    if (!std::isfinite(p.chisquare)) return p;
    residuals(problem, x.data(), p.r, p.J);
    if (!p.r.allFinite() || !p.J.allFinite()) return p;
    p.finite = true;
    p.g = 2.0 * p.J.transpose() * p.r;
    p.H = 2.0 * p.J.transpose() * p.J;
    // In a box, a parameter on its bound can take every effect from another (a
    // factor of 0 in front of it): such a parameter, whose column of J is 0, cannot
    // move the chi-square and stays where it is until the first leaves its bound.
    for (int i = 0; i < int(x.size()); ++i)
        if (box.state(i, x, p.g) == ParamState::free && !(box.any && p.H(i, i) == 0.0))
            p.free.push_back(i);
    p.allfree = p.free.size() == std::size_t(x.size());
    if (p.free.empty()) {  // nothing can move: the minimum of what may move is here
        p.invertible = true;
        p.newton = EVector::Zero(x.size());
        p.edm = 0.0;
        return p;
    }
    const EVector g = freepart(p, p.g);
    const Scaled h(freepart(p, p.H));
    if (!h.positive) return p;
    p.invertible = true;
    const EVector newton = -h.solve(g);
    p.newton = spread(p, newton);
    p.edm = -0.5 * g.dot(newton);
    return p;
}

// The damped step from p in its free parameters, solved in the scale of H's
// diagonal: (S + lambda I) y = -s g.
std::optional<EVector> dampedsolve(const Point& p, double lambda, const EVector& b) {
    if (p.free.empty()) return std::nullopt;
    const EMatrix H = freepart(p, p.H);
    const EVector d = H.diagonal();
    if ((d.array() <= 0.0).any()) return std::nullopt;
    const EVector s = d.array().rsqrt();
    EMatrix S = s.asDiagonal() * H * s.asDiagonal();
    S.diagonal().array() += lambda;
    const Eigen::LLT<EMatrix> llt(S);
    if (llt.info() != Eigen::Success) return std::nullopt;
    const EVector y = llt.solve(EVector(-(s.asDiagonal() * freepart(p, b))));
    if (!y.allFinite()) return std::nullopt;
    return spread(p, EVector(s.asDiagonal() * y));
}
std::optional<EVector> dampedstep(const Point& p, double lambda) {
    return dampedsolve(p, lambda, p.g);
}

// The damped step d corrected by its geodesic acceleration (Transtrum and Sethna): the
// second derivative of the residuals along d, from one more evaluation of them a tenth
// of the way, bends the step along a curved valley, where plain steps crawl. Nothing
// when the correction is not small against the step (in the scale of H's diagonal):
// the bend is then not known well enough, and the plain step is tried instead.
std::optional<EVector> accelerated(ResidualProblem& problem, const Point& p, double lambda,
                                   const EVector& d) {
    constexpr double h = 0.1;
    const EVector near = p.x + h * d;
    EVector r(problem.residuals());
    problem.residualsat(near.data(), r.data());
    if (!r.allFinite()) return std::nullopt;
    const EVector rvv = (2.0 / h) * ((r - p.r) / h - p.J * d);
    const std::optional<EVector> a = dampedsolve(p, lambda, EVector(2.0 * p.J.transpose() * rvv));
    if (!a) return std::nullopt;
    const EVector scale = p.H.diagonal().array().sqrt();
    const double ratio = 2.0 * (scale.array() * a->array()).matrix().norm() /
                         (scale.array() * d.array()).matrix().norm();
    if (!(ratio <= 0.75)) return std::nullopt;
    return EVector(d + 0.5 * *a);
}

bool belowtolerance(const Point& p, double tolerance) {
    return p.invertible && p.edm <= tolerance * std::max(p.chisquare, 1.0);
}

// The states of the parameters at p; with g not finite (a failed point), only the
// fixed ones and the bounds that x sits on count.
std::vector<ParamState> statesat(const Box& box, const Point& p, int n) {
    std::vector<ParamState> states(std::size_t(n), ParamState::free);
    const EVector g = p.finite ? p.g : EVector::Zero(n);
    for (int i = 0; i < n; ++i) states[std::size_t(i)] = box.state(i, p.x, g);
    return states;
}

void fillfrom(FitResult& r, const Box& box, const Point& p, int n) {
    r.params.assign(p.x.data(), p.x.data() + n);
    r.chisquare = p.chisquare;
    r.edm = p.invertible ? p.edm : nan;
    r.pvalue = chisquarepvalue(p.chisquare, r.ndf);
    r.states = statesat(box, p, n);
}

bool atalimit(const std::vector<ParamState>& states) {
    for (ParamState s : states)
        if (s == ParamState::atlower || s == ParamState::atupper) return true;
    return false;
}

// The record of a fit of problem from start before any step: sizes, ndf and, when the
// limits cannot be used, status badlimits with the reason.
FitResult begin(ResidualProblem& problem, std::span<const double> start,
                const FitOptions& options) {
    const int n = problem.parameters();
    FitResult result;
    result.nresiduals = problem.residuals();
    int fixed = 0;
    for (const ParamLimit& l : options.limits) fixed += l.fixed || l.lower == l.upper ? 1 : 0;
    result.ndf = result.nresiduals - (n - fixed);
    result.lambda = options.lambda;
    if (options.limits.empty()) return result;
    if (std::optional<std::string> why = checklimits(options.limits, start.first(std::size_t(n)))) {
        result.status = FitStatus::badlimits;
        result.warning = *why;
        result.params.assign(start.begin(), start.begin() + n);
        result.chisquare = nan;
        result.edm = nan;
    }
    return result;
}

// The gradient 2 J^T r at x, or nothing when it is not finite.
std::optional<EVector> gradient(ResidualProblem& problem, const EVector& x) {
    EVector r;
    EMatrix J;
    residuals(problem, x.data(), r, J);
    EVector g = 2.0 * J.transpose() * r;
    if (!g.allFinite()) return std::nullopt;
    return g;
}

// The second-derivative matrix of the chi-square at p in the parameters free (indices
// from 0), by central differences of the analytic gradient 2 J^T r, symmetrised: two
// evaluations of the Jacobian per parameter. Nothing when a gradient is not finite.
std::optional<EMatrix> secondderivatives(ResidualProblem& problem, const Point& p,
                                         const std::vector<int>& free) {
    const EVector& x = p.x;
    const int nf = int(free.size());
    const bool allfree = free.size() == std::size_t(x.size());
    const auto part = [&](const EVector& v) { return allfree ? v : EVector(v(free)); };
    // Steps of a thousandth of the Gauss-Newton estimate of each error: small against
    // the scale on which the gradient bends, large against its rounding.
    const EVector xf = part(x);
    EVector step = EVector::Zero(nf);
    if (p.invertible) {
        const EMatrix JJ = 2.0 * p.J.transpose() * p.J;
        const Scaled gaussnewton(allfree ? JJ : EMatrix(JJ(free, free)));
        if (gaussnewton.positive) {
            const EMatrix cov = 2.0 * gaussnewton.inverse();
            for (int i = 0; i < nf; ++i) step[i] = 1e-3 * std::sqrt(cov(i, i));
        }
    }
    for (int i = 0; i < nf; ++i)
        if (!(step[i] > 0.0) || !std::isfinite(step[i]))
            step[i] = 1e-6 * std::max(std::fabs(xf[i]), 1e-3);

    EMatrix H(nf, nf);
    for (int i = 0; i < nf; ++i) {
        const int k = free[std::size_t(i)];
        EVector up = x, down = x;
        up[k] += step[i];
        down[k] -= step[i];
        const std::optional<EVector> gup = gradient(problem, up), gdown = gradient(problem, down);
        if (!gup || !gdown) return std::nullopt;
        H.col(i) = (part(*gup) - part(*gdown)) / (up[k] - down[k]);
    }
    return EMatrix(0.5 * (H + H.transpose()));
}

// The Newton step with the full second derivatives of the chi-square (secondderivatives)
// in the free parameters of p, projected into the box, and the edm those derivatives
// give: the point reached when the chi-square is lower there.
struct FullNewton {
    double edm = nan;  // not a number when the derivatives are not positive definite
    std::optional<Point> to;
};
FullNewton fullnewton(ResidualProblem& problem, const Box& box, const Point& p) {
    FullNewton out;
    if (p.free.empty()) return out;
    const std::optional<EMatrix> second = secondderivatives(problem, p, p.free);
    if (!second) return out;
    const Scaled h(*second);
    if (!h.positive) return out;
    const EVector g = freepart(p, p.g);
    const EVector newton = -h.solve(g);
    out.edm = -0.5 * g.dot(newton);
    EVector trial = p.x + spread(p, newton);
    box.project(trial);
    const double chisquare = problem.chisquare(trial.data());
    if (!std::isfinite(chisquare) || !(chisquare < p.chisquare)) return out;
    Point q = assess(problem, box, trial, chisquare);
    if (q.finite) out.to = std::move(q);
    return out;
}

// A number as messages show it: the shortest text that reads back the same.
std::string numbertext(double x) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace

void ResidualProblem::residualsat(const double* x, double* r) {
    std::vector<double> J(std::size_t(residuals()) * std::size_t(parameters()));
    jacobian(x, r, J.data());
}

const char* fitstatustext(FitStatus status) {
    switch (status) {
        case FitStatus::converged:
            return "converged";
        case FitStatus::convergedatlimit:
            return "converged at a limit";
        case FitStatus::iterationlimit:
            return "iteration limit reached";
        case FitStatus::singular:
            return "singular or non-positive curvature";
        case FitStatus::nonfinite:
            return "chi-square not finite";
        case FitStatus::stalled:
            return "no step lowers the chi-square";
        case FitStatus::badlimits:
            return "limits not usable";
    }
    return "unknown";
}

std::optional<double> chisquarepvalue(double chisquare, int ndf) {
    if (ndf < 1 || !(chisquare >= 0.0) || !std::isfinite(chisquare)) return std::nullopt;
    const boost::math::chi_squared_distribution<double> distribution(ndf);
    return boost::math::cdf(boost::math::complement(distribution, chisquare));
}

std::optional<std::string> checklimits(std::span<const ParamLimit> limits,
                                       std::span<const double> start) {
    if (limits.size() != start.size())
        return "limits for " + std::to_string(limits.size()) + " parameters but " +
               std::to_string(start.size()) + " parameters";
    for (std::size_t i = 0; i < limits.size(); ++i) {
        const ParamLimit& l = limits[i];
        const std::string which = "parameter " + std::to_string(i + 1);
        if (!std::isfinite(start[i]))
            return which + " starts at " + numbertext(start[i]) + ", not a finite number";
        if (l.fixed) continue;
        if (std::isnan(l.lower) || std::isnan(l.upper))
            return which + " has a bound that is not a number";
        if (l.lower > l.upper)
            return which + " has its lower bound " + numbertext(l.lower) +
                   " above its upper bound " + numbertext(l.upper);
        if (start[i] < l.lower)
            return which + " starts at " + numbertext(start[i]) + ", below its lower bound " +
                   numbertext(l.lower);
        if (start[i] > l.upper)
            return which + " starts at " + numbertext(start[i]) + ", above its upper bound " +
                   numbertext(l.upper);
    }
    return std::nullopt;
}

std::vector<int> intolimits(std::span<const ParamLimit> limits, std::span<double> x) {
    std::vector<int> moved;
    for (std::size_t i = 0; i < limits.size() && i < x.size(); ++i) {
        const ParamLimit& l = limits[i];
        if (l.fixed) continue;
        const double before = x[i];
        if (x[i] < l.lower) x[i] = l.lower;
        if (x[i] > l.upper) x[i] = l.upper;
        if (x[i] != before) moved.push_back(int(i));
    }
    return moved;
}

FitResult lmfit(ResidualProblem& problem, std::span<const double> start, const FitOptions& options,
                const FitObserver& onstep) {
    const int n = problem.parameters();
    FitResult result = begin(problem, start, options);
    if (result.status == FitStatus::badlimits) return result;
    EVector x0 = Eigen::Map<const EVector>(start.data(), n);
    const Box box(options, x0);
    Point p = assess(problem, box, x0);
    fillfrom(result, box, p, n);
    if (!p.finite) {
        result.status = FitStatus::nonfinite;
        return result;
    }
    double lambda = options.lambda;
    int poor = 0;  // steps running that gained little (negative: a pause after a Newton try)
    // Once a Newton step with the full second derivatives has been taken, J^T J is known
    // to misjudge the curvature here, so its edm too: the fit ends only when the full
    // derivatives' edm is below the tolerance as well.
    bool fullcurvature = false;
    const auto takestep = [&](Point q) {
        p = std::move(q);
        ++result.iterations;
        if (onstep) onstep({result.iterations, 0, p.chisquare, p.invertible ? p.edm : nan, 0.0});
    };
    for (;;) {
        if (!p.invertible && !box.any) {
            result.status = FitStatus::singular;
            break;
        }
        if (fullcurvature && belowtolerance(p, options.tolerance)) {
            FullNewton f = fullnewton(problem, box, p);
            const bool far = f.edm > options.tolerance * std::max(p.chisquare, 1.0);
            if (far && f.to && result.iterations < options.iterations) {
                takestep(std::move(*f.to));
                continue;
            }
            // Without a lower point to go to (derivatives not positive definite, or no
            // gain), J^T J's edm stands, as in a fit that never needed them.
            result.status = far && f.to ? FitStatus::iterationlimit : FitStatus::converged;
            if (f.to && options.polish) p = std::move(*f.to);
            break;
        }
        if (belowtolerance(p, options.tolerance)) {
            result.status = FitStatus::converged;
            if (!options.polish) break;
            // The step to the estimated minimum, kept when it is no worse there.
            EVector target = p.x + p.newton;
            box.project(target);
            const Point q = assess(problem, box, target);
            if (q.finite && q.invertible && q.chisquare <= p.chisquare) p = q;
            break;
        }
        if (result.iterations >= options.iterations) {
            result.status = FitStatus::iterationlimit;
            break;
        }
        bool moved = false;
        double gain = 1.0;  // of the step taken, against the model's promise
        const double edmbefore = p.edm;
        for (; lambda <= largestlambda; lambda *= 10.0) {
            const std::optional<EVector> d = dampedstep(p, lambda);
            if (!d) continue;
            EVector trial = p.x + *d;
            if (options.acceleration)
                if (const std::optional<EVector> a = accelerated(problem, p, lambda, *d))
                    trial = p.x + *a;
            box.project(trial);
            const double chisquare = problem.chisquare(trial.data());
            if (std::isfinite(chisquare) && chisquare < p.chisquare) {
                const EVector step = trial - p.x;
                const double promised = -(p.g.dot(step) + 0.5 * step.dot(p.H * step));
                if (promised > 0.0) gain = (p.chisquare - chisquare) / promised;
                Point q = assess(problem, box, trial, chisquare);
                if (!q.finite) {
                    fillfrom(result, box, p, n);
                    result.status = FitStatus::nonfinite;
                    return result;
                }
                p = std::move(q);
                moved = true;
                break;
            }
        }
        ++result.iterations;
        if (onstep)
            onstep({result.iterations, moved ? 0 : 1, p.chisquare, p.invertible ? p.edm : nan,
                    moved ? lambda : nan});
        if (!moved) {
            result.status = FitStatus::stalled;
            break;
        }
        result.lambda = lambda;
        lambda = std::max(lambda * 0.1, 1e-12);
        const bool slow = gain < poorgain || !(p.edm <= pooredm * edmbefore);
        poor = slow ? poor + 1 : 0;
        if (options.fullnewton && poor >= poorsteps && !belowtolerance(p, options.tolerance) &&
            result.iterations < options.iterations) {
            poor = -2 * poorsteps;
            if (FullNewton f = fullnewton(problem, box, p); f.to) {
                takestep(std::move(*f.to));
                poor = 0;
                fullcurvature = true;
            }
        }
    }
    fillfrom(result, box, p, n);
    if (result.status == FitStatus::converged && atalimit(result.states))
        result.status = FitStatus::convergedatlimit;
    return result;
}

FitResult assessfit(ResidualProblem& problem, std::span<const double> params,
                    const FitOptions& options) {
    const int n = problem.parameters();
    FitResult result = begin(problem, params, options);
    if (result.status == FitStatus::badlimits) return result;
    const EVector x = Eigen::Map<const EVector>(params.data(), n);
    const Box box(options, x);
    const Point p = assess(problem, box, x);
    fillfrom(result, box, p, n);
    result.status = !p.finite                               ? FitStatus::nonfinite
                    : !p.invertible                         ? FitStatus::singular
                    : !belowtolerance(p, options.tolerance) ? FitStatus::iterationlimit
                    : atalimit(result.states)               ? FitStatus::convergedatlimit
                                                            : FitStatus::converged;
    return result;
}

void fiterrors(ResidualProblem& problem, FitResult& result) {
    const int n = problem.parameters();
    result.haserrors = false;
    result.errors.clear();
    result.covariance = Matrix();
    result.correlation = Matrix();
    result.withouteffect.clear();
    const EVector x = Eigen::Map<const EVector>(result.params.data(), n);

    // The held parameters stay where they are: a box that fixes them.
    FitOptions held;
    if (!result.states.empty()) {
        held.limits.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            held.limits[std::size_t(i)].fixed = result.states[std::size_t(i)] != ParamState::free;
    }
    const Box box(held, x);
    const Point p = assess(problem, box, x);
    // A held parameter can leave another without effect (a factor of 0 in front of it):
    // that one has no error and is held for the others' too. Without held parameters a
    // curvature of 0 stays in, and the matrix is then not positive definite.
    const bool someheld = std::any_of(result.states.begin(), result.states.end(),
                                      [](ParamState s) { return s != ParamState::free; });
    std::vector<int> free;
    for (int i = 0; i < n; ++i) {
        if (box.fixed(i)) continue;
        if (someheld && p.finite && p.H(i, i) == 0.0)
            result.withouteffect.push_back(i);
        else
            free.push_back(i);
    }
    const int nf = int(free.size());
    if (nf == 0) {
        result.warning = result.withouteffect.empty()
                             ? "every parameter is held: there is nothing to take errors of"
                             : "every parameter is held or has no effect on the chi-square at "
                               "the result: there is nothing to take errors of";
        return;
    }

    const std::optional<EMatrix> second = secondderivatives(problem, p, free);
    if (!second) {
        result.warning = "the gradient is not finite near the result";
        return;
    }
    const EMatrix& H = *second;
    const Scaled h(H);
    if (!h.positive) {
        result.warning =
            "the second-derivative matrix of the chi-square is not positive definite at the result";
        return;
    }
    const EMatrix covariance = 2.0 * h.inverse();
    result.errors.assign(std::size_t(n), 0.0);
    result.covariance = Matrix(n, n);
    result.correlation = Matrix(n, n);
    for (int i = 0; i < nf; ++i)
        result.errors[std::size_t(free[std::size_t(i)])] = std::sqrt(covariance(i, i));
    for (int i = 0; i < nf; ++i)
        for (int j = 0; j < nf; ++j) {
            const int a = free[std::size_t(i)], b = free[std::size_t(j)];
            result.covariance[a][b] = covariance(i, j);
            result.correlation[a][b] = i == j ? 1.0
                                              : covariance(i, j) / (result.errors[std::size_t(a)] *
                                                                    result.errors[std::size_t(b)]);
        }
    result.haserrors = true;
}

bool FitResult::noerror(int i) const {
    const std::size_t k = std::size_t(i);
    return (k < states.size() && states[k] != ParamState::free) ||
           std::find(withouteffect.begin(), withouteffect.end(), i) != withouteffect.end();
}

bool FitResult::heldbyfit(int i) const {
    const std::size_t k = std::size_t(i);
    return noerror(i) && !(k < states.size() && states[k] == ParamState::fixed);
}

std::optional<double> propagatederror(std::span<const double> gradient, const FitResult& result) {
    if (!result.haserrors || gradient.size() != std::size_t(result.covariance.rows()))
        return std::nullopt;
    const Eigen::Map<const EVector> g(gradient.data(), Eigen::Index(gradient.size()));
    const int n = result.covariance.rows();
    EMatrix covariance(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) covariance(i, j) = result.covariance[i][j];
    const double variance = g.dot(covariance * g);
    if (!std::isfinite(variance) || variance < 0.0) return std::nullopt;
    return std::sqrt(variance);
}

}  // namespace numerics
