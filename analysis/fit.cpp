#include "analysis/fit.h"

#include <algorithm>
#include <cmath>

#include "analysis/model.h"
#include "analysis/objective.h"
#include "numerics/minimiser.h"

namespace analysis {

namespace {

bool allfinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); });
}

// The viewer's fit: its objective over every bin of the set, steepest descent.
void runsteepest(DataSetFit& f, const datafiles::BinList& bins, const FitObserver& observer) {
    FitContext ctx;
    ctx.bins = &bins;
    ctx.model = swmodel;
    ctx.gevc = f.set.gevc;
    ctx.sign = std::int8_t(f.set.sign);
    ctx.selector = selectorof(Region::both);
    numerics::Minimiser fit;
    fitsetup(fit, ctx);
    datafiles::ModelParams params = f.start;
    fit.x = params.data();
    f.startchisquare = chisquare(params.data(), fit);
    f.solver.nresiduals = ctx.nbins;
    if (observer.onstart) observer.onstart(f);
    for (int i = 1; i <= f.maxiterations; ++i) {
        FitStep s;
        s.iteration = i;
        s.result = numerics::minimiserstep(fit);
        s.laststep = fit.laststep;
        s.chisquare = chisquare(params.data(), fit);
        f.steps.push_back(s);
        if (observer.onstep) observer.onstep(s);
        if (observer.stop && observer.stop() && i < f.maxiterations) {
            f.stopped = true;
            break;
        }
    }
    f.solver.iterations = int(f.steps.size());
    f.solver.params.assign(params.begin(), params.end());
    f.solver.chisquare = f.steps.empty() ? f.startchisquare : f.steps.back().chisquare;
    f.solver.ndf = f.solver.nresiduals - datafiles::nmodelparams;
}

void runnewton(DataSetFit& f, DataSetProblem& problem, const FitObserver& observer) {
    f.startchisquare = problem.chisquare(f.start.data());
    f.solver.nresiduals = problem.residuals();
    if (observer.onstart) observer.onstart(f);
    numerics::FitOptions options;
    options.tolerance = f.tolerance;
    options.iterations = f.maxiterations;
    f.solver = numerics::lmfit(problem, f.start, options, [&](const numerics::FitIteration& it) {
        FitStep s;
        s.iteration = it.iteration;
        s.result = it.result;
        s.chisquare = it.chisquare;
        s.edm = it.edm;
        s.lambda = it.lambda;
        f.steps.push_back(s);
        if (observer.onstep) observer.onstep(s);
    });
}

}  // namespace

const char* fitmethodname(FitMethod method) {
    return method == FitMethod::newton ? "newton" : "steepest";
}

datafiles::ModelParams DataSetFit::params() const {
    datafiles::ModelParams c{};
    std::copy_n(solver.params.begin(), std::min(c.size(), solver.params.size()), c.begin());
    return c;
}

bool DataSetFit::finiteparams() const {
    return allfinite(solver.params);
}

bool DataSetFit::failed() const {
    return (method == FitMethod::newton && !solver.converged()) ||
           !std::isfinite(solver.chisquare) || !finiteparams();
}

const char* DataSetFit::failure() const {
    if (!failed()) return "";
    if (method == FitMethod::newton && !solver.converged())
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
    if (f.method == FitMethod::newton) {
        runnewton(f, problem, observer);
    } else {
        runsteepest(f, bins, observer);
        if (!settings.assess) return f;
        // The goodness of fit where the steps ended, as a fit result of its own.
        numerics::FitOptions options;
        options.tolerance = settings.tolerance;
        const int iterations = f.solver.iterations;
        f.solver = numerics::assessfit(problem, f.solver.params, options);
        f.solver.iterations = iterations;
    }
    numerics::fiterrors(problem, f.solver);
    f.assessed = true;
    if (probmap) f.yield = fityieldwitherror(f.params().data(), f.set.gevc, *probmap, f.solver);
    return f;
}

}  // namespace analysis
