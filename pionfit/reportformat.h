// Text and JSON forms of the report (analysis/summary.h), in the conventions of
// jsonnumbers.h.
#pragma once

#include <string>
#include <vector>

#include "analysis/summary.h"
#include "pionfit/jsonnumbers.h"

namespace pionfit {

// {"datasets":[{"momentum":3,"charge":"plus","bins":{...},"chisquare":{...},
// "yield":{...},"params":[...]}, ...]}; what needs parameters is null without them.
Json reportjson(const std::vector<analysis::SetSummary>& sets);

// A table of counts, chi-squares and yields, then one of the parameters.
std::string reporttext(const std::vector<analysis::SetSummary>& sets);

}  // namespace pionfit
