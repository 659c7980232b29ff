// The parameters the import writes into every data set's parameter file: starting
// values for a fit, the same for every import, never fitted to the data imported.
// The parameter files say so in their header, and the README gives the table.
//
// They are the parameters the synthetic sample is generated from
// (tools/sampledata/sampleparams.h): of the size fitted to pion production by
// protons on heavy targets at these beam momenta, so that the viewer shows a model
// of the right scale and shape at once and a fit has a reasonable start. They are
// not tuned to any data: on the published tantalum tables the least-squares fit
// (pionfit fit --method newton) from them converges for some data sets and runs
// off along a direction the data do not fix for others (the README says which).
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
