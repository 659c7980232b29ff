// The one converter from the library's JSON values (analysis/jsonnumbers.h) to Python
// objects, so that every dict the module gives (to_dict()) is the JSON of pionfit's
// --json turned into Python: null None, true and false bool, numbers int or float,
// strings str, arrays list, objects dict in their order.
#pragma once

#include <pybind11/pybind11.h>

#include "analysis/jsonnumbers.h"

namespace pionpy {

pybind11::object topython(const analysis::Json& value);

}  // namespace pionpy
