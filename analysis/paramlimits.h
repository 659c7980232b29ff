// The physical ranges of the production model's parameters, for fits that must give a
// physical answer rather than whatever minimum the data allow.
//
// On some data sets the chi-square keeps falling while a parameter runs off to a
// value no cross-section can have (c_3 = 1e17, c_1 = 1e10, c_7 < 0): the seven
// parameters are strongly correlated, and the data leave some combinations free. The
// bounds below keep each parameter where the form still describes pion production.
// With the model (model.h)
//   c1 * p^c2 * (1 - p/P) * exp(-c3 (p/P)^c4 - c6 theta (p - c7 P exp(c8 (cos theta - 1))))
// they are:
//   c_1  0 ... 100 barn/(GeV/c sr): a cross-section is not negative; the measured ones
//        on tantalum are a few barn per GeV/c per sr, so 100 lies far above any
//        value the data can ask for, and only stops c_1 trading itself against c_2 and
//        c_3 without end;
//   c_2  0 ... 5: with c_2 > 0 the cross-section vanishes as p -> 0, as phase space
//        makes it; a rise steeper than p^5 from zero has never been seen;
//   c_3  0 ... 100: the factor exp(-c_3 (p/P)^c_4) may only suppress fast pions, never
//        enhance them; at 100 it takes e^-100 at p = P, more than any spectrum needs;
//   c_4  0 ... 5: the suppression grows with p/P; beyond a power of 5 it is a step
//        rather than a fall-off;
//   c_6  0 ... 20: the cross-section falls with angle; at 20 per GeV/c a 1 GeV/c pion
//        falls by e within 0.05 rad, already narrower than the forward bins;
//   c_7  0 ... 1: c_7 P is the momentum where the angular fall-off is centred, a
//        momentum between zero and the beam's;
//   c_8  0 ... 30: exp(c_8 (cos theta - 1)) moves that centre down with angle, never
//        up; at 30 it is down to a sixth by the first LAS angle (0.35 rad) and to half
//        a percent by 0.6 rad, so the centre has left the measured angles and a larger
//        c_8 would only run off in the forward cone.
// Every lower end, 0, is a physical boundary, and so is c_7 = 1 (the beam momentum).
// The other upper ends are caps: chosen far beyond what any spectrum needs, they stop
// a parameter the data leave free, so a fit that ends on one has not measured it.
#pragma once

#include <vector>

#include "numerics/lmfit.h"

namespace analysis {

// Where a search for the lowest minimum (numerics/multistart.h) spreads its starts
// along a parameter whose bounds leave a side open, in the order of ModelParams: the
// ranges where the fits of the measured sets end, with room, rather than all a
// cross-section could do:
//   c_1  0 ... 10 barn/(GeV/c sr), a few times the largest measured cross-section;
//   c_2, c_4  0 ... 3;  c_3  0 ... 20;  c_6  0 ... 10;  c_7  0 ... 1;  c_8  0 ... 20.
// A start outside them is not wrong, only rarely useful.
inline std::vector<numerics::ParamLimit> plausibleranges() {
    return {{false, 0.0, 10.0}, {false, 0.0, 3.0}, {false, 0.0, 20.0}, {false, 0.0, 3.0},
            {false, 0.0, 10.0}, {false, 0.0, 1.0}, {false, 0.0, 20.0}};
}

// The seven physical ranges of the opening comment, in the order of ModelParams.
inline std::vector<numerics::ParamLimit> physicallimits() {
    return {{false, 0.0, 100.0}, {false, 0.0, 5.0}, {false, 0.0, 100.0}, {false, 0.0, 5.0},
            {false, 0.0, 20.0},  {false, 0.0, 1.0}, {false, 0.0, 30.0}};
}

// Whether the upper end of parameter i's range (ModelParams order) is a cap rather
// than a physical boundary.
inline bool physicalcap(int i) {
    return i != 5;
}

}  // namespace analysis
