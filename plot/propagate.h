// Standard deviation of a function of the seven model parameters from their
// covariance, by linear propagation through the gradient: sigma^2 = g^T C g. Used for
// the model's uncertainty band and for the error of the fit yield.
#pragma once

#include <array>
#include <functional>

#include "datafiles/modelparams.h"

namespace plot {

// Row-major 7 x 7 covariance of the parameters c_1, c_2, c_3, c_4, c_6, c_7, c_8, in
// the units of the parameters (c_1 in barn per GeV/c per steradian).
using Covariance = std::array<double, datafiles::nmodelparams * datafiles::nmodelparams>;

// The gradient of f at c by central differences. Parameter i moves by a thousandth
// of its standard deviation sqrt(C_ii): small against the scale on which the
// uncertainty matters, large against rounding. A parameter without variance gets a
// zero derivative (it cannot contribute).
datafiles::ModelParams gradient(const std::function<double(const datafiles::ModelParams&)>& f,
                                const datafiles::ModelParams& c, const Covariance& cov);

// sqrt(g^T C g) with g the gradient above; NaN when the quadratic form is negative
// (a covariance that is not positive semi-definite) or not finite.
double propagatedsigma(const std::function<double(const datafiles::ModelParams&)>& f,
                       const datafiles::ModelParams& c, const Covariance& cov);

}  // namespace plot
