// The fits of the Python module: pionfit.fit and pionfit.FitResult.
#pragma once

#include <pybind11/pybind11.h>

namespace pionpy {

void addfitting(pybind11::module_& m);

}  // namespace pionpy
