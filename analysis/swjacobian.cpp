#include "analysis/swjacobian.h"

#include <cmath>
#include <vector>

#include "numerics/vexp.h"

namespace analysis {

namespace {

// The factors of the derivatives that depend on the momentum only (with the model's
// front factor c_1 p^c_2 (1 - p/P) without c_1) and those that depend on the angle
// only. f / c_1 = front * exp(expterm - anglefactor (p - shift)).
struct MomentumPart {
    double front = 0.0, expterm = 0.0, k2 = 0.0, k3 = 0.0, k4 = 0.0;
};
struct AnglePart {
    double factor, shift, k6, k7, k8;  // k6 = -theta, times (p - shift) per point
};

// beampower: P^-c_4, the same for every momentum of a call.
MomentumPart momentumpart(double p, double oneminus, double beampower, double logbeam,
                          const double* c) {
    MomentumPart m;
    m.front = std::pow(p, c[1]) * oneminus;
    if (m.front == 0.0) return m;  // every derivative is 0 here
    const double ratio = std::pow(p, c[3]) * beampower;
    const double logp = std::log(p);
    m.expterm = -c[2] * ratio;
    m.k2 = logp;
    m.k3 = -ratio;
    m.k4 = -c[2] * ratio * (logp - logbeam);
    return m;
}

AnglePart anglepart(double theta, double cosminus1, double beam, const double* c) {
    const double e8 = std::exp(c[6] * cosminus1);
    const double shift = beam * c[5] * e8;
    return {theta * c[4], shift, -theta, theta * c[4] * beam * e8,
            theta * c[4] * shift * cosminus1};
}

struct Job {
    const SwGrid* g;
    const double* c;
    const MomentumPart* mp;
    const AnglePart* ap;
    double* averages;
    double* jacobian;
};

// The averages and derivatives of the bins [k0, k1). The exponentials of a bin's 100
// grid points are taken together (vexp, identical to std::exp bit for bit); the sums
// then run in the same order as point by point.
void binrange(const Job& job, std::size_t k0, std::size_t k1) {
    const SwGrid& g = *job.g;
    const double c1 = job.c[0];
    double args[100], exps[100];
    for (std::size_t k = k0; k < k1; ++k) {
        const SwGrid::Cell& cell = g.cells[k];
        bool used[10];
        for (std::size_t a = 0; a < 10; ++a) {
            const std::uint32_t q = cell.p[a];
            const MomentumPart& m = job.mp[q];
            used[a] = g.live[q] && m.front != 0.0;
            const double p = g.p[q];
            for (std::size_t v = 0; v < 10; ++v) {
                const AnglePart& t = job.ap[cell.theta[v]];
                args[10 * a + v] = used[a] ? m.expterm - t.factor * (p - t.shift) : 0.0;
            }
        }
        numerics::vexp(args, exps, 100);
        double average = 0.0, d[7] = {0, 0, 0, 0, 0, 0, 0};
        for (std::size_t a = 0; a < 10; ++a) {
            if (!used[a]) continue;
            const std::uint32_t q = cell.p[a];
            const MomentumPart& m = job.mp[q];
            const double p = g.p[q];
            double s = 0.0, s6 = 0.0, s7 = 0.0, s8 = 0.0;
            for (std::size_t v = 0; v < 10; ++v) {
                const AnglePart& t = job.ap[cell.theta[v]];
                const double f = m.front * exps[10 * a + v];
                s += f;
                s6 += f * t.k6 * (p - t.shift);
                s7 += f * t.k7;
                s8 += f * t.k8;
            }
            average += c1 * s;
            d[0] += s;
            d[1] += c1 * s * m.k2;
            d[2] += c1 * s * m.k3;
            d[3] += c1 * s * m.k4;
            d[4] += c1 * s6;
            d[5] += c1 * s7;
            d[6] += c1 * s8;
        }
        job.averages[k] = 0.01 * average;
        for (std::size_t i = 0; i < 7; ++i) job.jacobian[7 * k + i] = 0.01 * d[i];
    }
}

}  // namespace

void swmodelgradient(double p, double theta, double beam, const double* c, double* out) {
    for (int i = 0; i < 7; ++i) out[i] = 0.0;
    if (!(beam > p)) return;
    const MomentumPart m =
        momentumpart(p, 1.0 - p / beam, std::pow(beam, -c[3]), std::log(beam), c);
    if (m.front == 0.0) return;
    const AnglePart t = anglepart(theta, std::cos(theta) - 1.0, beam, c);
    const double a = m.front * std::exp(m.expterm - t.factor * (p - t.shift));  // f / c_1
    const double f = c[0] * a;
    out[0] = a;
    out[1] = f * m.k2;
    out[2] = f * m.k3;
    out[3] = f * m.k4;
    out[4] = f * t.k6 * (p - t.shift);
    out[5] = f * t.k7;
    out[6] = f * t.k8;
}

void swgridjacobian(const SwGrid& g, const double* c, double* averages, double* jacobian) {
    const double beam = double(g.gevc), logbeam = std::log(beam);
    const double beampower = std::pow(beam, -c[3]);
    std::vector<MomentumPart> mp(g.p.size());
    for (std::size_t q = 0; q < g.p.size(); ++q)
        if (g.live[q]) mp[q] = momentumpart(g.p[q], g.oneminus[q], beampower, logbeam, c);
    std::vector<AnglePart> ap(g.theta.size());
    for (std::size_t r = 0; r < g.theta.size(); ++r)
        ap[r] = anglepart(g.theta[r], g.cosminus1[r], beam, c);
    const Job job{&g, c, mp.data(), ap.data(), averages, jacobian};
    binrange(job, 0, g.cells.size());
}

}  // namespace analysis
