// Units as published tables write them, turned into the factors that take their
// numbers to the import's units: GeV/c for momenta, radians for angles, barn per
// GeV/c per radian or per steradian for cross-sections.
//
// Case and spaces do not matter ("GeV/c", "GEV/C", "gev / c"); "µ" (as UTF-8
// micro or Greek mu sign) and "MU" and "U" all mean micro.
//
//   momentum units        GEV/C, GEV (c = 1), MEV/C, MEV
//   angle units           RAD, MRAD, DEG
//   cross-section units   AREA/(MOMENTUM*ANGLE), AREA/(ANGLE*MOMENTUM) or
//                         AREA/MOMENTUM/ANGLE, with AREA one of B, MB, UB, NB
//                         and ANGLE one of SR (per steradian) or RAD, MRAD, DEG
//                         (per unit of polar angle); for example B/(GEV/C*SR),
//                         MB/(GEV/C*RAD), MUB/(GEV*SR)
#pragma once

#include <optional>
#include <string_view>

#include "datafiles/importset.h"

namespace datafiles {

// The factor to GeV/c of a momentum unit; nothing when the text is none.
std::optional<double> momentumfactor(std::string_view units);

// The factor to radians of an angle unit; nothing when the text is none.
std::optional<double> anglefactor(std::string_view units);

// A cross-section unit; its text is the one given. Nothing when the text is none.
std::optional<XsUnit> parsexsunit(std::string_view units);

// The --unit option: an AREA as above ("b", "mb", "ub" or "µb", "nb"), optionally followed by
// "/rad" or "/sr"; without them each table keeps its own per rad or per sr.
std::optional<UnitOverride> parseunitoption(std::string_view text);

}  // namespace datafiles
