#include "numerics/profile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include <Eigen/Dense>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/tools/roots.hpp>

namespace numerics {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// Outward steps end as "no rise" this far beyond the first trial point.
constexpr double farthest = 1e4;
// The root finder stops when its bracket is this small against t.
constexpr double relativeprecision = 1e-6;

bool converged(FitStatus s) {
    return s == FitStatus::converged || s == FitStatus::convergedatlimit;
}

// Thrown out of the root finder when a point ends the search otherwise.
struct Stop {
    SideStatus status;
    double t;
};

}  // namespace

const char* sidestatustext(SideStatus status) {
    switch (status) {
        case SideStatus::found:
            return "found";
        case SideStatus::atlimit:
            return "at limit";
        case SideStatus::norise:
            return "no rise";
        case SideStatus::newminimum:
            return "new minimum";
        case SideStatus::failed:
            return "not converged";
        case SideStatus::held:
            return "held";
    }
    return "unknown";
}

Profiler::Profiler(ResidualProblem& problem, const FitOptions& options, const FitResult& minimum)
    : problem_(problem), options_(options), minimum_(minimum) {
    if (options_.limits.empty()) options_.limits.resize(std::size_t(problem.parameters()));
    // A profile point may lie below the fit's chi-square by what its tolerance left.
    newminimum_ = 10.0 * options_.tolerance * std::max(minimum.chisquare, 1.0);
}

ProfilePoint Profiler::at(std::span<const int> held, std::span<const double> values,
                          std::span<const double> warm, double lambda) {
    FitOptions o = options_;
    o.lambda = lambda;
    std::vector<double> start(warm.begin(), warm.end());
    for (std::size_t j = 0; j < held.size(); ++j) {
        const std::size_t k = std::size_t(held[j]);
        ParamLimit& l = o.limits[k];
        start[k] = l.fixed ? start[k] : std::clamp(values[j], l.lower, l.upper);
        l.fixed = true;
    }
    intolimits(o.limits, start);
    const FitResult r = lmfit(problem_, start, o, {});
    ProfilePoint p;
    p.chisquare = r.chisquare;
    p.params = r.params;
    p.status = r.status;
    p.iterations = r.iterations;
    p.lambda = std::isfinite(r.lambda) && r.lambda > 0.0 ? r.lambda : lambda;
    return p;
}

std::vector<double> Profiler::slope(std::span<const double> direction) const {
    const int n = int(direction.size());
    std::vector<double> w(direction.begin(), direction.end());
    std::vector<int> held, free;
    for (int i = 0; i < n; ++i) (direction[std::size_t(i)] != 0.0 ? held : free).push_back(i);
    if (!minimum_.haserrors || held.empty()) return w;
    const Matrix& c = minimum_.covariance;
    const int h = int(held.size());
    Eigen::MatrixXd chh(h, h);
    Eigen::VectorXd dh(h);
    for (int a = 0; a < h; ++a) {
        dh[a] = direction[std::size_t(held[std::size_t(a)])];
        for (int b = 0; b < h; ++b) chh(a, b) = c[held[std::size_t(a)]][held[std::size_t(b)]];
    }
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(chh);
    if (!lu.isInvertible()) return w;
    const Eigen::VectorXd y = lu.solve(dh);
    for (int i : free) {
        double s = 0.0;
        for (int a = 0; a < h; ++a) s += c[i][held[std::size_t(a)]] * y[a];
        w[std::size_t(i)] = std::isfinite(s) ? s : 0.0;
    }
    return w;
}

double Profiler::curvature(int k) {
    if (curvature_.empty()) {
        const int n = problem_.parameters(), m = problem_.residuals();
        std::vector<double> r(std::size_t(m), 0.0), J(std::size_t(m) * std::size_t(n), 0.0);
        problem_.jacobian(minimum_.params.data(), r.data(), J.data());
        curvature_.assign(std::size_t(n), 0.0);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i) {
                const double v = J[std::size_t(i) + std::size_t(j) * std::size_t(m)];
                curvature_[std::size_t(j)] += v * v;
            }
    }
    return curvature_[std::size_t(k)];
}

Crossing Profiler::crossing(std::span<const double> direction, double delta, double t0) {
    const std::vector<double>& xmin = minimum_.params;
    const int n = int(xmin.size());
    std::vector<int> held;
    for (int i = 0; i < n; ++i)
        if (direction[std::size_t(i)] != 0.0) held.push_back(i);
    Crossing c;
    c.params = xmin;
    c.chisquare = minimum_.chisquare;
    if (held.empty()) return c;
    // How far the held parameters may go along the line.
    double tmax = infinity;
    for (int i : held) {
        const ParamLimit& l = options_.limits[std::size_t(i)];
        const double d = direction[std::size_t(i)], x = xmin[std::size_t(i)];
        if (l.fixed) tmax = 0.0;
        const double bound = d > 0.0 ? l.upper : l.lower;
        if (std::isfinite(bound)) tmax = std::min(tmax, std::max((bound - x) / d, 0.0));
    }
    if (tmax <= 0.0) {
        c.status = SideStatus::atlimit;
        return c;
    }
    const std::vector<double> w = slope(direction);

    struct Evaluated {
        double t;
        ProfilePoint point;
    };
    std::vector<Evaluated> done;
    {
        ProfilePoint p0;
        p0.chisquare = minimum_.chisquare;
        p0.params = xmin;
        p0.status = FitStatus::converged;
        p0.lambda = minimum_.lambda > 0.0 ? minimum_.lambda : 1e-3;
        done.push_back({0.0, std::move(p0)});
    }
    const auto nearest = [&](double t) -> const Evaluated& {
        const Evaluated* near = &done.front();
        for (const Evaluated& e : done)
            if (std::fabs(e.t - t) < std::fabs(near->t - t)) near = &e;
        return *near;
    };
    std::vector<double> values(held.size()), warm(std::size_t(n), 0.0);
    // The profile rise at t, from the evaluated point nearest t.
    const auto rise = [&](double t) {
        const Evaluated* near = &nearest(t);
        for (int i = 0; i < n; ++i)
            warm[std::size_t(i)] =
                near->point.params[std::size_t(i)] + (t - near->t) * w[std::size_t(i)];
        for (std::size_t j = 0; j < held.size(); ++j)
            values[j] = xmin[std::size_t(held[j])] + t * direction[std::size_t(held[j])];
        ProfilePoint p = at(held, values, warm, near->point.lambda);
        ++c.fits;
        const double g = p.chisquare - minimum_.chisquare;
        const bool good = converged(p.status) && std::isfinite(g);
        done.push_back({t, std::move(p)});
        if (!good) throw Stop{SideStatus::failed, t};
        if (g < -newminimum_) throw Stop{SideStatus::newminimum, t};
        return g;
    };
    const auto finish = [&](SideStatus status, double t) {
        c.status = status;
        c.t = t;
        const Evaluated& e = nearest(t);
        c.chisquare = e.point.chisquare;
        c.params = e.point.params;
        return c;
    };

    try {
        if (!(t0 > 0.0) || !std::isfinite(t0)) t0 = 1.0;
        double t = std::min(t0, tmax), lo = 0.0, hi = 0.0, glo = 0.0, ghi = 0.0;
        for (;;) {
            const double g = rise(t);
            if (g >= delta) {
                hi = t;
                ghi = g;
                break;
            }
            lo = t;
            glo = g;
            if (t >= tmax) return finish(SideStatus::atlimit, tmax);
            if (t >= farthest * t0) return finish(SideStatus::norise, t);
            // The parabola through the minimum and this point reaches delta at
            // t sqrt(delta / g); a tenth beyond it brackets the crossing.
            const double next = g > 0.0 ? 1.1 * t * std::sqrt(delta / g) : 4.0 * t;
            t = std::min(std::clamp(next, 1.1 * t, 4.0 * t), tmax);
        }
        // In sqrt(rise) the crossing of a parabola is a straight line's.
        const double root = std::sqrt(delta);
        const auto h = [&](double t) { return std::sqrt(std::max(rise(t), 0.0)) - root; };
        const double hlo = std::sqrt(std::max(glo, 0.0)) - root, hhi = std::sqrt(ghi) - root;
        if (hhi == 0.0) return finish(SideStatus::found, hi);
        std::uintmax_t iterations = 40;
        const auto close = [](double a, double b) {
            return std::fabs(b - a) <= relativeprecision * std::max(std::fabs(a), std::fabs(b));
        };
        const std::pair<double, double> bracket =
            boost::math::tools::toms748_solve(h, lo, hi, hlo, hhi, close, iterations);
        return finish(SideStatus::found, 0.5 * (bracket.first + bracket.second));
    } catch (const Stop& s) {
        return finish(s.status, s.t);
    }
}

ProfileInterval profileinterval(Profiler& profiler, int k, double delta) {
    const FitResult& m = profiler.minimum();
    const std::size_t i = std::size_t(k);
    ProfileInterval out;
    out.parameter = k;
    const bool fixed = !m.states.empty() && m.states[i] == ParamState::fixed;
    if (fixed) {
        out.lower.status = out.upper.status = SideStatus::held;
        out.lower.params = out.upper.params = m.params;
        out.lower.chisquare = out.upper.chisquare = m.chisquare;
        return out;
    }
    // The first trial where the parabola of the fit's error reaches delta; without an
    // error, that of the curvature of this parameter alone, which the others' freedom
    // can only flatten.
    double sigma = m.haserrors ? m.errors[i] : 0.0;
    if (!(sigma > 0.0)) {
        const double h = profiler.curvature(k);
        sigma = h > 0.0 ? 1.0 / std::sqrt(h) : 1e-3 * std::max(std::fabs(m.params[i]), 1e-3);
    }
    const double t0 = sigma * std::sqrt(delta);
    std::vector<double> d(m.params.size(), 0.0);
    d[i] = 1.0;
    out.upper = profiler.crossing(d, delta, t0);
    d[i] = -1.0;
    out.lower = profiler.crossing(d, delta, t0);
    out.lower.t = -out.lower.t;
    return out;
}

Intervals profileintervals(ResidualProblem& problem, const FitOptions& options,
                           const FitResult& minimum, double delta, std::vector<int> parameters,
                           const Refit& refit, int maxrestarts) {
    if (parameters.empty()) {
        parameters.resize(minimum.params.size());
        std::iota(parameters.begin(), parameters.end(), 0);
    }
    Intervals out;
    out.minimum = minimum;
    for (;;) {
        Profiler profiler(problem, options, out.minimum);
        out.intervals.clear();
        const Crossing* lowest = nullptr;
        for (int k : parameters) {
            out.intervals.push_back(profileinterval(profiler, k, delta));
            for (const Crossing* side : {&out.intervals.back().lower, &out.intervals.back().upper})
                if (side->status == SideStatus::newminimum &&
                    (!lowest || side->chisquare < lowest->chisquare))
                    lowest = side;
            if (lowest) break;
        }
        if (!lowest || out.restarts >= maxrestarts) return out;
        const std::vector<double> from = lowest->params;
        out.restartchisquares.push_back(out.minimum.chisquare);
        ++out.restarts;
        if (refit) {
            out.minimum = refit(from);
        } else {
            out.minimum = lmfit(problem, from, options, {});
            if (out.minimum.converged()) fiterrors(problem, out.minimum);
        }
        if (!out.minimum.converged()) {
            out.intervals.clear();
            return out;
        }
    }
}

std::vector<ProfilePoint> profilescan(Profiler& profiler, int k, std::span<const double> values) {
    const FitResult& m = profiler.minimum();
    const double xk = m.params[std::size_t(k)];
    std::vector<double> d(m.params.size(), 0.0);
    d[std::size_t(k)] = 1.0;
    const std::vector<double> w = profiler.slope(d);
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<ProfilePoint> out(values.size());
    const int held[] = {k};
    // Outward from the minimum on each side, each point from its inner neighbour.
    const auto walk = [&](auto first, auto last) {
        std::vector<double> from = m.params;
        double at = xk, lambda = m.lambda > 0.0 ? m.lambda : 1e-3;
        for (auto it = first; it != last; ++it) {
            const double v = values[*it];
            std::vector<double> warm(from.size());
            for (std::size_t i = 0; i < warm.size(); ++i) warm[i] = from[i] + (v - at) * w[i];
            const double value[] = {v};
            ProfilePoint p = profiler.at(held, value, warm, lambda);
            if (converged(p.status)) {
                from = p.params;
                at = v;
                lambda = p.lambda;
            }
            out[*it] = std::move(p);
        }
    };
    const auto split = std::partition_point(order.begin(), order.end(),
                                            [&](std::size_t a) { return values[a] < xk; });
    walk(std::make_reverse_iterator(split), order.rend());
    walk(split, order.end());
    return out;
}

double deltaforlevel(double level, int ndf) {
    const boost::math::chi_squared_distribution<double> distribution(ndf);
    return boost::math::quantile(distribution, level);
}

}  // namespace numerics
