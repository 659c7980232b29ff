/*
 * Packs a converged fit into one record that the profile, contour and toy runs share, and carries
 * out those runs. The record holds the problem, the solver options, the minimum and two callables:
 * one refits from a given point, the other makes a further problem. The profile and contour runs
 * move the record into their result, hand its refit to the numerics routine and take the minimum
 * that comes back as the fit they report. A request that cannot be met is thrown as RequestError
 * and a fit that cannot be used as RunError; lesser trouble in a profile becomes a note beside the
 * result.
 */
#include "analysis/profilerun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "analysis/fitcontrol.h"
#include "analysis/fitrequest.h"
#include "analysis/globalhepdata.h"
#include "analysis/profilefit.h"
#include "datafiles/modelparams.h"
#include "foundation/textformat.h"

namespace analysis {

namespace {

using foundation::format;
using numerics::SideStatus;

// Why a side has no value, as a note.
std::string sidenote(const numerics::Crossing& side, const std::string& name, const char* which,
                     double delta) {
    // An empty string means there is nothing to say, which is how a side that was found ends up
    // without a note; minosnotes drops the empty ones.
    switch (side.status) {
        case SideStatus::atlimit:
            return format("%s %s: the profile reaches its limit before rising by %g", name.c_str(),
                          which, delta);
        case SideStatus::norise:
            return format("%s %s: the profile never rises by %g (searched to %.4g from the value)",
                          name.c_str(), which, delta, side.t);
        case SideStatus::newminimum:
            return format("%s %s: a lower chi-square %.10g was found, and the restarts ran out",
                          name.c_str(), which, side.chisquare);
        case SideStatus::failed:
            return format("%s %s: a re-minimisation did not converge at %.4g from the value",
                          name.c_str(), which, side.t);
        default:
            return "";
    }
}

}  // namespace

// Refuses a fit that failed or has no errors, since the default profile range and the contour
// check both read the errors. The problem is shared with the record, but bins stays a plain
// pointer that the refit dereferences later, so the list must outlive the record.
SelectedFit selectedone(const DataSetFit& f, std::shared_ptr<DataSetProblem> problem,
                        const datafiles::BinList* bins, const FitSettings& settings,
                        const std::string& label,
                        std::function<std::unique_ptr<numerics::ResidualProblem>()> another) {
    if (f.failed())
        throw RunError("the fit of " + label + " did not converge (" + f.failure() + ")");
    SelectedFit out;
    out.what = "the fit of " + label;
    for (int i = 0; i < datafiles::nmodelparams; ++i) {
        out.keys.push_back(paramkey(i));
        out.names.push_back(paramkey(i));
    }
    out.problem = problem;
    out.options = newtonoptions(settings);
    out.fit = f.solver;
    FitSettings refitting = settings;  // from nearby: no search
    refitting.starts = 1;
    // Captures by value, so the callable stays valid after this function returns. The refit uses
    // the full fit settings with a single start and hands back only the solver's result.
    out.refit = [problem, bins, refitting](std::span<const double> from) {
        datafiles::ModelParams c{};
        std::copy_n(from.begin(), c.size(), c.begin());
        return fitdataset(*problem, *bins, c, refitting).solver;
    };
    out.another = std::move(another);
    if (!out.fit.haserrors)
        throw RunError("no errors at the minimum of " + out.what + ": " + out.fit.warning);
    return out;
}

// Global counterpart of selectedone, with the same two refusals. Here the keys that options are
// matched against and the names shown in messages come from separate lists, in step by index.
SelectedFit selectedglobal(const GlobalRun& run, GlobalSettings settings,
                           std::function<std::unique_ptr<numerics::ResidualProblem>()> another) {
    const GlobalFit& f = run.fit;
    // Joined for the messages, for example "3, 5, 8" for three sets.
    std::string momenta;
    for (const GlobalSetResult& r : f.sets)
        momenta += (momenta.empty() ? "" : ", ") + std::to_string(r.set.gevc);
    const std::string what = std::string("the global fit of ") + (run.sign == 0 ? "pi+" : "pi-") +
                             " at " + momenta + " GeV/c";
    if (!f.solver.converged())
        throw RunError(what + " did not converge (" + numerics::fitstatustext(f.solver.status) +
                       ")");
    SelectedFit out;
    out.what = what;
    out.keys = globalkeys(f);
    out.names = globalparamnames(f);
    out.problem = run.problem;
    // The limits the run really used replace those passed in. This has to come before the options
    // and the refit settings are derived, so that profile and refit obey the same bounds as the
    // fit.
    settings.limits = run.limits;
    out.options = globaloptions(*run.problem, settings);
    out.fit = f.solver;
    out.errorscale = f.errorscale;
    // A local copy of the shared pointer for the lambda to capture, so that the refit keeps the
    // problem alive without holding on to run.
    std::shared_ptr<GlobalProblem> problem = run.problem;
    GlobalSettings refitting = settings;  // from nearby: no search
    refitting.starts = 1;
    out.refit = [problem, refitting](std::span<const double> from) {
        return fitglobal(*problem, from, refitting).solver;
    };
    out.another = std::move(another);
    if (!out.fit.haserrors)
        throw RunError("no errors at the minimum of " + out.what + ": " + out.fit.warning);
    return out;
}

std::string restartnote(const std::string& finder, double before) {
    return finder +
           format(" found a chi-square below the fit's %.10g: the fit was restarted from there",
                  before);
}

// Restarts come first, then for each interval the upper side before the lower. A parameter index
// beyond the names is shown as its number counted from 1.
std::vector<std::string> minosnotes(const numerics::ProfileErrors& e,
                                    const std::vector<std::string>& names) {
    std::vector<std::string> notes;
    for (double before : e.restartchisquares) notes.push_back(restartnote("profiling", before));
    for (const numerics::ProfileInterval& iv : e.intervals) {
        const std::size_t k = std::size_t(iv.parameter);
        const std::string name = k < names.size() ? names[k] : std::to_string(k + 1);
        for (auto [side, which] : {std::pair{&iv.upper, "upper side"}, {&iv.lower, "lower side"}})
            if (const std::string n = sidenote(*side, name, which, e.delta); !n.empty())
                notes.push_back(n);
    }
    return notes;
}

// Reports each restart, then makes the new minimum the record's fit. The convergence check comes
// last, so the restart messages are out even when it throws. With no restarts the list is empty
// and nothing is told.
void takerestarted(SelectedFit& f, numerics::FitResult minimum, const std::vector<double>& before,
                   const std::string& finder, const std::function<void(const std::string&)>& tell) {
    if (tell)
        for (double chisquare : before) tell(restartnote(finder, chisquare));
    f.fit = std::move(minimum);
    if (!f.fit.converged())
        throw RunError("the fit restarted from a lower minimum did not converge (" +
                       std::string(numerics::fitstatustext(f.fit.status)) + ")");
}

// Returns the index of the parameter in the fit's own order. A key matches either literally or
// through the model's parameter names, so c6 and c_6 both give index 4, there being no c5. An
// unknown key is refused with the list of valid ones.
int selectedparameter(const SelectedFit& f, const std::string& key, const std::string& option) {
    // The model's parameters come first, and take c_3 as well as c3.
    const int model = datafiles::paramofname(key);
    for (std::size_t i = 0; i < f.keys.size(); ++i)
        if (f.keys[i] == key || (model >= 0 && std::size_t(model) == i)) return int(i);
    std::string known;
    for (const std::string& k : f.keys) known += (known.empty() ? "" : ", ") + k;
    throw RequestError(option + " " + key + ": the fit's parameters are " + known);
}

ProfileRun runprofile(SelectedFit fit, const ProfileAsk& ask,
                      const std::function<void(const std::string&)>& tell) {
    ProfileRun r;
    r.delta = ask.delta;
    r.fit = std::move(fit);
    r.k = selectedparameter(r.fit, ask.param, ask.paramoption);
    const std::size_t k = std::size_t(r.k);
    // A reference into the record, not a copy: once takerestarted has replaced the fit, f reads
    // the new minimum, and the comparisons in the notes below rely on that.
    const numerics::FitResult& f = r.fit.fit;
    const std::string& name = r.fit.names[k];
    if (!f.states.empty() && f.states[k] == numerics::ParamState::fixed)
        throw RequestError(ask.paramoption + " " + ask.param +
                           ": the parameter is fixed in this fit");
    // A range given that cannot be profiled is the caller's fault; the range of the
    // fit's own errors is not.
    const auto refuse = [&](const std::string& why) {
        if (ask.range)
            throw RequestError(ask.rangeoption + " " + ask.rangetext + ": " + why +
                               "; give a narrower range, nearer the fitted value");
        throw RunError("the profile of " + name + ": " + why);
    };
    // The values for a minimum: the range given, or that minimum's -/+ 3 errors, cut to
    // the parameter's limits (the note of the last minimum asked is kept).
    std::string cutnote;
    // Passed to the scan as a callback rather than as a fixed list, because the default range
    // depends on the minimum: a value of 2.0 with error 0.1 gives 1.7 to 2.3, and a restarted fit
    // gets a range of its own.
    const auto valuesfor = [&](const numerics::FitResult& m) {
        std::pair<double, double> span;
        if (ask.range) {
            span = *ask.range;
        } else {
            // Without a positive error there is no width to build the default range from, so the
            // caller has to give one.
            if (!(m.haserrors && m.errors[k] > 0.0))
                throw RequestError(ask.paramoption + " " + ask.param +
                                   " sits on its limit in this fit: give " + ask.rangeoption);
            span = {m.params[k] - 3.0 * m.errors[k], m.params[k] + 3.0 * m.errors[k]};
        }
        cutnote.clear();
        if (!r.fit.options.limits.empty()) {
            const numerics::ParamLimit& l = r.fit.options.limits[k];
            const auto cut = span;
            // With limits 0 to 1, a value of 0.9 and an error of 0.05, the range 0.75 to 1.05
            // becomes 0.75 to 1 and the note is set.
            span.first = std::max(span.first, l.lower);
            span.second = std::min(span.second, l.upper);
            if (span != cut)
                cutnote = format("the range of %s is cut to its limits: %.6g to %.6g", name.c_str(),
                                 span.first, span.second);
            // Written as a negated comparison so that a range that is empty, reversed or not a
            // number after the cut is refused as well.
            if (!(span.first < span.second))
                throw RequestError(ask.rangeoption + ": nothing of it lies within the limits of " +
                                   name);
        }
        std::vector<double> values;
        // Both ends are included: 7 points from 1.7 to 2.3 lie 0.1 apart. It takes at least two
        // points, as a single one divides zero by zero and is then refused as not finite.
        for (int i = 0; i < ask.points; ++i)
            values.push_back(span.first + (span.second - span.first) * i / (ask.points - 1));
        // The width of a range near the largest numbers, or a point of it, can overflow.
        for (double v : values)
            if (!std::isfinite(v))
                refuse(format("the points from %.6g to %.6g are not all finite numbers", span.first,
                              span.second));
        return values;
    };
    numerics::Scan scan = numerics::profilescanned(*r.fit.problem, r.fit.options, r.fit.fit, r.k,
                                                   r.delta, valuesfor, r.fit.refit);
    // The model can overflow far from the minimum: a chi-square that is not a number
    // has no place in a profile, its interval or its picture.
    for (std::size_t j = 0; j < scan.points.size(); ++j)
        if (!std::isfinite(scan.points[j].chisquare))
            refuse(
                format("at %s = %.6g the chi-square is not a finite number (the model "
                       "overflows there)",
                       name.c_str(), scan.values[j]));
    // Comes after the check for finite values, so an overflowing scan is refused before any
    // restart is announced, and before the notes, which must be judged against the final minimum.
    takerestarted(r.fit, std::move(scan.minimum), scan.restartchisquares, "the profile", tell);
    r.values = std::move(scan.values);
    r.points = std::move(scan.points);
    r.interval = std::move(scan.interval);
    r.restarts = scan.restarts;
    if (!cutnote.empty()) r.notes.push_back(cutnote);
    // Built on the adopted fit, only to ask how far below its chi-square a point must lie to count
    // as a new minimum; smaller dips go without a note.
    numerics::Profiler profiler(*r.fit.problem, r.fit.options, r.fit.fit);
    for (std::size_t j = 0; j < r.points.size(); ++j) {
        const numerics::ProfilePoint& p = r.points[j];
        if (p.status != numerics::FitStatus::converged &&
            p.status != numerics::FitStatus::convergedatlimit)
            r.notes.push_back(format("at %s = %.6g the re-minimisation did not converge (%s)",
                                     name.c_str(), r.values[j], numerics::fitstatustext(p.status)));
        else if (p.chisquare - f.chisquare < profiler.newminimumbelow())
            r.notes.push_back(
                format("at %s = %.6g the chi-square %.10g lies below the fit's: the fit did not "
                       "find the lowest minimum, and the restarts ran out",
                       name.c_str(), r.values[j], p.chisquare));
    }
    // Reuses the wording for the interval's two sides. The restart list is left empty because
    // takerestarted has already told of the restarts.
    for (const std::string& n : minosnotes({r.delta, {r.interval}, 0, {}}, r.fit.names))
        r.notes.push_back(n);
    return r;
}

namespace {

// A ray that stopped at a parameter limit still marks the edge of the allowed region, so it counts
// as well as a true crossing.
bool oncurve(const numerics::ContourPoint& p) {
    return p.crossing.status == numerics::SideStatus::found ||
           p.crossing.status == numerics::SideStatus::atlimit;
}

}  // namespace

// Turns a level in standard deviations into the chi-square rise for two parameters together. Level
// 1 is a probability of 0.683, which for two degrees of freedom means a rise of about 2.30 rather
// than 1.
double contourdelta(double level) {
    return numerics::deltaforlevel(std::erf(level / std::sqrt(2.0)), 2);
}

// Keeps the points in their stored order. A dropped ray leaves no gap marker, so its neighbours
// become adjacent in the result.
std::vector<std::pair<double, double>> contourcurve(const numerics::Contour& c) {
    std::vector<std::pair<double, double>> out;
    for (const numerics::ContourPoint& p : c.points)
        if (oncurve(p)) out.emplace_back(p.x, p.y);
    return out;
}

// The option checks that need no fit run first, then the record is moved in and the two names are
// looked up in it. Contours come back for rises listed in the same order as the levels asked for.
ContourRun runcontour(SelectedFit fit, const ContourAsk& ask,
                      const std::function<void(const std::string&)>& tell) {
    const std::string& option = ask.paramsoption;
    if (ask.params.size() != 2) throw RequestError(option + ": name two parameters, e.g. c2,c3");
    if (ask.levels.empty()) throw RequestError("--levels: give at least one level");
    ContourRun r;
    r.fit = std::move(fit);
    r.a = selectedparameter(r.fit, ask.params[0], option);
    r.b = selectedparameter(r.fit, ask.params[1], option);
    if (r.a == r.b) throw RequestError(option + ": name two different parameters");
    // The errors vector is indexed without a check of its own, which relies on the record having
    // been made with errors present. The negated test also catches an error that is not a number.
    for (int k : {r.a, r.b})
        if (!(r.fit.fit.errors[std::size_t(k)] > 0.0))
            throw RequestError(option + ": " + r.fit.keys[std::size_t(k)] +
                               " is fixed or on its limit in this fit, so it has no contour");
    r.levels = ask.levels;
    std::vector<double> deltas;
    for (double level : ask.levels) deltas.push_back(contourdelta(level));
    r.contours = numerics::profilecontours(*r.fit.problem, r.fit.options, r.fit.fit, r.a, r.b,
                                           deltas, r.fit.refit);
    // The minimum is copied here, not moved, so the contours in the result keep theirs.
    takerestarted(r.fit, r.contours.minimum, r.contours.restartchisquares, "a ray", tell);
    return r;
}

numerics::ToySettings toysettings(const ToysAsk& ask,
                                  const std::function<void(const std::string&)>& tell) {
    numerics::ToySettings s;
    s.toys = ask.n;
    // No more threads than toys or cores: each thread holds a copy of the problem, and
    // more than the cores only take turns.
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    // The smallest of three numbers: 16 threads asked for on 8 cores with 1000 toys gives 8, and
    // with 5 toys gives 5. Zero or less asks for one per core, and a core count reported as 0 is
    // taken as 1.
    s.threads = std::min({ask.threads > 0 ? ask.threads : cores, cores, ask.n});
    // Says so only when an explicit request was lowered; the automatic choice passes silently.
    if (ask.threads > s.threads && tell)
        tell(format("toys: %d threads instead of the %d asked for (%d %s)", s.threads, ask.threads,
                    s.threads, s.threads == ask.n ? "toys" : "cores"));
    s.seed = ask.seed;
    s.profile = ask.profile;
    s.delta = ask.delta;
    return s;
}

// Runs the toys from the fit's minimum with the thread count already settled by the settings. The
// callable that makes further problems must be set in the record, as it is called once per thread.
ToysRun runtoys(SelectedFit fit, const numerics::ToySettings& settings,
                const std::function<void(int)>& progress, const std::function<bool()>& stop) {
    ToysRun r;
    r.fit = std::move(fit);
    r.settings = settings;
    // One problem per thread, all made here.
    std::vector<std::unique_ptr<numerics::ResidualProblem>> problems;
    for (int t = 0; t < r.settings.threads; ++t) problems.push_back(r.fit.another());
    // Started after the problems are built, so the seconds reported cover the toys alone; a steady
    // clock is not upset by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    r.run = numerics::runtoys(problems, r.fit.options, r.fit.fit, r.settings, progress, stop);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

}  // namespace analysis
