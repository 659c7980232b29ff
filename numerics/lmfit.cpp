#include "numerics/lmfit.h"

#include <cmath>
#include <limits>

#include <Eigen/Dense>
#include <boost/math/distributions/chi_squared.hpp>

namespace numerics {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Below this reciprocal condition number of the scaled curvature, a solve is noise.
constexpr double smallestrcond = 1e-13;
constexpr double firstlambda = 1e-3;
constexpr double largestlambda = 1e12;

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

// The chi-square, its gradient and Gauss-Newton curvature at one point.
struct Point {
    EVector x, r, g;
    EMatrix J;
    double chisquare = nan;
    bool finite = false;
    bool invertible = false;
    EVector newton;  // -H^-1 g
    double edm = nan;
};

// The residuals and Jacobian at x, into buffers of the problem's size.
void residuals(ResidualProblem& problem, const double* x, EVector& r, EMatrix& J) {
    r.resize(problem.residuals());
    J.resize(problem.residuals(), problem.parameters());
    problem.jacobian(x, r.data(), J.data());
}

// known: the chi-square at x when the caller has it already.
Point assess(ResidualProblem& problem, const EVector& x, std::optional<double> known = {}) {
    Point p;
    p.x = x;
    p.chisquare = known ? *known : problem.chisquare(x.data());
    if (!std::isfinite(p.chisquare)) return p;
    residuals(problem, x.data(), p.r, p.J);
    if (!p.r.allFinite() || !p.J.allFinite()) return p;
    p.finite = true;
    p.g = 2.0 * p.J.transpose() * p.r;
    const EMatrix H = 2.0 * p.J.transpose() * p.J;
    const Scaled h(H);
    if (!h.positive) return p;
    p.invertible = true;
    p.newton = -h.solve(p.g);
    p.edm = -0.5 * p.g.dot(p.newton);
    return p;
}

// The damped step from p, solved in the scale of H's diagonal: (S + lambda I) y = -s g.
std::optional<EVector> dampedstep(const Point& p, double lambda) {
    const EMatrix H = 2.0 * p.J.transpose() * p.J;
    const EVector d = H.diagonal();
    if ((d.array() <= 0.0).any()) return std::nullopt;
    const EVector s = d.array().rsqrt();
    EMatrix S = s.asDiagonal() * H * s.asDiagonal();
    S.diagonal().array() += lambda;
    const Eigen::LLT<EMatrix> llt(S);
    if (llt.info() != Eigen::Success) return std::nullopt;
    const EVector y = llt.solve(EVector(-(s.asDiagonal() * p.g)));
    if (!y.allFinite()) return std::nullopt;
    return EVector(s.asDiagonal() * y);
}

bool belowtolerance(const Point& p, double tolerance) {
    return p.invertible && p.edm <= tolerance * std::max(p.chisquare, 1.0);
}

void fillfrom(FitResult& r, const Point& p, int n) {
    r.params.assign(p.x.data(), p.x.data() + n);
    r.chisquare = p.chisquare;
    r.edm = p.invertible ? p.edm : nan;
    r.pvalue = chisquarepvalue(p.chisquare, r.ndf);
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

}  // namespace

const char* fitstatustext(FitStatus status) {
    switch (status) {
        case FitStatus::converged:
            return "converged";
        case FitStatus::iterationlimit:
            return "iteration limit reached";
        case FitStatus::singular:
            return "singular or non-positive curvature";
        case FitStatus::nonfinite:
            return "chi-square not finite";
        case FitStatus::stalled:
            return "no step lowers the chi-square";
    }
    return "unknown";
}

std::optional<double> chisquarepvalue(double chisquare, int ndf) {
    if (ndf < 1 || !(chisquare >= 0.0) || !std::isfinite(chisquare)) return std::nullopt;
    const boost::math::chi_squared_distribution<double> distribution(ndf);
    return boost::math::cdf(boost::math::complement(distribution, chisquare));
}

FitResult lmfit(ResidualProblem& problem, std::span<const double> start, const FitOptions& options,
                const FitObserver& onstep) {
    const int n = problem.parameters();
    FitResult result;
    result.nresiduals = problem.residuals();
    result.ndf = result.nresiduals - n;
    EVector x0 = Eigen::Map<const EVector>(start.data(), n);
    Point p = assess(problem, x0);
    fillfrom(result, p, n);
    if (!p.finite) {
        result.status = FitStatus::nonfinite;
        return result;
    }
    double lambda = firstlambda;
    for (;;) {
        if (!p.invertible) {
            result.status = FitStatus::singular;
            break;
        }
        if (belowtolerance(p, options.tolerance)) {
            result.status = FitStatus::converged;
            // The step to the estimated minimum, kept when it is no worse there.
            const Point q = assess(problem, p.x + p.newton);
            if (q.finite && q.invertible && q.chisquare <= p.chisquare) p = q;
            break;
        }
        if (result.iterations >= options.iterations) {
            result.status = FitStatus::iterationlimit;
            break;
        }
        bool moved = false;
        for (; lambda <= largestlambda; lambda *= 10.0) {
            const std::optional<EVector> d = dampedstep(p, lambda);
            if (!d) continue;
            const EVector trial = p.x + *d;
            const double chisquare = problem.chisquare(trial.data());
            if (std::isfinite(chisquare) && chisquare < p.chisquare) {
                Point q = assess(problem, trial, chisquare);
                if (!q.finite) {
                    fillfrom(result, p, n);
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
        lambda = std::max(lambda * 0.1, 1e-12);
    }
    fillfrom(result, p, n);
    return result;
}

FitResult assessfit(ResidualProblem& problem, std::span<const double> params,
                    const FitOptions& options) {
    const int n = problem.parameters();
    FitResult result;
    result.nresiduals = problem.residuals();
    result.ndf = result.nresiduals - n;
    const Point p = assess(problem, Eigen::Map<const EVector>(params.data(), n));
    fillfrom(result, p, n);
    result.status = !p.finite                              ? FitStatus::nonfinite
                    : !p.invertible                        ? FitStatus::singular
                    : belowtolerance(p, options.tolerance) ? FitStatus::converged
                                                           : FitStatus::iterationlimit;
    return result;
}

void fiterrors(ResidualProblem& problem, FitResult& result) {
    const int n = problem.parameters();
    result.haserrors = false;
    result.errors.clear();
    result.covariance = Matrix();
    result.correlation = Matrix();
    const EVector x = Eigen::Map<const EVector>(result.params.data(), n);

    // Steps of a thousandth of the Gauss-Newton estimate of each error: small against
    // the scale on which the gradient bends, large against its rounding.
    EVector step = EVector::Zero(n);
    const Point p = assess(problem, x);
    if (p.invertible) {
        const EMatrix cov = 2.0 * Scaled(2.0 * p.J.transpose() * p.J).inverse();
        for (int i = 0; i < n; ++i) step[i] = 1e-3 * std::sqrt(cov(i, i));
    }
    for (int i = 0; i < n; ++i)
        if (!(step[i] > 0.0) || !std::isfinite(step[i]))
            step[i] = 1e-6 * std::max(std::fabs(x[i]), 1e-3);

    EMatrix H(n, n);
    for (int i = 0; i < n; ++i) {
        EVector up = x, down = x;
        up[i] += step[i];
        down[i] -= step[i];
        const std::optional<EVector> gup = gradient(problem, up), gdown = gradient(problem, down);
        if (!gup || !gdown) {
            result.warning = "the gradient is not finite near the result";
            return;
        }
        H.col(i) = (*gup - *gdown) / (up[i] - down[i]);
    }
    H = (0.5 * (H + H.transpose())).eval();
    const Scaled h(H);
    if (!h.positive) {
        result.warning =
            "the second-derivative matrix of the chi-square is not positive definite at the result";
        return;
    }
    const EMatrix covariance = 2.0 * h.inverse();
    result.errors.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) result.errors[std::size_t(i)] = std::sqrt(covariance(i, i));
    result.covariance = Matrix(n, n);
    result.correlation = Matrix(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            result.covariance[i][j] = covariance(i, j);
            result.correlation[i][j] = i == j ? 1.0
                                              : covariance(i, j) / (result.errors[std::size_t(i)] *
                                                                    result.errors[std::size_t(j)]);
        }
    result.haserrors = true;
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
