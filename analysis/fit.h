// Fits of the production model to one data set, by either method, with one result
// record for both.
//
// steepest: the viewer's fit, exactly as the viewer runs it (the objective of
//           objective.h over every bin of the set, its numerical gradient, steepest
//           descent), for a given number of iterations; it lowers the chi-square but
//           stops short of the minimum.
// newton:   the damped Gauss-Newton (Levenberg-Marquardt) fit of numerics/lmfit.h on
//           the set's residuals (datasetfit.h), to the minimum within a tolerance,
//           from several starts, keeping the lowest minimum (settings.starts).
//
// After either, on request (always after newton): the goodness of fit, the parameter
// errors and correlations at the result, and, given the probability map, the fit
// yield with its error. Nothing here prints or reads files; formatters turn the
// record into text or JSON.
#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "analysis/datasetfit.h"
#include "analysis/yield.h"
#include "datafiles/bin.h"
#include "datafiles/datasetid.h"
#include "datafiles/modelparams.h"
#include "numerics/lmfit.h"
#include "numerics/multistart.h"
#include "numerics/profile.h"
#include "numerics/vecmat.h"

namespace analysis {

enum class FitMethod { steepest, newton };

// "steepest" or "newton".
const char* fitmethodname(FitMethod method);

struct FitSettings {
    FitMethod method = FitMethod::steepest;
    int iterations = 100;     // steepest: the number to run; newton: at most this many
    double tolerance = 1e-7;  // newton: edm below tolerance x max(chi-square, 1)
    // steepest: also assess the result (goodness of fit, errors, fit yield); newton
    // always does.
    bool assess = false;
    // Fixed and bounded parameters: empty, or one entry per model parameter. Newton
    // honours them as numerics/lmfit.h says (with the geodesic acceleration, which
    // bounded fits of the model need); steepest descent minimises the chi-square at
    // the parameters moved into the box, and moves its result there after each step,
    // so a fixed parameter keeps its starting value and no parameter leaves its
    // bounds. Without them both methods run exactly as before.
    std::vector<numerics::ParamLimit> limits;
    // newton: fit from this many starts, the usual one and others spread over the
    // parameters' bounds and plausible ranges (numerics/multistart.h), and keep the
    // lowest minimum; 1 fits from the usual start alone. Eight reach, on every published
    // set with the physical limits, the lowest minimum that 256 starts know of; six or
    // fewer miss it for 5 GeV/c pi- (150.26 against 139.34), and so do eight with probes
    // of 15 or 20 steps instead of 30 (for 5 GeV/c pi- and 12 GeV/c pi+): the far
    // start that finds 406.51 for 12 GeV/c pi+ is still near 16000 after 20 steps, so
    // no rule on the probes' chi-squares could stop the hopeless ones early without
    // losing it. They run side by side on the cores in about the time of one or two
    // plain fits; --all fits each set so.
    int starts = defaultstarts;
    static constexpr int defaultstarts = 8;
    int probe = 30;   // steps of a spread fit before it is judged (numerics/multistart.h)
    int threads = 0;  // at most this many fits at once; 0: the machine's cores
};

// One iteration of either method.
struct FitStep {
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();
    int iteration = 0;       // from 1
    int result = 0;          // steepest: minimiserstep's code; newton: 0 moved, 1 stalled
    double chisquare = 0.0;  // after the step
    double laststep = none;  // steepest: signed distance moved along the unit direction
    double edm = none;       // newton: estimated distance to the minimum after the step
    double lambda = none;    // newton: damping of the step
};

// Everything a fit of one data set gives.
struct DataSetFit {
    datafiles::DataSetId set;
    FitMethod method = FitMethod::steepest;
    int maxiterations = 0;    // as asked (steepest: the number to run)
    double tolerance = 0.0;   // as asked (newton)
    bool correlated = false;  // forward errors from a covariance matrix
    datafiles::ModelParams start{};
    double startchisquare = 0.0;  // total chi-square at start
    std::vector<FitStep> steps;
    bool limited = false;   // fixed or bounded parameters were asked for
    bool stopped = false;   // steepest: ended early because the caller said stop
    bool assessed = false;  // the goodness of fit and errors in solver are filled
    // The result: status, iterations run, parameters, chi-square, bins (nresiduals),
    // and when assessed edm, ndf, p-value, errors, covariance, correlation and the
    // warning that says why there are no errors.
    numerics::FitResult solver;
    std::optional<FitYield> yield;  // when assessed and the probability map was given
    // The profile intervals, when asked for (profilefit.h).
    std::optional<numerics::ProfileErrors> minos;
    // newton: the starts run and the distinct minima they reached. The steps above are
    // those of the usual start; solver is the lowest minimum's fit.
    numerics::MinimaFound minima;
    // What the result calls for although the fit converged (analysis/fitwarnings.h), as
    // the fit layer's run fills it (analysis/fitrun.h); empty from fitdataset alone.
    std::vector<std::string> warnings;

    // The parameters reached.
    datafiles::ModelParams params() const;
    // The total chi-square at the parameters reached.
    double chisquare() const { return solver.chisquare; }
    // Every parameter reached is a finite number (what a parameter file may hold).
    bool finiteparams() const;
    // A fit whose result must not be taken: newton short of the minimum, or either
    // method with a chi-square or parameter that is not a finite number.
    bool failed() const;
    // Why it failed ("iteration limit reached", ...), for messages; "" when not.
    const char* failure() const;
};

// Sees the fit as it runs; each member may be empty. onstart sees the record once the
// starting chi-square and the bin count are known; onstep each iteration as it ends;
// stop, asked after each steepest iteration, ends the run early when it says so.
struct FitObserver {
    std::function<void(const DataSetFit&)> onstart;
    std::function<void(const FitStep&)> onstep;
    std::function<bool()> stop;
};

// Fits the problem's data set from start. bins is the list the problem was made from
// (the steepest fit runs the viewer's objective on it); probmap (may be null) gives
// the fit yield. A correlated problem needs FitMethod::newton.
DataSetFit fitdataset(DataSetProblem& problem, const datafiles::BinList& bins,
                      const datafiles::ModelParams& start, const FitSettings& settings,
                      const numerics::Matrix* probmap = nullptr, const FitObserver& observer = {});

}  // namespace analysis
