#include "analysis/fitrun.h"

#include <utility>

#include "analysis/profilefit.h"

namespace analysis {

DataSetFit runone(const DataSetRequest& request, DataSetProblem& problem,
                  const datafiles::BinList& bins, const datafiles::ModelParams& start,
                  const std::string& what, const numerics::Matrix* probmap,
                  const FitObserver& observer, const std::function<void(const std::string&)>& tell,
                  const std::function<void(double)>& restarted) {
    FitSettings settings = request.settings;
    settings.limits = request.control.limits;
    const datafiles::ModelParams from = controlledstart(request.control, start, what, tell);
    DataSetFit f = fitdataset(problem, bins, from, settings, probmap, observer);
    if (request.minos && !f.failed()) {
        addminos(f, problem, bins, settings, *request.minos, probmap);
        if (restarted)
            for (double before : f.minos->restartchisquares) restarted(before);
    }
    return f;
}

GlobalRun runglobal(const GlobalRequest& request, std::shared_ptr<GlobalProblem> problem,
                    const std::vector<StartCandidate>& candidates,
                    const std::function<void(const std::string&)>& tell,
                    const std::function<void(double)>& restarted) {
    const ParamControl& control = request.control;
    GlobalRun run;
    run.sign = request.sign;
    run.limited = !control.limits.empty();
    run.limits = control.limits;
    run.controltext = request.asked.text();
    run.correlated = request.correlated;
    run.norm = request.norm;
    run.normfile = request.normfile;
    run.problem = std::move(problem);

    datafiles::ModelParams start{};
    if (request.start) {
        start = controlledstart(control, *request.start, request.startname, tell);
        run.source = request.startname;
    } else {
        if (candidates.empty())
            throw RunError("no readable parameter file of the chosen data sets to start from");
        std::vector<datafiles::ModelParams> starts;
        for (const StartCandidate& c : candidates) starts.push_back(c.params);
        const std::optional<std::size_t> best = bestcontrolledstart(*run.problem, control, starts);
        if (!best)
            throw RunError(
                "the model is not a finite number at the parameters of any chosen data set's "
                "parameter file");
        const StartCandidate& from = candidates[*best];
        start = controlledstart(control, from.params, from.label, tell);
        run.source = "the parameter file of " + from.label;
    }

    GlobalSettings settings = request.settings;
    settings.limits = control.limits;
    run.fit = fitglobal(*run.problem, start, settings);
    if (request.minos && run.fit.solver.converged()) {
        addminos(run.fit, *run.problem, settings, *request.minos);
        if (restarted)
            for (double before : run.fit.minos->restartchisquares) restarted(before);
    }
    return run;
}

}  // namespace analysis
