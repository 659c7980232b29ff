// The model's parameters as people and outputs name them: label, unit and role of
// each, and the formula that model.h computes, in plain text. One place, so that the
// help, the text and JSON outputs and the manual say the same.
#pragma once

#include <array>

#include "datafiles/modelparams.h"

namespace analysis {

struct ParamInfo {
    const char* name;     // the label the viewer shows: "c_1" ... "c_8" (no c_5)
    const char* unit;     // of the value as the programs hold it; "" for a pure number
    const char* meaning;  // its role in the formula
};

// Momenta p and P enter the formula as numbers of GeV/c and the angle as radians, so
// c_6 carries the inverse of both; c_1 is in barn here, while the parameter files
// give it in millibarn (fileunit).
inline constexpr std::array<ParamInfo, datafiles::nmodelparams> paraminfo = {{
    {"c_1", "b/(GeV/c sr)", "normalisation"},
    {"c_2", "", "power of p"},
    {"c_3", "", "weight of the (p/P)^c_4 term of the exponent"},
    {"c_4", "", "power of p/P in that term"},
    {"c_6", "1/(GeV/c rad)", "angular slope"},
    {"c_7", "", "fraction of the beam momentum in the angular term"},
    {"c_8", "", "rate of the angular cut-off"},
}};

// The unit of c_1 in the parameter files (and of the forward results' values).
inline constexpr const char* fileunit = "mb/(GeV/c sr)";

// d2sigma/dp dOmega of a pion of momentum p (GeV/c) at theta (rad) from a beam of
// momentum P, as swmodel computes it (model.h), in ASCII: front x exp(exponent).
inline constexpr const char* modelfront = "c_1 p^c_2 (1 - p/P)";
inline constexpr const char* modelexponent =
    "-c_3 (p/P)^c_4 - c_6 theta (p - c_7 P exp(c_8 (cos theta - 1)))";

}  // namespace analysis
