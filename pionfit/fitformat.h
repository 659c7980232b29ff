// Text and JSON forms of a fit's result record (analysis/fit.h), in the conventions
// of jsonnumbers.h: the text forms are aligned tables for people, the JSON values
// are serialised once by the caller.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/fit.h"
#include "analysis/resultjson.h"
#include "foundation/roundtoerror.h"
#include "pionfit/jsonnumbers.h"

namespace pionfit {

// Text of one data set's fit in three parts: before the first step (what is fitted,
// from where, the start), one line per step (what the step did in a word: moved,
// stalled or flat), and after the last step (the parameters; when assessed the
// outcome, goodness of fit, parameters with errors and units, the correlation matrix
// and the fit yield).
//
// Text shows each value with an error to the precision of that error (the Particle
// Data Group's rounding, foundation/roundtoerror.h) and a value without one to six
// significant digits; JSON keeps every digit.
std::string fitheadertext(const analysis::DataSetFit& fit, const std::string& source);
std::string fitsteptext(analysis::FitMethod method, const analysis::FitStep& step);
std::string fitresulttext(const analysis::DataSetFit& fit);

// The JSON of the record (analysis/resultjson.h), the same for the module.
using analysis::fitjson;
using analysis::fitsjson;

// What a search of several starts found, in one line: "16 starts: 2 other minima, the
// nearest 6.02 above", "16 starts: no other minimum", "16 starts: none converged",
// with "; the lowest from spread start 5" when the usual start did not reach it.
// Empty after the usual start alone (starts 1).
std::string minimatext(const numerics::MinimaFound& found);
// Its JSON: analysis::minimajson (analysis/resultjson.h).

// Every data set at once: a table of all fits, one row per set, its columns in
// blocks that fit into tablewidth characters; or the wide table, one line per set
// as each fit ends (a header, then the lines); or fitsjson's {"fits":[...]}.
inline constexpr std::size_t tablewidth = 100;
std::string fittable(const std::vector<analysis::DataSetFit>& fits);
std::string fitwideheader();
std::string fitwideline(const analysis::DataSetFit& fit);

// A value as people read it: to the precision of its error (foundation/roundtoerror.h)
// when the error is a positive finite number, else to six significant digits with an
// empty error.
foundation::RoundedValue shownvalue(double value, std::optional<double> error);

}  // namespace pionfit
