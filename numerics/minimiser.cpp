#include "numerics/minimiser.h"

#include <cmath>
#include <cstddef>

#include "foundation/util.h"

namespace numerics {

namespace {

std::size_t count(const Minimiser& m) {
    return m.n > 0 ? std::size_t(m.n) : 0u;
}

// The direction routines write n values; make sure the vector has room for them even
// if the caller replaced it after set-up.
double* directionstorage(Minimiser& m) {
    if (m.direction.size() != count(m)) m.direction.assign(count(m), 0.0);
    return m.direction.data();
}

void zerodirection(Minimiser& m) {
    double* d = directionstorage(m);
    for (std::size_t i = 0; i < count(m); ++i) d[i] = 0.0;
}

}  // namespace

void minimiserinit(Minimiser& m, int n, ObjectiveFn objective, GradientFn gradient,
                   HessianFn hessian, void* userdata, void* aux, DirectionFn directionfn) {
    m.n = n;
    m.iterations = 0;
    m.objective = objective;
    m.gradient = gradient;
    m.hessian = hessian;
    m.userdata = userdata;
    m.aux = aux;
    m.ownx = veczero(n);
    m.x = m.ownx.data();
    m.direction = vecnew(n);
    m.laststep = -1.0;
    m.steptol = 1e-15;
    m.ftol = 1e-15;
    m.initstep = 1.0;
    m.maxstep = 1e30;
    if (directionfn)
        m.directionfn = directionfn;
    else if (hessian)
        m.directionfn = newtondirection;
    else if (gradient)
        m.directionfn = steepestdirection;
    else
        m.directionfn = nullptr;
}

void numgradient(const double* p, Minimiser& m, double* g) {
    const int n = int(count(m));
    const double f0 = m.objective(p, m);
    Vector y(p, p + n);
    for (int i = n - 1; i >= 0; --i) {
        const double h = foundation::dmax(1e-8, std::fabs(1e-8 * p[i]));
        y[i] = y[i] + h;
        g[i] = (m.objective(y.data(), m) - f0) / h;
        y[i] = p[i];
    }
}

void steepestdirection(Minimiser& m) {
    if (!m.gradient) {
        zerodirection(m);
        return;
    }
    double* d = directionstorage(m);
    m.gradient(m.x, m, d);
    for (std::size_t i = 0; i < count(m); ++i) d[i] = -d[i];
}

void newtondirection(Minimiser& m) {
    if (!m.gradient || !m.hessian) {
        zerodirection(m);
        return;
    }
    const int n = int(count(m));
    Vector g = vecnew(n);
    Matrix h = matnew(n, n);
    m.gradient(m.x, m, g.data());
    m.hessian(m.x, m, h);
    matinvert(h);  // a singular Hessian leaves h partly reduced; the direction uses it as is
    double* d = directionstorage(m);
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += g[j] * h[i][j];
        d[i] = -s;
    }
}

int minimiserstep(Minimiser& m) {
    if (!m.directionfn || !m.objective) return 2;
    const std::size_t n = count(m);
    directionstorage(m);
    m.directionfn(m);
    double* d = directionstorage(m);

    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) s += d[i] * d[i];
    if (s == 0.0) return 2;
    const double scale = 1.0 / std::sqrt(s);
    for (std::size_t i = 0; i < n; ++i) d[i] *= scale;

    // Line search on phi(t) = objective(x + t d), every trial point formed in one
    // work vector. u < v < w bracket the search; an open end is infinite.
    Vector trial = vecnew(int(n));
    auto phi = [&](double t) {
        for (std::size_t i = 0; i < n; ++i) trial[i] = m.x[i] + t * d[i];
        return m.objective(trial.data(), m);
    };
    const double inf = HUGE_VAL;
    double u = -inf, fu = inf;
    double v = 0.0;
    const double f0 = phi(0.0);
    double fv = f0;
    double w = inf, fw = inf;

    for (;;) {
        if (fu > fw && fv > fw) {
            // The right point is lowest: move the bracket right, growing the step.
            const double oldv = v;
            u = v;
            fu = fv;
            v = w;
            fv = fw;
            w = w + 2.0 * (w - oldv);
            fw = phi(w);
        } else if (fv > fu) {
            // The left point is lower than the middle: move the bracket left.
            const double oldv = v;
            w = v;
            fw = fv;
            v = u;
            fv = fu;
            u = u + 2.0 * (u - oldv);
            fu = phi(u);
        } else if (w == inf) {
            // Still falling to the right: steps of 1, 2, 4, 8, ...
            if (u == -inf) {
                u = v;
                v = v + m.initstep;
            } else {
                const double h = v - u;
                u = v;
                v = v + 2.0 * h;
            }
            fu = fv;
            fv = phi(v);
        } else {
            // Bracketed: bisect the longer side; stop once it cannot be split further.
            double t;
            if ((w - v) < (v - u)) {
                t = (u + v) / 2.0;
                if (t <= u + m.steptol || v <= t + m.steptol) break;
            } else {
                t = (v + w) / 2.0;
                if (t <= v + m.steptol || w <= t + m.steptol) break;
            }
            const double ft = phi(t);
            if (ft < fv) {
                if (v > t) {
                    w = v;
                    fw = fv;
                } else {
                    u = v;
                    fu = fv;
                }
                v = t;
                fv = ft;
            } else if (v > t) {
                u = t;
                fu = ft;
            } else {
                w = t;
                fw = ft;
            }
        }
        if (std::fabs(v) > m.maxstep) break;
        if (std::isfinite(u) && (v <= u + m.steptol || -u > m.maxstep)) break;
        if (std::isfinite(w) && (w <= v + m.steptol || w > m.maxstep)) break;
    }

    m.laststep = v;
    m.iterations = m.iterations + 1;
    if (std::fabs(v) > m.steptol && f0 > fv + m.ftol) {
        for (std::size_t i = 0; i < n; ++i) m.x[i] = m.x[i] + v * d[i];
        return 0;
    }
    return 1;
}

}  // namespace numerics
