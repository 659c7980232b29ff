// The importer of published tables in the Python module: pionfit.import_tables.
#pragma once

#include <pybind11/pybind11.h>

namespace pionpy {

void addimporting(pybind11::module_& m);

}  // namespace pionpy
