// The evaluations of the Python module: pionfit.model, bin_average, chisquare (with
// the ChiSquare result) and yields.
#pragma once

#include <pybind11/pybind11.h>

namespace pionpy {

void addevaluate(pybind11::module_& m);

}  // namespace pionpy
