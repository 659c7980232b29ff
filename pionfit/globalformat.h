// Text and JSON forms of a global fit (globalrun.h) and of the yields from it, in the
// conventions of jsonnumbers.h.
//
// JSON of a fit: {"global":true, "charge", "sets":[{"momentum","bins","chisquare",
// "ndf"}], "names", "params", "errors", "norms":[{"momentum","sigma","factor","error",
// "pull"}], "covariance", "correlation", "chisquare", "ndf", "pvalue", "status",
// "converged", "atlimit", "fixed", "iterations", "edm", "start", "errorscale",
// "correlated", and after a search of several starts "minima" (fitformat.h,
// minimajson)}. "params" and "errors" hold the seven shared parameters (c_1 in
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
// The first line of the text: "global fit of pi+ at 3, 5 GeV/c (492 bins)" and what
// the fit was asked (normalisation, correlated errors, limits and fixes), no newline.
std::string globalfitheading(const GlobalRun& run);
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

// The notes on parameters a fit leaves without an error of their own besides the fixed
// ones: "c_8 has no effect on the chi-square at the result" per parameter without
// effect, and when there are errors one line that names those held on a bound or
// without effect, says where the others' errors come from and how to fix the held ones
// (--fix c_7=0 ...) to say so.
std::vector<std::string> errornotes(const numerics::FitResult& r,
                                    const std::vector<std::string>& names);

// The keys of the parameters held on a bound (atlimit), fixed, or held by the fit
// without an error of their own (noerror: on a bound or without effect; their errors
// are null in JSON), as the JSON outputs list them.
enum class HeldKind { atlimit, fixed, noerror };
Json heldjson(const numerics::FitResult& r, const std::vector<std::string>& keys, HeldKind kind);

// The HEPData submission's comment: what was fitted, with which version, to which data.
std::string hepdatacomment(const std::string& datadir);

}  // namespace pionfit
