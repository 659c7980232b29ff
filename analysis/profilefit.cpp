#include "analysis/profilefit.h"

namespace analysis {

numerics::FitOptions newtonoptions(const FitSettings& settings) {
    numerics::FitOptions options;
    options.tolerance = settings.tolerance;
    options.iterations = settings.iterations;
    options.limits = settings.limits;
    options.acceleration = !settings.limits.empty();
    return options;
}

numerics::FitOptions globaloptions(const GlobalProblem& problem, const GlobalSettings& settings) {
    numerics::FitOptions options;
    options.iterations = settings.iterations;
    options.tolerance = settings.tolerance;
    options.acceleration = true;
    options.polish = settings.polish;
    if (!settings.limits.empty()) {
        options.limits = settings.limits;
        options.limits.resize(std::size_t(problem.parameters()));  // the factors: free
    }
    return options;
}

namespace {

numerics::ProfileErrors errorsof(numerics::Intervals&& r, double delta) {
    numerics::ProfileErrors e;
    e.delta = delta;
    e.intervals = std::move(r.intervals);
    e.restarts = r.restarts;
    e.restartchisquares = std::move(r.restartchisquares);
    return e;
}

}  // namespace

void addminos(DataSetFit& fit, DataSetProblem& problem, const datafiles::BinList& bins,
              const FitSettings& settings, double delta, const numerics::Matrix* probmap) {
    // A restart begins at the lower minimum the profile found: it needs no search of
    // its own, and the record keeps what the fit's search found.
    FitSettings restart = settings;
    restart.starts = 1;
    const numerics::Refit refit = [&](std::span<const double> from) {
        datafiles::ModelParams start{};
        std::copy_n(from.begin(), start.size(), start.begin());
        numerics::MinimaFound minima = fit.minima;
        fit = fitdataset(problem, bins, start, restart, probmap);
        fit.minima = std::move(minima);
        return fit.solver;
    };
    numerics::Intervals r =
        numerics::profileintervals(problem, newtonoptions(settings), fit.solver, delta, {}, refit);
    fit.minos = errorsof(std::move(r), delta);
}

void addminos(GlobalFit& fit, GlobalProblem& problem, const GlobalSettings& settings,
              double delta) {
    GlobalSettings restart = settings;  // as for a data set's fit above
    restart.starts = 1;
    const numerics::Refit refit = [&](std::span<const double> from) {
        numerics::MinimaFound minima = fit.minima;
        fit = fitglobal(problem, from, restart);
        fit.minima = std::move(minima);
        return fit.solver;
    };
    const double scaled = delta * fit.errorscale * fit.errorscale;
    numerics::Intervals r = numerics::profileintervals(problem, globaloptions(problem, settings),
                                                       fit.solver, scaled, {}, refit);
    fit.minos = errorsof(std::move(r), scaled);
}

}  // namespace analysis
