/*
 * Runs single-set and global fits from finished requests and turns global fits into yields and a
 * HEPData submission. runglobal settles the start first: an explicit one, else the point of an
 * earlier global fit recognised by writtenpoint, else the candidate with the lowest chi-square.
 * Each of these then goes through one fit and finishglobal, which adds warnings and profile
 * intervals. A request that cannot start or be exported throws RunError, while a fit that did not
 * converge is returned, for failurenote to describe.
 */
#include "analysis/fitrun.h"

#include <cmath>
#include <sstream>
#include <utility>

#include "analysis/globalhepdata.h"
#include "analysis/profilefit.h"
#include "analysis/yield.h"
#include "datafiles/hepdatawriter.h"

namespace analysis {

std::string failurenote(const DataSetFit& f) {
    if (!f.failed()) return "";
    const std::string label = datafiles::datasetlabel(f.set);
    if (f.method == FitMethod::newton)
        return "the fit of " + label + " did not converge (" + f.failure() + ")";
    return "the fit of " + label + " ended with " + f.failure();
}

std::string failurenote(const GlobalRun& run) {
    if (run.fit.solver.converged()) return "";
    return "the global fit of " + std::string(run.sign == 0 ? "pi+" : "pi-") +
           " did not converge (" + numerics::fitstatustext(run.fit.solver.status) + ")";
}

DataSetFit runone(const DataSetRequest& request, DataSetProblem& problem,
                  const datafiles::BinList& bins, const datafiles::ModelParams& start,
                  const std::string& what, const numerics::Matrix* probmap,
                  const FitObserver& observer, const std::function<void(const std::string&)>& tell,
                  const std::function<void(double)>& restarted) {
    FitSettings settings = request.settings;
    // The control's limits replace whatever the request's settings carry, so the start, the fit,
    // the warnings and the profile intervals all work under the same bounds.
    settings.limits = request.control.limits;
    const datafiles::ModelParams from = controlledstart(request.control, start, what, tell);
    DataSetFit f = fitdataset(problem, bins, from, settings, probmap, observer);
    f.warnings = fitwarnings(f, settings.limits);
    if (request.minos && !f.failed()) {
        addminos(f, problem, bins, settings, *request.minos, probmap);
        // Reads f.minos without a test, relying on addminos having filled it.
        if (restarted)
            for (double before : f.minos->restartchisquares) restarted(before);
    }
    return f;
}

namespace {

// The point of the global fit that wrote the candidates' files, as runglobal says, or none.
std::optional<std::vector<double>> writtenpoint(const GlobalProblem& problem,
                                                const ParamControl& control,
                                                const std::vector<StartCandidate>& candidates) {
    // Laid out as the solver's vector: the shared parameters first, then the factors at their
    // factorindex. With one factor at index 7 and 0.95 in its set's file, x[7] becomes 0.95 and
    // the first seven entries are filled at the end.
    std::vector<double> x(std::size_t(problem.parameters()), 1.0);
    std::optional<datafiles::ModelParams> shared;
    for (std::size_t k = 0; k < problem.sets().size(); ++k) {
        const datafiles::DataSetId set = problem.sets()[k].problem.set();
        const StartCandidate* c = nullptr;
        // Candidates of sets outside the problem are passed over; if two name the same set, the
        // last one counts.
        for (const StartCandidate& s : candidates)
            if (s.set == set) c = &s;
        const int factor = problem.factorindex(k);
        // A file with a factor where the problem has none, or the reverse, comes from a fit of
        // another shape, so its point cannot be taken over. A set without a candidate ends the
        // search too.
        if (!c || c->global.has_value() != (factor >= 0)) return std::nullopt;
        datafiles::ModelParams own = c->params;
        if (c->global) {
            // With a factor, the file's c1 gives way to the shared c1 stored beside it; only then
            // can the sets' parameters be compared with each other.
            own[0] = c->global->sharedc1;
            x[std::size_t(factor)] = c->global->factor;
        }
        // The comparison is exact: one differing bit in one parameter means the files do not hold
        // one common point, and runglobal falls back to choosing a candidate.
        if (shared && own != *shared) return std::nullopt;
        shared = own;
    }
    // Only a point the control leaves as it is: a moved one is not the written fit's.
    if (!shared || controlledstart(control, *shared, "", {}) != *shared) return std::nullopt;
    std::copy(shared->begin(), shared->end(), x.begin());
    return x;
}

// What every global run does after its fit: the warnings of the result, then the
// profile intervals when asked and the fit converged.
GlobalRun finishglobal(GlobalRun run, const GlobalRequest& request, const GlobalSettings& settings,
                       const std::function<void(double)>& restarted) {
    run.warnings = fitwarnings(run.fit, run.limits, request.normpulllimit);
    // Profile intervals need a minimum to rise from, so a fit that did not converge skips them and
    // keeps its result.
    if (request.minos && run.fit.solver.converged()) {
        addminos(run.fit, *run.problem, settings, *request.minos);
        if (restarted)
            for (double before : run.fit.minos->restartchisquares) restarted(before);
    }
    return run;
}

}  // namespace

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
    // The pointer is moved from here on, so the code below must reach the problem through
    // run.problem.
    run.problem = std::move(problem);

    GlobalSettings settings = request.settings;
    settings.limits = control.limits;
    // An explicit start takes precedence: the candidates are then not looked at, even if they hold
    // a complete global fit.
    if (!request.start) {
        if (const std::optional<std::vector<double>> x =
                writtenpoint(*run.problem, control, candidates)) {
            run.source = "the global fit its parameter files hold";
            GlobalSettings again = settings;  // a converged point: not moved by a polish
            again.polish = false;
            run.fit = fitglobal(*run.problem, *x, again);
            // Passes settings, not again: the polish is switched off for the fit alone, and the
            // profile intervals run with it as requested.
            return finishglobal(std::move(run), request, settings, restarted);
        }
    }
    datafiles::ModelParams start{};
    if (request.start) {
        start = controlledstart(control, *request.start, request.startname, tell);
        run.source = request.startname;
    } else {
        if (candidates.empty())
            throw RunError("no readable parameter file of the chosen data sets to start from");
        std::vector<datafiles::ModelParams> starts;
        for (const StartCandidate& c : candidates) starts.push_back(c.params);
        // starts is built in the order of candidates, so the index found here picks the label as
        // well as the parameters.
        const std::optional<std::size_t> best = bestcontrolledstart(*run.problem, control, starts);
        if (!best)
            throw RunError(
                "the model is not a finite number at the parameters of any chosen data set's "
                "parameter file");
        const StartCandidate& from = candidates[*best];
        // Starts again from the unmoved parameters, since the comparison moved its own copies in
        // silence; this call reports the moves of the chosen candidate.
        start = controlledstart(control, from.params, from.label, tell);
        run.source = "the parameter file of " + from.label;
    }

    run.fit = fitglobal(*run.problem, start, settings);
    return finishglobal(std::move(run), request, settings, restarted);
}

const char* unusableyield(const GlobalRun& run, const BeamYield& y) {
    if (!std::isfinite(y.value)) return "yield";
    // A missing error counts against the yield only when the fit has errors; a fit without them
    // gives yields without errors that can still be taken.
    if (run.fit.solver.haserrors && !y.error) return "error of the yield";
    return nullptr;
}

namespace {

// "4.5": a beam momentum as the notes give it (six significant digits).
std::string momentumtext(double beam) {
    std::ostringstream s;
    s << beam;
    return s.str();
}

// One line naming the momenta whose yields extrapolate beyond the data fitted.
std::optional<std::string> extrapolationnote(const GlobalRun& run,
                                             const std::vector<BeamYield>& yields) {
    constexpr std::size_t listed = 8;
    std::vector<std::string> beyond;
    for (const BeamYield& y : yields)
        if (y.extrapolated) beyond.push_back(momentumtext(y.beam));
    if (beyond.empty()) return std::nullopt;
    // Counted before the list is cut, so that ten momenta beyond the data are reported as 10 while
    // eight are listed, followed by ", ...".
    const std::size_t n = beyond.size();
    if (n > listed) beyond.resize(listed);
    const auto [low, high] = fittedmomenta(run.fit);
    std::string list;
    for (const std::string& b : beyond) list += (list.empty() ? "" : ", ") + b;
    return "the yields of pi" + std::string(run.sign == 0 ? "+" : "-") + " at " +
           std::to_string(n) + " beam moment" + (n == 1 ? "um" : "a") +
           " are extrapolations beyond the data fitted (" + std::to_string(low) + " to " +
           std::to_string(high) + " GeV/c): " + list + (n > listed ? ", ..." : "") + " GeV/c";
}

}  // namespace

ChargeYields runyields(GlobalRun run, const std::vector<double>& momenta,
                       const std::vector<const datafiles::BinList*>& setbins,
                       const numerics::Matrix& probmap,
                       const std::function<void(const GlobalRun&, const BeamYield&)>& check) {
    const YieldGeometry geometry;
    ChargeYields c;
    c.run = std::move(run);
    // Bound to the run already moved into c; the parameter run no longer holds the fit.
    const GlobalFit& f = c.run.fit;
    for (double beam : momenta) {
        c.yields.push_back(
            globalyield(f, beam, probmap, geometry.dz, geometry.dt, geometry.length));
        // Called after each yield, so a check that throws stops before the next momentum is
        // computed, and no yields are returned.
        if (check) check(c.run, c.yields.back());
    }
    if (std::optional<std::string> note = extrapolationnote(c.run, c.yields))
        c.warnings.push_back(*note);
    // sets and setbins run in parallel, and the shorter one ends the loop. The pointers are
    // dereferenced untested, so none may be null.
    for (std::size_t k = 0; k < f.sets.size() && k < setbins.size(); ++k) {
        const datafiles::DataSetId set = f.sets[k].set;
        c.data.push_back({set.gevc, datayields(*setbins[k], set, probmap).plain,
                          datayielderrors(*setbins[k], set, probmap).plain});
    }
    return c;
}

std::string hepdatacomment(const std::string& datadir, const std::string& version) {
    return "Global fits of the Sanford-Wang form of the double-differential cross-section of "
           "pion production, p + Ta --> pi X, one parameter set for every beam momentum of a "
           "charge, made by pionfit " +
           version + " from the data directory " + datadir + ".";
}

void exporthepdata(const std::string& dir, const std::vector<HepDataCharge>& charges,
                   const std::string& comment, bool force) {
    std::vector<ChargeResults> tables;
    for (const HepDataCharge& c : charges) {
        // Every charge is checked before writehepdata is called, so one fit without errors stops
        // the export before anything is written.
        if (!c.fit->solver.haserrors)
            throw RunError("no HEPData submission without errors: " + c.fit->solver.warning);
        // Only the pointer to the fit is passed on, so the caller must keep each fit alive until
        // this returns.
        tables.push_back({c.fit, c.yields});
    }
    if (auto why = datafiles::writehepdata(dir, globalhepdata(tables, comment), force))
        throw RunError("cannot write the HEPData submission: " + *why);
}

}  // namespace analysis
