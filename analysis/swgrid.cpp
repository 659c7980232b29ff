#include "analysis/swgrid.h"

#include <cmath>
#include <unordered_map>

#include "analysis/model.h"
#include "analysis/vexp.h"
#include "analysis/workshare.h"

namespace analysis {

namespace {

using ValueIndex = std::unordered_map<std::uint64_t, std::uint32_t>;

// Index of x in values, appending it if no value with the same bits is there yet.
std::uint32_t intern(ValueIndex& index, std::vector<double>& values, double x) {
    auto [it, inserted] =
        index.try_emplace(std::bit_cast<std::uint64_t>(x), std::uint32_t(values.size()));
    if (inserted) values.push_back(x);
    return it->second;
}

// swmodel(p, theta) = front(p) * exp(expterm(p) - anglefactor(theta) * (p - angleshift(theta)))
// with front = c_1 p^c_2 (1 - p/P), expterm = -c_3 p^c_4 P^-c_4,
// anglefactor = theta c_6 and angleshift = P c_7 exp(c_8 (cos theta - 1)), each grouped
// as swmodel groups it. prepare fills them for the momenta [q0, q1) and angles [r0, r1).
void prepare(SwGrid& g, const double* c, std::size_t q0, std::size_t q1, std::size_t r0,
             std::size_t r1) {
    for (std::size_t q = q0; q < q1; ++q) {
        if (!g.live[q]) continue;
        g.front[q] = c[0] * std::pow(g.p[q], c[1]) * g.oneminus[q];
        g.expterm[q] = -c[2] * std::pow(g.p[q], c[3]) * g.beampower;
    }
    const double beamc7 = double(g.gevc) * c[5];
    for (std::size_t r = r0; r < r1; ++r) {
        g.anglefactor[r] = g.theta[r] * c[4];
        g.angleshift[r] = c[6] * g.cosminus1[r];
    }
    if (r1 > r0) vexp(&g.angleshift[r0], &g.angleshift[r0], r1 - r0);
    for (std::size_t r = r0; r < r1; ++r) g.angleshift[r] = beamc7 * g.angleshift[r];
}

// The averages of the bins [k0, k1), each summed in binaverage's order. Four bins
// are summed side by side, lane j holding bin k + j, so that the four additions of a
// step do not wait for each other; the exponentials of all their grid points are
// taken in one vexp call. Momenta with P <= p add the model's 0, as binaverage does:
// there the product is 0 * 0 = +0.
void averages(const SwGrid& g, std::size_t k0, std::size_t k1, double* out) {
    constexpr std::size_t lanes = 4;
    const double* factor = g.anglefactor.data();
    const double* shift = g.angleshift.data();
    alignas(32) double arg[100 * lanes];
    alignas(32) double front[10 * lanes];
    bool dead[10 * lanes];
    for (std::size_t k = k0; k < k1; k += lanes) {
        const std::size_t m = k1 - k < lanes ? k1 - k : lanes;
        for (std::size_t j = 0; j < lanes; ++j) {
            const SwGrid::Cell& cell = g.cells[k + (j < m ? j : 0)];
            for (std::size_t a = 0; a < 10; ++a) {
                const std::uint32_t q = cell.p[a];
                double* row = arg + a * 10 * lanes + j;
                dead[a * lanes + j] = !g.live[q];
                if (!g.live[q]) {
                    front[a * lanes + j] = 0.0;
                    for (std::size_t v = 0; v < 10; ++v) row[v * lanes] = 1.0;  // any value
                    continue;
                }
                front[a * lanes + j] = g.front[q];
                const double expterm = g.expterm[q], p = g.p[q];
                for (std::size_t v = 0; v < 10; ++v) {
                    const std::uint32_t r = cell.theta[v];
                    row[v * lanes] = expterm - factor[r] * (p - shift[r]);
                }
            }
        }
        vexp(arg, arg, 100 * lanes);
        for (std::size_t a = 0; a < 10; ++a)
            for (std::size_t j = 0; j < lanes; ++j)
                if (dead[a * lanes + j])
                    for (std::size_t v = 0; v < 10; ++v) arg[(a * 10 + v) * lanes + j] = 0.0;
        double sum[lanes] = {0.0, 0.0, 0.0, 0.0};
        for (std::size_t i = 0; i < 100; ++i) {
            const double* f = front + (i / 10) * lanes;
            for (std::size_t j = 0; j < lanes; ++j) sum[j] += f[j] * arg[i * lanes + j];
        }
        for (std::size_t j = 0; j < m; ++j) out[k + j] = 0.01 * sum[j];
    }
}

struct Job {
    SwGrid* g;
    const double* c;
    double* out;
};

// Items [0, momenta) are the distinct momenta, the rest the distinct angles.
void preparerange(const void* arg, std::size_t begin, std::size_t end) {
    const Job& job = *static_cast<const Job*>(arg);
    const std::size_t qn = job.g->p.size();
    prepare(*job.g, job.c, begin < qn ? begin : qn, end < qn ? end : qn,
            begin > qn ? begin - qn : 0, end > qn ? end - qn : 0);
}

void averagesrange(const void* arg, std::size_t begin, std::size_t end) {
    const Job& job = *static_cast<const Job*>(arg);
    averages(*job.g, begin, end, job.out);
}

}  // namespace

void swgridbuild(SwGrid& g, std::span<const datafiles::Bin* const> bins, int gevc) {
    g.gevc = gevc;
    g.cells.clear();
    g.p.clear();
    g.theta.clear();
    ValueIndex pindex, thetaindex;
    const auto& f = gridfractions();
    for (const datafiles::Bin* b : bins) {
        SwGrid::Cell c{b->pmin, b->pmax, b->thmin, b->thmax, {}, {}};
        // The grid points exactly as binaverage forms them.
        for (std::size_t a = 0; a < 10; ++a)
            c.p[a] = intern(pindex, g.p, b->pmin + f[a] * (b->pmax - b->pmin));
        for (std::size_t v = 0; v < 10; ++v)
            c.theta[v] = intern(thetaindex, g.theta, b->thmin + f[v] * (b->thmax - b->thmin));
        g.cells.push_back(c);
    }
    const double beam = double(gevc);
    g.oneminus.resize(g.p.size());
    g.live.resize(g.p.size());
    for (std::size_t q = 0; q < g.p.size(); ++q) {
        g.oneminus[q] = 1.0 - g.p[q] / beam;
        g.live[q] = beam > g.p[q];  // the model is 0 unless P > p
    }
    g.cosminus1.resize(g.theta.size());
    for (std::size_t r = 0; r < g.theta.size(); ++r) g.cosminus1[r] = std::cos(g.theta[r]) - 1.0;
    g.front.assign(g.p.size(), 0.0);
    g.expterm.assign(g.p.size(), 0.0);
    g.anglefactor.assign(g.theta.size(), 0.0);
    g.angleshift.assign(g.theta.size(), 0.0);
}

void swgridaverages(SwGrid& g, const double* c, double* out) {
    g.beampower = std::pow(double(g.gevc), -c[3]);
    const Job job{&g, c, out};
    // A range of 8 bins is some 800 exponentials, a few microseconds.
    workshare(preparerange, &job, g.p.size() + g.theta.size(), 64);
    workshare(averagesrange, &job, g.cells.size(), 8);
}

}  // namespace analysis
