#include "analysis/yield.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "tests/analysis/support.h"
#include "tests/analysis/synthetic.h"

namespace {

using namespace support;
using datafiles::Bin;
using datafiles::BinList;
using numerics::Matrix;

Matrix filled(int rows, int columns, double value) {
    Matrix m(rows, columns);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) m[i][j] = value;
    return m;
}

double kinetic(double beam) {
    return std::sqrt(beam * beam + 0.938272029 * 0.938272029) - 0.938272029;
}

// Pions per proton and GeV for an integrated cross-section sum s (barn units).
double expectedyield(double s, double beam, double length) {
    const double nuclei = 16.59 * 6.02214179e23 / 180.94788;  // per cm^3
    return nuclei * 11.18 * (1 - std::exp(-length / 11.18)) * s * 1e-24 / kinetic(beam);
}

// A one-cell map of 0.6 x 0.8 GeV/c: its centre is pz 0.3, pt 0.4.
struct OneCell {
    double dz = 0.6, dt = 0.8;
    double p = std::sqrt(0.3 * 0.3 + 0.4 * 0.4);
    double theta = std::atan2(0.4, 0.3);
    double weight = 2 * std::numbers::pi * 0.4 / (p * p) * 0.6 * 0.8;  // with probability 1
    Matrix map = filled(1, 1, 1.0);
};

TEST(Yield, ZeroMapGivesZero) {
    BinList list;
    foundation::arrayinit(list);
    synthetic::fill(list);
    const Matrix zero = filled(50, 50, 0.0);
    for (bool extend : {false, true})
        EXPECT_EQ(analysis::datayield(list, 8, 0, zero, 0.02, 0.008, 20.0, extend), 0.0);
    EXPECT_EQ(
        analysis::fityield(analysis::swmodel, synthetic::truth.data(), 8, zero, 0.02, 0.008, 20.0),
        0.0);
}

TEST(Yield, CellCentreOnBinEdges) {
    const OneCell cell;
    const double p = cell.p, th = cell.theta;
    const struct {
        const char* name;
        Bin bin;
        double value;
    } cases[] = {
        {"on pmin and thmin", {p, p + 0.1, th, th + 0.1, 2.0, 0.1, 5, 0}, 2.0},
        {"on pmax", {p - 0.1, p, th - 0.1, th + 0.1, 2.0, 0.1, 5, 0}, 0.0},
        {"on thmax", {p - 0.1, p + 0.1, th - 0.1, th, 2.0, 0.1, 5, 0}, 0.0},
        {"other charge", {p - 0.1, p + 0.1, th - 0.1, th + 0.1, 2.0, 0.1, 5, 1}, 0.0},
        {"other momentum", {p - 0.1, p + 0.1, th - 0.1, th + 0.1, 2.0, 0.1, 8, 0}, 0.0},
    };
    for (const auto& c : cases) {
        const BinList list = makelist({c.bin});
        EXPECT_NEAR(analysis::datayield(list, 5, 0, cell.map, cell.dz, cell.dt, 20.0, false),
                    expectedyield(cell.weight * c.value, 5.0, 20.0),
                    1e-12 * expectedyield(cell.weight, 5, 20))
            << c.name;
    }
}

TEST(Yield, LaterBinWinsAndExtension) {
    const OneCell cell;
    const double p = cell.p, th = cell.theta;
    const double unit = expectedyield(cell.weight, 12.0, 20.0);
    // The errors follow the same choice of bin: a cell inside a bin counts for its
    // error, a cell the extension fills for the error of the bin it borrows from.
    const struct {
        const char* name;
        std::vector<Bin> bins;
        double plain, extended;
        double plainerror, extendederror;
    } cases[] = {
        {"later of two containing bins",
         {{p - 0.1, p + 0.1, th - 0.1, th + 0.1, 2.0, 0.1, 12, 1},
          {p - 0.2, p + 0.2, th - 0.2, th + 0.2, 3.0, 0.3, 12, 1}},
         3.0,
         3.0,
         0.3,
         0.3},
        {"below the slice: lowest thmax above the cell",
         {{p - 0.1, p + 0.1, th + 0.3, th + 0.5, 4.0, 0.1, 12, 1},
          {p - 0.1, p + 0.1, th + 0.1, th + 0.3, 5.0, 0.4, 12, 1},
          {p + 0.1, p + 0.2, th - 0.1, th + 0.05, 6.0, 0.2, 12, 1}},  // other momentum slice
         0.0,
         5.0,
         0.0,
         0.4},
        {"equal thmax: the later bin",
         {{p - 0.1, p + 0.1, th + 0.1, th + 0.3, 5.0, 0.1, 12, 1},
          {p - 0.2, p + 0.2, th + 0.2, th + 0.3, 7.0, 0.6, 12, 1}},
         0.0,
         7.0,
         0.0,
         0.6},
        {"containing bin with w 0 borrows",
         {{p - 0.1, p + 0.1, th + 0.02, th + 0.05, 5.0, 0.7, 12, 1},
          {p - 0.1, p + 0.1, th - 0.1, th + 0.1, 0.0, 0.2, 12, 1}},
         0.0,
         5.0,
         0.2,
         0.7},
        {"containing bin with w 0 is itself the lowest",
         {{p - 0.1, p + 0.1, th + 0.1, th + 0.3, 5.0, 0.1, 12, 1},
          {p - 0.1, p + 0.1, th - 0.1, th + 0.1, 0.0, 0.25, 12, 1}},
         0.0,
         0.0,
         0.25,
         0.25},
        {"above every bin of the slice",
         {{p - 0.1, p + 0.1, th - 0.3, th - 0.1, 5.0, 0.1, 12, 1}},
         0.0,
         0.0,
         0.0,
         0.0},
        {"outside every momentum range",
         {{p + 0.1, p + 0.3, th + 0.1, th + 0.3, 5.0, 0.1, 12, 1}},
         0.0,
         0.0,
         0.0,
         0.0},
    };
    for (const auto& c : cases) {
        const BinList list = makelist(c.bins);
        const analysis::DataYields y =
            analysis::datayields(list, 12, 1, cell.map, cell.dz, cell.dt, 20.0);
        EXPECT_NEAR(y.plain, c.plain * unit, 1e-12 * unit) << c.name;
        EXPECT_EQ(y.plain,
                  analysis::datayield(list, 12, 1, cell.map, cell.dz, cell.dt, 20.0, false))
            << c.name;
        EXPECT_EQ(y.extended,
                  analysis::datayield(list, 12, 1, cell.map, cell.dz, cell.dt, 20.0, true))
            << c.name;
        EXPECT_NEAR(y.extended, c.extended * unit, 1e-12 * unit) << c.name;
        const analysis::DataYields e =
            analysis::datayielderrors(list, 12, 1, cell.map, cell.dz, cell.dt, 20.0);
        EXPECT_NEAR(e.plain, c.plainerror * unit, 1e-12 * unit) << c.name;
        EXPECT_NEAR(e.extended, c.extendederror * unit, 1e-12 * unit) << c.name;
    }
}

TEST(Yield, ScalesWithInverseKineticEnergy) {
    EXPECT_NEAR(kinetic(8.0), 7.12, 0.005);
    const Matrix map = filled(50, 50, 0.5);
    const double c[7] = {};
    const double y8 = analysis::fityield(one, c, 8, map, 0.02, 0.008, 20.0);
    const double y12 = analysis::fityield(one, c, 12, map, 0.02, 0.008, 20.0);
    EXPECT_GT(y8, 0.0);
    EXPECT_NEAR(y8 / y12, kinetic(12.0) / kinetic(8.0), 1e-12);
    // The integral of 2 pi pt / p^2 over the map, by a midpoint sum of its own.
    double s = 0.0;
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j) {
            const double pz = (i + 0.5) * 0.02, pt = (j + 0.5) * 0.008;
            s += 0.5 * 2 * std::numbers::pi * pt / (pz * pz + pt * pt) * 0.02 * 0.008;
        }
    EXPECT_NEAR(y8, expectedyield(s, 8.0, 20.0), 1e-12 * y8);
}

TEST(Yield, NothingBeyondTheBeamMomentum) {
    // Cells of 0.2 x 0.1 GeV/c: only those with p >= 3 have probability.
    Matrix map(30, 10);
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 10; ++j) {
            const double pz = (i + 0.5) * 0.2, pt = (j + 0.5) * 0.1;
            map[i][j] = std::sqrt(pz * pz + pt * pt) >= 3.0 ? 1.0 : 0.0;
        }
    const double c[7] = {5.0, -1.0, -3.0, 1.0, -2.0, 1.0, 1.0};
    EXPECT_EQ(analysis::fityield(analysis::swmodel, c, 3, map, 0.2, 0.1, 20.0), 0.0);
    EXPECT_GT(analysis::fityield(analysis::swmodel, c, 12, map, 0.2, 0.1, 20.0), 0.0);
}

TEST(Yield, PreparedModelPathMatchesModelCalls) {
    std::mt19937_64 rng(99);
    auto draw = [&](double lo, double hi) { return uniform(rng, lo, hi); };
    Matrix map(50, 50);
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j) map[i][j] = draw(0.0, 1.0);
    for (int trial = 0; trial < 60; ++trial) {
        double c[7] = {draw(0.01, 5), draw(-2, 3), draw(-2, 10), draw(-1, 3),
                       draw(-5, 5),   draw(-1, 2), draw(-10, 20)};
        if (trial == 0) c[6] = 900.0;
        const int gevc = datafiles::momenta[std::size_t(trial % 4)];
        // Wide cells reach beyond the beam momentum.
        const double dz = trial % 3 == 0 ? 0.3 : 0.02, dt = trial % 3 == 0 ? 0.1 : 0.008;
        const double a = analysis::fityield(analysis::swmodel, c, gevc, map, dz, dt, 20.0);
        const double b = analysis::fityield(swcopy, c, gevc, map, dz, dt, 20.0);
        EXPECT_TRUE(samebits(a, b)) << trial << ": " << a << " vs " << b;
    }
}

// The data yield as described: a scan of the whole list per cell.
double referencedatayield(const BinList& bins, int gevc, int sign, const Matrix& map, double dz,
                          double dt, double length, bool extend) {
    double s = 0.0;
    for (int i = map.rows() - 1; i >= 0; --i)
        for (int j = map.columns() - 1; j >= 0; --j) {
            const double pz = (i + 0.5) * dz, pt = (j + 0.5) * dt;
            const double p = std::sqrt(pz * pz + pt * pt), th = std::atan2(pt, pz);
            double v = 0.0;
            for (std::int64_t k = std::int64_t(bins.count) - 1; k >= 0; --k) {
                const Bin& b = bins[std::uint32_t(k)];
                if (b.gevc == gevc && b.sign == sign && b.pmin <= p && p < b.pmax &&
                    b.thmin <= th && th < b.thmax) {
                    v = b.w;
                    break;
                }
            }
            if (v == 0.0 && extend) {
                double best = 9e9;
                for (std::int64_t k = std::int64_t(bins.count) - 1; k >= 0; --k) {
                    const Bin& b = bins[std::uint32_t(k)];
                    if (b.gevc == gevc && b.sign == sign && b.pmin <= p && p < b.pmax &&
                        b.thmax > th && b.thmax < best) {
                        best = b.thmax;
                        v = b.w;
                    }
                }
            }
            s += map[i][j] * (2 * std::numbers::pi * pt / (p * p)) * v * dz * dt;
        }
    s = s * 1e-24;
    const double beam = gevc;
    const double t = std::sqrt(beam * beam + 0.938272029 * 0.938272029) - 0.938272029;
    return (16.59 * 6.02214179e23 / 180.94788 * length) * s * 11.18 *
           (1.0 - std::exp(-length / 11.18)) / length / t;
}

// A 50 x 50 map of probabilities drawn from the seed.
Matrix randommap(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    Matrix map(50, 50);
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j) map[i][j] = double(rng() >> 11) * 0x1.0p-53;
    return map;
}

TEST(Yield, DataYieldMatchesAFullScan) {
    BinList list;
    foundation::arrayinit(list);
    synthetic::fill(list);
    const Matrix map = randommap(5);
    for (int gevc : datafiles::momenta)
        for (int sign = 0; sign < 2; ++sign) {
            const analysis::DataYields y =
                analysis::datayields(list, gevc, sign, map, 0.02, 0.008, 20.0);
            EXPECT_TRUE(samebits(
                y.plain, referencedatayield(list, gevc, sign, map, 0.02, 0.008, 20.0, false)));
            EXPECT_TRUE(samebits(
                y.extended, referencedatayield(list, gevc, sign, map, 0.02, 0.008, 20.0, true)));
            EXPECT_GT(y.extended, y.plain);
        }
}

TEST(Yield, CacheFollowsTheInputs) {
    BinList list;
    foundation::arrayinit(list);
    synthetic::fill(list);
    Matrix map = filled(50, 50, 0.25);
    analysis::DataYieldCache cache;
    const analysis::DataYields first = cache.get(list, 5, 1, map, 0.02, 0.008, 20.0);
    const analysis::DataYields direct = analysis::datayields(list, 5, 1, map, 0.02, 0.008, 20.0);
    EXPECT_EQ(first.plain, direct.plain);
    EXPECT_EQ(first.extended, direct.extended);
    EXPECT_NE(cache.get(list, 5, 0, map, 0.02, 0.008, 20.0).plain, first.plain);
    EXPECT_EQ(cache.get(list, 5, 1, map, 0.02, 0.008, 20.0).plain, first.plain);
    // Every LAS bin of 5 GeV/c pi- doubled in place.
    for (std::uint32_t i = 0; i < list.count; ++i)
        if (list[i].gevc == 5 && list[i].sign == 1) list[i].w *= 2;
    EXPECT_EQ(cache.get(list, 5, 1, map, 0.02, 0.008, 20.0).plain, 2 * first.plain);
    map[10][30] = 0.0;  // a cell with LAS data
    EXPECT_EQ(cache.get(list, 5, 1, map, 0.02, 0.008, 20.0).plain,
              analysis::datayields(list, 5, 1, map, 0.02, 0.008, 20.0).plain);
    EXPECT_NE(cache.get(list, 5, 1, map, 0.02, 0.008, 20.0).plain, 2 * first.plain);
}

// On a whole data set the errors agree with the yield's change when one bin's value
// moves by its error, added in quadrature over the bins.
TEST(Yield, DataYieldErrorsMatchTheYieldsChangePerBin) {
    BinList list;
    foundation::arrayinit(list);
    synthetic::fill(list);
    const Matrix map = randommap(7);
    const int gevc = 12, sign = 0;
    const analysis::DataYields base =
        analysis::datayields(list, gevc, sign, map, 0.02, 0.008, 20.0);
    double plain = 0.0, extended = 0.0;
    int bins = 0;
    for (std::uint32_t k = 0; k < list.count; ++k) {
        if (list[k].gevc != gevc || list[k].sign != sign) continue;
        ++bins;
        const double w = list[k].w;
        list[k].w = w + list[k].e;
        const analysis::DataYields moved =
            analysis::datayields(list, gevc, sign, map, 0.02, 0.008, 20.0);
        list[k].w = w;
        plain += (moved.plain - base.plain) * (moved.plain - base.plain);
        extended += (moved.extended - base.extended) * (moved.extended - base.extended);
    }
    ASSERT_GT(bins, 10);
    const analysis::DataYields e =
        analysis::datayielderrors(list, gevc, sign, map, 0.02, 0.008, 20.0);
    EXPECT_GT(e.plain, 0.0);
    EXPECT_GT(e.extended, e.plain);
    EXPECT_NEAR(e.plain, std::sqrt(plain), 1e-9 * e.plain);
    EXPECT_NEAR(e.extended, std::sqrt(extended), 1e-9 * e.extended);
}

}  // namespace
