// Text forms of a global fit (globalrun.h) and text and JSON forms of the yields from
// it, in the conventions of jsonnumbers.h; the JSON of the fit is the record's own
// (analysis/resultjson.h), the same for the module.
#pragma once

#include <string>
#include <vector>

#include "analysis/globalfit.h"
#include "analysis/resultjson.h"
#include "pionfit/globalrun.h"
#include "pionfit/jsonnumbers.h"

namespace pionfit {

std::string globalfittext(const GlobalRun& run);
// The first line of the text: "global fit of pi+ at 3, 5 GeV/c (492 bins)" and what
// the fit was asked (normalisation, correlated errors, limits and fixes), no newline.
std::string globalfitheading(const GlobalRun& run);
using analysis::globalfitjson;

// The yields of one charge: a table of beam momentum, yield and error, with the data
// yields of the sets; JSON {"charge", "yields":[{"momentum","yield","error",
// "extrapolated"}], "datayields":[{"momentum","yield","error"}]} ("extrapolated": the
// momentum lies beyond those of the data sets fitted).
using analysis::DataYield;
std::string yieldtext(int sign, const std::vector<analysis::BeamYield>& yields,
                      const std::vector<DataYield>& data);
using analysis::yieldjson;

// "c3 at its upper limit 100", one per parameter held on a bound, and "c2 fixed at
// 1.5" per fixed one, for the output and the warnings of a fit that has some.
std::vector<std::string> limitnotes(const numerics::FitResult& r,
                                    const std::vector<std::string>& names);

// The notes on parameters a fit leaves without an error of their own besides the fixed
// ones: "c8 has no effect on the chi-square at the result" per parameter without
// effect, and when there are errors one line that names those held on a bound or
// without effect, says where the others' errors come from and how to fix the held ones
// (--fix c7=0 ...) to say so.
std::vector<std::string> errornotes(const numerics::FitResult& r,
                                    const std::vector<std::string>& names);

using analysis::heldjson;
using analysis::HeldKind;

// The HEPData submission's comment: what was fitted, with which version, to which data.
std::string hepdatacomment(const std::string& datadir);

}  // namespace pionfit
