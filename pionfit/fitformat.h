// Text and JSON forms of a fit's result record (analysis/fit.h), in the conventions
// of jsonnumbers.h: the text forms are aligned tables for people, the JSON values
// are serialised once by the caller.
#pragma once

#include <string>
#include <vector>

#include "analysis/fit.h"
#include "pionfit/jsonnumbers.h"

namespace pionfit {

// Text of one data set's fit in three parts: before the first step (what is fitted,
// from where, the start), one line per step, and after the last step (the
// parameters; when assessed the outcome, goodness of fit, parameters with errors,
// the correlation matrix and the fit yield).
std::string fitheadertext(const analysis::DataSetFit& fit, const std::string& source);
std::string fitsteptext(analysis::FitMethod method, const analysis::FitStep& step);
std::string fitresulttext(const analysis::DataSetFit& fit);

// {"momentum":P,"charge":"plus","iterations":N,"steps":[...],"params":[...]}, and when
// assessed "method", ("converged", "status" after newton), "edm", "chisquare",
// "bins", "ndf", "pvalue", "errors", "correlation", "yield" and "correlated".
Json fitjson(const analysis::DataSetFit& fit);

// Every data set at once: a table, one line per set, or {"fits":[...]}.
std::string fittableheader();
std::string fittableline(const analysis::DataSetFit& fit);
Json fitsjson(const std::vector<analysis::DataSetFit>& fits);

}  // namespace pionfit
