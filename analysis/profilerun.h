// The runs that work on a fit taken to its minimum, for every front end: the fit
// selected (one data set's or a global fit, converged, with errors) and the profile of
// its chi-square in one parameter, with the notes both front ends give.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/fit.h"
#include "analysis/fitrun.h"
#include "analysis/globalfit.h"
#include "numerics/lmfit.h"
#include "numerics/profile.h"
#include "numerics/toys.h"

namespace analysis {

// A converged fit with what profiling it needs.
struct SelectedFit {
    std::string what;  // "the fit of 8 GeV/c pi+", "the global fit of pi+ at 3, 5 GeV/c"
    std::vector<std::string> keys;   // per parameter: "c1" ... "c8", "s3" ... (the options')
    std::vector<std::string> names;  // per parameter, as tables show them
    std::shared_ptr<numerics::ResidualProblem> problem;
    numerics::FitOptions options;  // as the fit ran
    numerics::FitResult fit;       // converged, with errors
    double errorscale = 1.0;       // errors were multiplied by this (scaled errors)
    numerics::Refit refit;         // the fit again from other parameters, with errors
    // Another problem of the same chi-square, for a thread of its own; made on the
    // calling thread.
    std::function<std::unique_ptr<numerics::ResidualProblem>()> another;
};

// The fit of one data set (label "8 GeV/c pi+"), run with settings on problem made from
// bins (which outlives the result), as a SelectedFit; RunError when it did not converge
// or has no errors.
SelectedFit selectedone(const DataSetFit& f, std::shared_ptr<DataSetProblem> problem,
                        const datafiles::BinList* bins, const FitSettings& settings,
                        const std::string& label,
                        std::function<std::unique_ptr<numerics::ResidualProblem>()> another);

// A global fit run with settings (its limits those of the run) as a SelectedFit;
// RunError when it did not converge or has no errors.
SelectedFit selectedglobal(const GlobalRun& run, GlobalSettings settings,
                           std::function<std::unique_ptr<numerics::ResidualProblem>()> another);

// What a restart from a lower minimum says: "<finder> found a chi-square below the
// fit's <before>: the fit was restarted from there" (finder: "profiling", "a ray", ...).
std::string restartnote(const std::string& finder, double before);

// The notes under a table of profile intervals: each restart, and each side not found,
// named by parameter.
std::vector<std::string> minosnotes(const numerics::ProfileErrors& e,
                                    const std::vector<std::string>& names);

// Takes the minimum that profiling ended with into f: each restart from a lower minimum
// told through tell (restartnote, what found it named by finder); RunError when the
// last restarted fit did not converge.
void takerestarted(SelectedFit& f, numerics::FitResult minimum, const std::vector<double>& before,
                   const std::string& finder, const std::function<void(const std::string&)>& tell);

// The index of the parameter named key ("c2", "c_2", "s5"), or RequestError naming the
// ones there are, after option ("--param", "param").
int selectedparameter(const SelectedFit& f, const std::string& key, const std::string& option);

// What a profile is asked: the parameter, the number of points, and the values
// profiled (none: the value -/+ 3 errors), each cut to the parameter's limits; the rise
// of the interval marked. The names of the arguments and the range as given word the
// refusals.
struct ProfileAsk {
    std::string param;  // "c2", "s5"
    int points = 21;    // 2 or more
    std::optional<std::pair<double, double>> range;
    double delta = 1.0;
    std::string paramoption = "--param";
    std::string rangeoption = "--range";
    std::string rangetext;  // the range as given, for the refusals
};

struct ProfileRun {
    SelectedFit fit;
    int k = 0;           // the parameter profiled
    double delta = 1.0;  // the rise of the interval marked
    std::vector<double> values;
    std::vector<numerics::ProfilePoint> points;  // at values
    numerics::ProfileInterval interval;
    int restarts = 0;                // fits restarted from a lower minimum found on the way
    std::vector<std::string> notes;  // what was cut or found on the way
    double value() const { return fit.fit.params[std::size_t(k)]; }
    double error() const { return fit.fit.errors[std::size_t(k)]; }
};

// Profiles fit as asked. A parameter held fixed, a range of no points within the
// limits, or values the model cannot be evaluated at within a range given are a
// RequestError; the same from the fit's own errors a RunError. Each restart from a lower
// minimum is told through tell.
ProfileRun runprofile(SelectedFit fit, const ProfileAsk& ask,
                      const std::function<void(const std::string&)>& tell);

// The rise of the two-parameter chi-square whose region has the probability of a
// one-parameter interval of `level` standard errors: 2.30 for 1, 6.18 for 2.
double contourdelta(double level);

// The points of a contour on the curve (found, or at a limit), as (x, y).
std::vector<std::pair<double, double>> contourcurve(const numerics::Contour& c);

// What a contour is asked: two parameters, the levels in standard errors of one
// parameter; the name of the argument words the refusals.
struct ContourAsk {
    std::vector<std::string> params;  // two names
    std::vector<double> levels = {1.0, 2.0};
    std::string paramsoption = "--params";
};

struct ContourRun {
    SelectedFit fit;  // after any restart
    int a = 0, b = 0;
    std::vector<double> levels;
    numerics::Contours contours;  // one per level
};

// Traces the contours of fit as asked (numerics::profilecontours). Not two different
// parameters, or one fixed or on its limit, is a RequestError; each restart from a
// lower minimum found on a ray is told through tell.
ContourRun runcontour(SelectedFit fit, const ContourAsk& ask,
                      const std::function<void(const std::string&)>& tell);

// What toy experiments of a fit are asked.
struct ToysAsk {
    int n = 1000;     // toys
    int threads = 0;  // 0: every core
    std::uint64_t seed = 1;
    bool profile = false;  // the profile intervals of each toy too
    double delta = 1.0;    // at this rise
};

struct ToysRun {
    SelectedFit fit;
    numerics::ToySettings settings;
    numerics::ToyRun run;
    double seconds = 0.0;  // the time the toys took
};

// The settings of the toys asked: no more threads than toys or cores (a larger number
// asked is lowered, told through tell as "toys: 4 threads instead of the 9 asked for
// (4 cores)").
numerics::ToySettings toysettings(const ToysAsk& ask,
                                  const std::function<void(const std::string&)>& tell);

// Runs the toys of fit (numerics::runtoys) with settings (toysettings), each thread on
// a problem of its own from fit.another(), all made on the calling thread. progress sees
// the number done, stop ends the run early; both may be empty.
ToysRun runtoys(SelectedFit fit, const numerics::ToySettings& settings,
                const std::function<void(int)>& progress, const std::function<bool()>& stop);

}  // namespace analysis
