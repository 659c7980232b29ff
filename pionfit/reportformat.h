// Text and JSON forms of the report (analysis/summary.h), in the conventions of
// jsonnumbers.h.
#pragma once

#include <string>
#include <vector>

#include "analysis/summary.h"
#include "pionfit/jsonnumbers.h"

namespace pionfit {

// {"datasets":[{"momentum":3,"charge":"plus","bins":{...},"chisquare":{...},
// "yield":{...},"params":[...],"nodata":false}, ...],"names":["c1",...],"units":[...]};
// what needs parameters is null without them, the yields without a probability map,
// and every chi-square and yield of a set with "nodata": true (its data missing, or
// without a bin). "names" and "units" are those of every "params"; "synthetic" is
// true for the synthetic sample (datafiles/synthetic.h).
Json reportjson(const std::vector<analysis::SetSummary>& sets, bool synthetic);

// A table of counts, chi-squares and yields ("-" where the JSON has null, and "(no
// data)" after the row of a set without data), then one of the parameters and the
// unit of c_1, every number to six significant digits (none has an error); for the
// synthetic sample a last line that says so.
std::string reporttext(const std::vector<analysis::SetSummary>& sets, bool synthetic);

}  // namespace pionfit
