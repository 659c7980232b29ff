// The model a fit drew for one data set, and the standard deviation of that model at
// a point from the fit's covariance: the width of the ±1σ band behind the curve.
//
// A set of a global fit may carry a normalisation factor s, one more fitted parameter:
// its model is then s times the production model, and the band is of that product,
// with the factor's covariance with the shared parameters included:
//   d(s f)/d c_i = s df/dc_i,   d(s f)/d s = f.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "datafiles/modelparams.h"

namespace numerics {
struct FitResult;
}

namespace plot {

// The factor a set's model is multiplied by, and where it sits among the fit's
// parameters (after the seven shared ones); index -1: no fitted factor (the fit's
// parameters are the seven alone, factor 1).
struct ModelScale {
    double factor = 1.0;
    int index = -1;
};

// The gradient of factor x model by every parameter of a fit with nparams parameters,
// from the model's value and its gradient by the seven model parameters (modelgradient,
// 7 values); the entries of other sets' factors are 0.
std::vector<double> scaledgradient(std::span<const double> modelgradient, double model,
                                   const ModelScale& scale, int nparams);

// The standard deviation of factor x swmodel(p, theta, beam, c) (units of the model,
// barn/(GeV/c sr)), p in GeV/c, theta in rad, from fit's covariance; none without
// errors, when the covariance does not hold the parameters, or when the variance is
// not a finite number of at least 0.
std::optional<double> bandsigma(double p, double theta, double beam,
                                const datafiles::ModelParams& c, const ModelScale& scale,
                                const numerics::FitResult& fit);

}  // namespace plot
