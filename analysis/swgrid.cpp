#include "analysis/swgrid.h"

#include <cmath>
#include <unordered_map>

#include "analysis/model.h"
#include "foundation/workshare.h"
#include "numerics/vexp.h"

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
    if (r1 > r0) numerics::vexp(&g.angleshift[r0], &g.angleshift[r0], r1 - r0);
    for (std::size_t r = r0; r < r1; ++r) g.angleshift[r] = beamc7 * g.angleshift[r];
}

// Four doubles, one per bin; each lane is computed with exactly the operations of the
// scalar code, whatever width the processor's vectors have.
using Quad = double __attribute__((vector_size(32)));
constexpr std::size_t lanes = 16;
constexpr std::size_t quads = lanes / 4;

// Sixteen bins side by side, bin j of the group in lane j of every row: so the
// additions of each sum do not wait for one another, and all 1600 exponentials go to
// one vexp call. The values of the grid points are the group's block of g.exps.
struct Group {
    Quad expterm[10][quads], p[10][quads], front[10][quads];  // per grid momentum
    Quad factor[10][quads], shift[10][quads];                 // per grid angle
};
static_assert(sizeof(SwGrid::ExpBlock) == 100 * quads * sizeof(Quad));

inline double& lane(Quad (&row)[quads], std::size_t j) {
    return reinterpret_cast<double*>(row)[j];
}

// The averages of the bins [k0, k1), k0 a multiple of lanes, each summed in
// binaverage's order; with reuse, the exponentials in g.exps are those of the current
// parameters already. Momenta with P <= p add the model's 0, as binaverage does:
// there the product is 0 * 0 = +0.
[[gnu::always_inline]] inline void averagesof(SwGrid& g, std::size_t k0, std::size_t k1, bool reuse,
                                              double* out) {
    Group grp;
    for (std::size_t k = k0; k < k1; k += lanes) {
        const std::size_t m = k1 - k < lanes ? k1 - k : lanes;
        auto* value = reinterpret_cast<Quad(*)[quads]>(g.exps[k / lanes].v);
        bool anydead = false;
        for (std::size_t j = 0; j < lanes; ++j) {
            const SwGrid::Cell& cell = g.cells[k + (j < m ? j : 0)];
            for (std::size_t a = 0; a < 10; ++a) {
                const std::uint32_t q = cell.p[a];
                lane(grp.front[a], j) = g.live[q] ? g.front[q] : 0.0;
                anydead = anydead || !g.live[q];
            }
            if (reuse) continue;
            for (std::size_t v = 0; v < 10; ++v) {
                lane(grp.factor[v], j) = g.anglefactor[cell.theta[v]];
                lane(grp.shift[v], j) = g.angleshift[cell.theta[v]];
            }
            for (std::size_t a = 0; a < 10; ++a) {
                lane(grp.expterm[a], j) = g.expterm[cell.p[a]];
                lane(grp.p[a], j) = g.p[cell.p[a]];
            }
        }
        if (!reuse) {
            for (std::size_t a = 0; a < 10; ++a)
                for (std::size_t v = 0; v < 10; ++v)
                    for (std::size_t h = 0; h < quads; ++h)
                        value[a * 10 + v][h] =
                            grp.expterm[a][h] - grp.factor[v][h] * (grp.p[a][h] - grp.shift[v][h]);
            double* values = g.exps[k / lanes].v;
            numerics::vexp(values, values, 100 * lanes);
            if (anydead)
                for (std::size_t j = 0; j < lanes; ++j) {
                    const SwGrid::Cell& cell = g.cells[k + (j < m ? j : 0)];
                    for (std::size_t a = 0; a < 10; ++a)
                        if (!g.live[cell.p[a]])
                            for (std::size_t v = 0; v < 10; ++v) lane(value[a * 10 + v], j) = 0.0;
                }
        }
        // Named sums stay in registers (an array of them did not).
        static_assert(quads == 4);
        Quad s0 = {}, s1 = {}, s2 = {}, s3 = {};
        for (std::size_t a = 0; a < 10; ++a) {
            const Quad* f = grp.front[a];
            for (std::size_t v = 0; v < 10; ++v) {
                const Quad* x = value[a * 10 + v];
                s0 += f[0] * x[0];
                s1 += f[1] * x[1];
                s2 += f[2] * x[2];
                s3 += f[3] * x[3];
            }
        }
        const Quad sum[quads] = {s0, s1, s2, s3};
        for (std::size_t j = 0; j < m; ++j)
            out[k + j] = 0.01 * reinterpret_cast<const double*>(sum)[j];
    }
}

// The same code for processors with 256-bit vectors: only the width of the
// instructions differs, not the operations (no fused multiply-add here).
#if defined(__x86_64__)
[[gnu::target("avx2")]] void averageswide(SwGrid& g, std::size_t k0, std::size_t k1, bool reuse,
                                          double* out) {
    averagesof(g, k0, k1, reuse, out);
}
const bool wide = [] {
    __builtin_cpu_init();  // may run before the library's own initialisation
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

void averages(SwGrid& g, std::size_t k0, std::size_t k1, bool reuse, double* out) {
#if defined(__x86_64__)
    if (wide) return averageswide(g, k0, k1, reuse, out);
#endif
    averagesof(g, k0, k1, reuse, out);
}

struct Job {
    SwGrid* g;
    const double* c;
    double* out;
    bool reuse;  // the exponentials of g.exps are those of c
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
    averages(*job.g, begin, end, job.reuse, job.out);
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
    g.exps.resize((g.cells.size() + lanes - 1) / lanes);
    g.expsvalid = false;
    g.front.assign(g.p.size(), 0.0);
    g.expterm.assign(g.p.size(), 0.0);
    g.anglefactor.assign(g.theta.size(), 0.0);
    g.angleshift.assign(g.theta.size(), 0.0);
}

void swgridaverages(SwGrid& g, const double* c, double* out) {
    g.beampower = std::pow(double(g.gevc), -c[3]);
    std::array<std::uint64_t, 5> key;
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = std::bit_cast<std::uint64_t>(c[i + 2]);
    const Job job{&g, c, out, g.expsvalid && key == g.expsfor};
    g.expsvalid = false;  // until the averages below have filled them
    // A range of 16 bins is 1600 exponentials, a few microseconds.
    foundation::workshare(preparerange, &job, g.p.size() + g.theta.size(), 64);
    foundation::workshare(averagesrange, &job, g.cells.size(), lanes);
    g.expsfor = key;
    g.expsvalid = true;
}

}  // namespace analysis
