// Standard deviation of a quantity computed from the seven model parameters, by linear
// propagation of their covariance: sigma^2 = g^T C g with g the quantity's gradient by
// the parameters. Used for the model's uncertainty band and the error of the fit yield.
#pragma once

#include <array>

#include "datafiles/modelparams.h"

namespace plot {

// Row-major 7 x 7 covariance of the parameters c_1, c_2, c_3, c_4, c_6, c_7, c_8, in
// the units of the parameters (c_1 in barn per GeV/c per steradian).
using Covariance = std::array<double, datafiles::nmodelparams * datafiles::nmodelparams>;

// sqrt(g^T C g) for the gradient g (units of the quantity per unit of each parameter);
// NaN when the form is negative (a covariance that is not positive semi-definite) or
// not finite.
double propagatedsigma(const datafiles::ModelParams& gradient, const Covariance& cov);

}  // namespace plot
