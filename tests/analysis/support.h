// Small helpers shared by the analysis tests: bin lists from literals, stand-in
// models, bitwise comparison and reproducible random numbers.
#pragma once

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/model.h"
#include "datafiles/bin.h"

namespace support {

inline datafiles::BinList makelist(const std::vector<datafiles::Bin>& bins) {
    datafiles::BinList list;
    foundation::arrayinit(list);
    for (const datafiles::Bin& b : bins) foundation::arrayadd(list, b);
    return list;
}

// A model of constant 1: every bin average is exactly 1.
inline double one(double, double, double, const double*) {
    return 1.0;
}

// swmodel under another address: the analysis then calls it point by point instead of
// using its prepared evaluation, which gives the reference values.
inline double swcopy(double p, double theta, double beam, const double* c) {
    return analysis::swmodel(p, theta, beam, c);
}

inline bool samebits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Uniform in [lo, hi) from the top 53 bits of the engine.
inline double uniform(std::mt19937_64& rng, double lo, double hi) {
    return lo + (hi - lo) * (double(rng() >> 11) * 0x1.0p-53);
}

}  // namespace support
