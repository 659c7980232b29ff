// A synthetic bin list shaped like the measured data, for tests and benchmarks:
// per beam momentum and charge 126 LAS bins (nine angle rows from 0.35 to 2.15 rad,
// 14 momentum ranges from 0.1 to 0.8 GeV/c) and 120 forward bins (six angle ranges
// from 0.03 to 0.27 rad, 20 momentum ranges from 0.5 GeV/c to the beam momentum).
// LAS bins come first, ordered as the LAS reader appends them (charge block, angle
// row, momentum range, then the four beam momenta); the forward bins follow data set
// by data set. Values are the model's bin averages for the parameters below with a
// reproducible scatter of about 10 %, errors 10 % of the value.
#pragma once

#include <cstdint>
#include <random>

#include "analysis/model.h"
#include "datafiles/bin.h"
#include "datafiles/modelparams.h"

namespace synthetic {

inline constexpr datafiles::ModelParams truth{1.2, 0.9, 4.0, 1.5, 1.4, 0.8, 5.0};

inline double scatter(std::mt19937_64& rng) {
    return (double(rng() >> 11) * 0x1.0p-53 - 0.5) * 0.35;  // uniform in +-0.175, about 10 % rms
}

inline datafiles::Bin makebin(double pmin, double pmax, double thmin, double thmax, int gevc,
                              int sign, std::mt19937_64& rng) {
    datafiles::Bin b{pmin, pmax, thmin, thmax, 0.0, 0.0, gevc, std::int8_t(sign)};
    const double t = analysis::binaverage(b, analysis::swmodel, truth.data(), gevc);
    b.e = 0.1 * t + 1e-4;
    b.w = t * (1.0 + scatter(rng));
    return b;
}

inline void fill(datafiles::BinList& bins) {
    std::mt19937_64 rng(12345);
    for (int sign = 0; sign < 2; ++sign)
        for (int row = 0; row < 9; ++row)
            for (int k = 0; k < 14; ++k)
                for (int gevc : datafiles::momenta)
                    foundation::arrayadd(bins,
                                         makebin(0.1 + 0.05 * k, 0.15 + 0.05 * k, 0.2 * row + 0.35,
                                                 0.2 * row + 0.55, gevc, sign, rng));
    for (int gevc : datafiles::momenta)
        for (int sign = 0; sign < 2; ++sign)
            for (int row = 0; row < 6; ++row)
                for (int k = 0; k < 20; ++k) {
                    const double step = (gevc - 0.5) / 20.0;
                    foundation::arrayadd(
                        bins, makebin(0.5 + step * k, 0.5 + step * (k + 1), 0.03 + 0.04 * row,
                                      0.07 + 0.04 * row, gevc, sign, rng));
                }
}

}  // namespace synthetic
