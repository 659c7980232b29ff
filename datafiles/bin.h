// The record all data readers produce: a rectangle in pion momentum and polar
// angle with its measured d2sigma/dp dOmega, tagged with beam momentum and charge,
// and the growing list that gathers the records of every file.
//
// Whatever the file used, a record holds GeV/c, radians measured from the beam
// and barn/(GeV/c sr); each reader converts while it reads.
// A bin covers pmin <= p < pmax and thmin <= theta < thmax for lookups by point.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/growarray.h"

namespace datafiles {

struct Bin {
    double pmin;        // lower edge of the pion momentum range, GeV/c
    double pmax;        // upper edge, GeV/c
    double thmin;       // lower edge of the polar-angle range, rad
    double thmax;       // upper edge, rad
    double w;           // d2sigma/dp dOmega, barn/(GeV/c sr)
    double e;           // error of w, same unit
    std::int32_t gevc;  // beam momentum, GeV/c: 3, 5, 8 or 12
    std::int8_t sign;   // pion charge: 0 pi+, 1 pi-
};

// All bins in reading order: LAS bins first, then forward bins. Nothing removes or
// reorders bins; the order decides sums and lookups that walk from the end.
using BinList = foundation::GrowArray<Bin>;

// Beam momenta in GeV/c by index.
inline constexpr std::array<std::int32_t, 4> momenta{3, 5, 8, 12};

// The charge word used in file names and texts: "plus" for 0, "minus" for 1.
inline const char* chargeword(int sign) {
    return sign == 0 ? "plus" : "minus";
}

}  // namespace datafiles
