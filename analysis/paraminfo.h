// The model's parameters as the outputs name them: name, unit and role of each, and
// the formula that model.h computes, in plain text. One place, so that the help, the
// text and JSON outputs and the manual say the same.
#pragma once

#include <array>
#include <string>

#include "datafiles/modelparams.h"

namespace analysis {

// "c3" for parameter 2 (there is no c5): the one name of a parameter in every output
// of pionfit, pionfit-plot and the module (text, JSON, messages, HEPData) and in the
// options. The viewer labels its own overlay "c_1=..." (viewer/overlays.cpp) and the
// plot pages typeset c₁; both stay so, as do the column headers and comment lines of
// the parameter files (pionfit/paramfile.cpp, datafiles/importfolder.cpp), whose
// format is read by other programs.
inline std::string paramkey(int i) {
    return std::string(1, 'c').append(std::to_string(datafiles::paramlabel(i)));
}

struct ParamInfo {
    const char* unit;     // of the value as the programs hold it; "" for a pure number
    const char* meaning;  // its role in the formula
};

// Momenta p and P enter the formula as numbers of GeV/c and the angle as radians, so
// c6 carries the inverse of both; c1 is in barn here, while the parameter files
// give it in millibarn (fileunit).
inline constexpr std::array<ParamInfo, datafiles::nmodelparams> paraminfo = {{
    {"b/(GeV/c sr)", "normalisation"},
    {"", "power of p"},
    {"", "weight of the (p/P)^c4 term of the exponent"},
    {"", "power of p/P in that term"},
    {"1/(GeV/c rad)", "angular slope"},
    {"", "fraction of the beam momentum in the angular term"},
    {"", "rate of the angular cut-off"},
}};

// The unit of c1 in the parameter files (and of the forward results' values).
inline constexpr const char* fileunit = "mb/(GeV/c sr)";

// d2sigma/dp dOmega of a pion of momentum p (GeV/c) at theta (rad) from a beam of
// momentum P, as swmodel computes it (model.h), in ASCII: front x exp(exponent).
inline constexpr const char* modelfront = "c1 p^c2 (1 - p/P)";
inline constexpr const char* modelexponent =
    "-c3 (p/P)^c4 - c6 theta (p - c7 P exp(c8 (cos theta - 1)))";

}  // namespace analysis
