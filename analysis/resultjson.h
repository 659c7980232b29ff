// The one JSON form of every fit result record: a data set's fit (fit.h), several of
// them, and a global fit's run (fitrun.h). pionfit's --json prints these values and the
// Python module's to_dict() converts them, so both give the same keys with the same
// values. Numbers as analysis/jsonnumbers.h writes them.
//
// A data set's fit: {"momentum":P,"charge":"plus","iterations":N,"steps":[...],
// "params":[...],"names":["c1",...],"units":["b/(GeV/c sr)","",...]}, and when
// assessed "method", ("converged", "status" after newton), "edm", "chisquare", "bins",
// "ndf", "pvalue", "errors", "correlation", "yield" and "correlated"; with profile
// intervals "delta", "minos", "minosstatus", "minosrestarts"; with fixed or bounded
// parameters "atlimit", "fixed" and "held" (those on a bound or without effect, whose
// errors are null); after a search of several starts (newton) "minima" (minimajson),
// and last "warnings" (analysis/fitwarnings.h). "steps" are those of the usual start;
// when the minimum kept came from another ("beststart" above 0), "iterations" are that
// fit's.
//
// A global fit: {"global":true, "charge", "sets":[{"momentum","bins","chisquare",
// "ndf"}], "names", "params", "errors", "norms":[{"momentum","sigma","factor","error",
// "pull"}], "covariance", "correlation", "chisquare", "ndf", "pvalue", "status",
// "converged", "atlimit", "fixed", "held", "iterations", "edm", "start", "errorscale",
// "correlated", "warnings"} ("warning" without errors, the interval keys with them,
// "minima" after a search of several starts). "params" and
// "errors" hold the seven shared parameters (c_1 in barn/(GeV/c sr)) then the factors,
// named in "names"; a set's "ndf" is its number of bins.
//
// The full forms add what the command's output leaves out of the record, after its
// keys: every key above is kept as it is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/fit.h"
#include "analysis/fitrun.h"
#include "analysis/jsonnumbers.h"
#include "analysis/profilerun.h"
#include "numerics/multistart.h"
#include "numerics/profile.h"

namespace analysis {

Json fitjson(const DataSetFit& fit);
// {"fits":[...]}.
Json fitsjson(const std::vector<DataSetFit>& fits);
Json globalfitjson(const GlobalRun& run);

// fitjson and then "covariance", "start", "startchisquare", "warning" (null when there
// is none), "minos" (null without intervals), "minima" (null after the usual start
// alone) and "norms" (null); after steepest
// descent also "converged" (null) and "status" ("steepest descent").
Json fullfitjson(const DataSetFit& fit);
// globalfitjson and then "minos" (null without intervals) and "minima" (null after the
// usual start alone).
Json fullglobaljson(const GlobalRun& run);

// The yields of one charge: {"charge", "yields":[{"momentum","yield","error",
// "extrapolated"}], "datayields":[{"momentum","yield","error"}]} ("extrapolated": the
// momentum lies beyond those of the data sets fitted).
Json yieldjson(int sign, const std::vector<BeamYield>& yields, const std::vector<DataYield>& data);
// yieldjson of the charge, then "warnings" and "fit" (globalfitjson).
Json chargeyieldsjson(const ChargeYields& c);
// {"yields":[chargeyieldsjson per charge]}: pionfit yield --json.
Json yieldsjson(const std::vector<ChargeYields>& charges);

// A profile: {"fit", "param", "value", "error", "chisquare", "delta", "interval":
// [lower, upper], "intervalstatus", "restarts", "points": [{"value", "chisquare", "rise",
// "parabola", "status"}], "notes"}.
Json profilejson(const ProfileRun& r);

// Contours: {"fit", "params": [a, b], "values", "errors", "correlation", "chisquare",
// "restarts", "contours": [{"level", "delta", "points": [[x, y], ...], "status": [...],
// "missing": [{"angle", "status"}], "ellipse": [[x, y], ...]}]}, the Hessian ellipse
// of each level at contourellipsepoints points.
inline constexpr int contourellipsepoints = 96;
Json contourjson(const ContourRun& r);

// Toys: {"fit", "toys", "done", "failed", "seed", "profile", "delta", "params": [{"name",
// "truth", "toys", "pullmean", "pullmeanerror", "pullwidth", "pullwidtherror",
// "coverage", "coverageerror", "profiletoys", "profilecoverage",
// "profilecoverageerror"}], "seconds", "threads"}: the same seed gives the same values
// on any number of threads but under "seconds" and "threads".
Json toysjson(const ToysRun& r);

// The keys of the parameters held on a bound (atlimit), fixed, or held by the fit
// without an error of their own (noerror: on a bound or without effect; their errors
// are null in JSON).
enum class HeldKind { atlimit, fixed, noerror };
Json heldjson(const numerics::FitResult& r, const std::vector<std::string>& keys, HeldKind kind);

// Adds "delta", "minos": [[lower, upper], ...] the offsets of the profile interval's
// ends from the fitted value (null for a side not found), "minosstatus": [[lower,
// upper], ...] in the words of numerics::sidestatustext, and "minosrestarts" to o.
void addminosjson(Json& o, const numerics::ProfileErrors& e);

// What a search of several starts found: {"starts":N,"chisquares":[...],"beststart":K},
// the starts run, the chi-square of each distinct minimum (ascending, the kept fit's
// first; empty when none converged) and the start the kept fit came from (0: the usual
// one). Null after the usual start alone, when the outputs leave the key out.
Json minimajson(const numerics::MinimaFound& found);
// The offset of a side, or none when not found.
std::optional<double> sideoffset(const numerics::Crossing& side);

}  // namespace analysis
