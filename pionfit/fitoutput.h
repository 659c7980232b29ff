// Text and JSON forms of the fits of newtonfit.h, in the conventions of output.h.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "numerics/lmfit.h"
#include "pionfit/newtonfit.h"

namespace pionfit {

// Text of one data set's Gauss-Newton fit: before the first step, one line per step.
std::string newtonheadertext(const SetFit& s, const std::string& source, const FitRequest& q);
std::string newtonsteptext(const numerics::FitIteration& step);
// After the fit (either method): outcome, goodness of fit, parameters with errors, the
// correlation matrix and the fit yield.
std::string setfootertext(const SetFit& s);

// The data set's JSON object without a line end: the viewer's fit's fields, then
// "method", "converged" (newton), "edm", "errors", "correlation", "ndf", "pvalue",
// "yield" and the rest.
std::string setjson(const SetFit& s);

// fit --all: a table, one line per data set, or {"fits":[...]} and a line end.
std::string alltableheader();
std::string alltableline(const SetFit& s);
std::string alljson(const std::vector<SetFit>& fits);

// The four header lines of the parameter file of a fitted data set.
std::array<std::string, 4> setfileheader(const SetFit& s, const std::string& datadir,
                                         const std::string& source);

}  // namespace pionfit
