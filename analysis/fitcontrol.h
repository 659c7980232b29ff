// What a fit holds and bounds of the model's seven parameters, and where it starts
// under that: one place for pionfit's fit control options and the Python module's
// fit, so that both move a start alike and say so in the same words.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/globalfit.h"
#include "analysis/paraminfo.h"
#include "datafiles/modelparams.h"
#include "numerics/lmfit.h"

namespace analysis {

struct ParamControl {
    std::vector<numerics::ParamLimit> limits;  // empty when nothing is asked
    std::vector<std::optional<double>> fixed;  // per parameter: the value held, if any
};

// The names of a global fit's parameters: "c1" ... "c8", then "s3" ... for the
// factors (s and the beam momentum of the factor's set).
std::vector<std::string> globalkeys(const GlobalFit& fit);

// "0:100", "0:" (open above), ":5": a range as the options write it.
std::string rangetext(const numerics::ParamLimit& l);

// The start under the control: the fixed values written in, every other parameter
// outside its bounds moved onto the nearer one, each move told ("c7 of <what> starts
// at 1.2, outside its limits 0:1; the fit starts from 1"); tell may be empty.
datafiles::ModelParams controlledstart(const ParamControl& c, datafiles::ModelParams start,
                                       const std::string& what,
                                       const std::function<void(const std::string&)>& tell);

// Where a global fit starts from the data sets' parameter files: the candidate whose
// global chi-square, with each candidate under the control (moved in silence), is
// lowest (beststart); none when no candidate gives a finite one.
std::optional<std::size_t> bestcontrolledstart(GlobalProblem& problem, const ParamControl& c,
                                               const std::vector<datafiles::ModelParams>& starts);

}  // namespace analysis
