// The parameters the import writes into every data set's parameter file: starting
// values for a fit, the same for every import, never fitted to the data imported.
// The parameter files say so in their header, and the README gives the table.
//
// They are of the size fitted to pion production by protons on heavy targets at
// these beam momenta: c_1 sets the scale (the published tantalum data peak near 1 to
// 2 barn per GeV/c per sr in the forward bins and a few tenths at large angles),
// c_2 to c_4 the shape in momentum, c_6 the fall with angle, c_7 and c_8 how the
// peak moves with angle. From them a least-squares fit (pionfit fit --method
// newton) reaches its minimum on every published data set.
#pragma once

#include <array>

#include "datafiles/modelparams.h"

namespace datafiles {

struct StartValues {
    int gevc;            // beam momentum, GeV/c
    int sign;            // 0 pi+, 1 pi-
    ModelParams params;  // c_1 in barn per GeV/c per sr, the others pure numbers
};

inline constexpr std::array<StartValues, 8> startvalues{{
    {3, 0, {1.10, 0.90, 3.0, 1.6, 4.0, 0.100, 8.0}},
    {3, 1, {0.80, 0.95, 3.6, 1.6, 4.1, 0.090, 8.0}},
    {5, 0, {1.60, 0.90, 3.6, 1.4, 4.2, 0.080, 9.0}},
    {5, 1, {1.30, 0.92, 4.0, 1.4, 4.2, 0.075, 9.0}},
    {8, 0, {2.20, 0.90, 4.5, 1.2, 4.3, 0.066, 10.0}},
    {8, 1, {1.95, 0.90, 4.8, 1.2, 4.3, 0.062, 10.0}},
    {12, 0, {2.80, 0.90, 5.0, 1.1, 4.4, 0.055, 10.0}},
    {12, 1, {2.60, 0.90, 5.3, 1.1, 4.4, 0.052, 10.0}},
}};

}  // namespace datafiles
