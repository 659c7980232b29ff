// Text and JSON forms of a fit's result record (analysis/fit.h), in the conventions
// of jsonnumbers.h: the text forms are aligned tables for people, the JSON values
// are serialised once by the caller.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/fit.h"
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

// {"momentum":P,"charge":"plus","iterations":N,"steps":[...],"params":[...],
// "names":["c_1",...],"units":["b/(GeV/c sr)","",...]}, and when assessed "method", ("converged",
// "status" after newton), "edm", "chisquare", "bins", "ndf", "pvalue", "errors", "correlation",
// "yield" and "correlated"; with fixed or bounded parameters "atlimit", "fixed" and "held"
// (those on a bound or without effect, whose errors are null); after a search of several
// starts "minima" (minimajson). "steps" are those of the usual start; when the minimum
// kept came from another ("beststart" above 0), "iterations" are that fit's.
Json fitjson(const analysis::DataSetFit& fit);

// What a search of several starts found, in one line: "16 starts: 2 other minima, the
// nearest 6.02 above", "16 starts: no other minimum", "16 starts: none converged",
// with "; the lowest from spread start 5" when the usual start did not reach it.
// Empty after the usual start alone (starts 1).
std::string minimatext(const numerics::MinimaFound& found);
// {"starts":N,"chisquares":[...],"beststart":K}: the starts run, the chi-square of
// each distinct minimum (ascending, the kept fit's first; empty when none converged)
// and the start the kept fit came from (0: the usual one). Null after the usual start
// alone, when the output leaves the key out.
Json minimajson(const numerics::MinimaFound& found);

// Every data set at once: a table of all fits, one row per set, its columns in
// blocks that fit into tablewidth characters; or the wide table, one line per set
// as each fit ends (a header, then the lines); or {"fits":[...]}.
inline constexpr std::size_t tablewidth = 100;
std::string fittable(const std::vector<analysis::DataSetFit>& fits);
std::string fitwideheader();
std::string fitwideline(const analysis::DataSetFit& fit);
Json fitsjson(const std::vector<analysis::DataSetFit>& fits);

// A value as people read it: to the precision of its error (foundation/roundtoerror.h)
// when the error is a positive finite number, else to six significant digits with an
// empty error.
foundation::RoundedValue shownvalue(double value, std::optional<double> error);

}  // namespace pionfit
