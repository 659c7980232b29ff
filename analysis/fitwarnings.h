// The warnings a fit's result calls for although the fit converged: a normalisation
// factor of a global fit pulled far from 1, and a parameter that ends on an upper end
// of its physical range that only caps it (paramlimits.h), where the data leave it
// unbounded. One list for every front end (pionfit's text and JSON, the Python
// module), formed from the result record alone.
#pragma once

#include <string>
#include <vector>

#include "analysis/fit.h"
#include "analysis/globalfit.h"
#include "numerics/lmfit.h"

namespace analysis {

// A factor whose pull (s - 1) / sigma exceeds this in absolute value is warned.
inline constexpr double defaultnormpulllimit = 3.0;

// The warnings of a single-set fit that ran within limits (seven entries, or empty for
// none): each parameter that ends on a cap of the physical limits (a bound equal to
// the cap of physicallimits(), not fixed), in parameter order. None for a fit that
// failed: its parameters are not a result.
std::vector<std::string> fitwarnings(const DataSetFit& fit,
                                     const std::vector<numerics::ParamLimit>& limits);

// The same for a global fit's shared parameters, then each factor whose pull exceeds
// pulllimit (> 0) in absolute value, in set order. None for a fit that did not
// converge.
std::vector<std::string> fitwarnings(const GlobalFit& fit,
                                     const std::vector<numerics::ParamLimit>& limits,
                                     double pulllimit = defaultnormpulllimit);

}  // namespace analysis
