// Derivatives of the production model swmodel with respect to its seven parameters,
// at a point and averaged over the bins of a prepared grid, for the Gauss-Newton fit
// and for the error of the fit yield.
//
// With f = swmodel(p, theta, P, c) and, where P > p,
//   d f / d c_1 = f / c_1 (formed without the division, so c_1 = 0 is fine)
//   d f / d c_2 = f ln p
//   d f / d c_3 = -f (p/P)^c_4
//   d f / d c_4 = -f c_3 (p/P)^c_4 ln(p/P)
//   d f / d c_6 = -f theta (p - P c_7 exp(c_8 (cos theta - 1)))
//   d f / d c_7 = f theta c_6 P exp(c_8 (cos theta - 1))
//   d f / d c_8 = f theta c_6 P c_7 exp(c_8 (cos theta - 1)) (cos theta - 1)
// and 0 where the model is 0 (P <= p, or a point where the model's front factor
// vanishes). The bin derivatives are means over the same 10 x 10 grid as binaverage;
// they agree with differences of binaverage to rounding, not bit for bit.
#pragma once

#include "analysis/swgrid.h"

namespace analysis {

// out[0 .. 6] = the derivatives of swmodel at pion momentum p (GeV/c), angle theta
// (rad), beam momentum beam (GeV/c), parameters c (7 values), in the order of c.
void swmodelgradient(double p, double theta, double beam, const double* c, double* out);

// For every bin k of the grid: averages[k] = the bin's model average (to rounding the
// same as binaverage) and jacobian[7 k + i] = its derivative by parameter i. averages
// holds g.cells.size() values, jacobian 7 times that; both belong to the caller.
// Runs on the calling thread: a data set takes a few hundred microseconds, and sharing
// it with the helper thread measured slower whenever other programs kept the
// processors busy.
void swgridjacobian(const SwGrid& g, const double* c, double* averages, double* jacobian);

}  // namespace analysis
