// The fit control of pionfit.fit read from Python: fix, limits and norm as the
// options of pionfit fit read them (--fix, --limit and --limits, --norm and
// --norm-file), into the library's analysis::ParamControl and normalisation errors.
//
//   fix     {"c3": 5.0} holds c_3 at 5 (c_1 in barn/(GeV/c sr)); {"c3": None}, or a
//           set or list of names, holds it at its starting value
//   limits  {"c3": (0, 100), "c7": (None, 1)}: a range per parameter, None for an open
//           side; or "physical" for every parameter's physical range, which a fix of
//           a parameter replaces (pionfit.physical_limits() gives them as a dict)
//   norm    a normalisation error for every data set of a global fit (0.05 for 5 %),
//           "free" (or math.inf) for a factor without a penalty, or a dict from beam
//           momentum to either (a set not in it has no factor)
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <vector>

#include "analysis/fitcontrol.h"

namespace pionpy {

// TypeError or ValueError naming the argument for anything else.
analysis::ParamControl paramcontrol(pybind11::handle fix, pybind11::handle limits);

// The normalisation error of each beam momentum given; none for None.
std::vector<std::optional<double>> normsigmas(pybind11::handle norm,
                                              const std::vector<int>& momenta);

// pionfit.physical_limits.
void addfitcontrol(pybind11::module_& m);

}  // namespace pionpy
