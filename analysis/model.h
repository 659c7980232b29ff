// What the fit compares with the data: a Sanford-Wang form with seven parameters,
// at a point or averaged over a bin. Beside it, two pieces of kinematics the
// plot layers need: viewing a momentum from a frame that moves along the beam,
// and rescaling a bin value to the invariant cross-section.
//
// Units match the bin records (GeV/c, radians from the beam, barn/(GeV/c sr));
// the only particle mass involved is that of a charged pion.
#pragma once

#include <array>

#include "datafiles/bin.h"
#include "datafiles/modelparams.h"

namespace analysis {

inline constexpr double pionmass = 0.13957;             // GeV/c^2
inline constexpr double pionmass2 = 0.0194797849;       // stored, not computed
inline constexpr double halfpionmass2 = 0.00973989245;  // stored, not computed

// A model routine: value at pion momentum p, angle theta, beam momentum beam,
// with the seven parameters c (c_1, c_2, c_3, c_4, c_6, c_7, c_8).
using ModelFn = double (*)(double p, double theta, double beam, const double* c);

// The model at one point (P the beam momentum):
//   c1 * p^c2 * (1 - p/P) * exp(-c3 (p/P)^c4 - c6 theta (p - c7 P exp(c8 (cos theta - 1))))
// with the two powers of c4 taken separately. A pion cannot carry the whole beam
// momentum, so the value is 0 for p >= P.
double swmodel(double p, double theta, double beam, const double* c);

// Mean of the model over a 10 x 10 grid of cell midpoints of the bin (u over
// momentum in the outer loop, v over angle in the inner loop), times 0.01.
double binaverage(const datafiles::Bin& bin, ModelFn model, const double* c, int beam);

// m x integral from 0 to x of p^2 / E dp, in closed form.
double invintegral(double x);
// The factor that takes a value averaged over momenta a..b to the invariant
// form, E d3sigma/dp3 over the pion mass: the bin width divided by the growth
// of invintegral across the bin.
double invfactor(double a, double b);
// Boosts the longitudinal momentum in place: *pz becomes the value seen from a
// frame of rapidity phi along the beam (pt fixes the energy with *pz; it does
// not change itself).
void boostpz(double* pz, double pt, double phi);

// The ten grid fractions 0.05, 0.15, ..., 0.95 exactly as the bin average forms
// them (start at 0.05, add 0.1 while below 1).
const std::array<double, 10>& gridfractions();

}  // namespace analysis
