// The seven-parameter Sanford-Wang production model, its mean over a bin, and the
// small kinematic functions of the plot: the boost along the beam and the factor
// that turns a bin value into its invariant form.
//
// Momenta in GeV/c, angles in radians from the beam axis, cross-sections in barn
// per GeV/c per steradian; every mass is the charged pion's.
#pragma once

#include <array>

#include "datafiles/bin.h"
#include "datafiles/modelparams.h"

namespace analysis {

inline constexpr double pionmass = 0.13957;            // GeV/c^2
inline constexpr double pionmass2 = 0.0194797849;      // stored, not computed
inline constexpr double halfpionmass2 = 0.00973989245; // stored, not computed

// A model routine: value at pion momentum p, angle theta, beam momentum beam,
// with the seven parameters c (c_1, c_2, c_3, c_4, c_6, c_7, c_8).
using ModelFn = double (*)(double p, double theta, double beam, const double* c);

// c_1 p^c_2 (1 - p/P) exp(-c_3 p^c_4 P^-c_4 - theta c_6 (p - P c_7 exp(c_8 (cos theta - 1))));
// 0 unless P > p.
double swmodel(double p, double theta, double beam, const double* c);

// Mean of the model over a 10 x 10 grid of cell midpoints of the bin (u over
// momentum in the outer loop, v over angle in the inner loop), times 0.01.
double binaverage(const datafiles::Bin& bin, ModelFn model, const double* c, int beam);

// m x integral from 0 to x of p^2 / E dp, in closed form.
double invintegral(double x);
// (b - a) / (invintegral(b) - invintegral(a)): a bin value times this is its
// invariant cross-section divided by the pion mass.
double invfactor(double a, double b);
// Replaces *pz by its value after a boost of rapidity phi along the beam.
void boostpz(double* pz, double pt, double phi);

// The ten grid fractions 0.05, 0.15, ..., 0.95 exactly as the bin average forms
// them (start at 0.05, add 0.1 while below 1).
const std::array<double, 10>& gridfractions();

}  // namespace analysis
