#include "numerics/profile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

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

// The fit from a new minimum: through refit, else lmfit with the options and errors.
FitResult refitfrom(ResidualProblem& problem, const FitOptions& options,
                    const std::vector<double>& from, const Refit& refit) {
    if (refit) return refit(from);
    FitResult f = lmfit(problem, from, options, {});
    if (f.converged()) fiterrors(problem, f);
    return f;
}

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
    o.polish = false;
    std::vector<double> start(warm.begin(), warm.end());
    for (std::size_t j = 0; j < held.size(); ++j) {
        const std::size_t k = std::size_t(held[j]);
        ParamLimit& l = o.limits[k];
        start[k] = l.fixed ? start[k] : std::clamp(values[j], l.lower, l.upper);
        l.fixed = true;
    }
    intolimits(o.limits, start);
    FitResult r = lmfit(problem_, start, o, {});
    // A start extrapolated too far can leave the fit stuck against a bound, or a long
    // curved valley can use up its steps: once more from where it ended, with the
    // damping of a fresh fit and five times the steps.
    if (!r.converged() && r.status != FitStatus::nonfinite && r.status != FitStatus::badlimits) {
        o.lambda = FitOptions{}.lambda;
        o.iterations *= 5;
        const int before = r.iterations;
        r = lmfit(problem_, r.params, o, {});
        r.iterations += before;
    }
    ProfilePoint p;
    p.chisquare = r.chisquare;
    p.params = r.params;
    p.status = r.status;
    p.iterations = r.iterations;
    p.lambda = std::isfinite(r.lambda) && r.lambda > 0.0 ? r.lambda : lambda;
    return p;
}

std::vector<double> Profiler::slope(std::span<const int> held,
                                    std::span<const double> direction) const {
    const int n = int(direction.size());
    std::vector<double> w(direction.begin(), direction.end());
    std::vector<int> free;
    for (int i = 0; i < n; ++i)
        if (std::find(held.begin(), held.end(), i) == held.end()) free.push_back(i);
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

Crossing Profiler::crossing(std::span<const int> held, std::span<const double> direction,
                            double delta, double t0) {
    const std::vector<double>& xmin = minimum_.params;
    const int n = int(xmin.size());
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
        if (d == 0.0) continue;
        const double bound = d > 0.0 ? l.upper : l.lower;
        if (std::isfinite(bound)) tmax = std::min(tmax, std::max((bound - x) / d, 0.0));
    }
    if (tmax <= 0.0) {
        c.status = SideStatus::atlimit;
        return c;
    }
    const std::vector<double> w = slope(held, direction);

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
    // The profile rise at t, re-minimised from the evaluated point nearest t moved along
    // the line through it and the next nearest (once there are two: it follows the
    // valley's bend, where the covariance's regression line only starts along it).
    const auto rise = [&](double t) {
        const Evaluated* near = &nearest(t);
        const Evaluated* next = nullptr;
        for (const Evaluated& e : done)
            if (&e != near && e.t != near->t &&
                (!next || std::fabs(e.t - t) < std::fabs(next->t - t)))
                next = &e;
        for (int i = 0; i < n; ++i) {
            const std::size_t k = std::size_t(i);
            const double s =
                next ? (near->point.params[k] - next->point.params[k]) / (near->t - next->t) : w[k];
            warm[k] = near->point.params[k] + (t - near->t) * s;
        }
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

    // The search stops at a point whose rise is delta within what the profile resolves:
    // the margin below which a point would not count as a new minimum either (or a
    // millionth of delta where that is finer). On the sample's fits that moves an
    // interval's end by about a ten-thousandth of itself.
    const double close = std::max(1e-6 * delta, newminimum_);
    const double root = std::sqrt(delta);
    // In sqrt(rise) a parabola's crossing is a straight line's: h is nearly linear in t.
    const auto h = [&](double t) {
        const double g = rise(t);
        if (std::fabs(g - delta) <= close) throw Stop{SideStatus::found, t};
        return std::sqrt(std::max(g, 0.0)) - root;
    };
    try {
        if (!(t0 > 0.0) || !std::isfinite(t0)) t0 = 1.0;
        // Outward from the minimum (h = -root at t = 0), each trial where the secant
        // through the last two points reaches 0 (from the minimum: the parabolic
        // estimate t0), at least a ten-thousandth and at most four times farther out,
        // until one lies beyond the crossing.
        double t = std::min(t0, tmax), lo = 0.0, hlo = -root;
        double hi = 0.0, hhi = 0.0;
        for (;;) {
            const double ht = h(t);
            if (ht >= 0.0) {
                hi = t;
                hhi = ht;
                break;
            }
            const double secant = ht > hlo ? t - ht * (t - lo) / (ht - hlo) : 4.0 * t;
            lo = t;
            hlo = ht;
            if (t >= tmax) return finish(SideStatus::atlimit, tmax);
            if (t >= farthest * t0) return finish(SideStatus::norise, t);
            t = std::min(std::clamp(secant, 1.0001 * t, 4.0 * t), tmax);
        }
        std::uintmax_t iterations = 40;
        const auto narrow = [](double a, double b) {
            return std::fabs(b - a) <= relativeprecision * std::max(std::fabs(a), std::fabs(b));
        };
        const std::pair<double, double> bracket =
            boost::math::tools::toms748_solve(h, lo, hi, hlo, hhi, narrow, iterations);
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
    const int held[] = {k};
    d[i] = 1.0;
    out.upper = profiler.crossing(held, d, delta, t0);
    d[i] = -1.0;
    out.lower = profiler.crossing(held, d, delta, t0);
    out.lower.t = -out.lower.t;
    return out;
}

namespace {

// Runs pass(profiler) on the minimum; pass returns the parameters of the lowest new
// minimum its crossings found, if any. From there the fit is restarted and pass runs
// again, at most maxrestarts times. False when a restarted fit did not converge (the
// minimum is then that fit).
template <class Pass>
bool withrestarts(ResidualProblem& problem, const FitOptions& options, const Refit& refit,
                  int maxrestarts, FitResult& minimum, int& restarts, std::vector<double>& before,
                  Pass pass) {
    for (;;) {
        Profiler profiler(problem, options, minimum);
        const std::optional<std::vector<double>> from = pass(profiler);
        if (!from || restarts >= maxrestarts) return true;
        before.push_back(minimum.chisquare);
        ++restarts;
        minimum = refitfrom(problem, options, *from, refit);
        if (!minimum.converged() || !minimum.haserrors) return false;
    }
}

// The parameters of whichever crossing found the lowest new minimum.
void lowest(const Crossing& c, std::optional<std::vector<double>>& from, double& chisquare) {
    if (c.status != SideStatus::newminimum || (from && c.chisquare >= chisquare)) return;
    from = c.params;
    chisquare = c.chisquare;
}

}  // namespace

Intervals profileintervals(ResidualProblem& problem, const FitOptions& options,
                           const FitResult& minimum, double delta, std::vector<int> parameters,
                           const Refit& refit, int maxrestarts) {
    if (parameters.empty()) {
        parameters.resize(minimum.params.size());
        std::iota(parameters.begin(), parameters.end(), 0);
    }
    Intervals out;
    out.minimum = minimum;
    const bool good =
        withrestarts(problem, options, refit, maxrestarts, out.minimum, out.restarts,
                     out.restartchisquares, [&](Profiler& profiler) {
                         out.intervals.clear();
                         std::optional<std::vector<double>> from;
                         double chisquare = 0.0;
                         for (int k : parameters) {
                             out.intervals.push_back(profileinterval(profiler, k, delta));
                             lowest(out.intervals.back().lower, from, chisquare);
                             lowest(out.intervals.back().upper, from, chisquare);
                             if (from) break;
                         }
                         return from;
                     });
    if (!good) out.intervals.clear();
    return out;
}

std::vector<ProfilePoint> profilescan(Profiler& profiler, int k, std::span<const double> values) {
    const FitResult& m = profiler.minimum();
    const double xk = m.params[std::size_t(k)];
    std::vector<double> d(m.params.size(), 0.0);
    d[std::size_t(k)] = 1.0;
    const int held[] = {k};
    const std::vector<double> w = profiler.slope(held, d);
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<ProfilePoint> out(values.size());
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

Scan profilescanned(ResidualProblem& problem, const FitOptions& options, const FitResult& minimum,
                    int k, double delta,
                    const std::function<std::vector<double>(const FitResult&)>& values,
                    const Refit& refit, int maxrestarts) {
    Scan out;
    out.minimum = minimum;
    const bool good =
        withrestarts(problem, options, refit, maxrestarts, out.minimum, out.restarts,
                     out.restartchisquares, [&](Profiler& profiler) {
                         out.values = values(profiler.minimum());
                         out.points = profilescan(profiler, k, out.values);
                         std::optional<std::vector<double>> from;
                         double chisquare = 0.0;
                         for (const ProfilePoint& p : out.points) {
                             const bool lower =
                                 converged(p.status) && p.chisquare - profiler.minimum().chisquare <
                                                            profiler.newminimumbelow();
                             if (lower && (!from || p.chisquare < chisquare)) {
                                 from = p.params;
                                 chisquare = p.chisquare;
                             }
                         }
                         out.interval = profileinterval(profiler, k, delta);
                         lowest(out.interval.lower, from, chisquare);
                         lowest(out.interval.upper, from, chisquare);
                         return from;
                     });
    if (!good) out.points.clear();
    return out;
}

namespace {

// The Cholesky factor of the covariance block of a and b: the ray at angle theta goes
// along L (cos theta, sin theta), on which the parabolic approximation rises by t^2,
// so its ellipse is the unit circle there.
struct Whitening {
    double l11 = 0.0, l21 = 0.0, l22 = 0.0;
    Whitening(const FitResult& f, int a, int b) {
        const double caa = f.covariance[a][a], cab = f.covariance[a][b], cbb = f.covariance[b][b];
        l11 = std::sqrt(caa);
        l21 = cab / l11;
        l22 = std::sqrt(std::max(cbb - l21 * l21, 0.0));
    }
    std::pair<double, double> along(double theta) const {
        return {l11 * std::cos(theta), l21 * std::cos(theta) + l22 * std::sin(theta)};
    }
    // The whitened coordinates of an offset (da, db).
    std::pair<double, double> white(double da, double db) const {
        const double u = da / l11;
        return {u, (db - l21 * u) / l22};
    }
};

// The turn of the polyline at its middle point q, in radians (0: straight on).
double turn(std::pair<double, double> p, std::pair<double, double> q, std::pair<double, double> r) {
    const double ux = q.first - p.first, uy = q.second - p.second;
    const double vx = r.first - q.first, vy = r.second - q.second;
    return std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
}

bool onthecontour(const ContourPoint& p) {
    return p.crossing.status == SideStatus::found || p.crossing.status == SideStatus::atlimit;
}

}  // namespace

std::vector<std::pair<double, double>> hessianellipse(const FitResult& f, int a, int b,
                                                      double delta, int n) {
    std::vector<std::pair<double, double>> out;
    const Whitening w(f, a, b);
    for (int j = 0; j < n; ++j) {
        const auto [da, db] = w.along(2.0 * M_PI * j / n);
        out.emplace_back(f.params[std::size_t(a)] + std::sqrt(delta) * da,
                         f.params[std::size_t(b)] + std::sqrt(delta) * db);
    }
    return out;
}

Contour profilecontour(Profiler& profiler, int a, int b, double delta, int rays, int maxpoints) {
    const FitResult& f = profiler.minimum();
    const double xa = f.params[std::size_t(a)], xb = f.params[std::size_t(b)];
    const Whitening w(f, a, b);
    Contour out;
    out.delta = delta;
    const auto ray = [&](double theta) {
        std::vector<double> d(f.params.size(), 0.0);
        std::tie(d[std::size_t(a)], d[std::size_t(b)]) = w.along(theta);
        ContourPoint p;
        p.angle = theta;
        const int held[] = {a, b};
        p.crossing = profiler.crossing(held, d, delta, std::sqrt(delta));
        out.fits += p.crossing.fits;
        p.x = xa + p.crossing.t * d[std::size_t(a)];
        p.y = xb + p.crossing.t * d[std::size_t(b)];
        return p;
    };
    const auto white = [&](const ContourPoint& p) { return w.white(p.x - xa, p.y - xb); };
    for (int j = 0; j < rays; ++j) out.points.push_back(ray(2.0 * M_PI * j / rays));
    constexpr double bend = 0.3;
    for (bool more = true; more && int(out.points.size()) < maxpoints;) {
        more = false;
        // The angles of new rays, between each point that bends and its neighbours.
        std::vector<double> angles;
        const std::size_t n = out.points.size();
        for (std::size_t i = 0; i < n; ++i) {
            const ContourPoint &p = out.points[(i + n - 1) % n], &q = out.points[i],
                               &r = out.points[(i + 1) % n];
            if (!onthecontour(p) || !onthecontour(q) || !onthecontour(r)) continue;
            if (turn(white(p), white(q), white(r)) <= bend) continue;
            const double before = i == 0 ? p.angle - 2.0 * M_PI : p.angle;
            const double after = i + 1 == n ? r.angle + 2.0 * M_PI : r.angle;
            // Rays closer than this add nothing a picture could show.
            constexpr double closest = 2.0 * M_PI / 4096.0;
            if (q.angle - before > 2.0 * closest) angles.push_back(0.5 * (before + q.angle));
            if (after - q.angle > 2.0 * closest) angles.push_back(0.5 * (q.angle + after));
        }
        for (double& theta : angles) theta = std::fmod(theta + 2.0 * M_PI, 2.0 * M_PI);
        std::sort(angles.begin(), angles.end());
        angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
        for (double theta : angles) {
            if (int(out.points.size()) >= maxpoints) break;
            out.points.push_back(ray(theta));
            more = true;
        }
        std::sort(out.points.begin(), out.points.end(),
                  [](const ContourPoint& x, const ContourPoint& y) { return x.angle < y.angle; });
    }
    return out;
}

Contours profilecontours(ResidualProblem& problem, const FitOptions& options,
                         const FitResult& minimum, int a, int b, const std::vector<double>& deltas,
                         const Refit& refit, int maxrestarts) {
    Contours out;
    out.minimum = minimum;
    const bool good =
        withrestarts(problem, options, refit, maxrestarts, out.minimum, out.restarts,
                     out.restartchisquares, [&](Profiler& profiler) {
                         out.contours.clear();
                         std::optional<std::vector<double>> from;
                         double chisquare = 0.0;
                         for (double delta : deltas) {
                             out.contours.push_back(profilecontour(profiler, a, b, delta));
                             for (const ContourPoint& p : out.contours.back().points)
                                 lowest(p.crossing, from, chisquare);
                             if (from) break;
                         }
                         return from;
                     });
    if (!good) out.contours.clear();
    return out;
}

double deltaforlevel(double level, int ndf) {
    const boost::math::chi_squared_distribution<double> distribution(ndf);
    return boost::math::quantile(distribution, level);
}

double levelfordelta(double delta, int ndf) {
    const boost::math::chi_squared_distribution<double> distribution(ndf);
    return boost::math::cdf(distribution, delta);
}

}  // namespace numerics
