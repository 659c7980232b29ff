// Text and JSON forms of a global fit (globalrun.h) and of the yields from it, in the
// conventions of jsonnumbers.h.
//
// JSON of a fit: {"global":true, "charge", "sets":[{"momentum","bins","chisquare",
// "ndf"}], "names", "params", "errors", "norms":[{"momentum","sigma","factor","error",
// "pull"}], "covariance", "correlation", "chisquare", "ndf", "pvalue", "status",
// "converged", "atlimit", "fixed", "iterations", "edm", "start", "errorscale",
// "correlated"}. "params" and "errors" hold the seven shared parameters (c_1 in
// barn/(GeV/c sr)) then the factors, named in "names"; a parameter held fixed or on a
// bound has error 0 and zero rows in the matrices. A set's "ndf" is its number of
// bins: the shared parameters belong to no one set.
#pragma once

#include <string>
#include <vector>

#include "analysis/globalfit.h"
#include "pionfit/globalrun.h"
#include "pionfit/jsonnumbers.h"

namespace pionfit {

std::string globalfittext(const GlobalRun& run);
Json globalfitjson(const GlobalRun& run);

// The yields of one charge: a table of beam momentum, yield and error, with the data
// yields of the sets; JSON {"charge", "yields":[{"momentum","yield","error",
// "extrapolated"}], "datayields":[{"momentum","yield","error"}]} ("extrapolated": the
// momentum lies beyond those of the data sets fitted).
struct DataYield {
    int gevc = 0;
    double value = 0.0;  // from the set's measured bins
    double error = 0.0;  // its standard error, from the bins' errors
};
std::string yieldtext(int sign, const std::vector<analysis::BeamYield>& yields,
                      const std::vector<DataYield>& data);
Json yieldjson(int sign, const std::vector<analysis::BeamYield>& yields,
               const std::vector<DataYield>& data);

// "c_3 at its upper limit 100", one per parameter held on a bound, and "c_2 fixed at
// 1.5" per fixed one, for the output and the warnings of a fit that has some.
std::vector<std::string> limitnotes(const numerics::FitResult& r,
                                    const std::vector<std::string>& names);

// The HEPData submission's comment: what was fitted, with which version, to which data.
std::string hepdatacomment(const std::string& datadir);

}  // namespace pionfit
