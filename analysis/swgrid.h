// Bin averages of the production model swmodel for a fixed set of bins, computed
// with the parameter-independent parts prepared once.
//
// binaverage evaluates swmodel on a 10 x 10 midpoint grid per bin: 100 model calls,
// each with three powers, two exponentials and a cosine. Most of that does not change
// from one parameter set to the next, and much of it is shared between bins: the grid
// momenta of bins with the same momentum range are equal, and so are the grid angles
// of bins with the same angle range. SwGrid keeps the distinct grid momenta and angles
// of a set of bins; swgridaverages then evaluates p^c_2, p^c_4 once per distinct
// momentum, exp(c_8 (cos theta - 1)) once per distinct angle and P^-c_4 once, leaving
// one exponential per grid point, which is kept for calls that change only c_1, c_2. Every value is
// formed by the same double operations in the same order as swmodel and binaverage, so the averages
// are identical bit for bit to binaverage(bin, swmodel, c, gevc).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "datafiles/bin.h"

namespace analysis {

struct SwGrid {
    int gevc = 0;  // beam momentum the set was built for, GeV/c

    // Per bin, in the order given to swgridbuild: the bin's geometry (to recognise the
    // same bins later) and its ten grid momenta and ten grid angles as indices into
    // the distinct-value tables below.
    struct Cell {
        double pmin, pmax, thmin, thmax;
        std::array<std::uint32_t, 10> p;
        std::array<std::uint32_t, 10> theta;
    };
    std::vector<Cell> cells;

    // Distinct grid momenta (compared bit for bit) with 1 - p/P and whether P > p.
    std::vector<double> p;
    std::vector<double> oneminus;
    std::vector<std::uint8_t> live;
    // Distinct grid angles with cos(theta) - 1.
    std::vector<double> theta;
    std::vector<double> cosminus1;

    // Work space of swgridaverages, per distinct momentum and per distinct angle.
    std::vector<double> front, expterm, anglefactor, angleshift;
    double beampower = 0.0;  // P^-c_4

    // The exponential of every grid point, sixteen bins to a block, kept from one call
    // to the next: they depend on c_3 ... c_8 only, so a call that changes only c_1 or
    // c_2 (as a numerical gradient does) reuses them.
    struct alignas(32) ExpBlock {
        double v[1600];
    };
    std::vector<ExpBlock> exps;
    bool expsvalid = false;
    std::array<std::uint64_t, 5> expsfor{};  // bits of c_3 ... c_8 they were taken for
};

// Prepares the grid for the bins, in the given order, at beam momentum gevc (GeV/c).
void swgridbuild(SwGrid& g, std::span<const datafiles::Bin* const> bins, int gevc);

// True when the k-th bin of the grid has the same momentum and angle range as b, bit
// for bit (so that signed zeros and not-a-number edges are told apart correctly).
inline bool swgridmatches(const SwGrid& g, std::size_t k, const datafiles::Bin& b) {
    const SwGrid::Cell& c = g.cells[k];
    return std::bit_cast<std::uint64_t>(c.pmin) == std::bit_cast<std::uint64_t>(b.pmin) &&
           std::bit_cast<std::uint64_t>(c.pmax) == std::bit_cast<std::uint64_t>(b.pmax) &&
           std::bit_cast<std::uint64_t>(c.thmin) == std::bit_cast<std::uint64_t>(b.thmin) &&
           std::bit_cast<std::uint64_t>(c.thmax) == std::bit_cast<std::uint64_t>(b.thmax);
}

// out[k] = binaverage of bin k with swmodel and parameters c (c_1 ... c_8, 7 values),
// for every bin of the grid; out holds g.cells.size() values. Large grids are split
// between two threads (workshare); the values do not depend on the split.
void swgridaverages(SwGrid& g, const double* c, double* out);

}  // namespace analysis
