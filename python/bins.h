// Bins handed in from Python: a structured array (a DataSet's .bins) or a mapping of
// arrays (a dict, a pandas DataFrame) with the fields pmin, pmax (GeV/c), thmin, thmax
// (rad) and, where values are needed, value and error (barn/(GeV/c sr)).
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "datafiles/bin.h"

namespace pionpy {

// The bins in the order given, beam momentum and charge left 0. Each field a 1-D
// array of real numbers, all of one length: TypeError for a missing field or one that
// is not numbers, ValueError for lengths or shapes that do not agree, for a value that
// is not finite, or for an empty range (0 <= pmin < pmax, 0 <= thmin < thmax), naming
// the bin. w and e stay 0 without withvalues.
std::vector<datafiles::Bin> readbins(pybind11::handle bins, bool withvalues);

}  // namespace pionpy
