// What the synthetic sample data are generated from: the data sets with their
// true model parameters and binnings, and the seed of the noise. Shared by the
// generator and by the test that reads the sample back.
#pragma once

#include <array>
#include <cstdint>

#include "datafiles/modelparams.h"

namespace sampledata {

inline constexpr std::uint64_t defaultseed = 0x5eed'7a05'2024ULL;

// One data set: beam momentum (GeV/c), charge (0 pi+, 1 pi-), the Sanford-Wang
// parameters the values are drawn around (c_1 in barn per GeV/c per sr, the
// viewer's unit), and which forward binnings exist. The parameters are of the size
// fitted to pion production on heavy targets at these beam momenta: the peak
// cross-section is about 0.4 barn/(GeV/c sr) at 3 GeV/c and 1.6 at 12 GeV/c;
// pi- is softer and, at low beam momentum, rarer than pi+.
struct DataSet {
    int gevc;
    int sign;
    datafiles::ModelParams truth;
    bool fine;
    bool coarse;
};

inline constexpr std::array<DataSet, 8> datasets{{
    {3, 0, {1.10, 0.90, 3.0, 1.6, 4.0, 0.100, 8.0}, true, true},  // both binnings
    {3, 1, {0.80, 0.95, 3.6, 1.6, 4.1, 0.090, 8.0}, true, false},
    {5, 0, {1.60, 0.90, 3.6, 1.4, 4.2, 0.080, 9.0}, true, false},
    {5, 1, {1.30, 0.92, 4.0, 1.4, 4.2, 0.075, 9.0}, true, false},
    {8, 0, {2.20, 0.90, 4.5, 1.2, 4.3, 0.066, 10.0}, true, false},
    {8, 1, {1.95, 0.90, 4.8, 1.2, 4.3, 0.062, 10.0}, true, false},
    {12, 0, {2.80, 0.90, 5.0, 1.1, 4.4, 0.055, 10.0}, true, false},
    {12, 1, {2.60, 0.90, 5.3, 1.1, 4.4, 0.052, 10.0}, false, true},  // coarse only
}};

// LAS table: momentum bins of 0.05 GeV/c from 0.10 to 0.80 in each of the nine
// angle rows.
inline constexpr double laspfirst = 0.10;
inline constexpr double laspstep = 0.05;
inline constexpr int lasmomentumbins = 14;
inline constexpr int lasrows = 9;

// Forward binning: momentum bins from 0.5 GeV/c in steps that depend on the beam
// momentum (index as in datafiles::momenta), angle bins from 0.03 rad to 0.27 rad.
struct ForwardBinning {
    std::array<double, 4> pstep;  // GeV/c, by beam momentum index
    int momentumbins;
    double thstep;  // rad
    int anglebins;
    int bins() const { return momentumbins * anglebins; }
};
inline constexpr double forwardpfirst = 0.5;
inline constexpr double forwardthfirst = 0.03;
inline constexpr ForwardBinning finebinning{{0.15, 0.25, 0.45, 0.70}, 15, 0.03, 8};
inline constexpr ForwardBinning coarsebinning{{0.20, 0.35, 0.60, 0.95}, 11, 0.04, 6};

}  // namespace sampledata
