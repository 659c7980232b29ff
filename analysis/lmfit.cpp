#include "analysis/lmfit.h"

#include <cmath>
#include <limits>

#include <boost/math/distributions/chi_squared.hpp>

namespace analysis {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Below this reciprocal condition number of the scaled curvature, a solve is noise.
constexpr double smallestrcond = 1e-13;
constexpr double firstlambda = 1e-3;
constexpr double largestlambda = 1e12;

using Vector = Eigen::VectorXd;
using Matrix = Eigen::MatrixXd;

// A symmetric matrix in the scale where its diagonal is 1, with its Cholesky
// factorisation: solves that keep their accuracy when the parameters differ in size
// by orders of magnitude.
struct Scaled {
    bool positive = false;  // positive definite and not close to singular
    Vector s;               // 1 / sqrt(diagonal)
    Matrix S;               // diag(s) A diag(s)
    Eigen::LLT<Matrix> llt;

    explicit Scaled(const Matrix& a) {
        const Vector d = a.diagonal();
        if (!a.allFinite() || (d.array() <= 0.0).any()) return;
        s = d.array().rsqrt();
        S = s.asDiagonal() * a * s.asDiagonal();
        llt.compute(S);
        positive = llt.info() == Eigen::Success && llt.rcond() > smallestrcond;
    }
    // A^-1 b.
    Vector solve(const Vector& b) const {
        return s.asDiagonal() * llt.solve(Vector(s.asDiagonal() * b));
    }
    // A^-1.
    Matrix inverse() const {
        return s.asDiagonal() * llt.solve(Matrix::Identity(S.rows(), S.cols())) * s.asDiagonal();
    }
};

// The chi-square, its gradient and Gauss-Newton curvature at one point.
struct Point {
    Vector x, r, g;
    Matrix J;
    double chisquare = nan;
    bool finite = false;
    bool invertible = false;
    Vector newton;  // -H^-1 g
    double edm = nan;
};

// known: the chi-square at x when the caller has it already.
Point assess(ResidualProblem& problem, const Vector& x, std::optional<double> known = {}) {
    Point p;
    p.x = x;
    p.chisquare = known ? *known : problem.chisquare(x.data());
    if (!std::isfinite(p.chisquare)) return p;
    problem.jacobian(x.data(), p.r, p.J);
    if (!p.r.allFinite() || !p.J.allFinite()) return p;
    p.finite = true;
    p.g = 2.0 * p.J.transpose() * p.r;
    const Matrix H = 2.0 * p.J.transpose() * p.J;
    const Scaled h(H);
    if (!h.positive) return p;
    p.invertible = true;
    p.newton = -h.solve(p.g);
    p.edm = -0.5 * p.g.dot(p.newton);
    return p;
}

// The damped step from p, solved in the scale of H's diagonal: (S + lambda I) y = -s g.
std::optional<Vector> dampedstep(const Point& p, double lambda) {
    const Matrix H = 2.0 * p.J.transpose() * p.J;
    const Vector d = H.diagonal();
    if ((d.array() <= 0.0).any()) return std::nullopt;
    const Vector s = d.array().rsqrt();
    Matrix S = s.asDiagonal() * H * s.asDiagonal();
    S.diagonal().array() += lambda;
    const Eigen::LLT<Matrix> llt(S);
    if (llt.info() != Eigen::Success) return std::nullopt;
    const Vector y = llt.solve(Vector(-(s.asDiagonal() * p.g)));
    if (!y.allFinite()) return std::nullopt;
    return Vector(s.asDiagonal() * y);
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
std::optional<Vector> gradient(ResidualProblem& problem, const Vector& x) {
    Vector r;
    Matrix J;
    problem.jacobian(x.data(), r, J);
    Vector g = 2.0 * J.transpose() * r;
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
    Vector x0 = Eigen::Map<const Vector>(start.data(), n);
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
            const std::optional<Vector> d = dampedstep(p, lambda);
            if (!d) continue;
            const Vector trial = p.x + *d;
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
    const Point p = assess(problem, Eigen::Map<const Vector>(params.data(), n));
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
    result.covariance.resize(0, 0);
    result.correlation.resize(0, 0);
    const Vector x = Eigen::Map<const Vector>(result.params.data(), n);

    // Steps of a thousandth of the Gauss-Newton estimate of each error: small against
    // the scale on which the gradient bends, large against its rounding.
    Vector step = Vector::Zero(n);
    const Point p = assess(problem, x);
    if (p.invertible) {
        const Matrix cov = 2.0 * Scaled(2.0 * p.J.transpose() * p.J).inverse();
        for (int i = 0; i < n; ++i) step[i] = 1e-3 * std::sqrt(cov(i, i));
    }
    for (int i = 0; i < n; ++i)
        if (!(step[i] > 0.0) || !std::isfinite(step[i]))
            step[i] = 1e-6 * std::max(std::fabs(x[i]), 1e-3);

    Matrix H(n, n);
    for (int i = 0; i < n; ++i) {
        Vector up = x, down = x;
        up[i] += step[i];
        down[i] -= step[i];
        const std::optional<Vector> gup = gradient(problem, up), gdown = gradient(problem, down);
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
    result.covariance = 2.0 * h.inverse();
    result.errors.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) result.errors[std::size_t(i)] = std::sqrt(result.covariance(i, i));
    result.correlation = result.covariance;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            result.correlation(i, j) =
                i == j ? 1.0
                       : result.covariance(i, j) /
                             (result.errors[std::size_t(i)] * result.errors[std::size_t(j)]);
    result.haserrors = true;
}

std::optional<double> propagatederror(std::span<const double> gradient, const FitResult& result) {
    if (!result.haserrors || gradient.size() != std::size_t(result.covariance.rows()))
        return std::nullopt;
    const Eigen::Map<const Vector> g(gradient.data(), Eigen::Index(gradient.size()));
    const double variance = g.dot(result.covariance * g);
    if (!std::isfinite(variance) || variance < 0.0) return std::nullopt;
    return std::sqrt(variance);
}

}  // namespace analysis
