/*
 * Fits one data set by steepest descent or damped Gauss-Newton and gathers the outcome in one
 * record. fitdataset copies the settings into the record, refuses bad limits, and hands over to
 * one of two runners, which fill the steps and the solver result and call the observer on the way.
 * Errors and then the yield are added last, since each builds on the result before it. Steepest
 * descent works on the bin list through its own objective, while Gauss-Newton and the assessment
 * work on the problem's residuals.
 */
#include "analysis/fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "analysis/model.h"
#include "analysis/objective.h"
#include "analysis/paramlimits.h"
#include "analysis/profilefit.h"
#include "numerics/minimiser.h"

namespace analysis {

namespace {

// True for an empty list as well.
bool allfinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); });
}

// The box of a bounded steepest-descent fit, as the minimiser's aux: the limits and
// the values the fixed parameters keep.
struct SteepestBox {
    // Points to the caller's limits, which must outlive the fit; the fixed values are a copy of
    // the start.
    const std::vector<numerics::ParamLimit>* limits;
    datafiles::ModelParams fixed;
};

// Moves x (seven values) into the box.
void intobox(const SteepestBox& box, double* x) {
    // With bounds 0 to 2, a value of 2.5 becomes 2; a parameter fixed at a start of 1.2 returns to
    // 1.2 wherever the step took it. Empty limits leave x alone.
    for (std::size_t i = 0; i < box.limits->size(); ++i) {
        const numerics::ParamLimit& l = (*box.limits)[i];
        x[i] = l.fixed ? box.fixed[i] : std::clamp(x[i], l.lower, l.upper);
    }
}

// The objective of a bounded steepest-descent fit: the chi-square where x lands in
// the box, flat beyond a bound and along a fixed parameter.
double boxedchisquare(const double* x, numerics::Minimiser& m) {
    // Boxes a copy, so the minimiser's own point is not moved while it probes around it.
    const SteepestBox& box = *static_cast<const SteepestBox*>(m.aux);
    datafiles::ModelParams y;
    std::copy_n(x, y.size(), y.begin());
    intobox(box, y.data());
    return chisquare(y.data(), m);
}

// The viewer's fit: its objective over every bin of the set, steepest descent.
void runsteepest(DataSetFit& f, const datafiles::BinList& bins,
                 const std::vector<numerics::ParamLimit>& limits, const FitObserver& observer) {
    FitContext ctx;
    ctx.bins = &bins;
    ctx.model = swmodel;
    ctx.gevc = f.set.gevc;
    ctx.sign = std::int8_t(f.set.sign);
    ctx.selector = selectorof(Region::both);
    numerics::Minimiser fit;
    fitsetup(fit, ctx);
    datafiles::ModelParams params = f.start;
    // The minimiser works on this array in place, so params holds the current point after each
    // step.
    fit.x = params.data();
    const SteepestBox box{&limits, f.start};
    // Without limits the objective and aux stay as fitsetup left them. With limits, the start is
    // boxed before its chi-square is taken; f.start keeps the values given.
    if (!limits.empty()) {
        fit.objective = boxedchisquare;
        fit.aux = const_cast<SteepestBox*>(&box);  // read only
        intobox(box, params.data());
    }
    f.startchisquare = chisquare(params.data(), fit);
    // Read after fitsetup and the first chi-square, because nothing in this function sets nbins.
    f.solver.nresiduals = ctx.nbins;
    if (observer.onstart) observer.onstart(f);
    for (int i = 1; i <= f.maxiterations; ++i) {
        FitStep s;
        s.iteration = i;
        s.result = numerics::minimiserstep(fit);
        // A step may end outside the box. Moving the point back before the chi-square is taken
        // makes the recorded value belong to the parameters that are kept, and the next step
        // starts from there.
        if (!limits.empty()) intobox(box, params.data());
        s.laststep = fit.laststep;
        s.chisquare = chisquare(params.data(), fit);
        f.steps.push_back(s);
        if (observer.onstep) observer.onstep(s);
        // Asked once the step is recorded, so that step counts. A stop at iteration 40 of 100 sets
        // stopped and leaves 40 steps; one at iteration 100 leaves stopped false, as the run was
        // complete.
        if (observer.stop && observer.stop() && i < f.maxiterations) {
            f.stopped = true;
            break;
        }
    }
    f.solver.iterations = int(f.steps.size());
    f.solver.params.assign(params.begin(), params.end());
    // With no iterations asked for there are no steps, and the chi-square at the start stands.
    f.solver.chisquare = f.steps.empty() ? f.startchisquare : f.steps.back().chisquare;
    int fixed = 0;
    // Equal bounds leave a parameter no freedom, so it counts as fixed. With 20 bins and 2 of the
    // 7 parameters fixed, ndf is 20 - (7 - 2) = 15.
    for (const numerics::ParamLimit& l : limits) fixed += l.fixed || l.lower == l.upper ? 1 : 0;
    f.solver.ndf = f.solver.nresiduals - (datafiles::nmodelparams - fixed);
}

// The starting chi-square and bin count are set before onstart, which shows them to the observer.
// The solver record is then replaced whole by the search's result, while startchisquare and the
// steps lie outside it and survive.
void runnewton(DataSetFit& f, DataSetProblem& problem, const FitSettings& settings,
               const FitObserver& observer) {
    f.startchisquare = problem.chisquare(f.start.data());
    f.solver.nresiduals = problem.residuals();
    if (observer.onstart) observer.onstart(f);
    numerics::MultiStartSettings search;
    search.starts = settings.starts;
    search.threads = settings.threads;
    search.probe = settings.probe;
    search.ranges = plausibleranges();
    // Evaluations write to a problem's work arrays, so fits running side by side need copies of
    // it.
    const numerics::ProblemMaker another = numerics::copiesof(problem, settings.starts);
    const numerics::FitOptions options = newtonoptions(settings);
    f.solver = numerics::multistart(
        problem, another, f.start, options, search,
        [&](const numerics::FitIteration& it) {
            FitStep s;
            s.iteration = it.iteration;
            s.result = it.result;
            s.chisquare = it.chisquare;
            s.edm = it.edm;
            s.lambda = it.lambda;
            f.steps.push_back(s);
            if (observer.onstep) observer.onstep(s);
        },
        f.minima);
}

}  // namespace

const char* fitmethodname(FitMethod method) {
    return method == FitMethod::newton ? "newton" : "steepest";
}

// Before a fit has filled the solver its list is empty, and the result is then all zeros; a
// shorter list is padded with zeros.
datafiles::ModelParams DataSetFit::params() const {
    datafiles::ModelParams c{};
    std::copy_n(solver.params.begin(), std::min(c.size(), solver.params.size()), c.begin());
    return c;
}

bool DataSetFit::finiteparams() const {
    return allfinite(solver.params);
}

// Convergence is asked of Gauss-Newton alone, since steepest descent ends by its count or by a
// stop. Refused limits fail either method.
bool DataSetFit::failed() const {
    return (method == FitMethod::newton && !solver.converged()) ||
           solver.status == numerics::FitStatus::badlimits || !std::isfinite(solver.chisquare) ||
           !finiteparams();
}

const char* DataSetFit::failure() const {
    if (!failed()) return "";
    // The solver's status goes first, so a fit that did not converge reports that even when its
    // numbers are not finite too.
    if ((method == FitMethod::newton && !solver.converged()) ||
        solver.status == numerics::FitStatus::badlimits)
        return numerics::fitstatustext(solver.status);
    return "a chi-square or parameter that is not a finite number";
}

DataSetFit fitdataset(DataSetProblem& problem, const datafiles::BinList& bins,
                      const datafiles::ModelParams& start, const FitSettings& settings,
                      const numerics::Matrix* probmap, const FitObserver& observer) {
    DataSetFit f;
    f.set = problem.set();
    f.method = settings.method;
    f.maxiterations = settings.iterations;
    f.tolerance = settings.tolerance;
    f.correlated = problem.correlated();
    f.start = start;
    f.limited = !settings.limits.empty();
    if (f.limited)
        if (std::optional<std::string> why = numerics::checklimits(settings.limits, start)) {
            // Returns before the observer hears anything. The parameters are the start, and the
            // NaN chi-square keeps the record from passing for a result.
            f.solver.status = numerics::FitStatus::badlimits;
            f.solver.warning = *why;
            f.solver.params.assign(start.begin(), start.end());
            f.solver.chisquare = std::numeric_limits<double>::quiet_NaN();
            return f;
        }
    if (f.method == FitMethod::newton) {
        runnewton(f, problem, settings, observer);
    } else {
        runsteepest(f, bins, settings.limits, observer);
        if (!settings.assess) return f;
        // The goodness of fit where the steps ended, as a fit result of its own.
        numerics::FitOptions options;
        options.tolerance = settings.tolerance;
        options.limits = settings.limits;
        // assessfit returns a new record that replaces the solver's, so the count of steps run is
        // carried across.
        const int iterations = f.solver.iterations;
        f.solver = numerics::assessfit(problem, f.solver.params, options);
        f.solver.iterations = iterations;
    }
    // Must come before the yield, which is given this solver record for its error.
    numerics::fiterrors(problem, f.solver);
    f.assessed = true;
    if (probmap) f.yield = fityieldwitherror(f.params().data(), f.set.gevc, *probmap, f.solver);
    return f;
}

}  // namespace analysis
