// pionfit.fit and its result: the library's fit of a data set (analysis::fitdataset,
// the path of pionfit fit) or global fit of several (analysis::fitglobal, the path of
// pionfit fit --global), under the fit control of fitcontrol.h, with the GIL released;
// the result record as Python attributes, a dict laid out as pionfit fit --json or
// fit --global --json, and a readable text.
#include "python/fitting.h"

#include <pybind11/stl.h>

#include <Python.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/fit.h"
#include "analysis/fitcontrol.h"
#include "analysis/fitwarnings.h"
#include "analysis/globalfit.h"
#include "analysis/paraminfo.h"
#include "analysis/profilefit.h"
#include "numerics/multistart.h"
#include "python/convert.h"
#include "python/datasets.h"
#include "python/fitcontrol.h"

namespace pionpy {

namespace {

using analysis::DataSetFit;
using analysis::FitMethod;
using analysis::GlobalFit;

// The global fit and what the result tells of where it came from.
struct GlobalOutcome {
    GlobalFit fit;
    int sign = 0;
    std::string source;  // where the start came from
    bool correlated = false;
};

// One of the two: the fit of one data set, or a global fit.
struct FitOutcome {
    // The bins fitted (a global fit's penalties are no bins).
    int bins() const {
        if (one) return one->solver.nresiduals;
        int n = 0;
        for (const analysis::GlobalSetResult& s : global->fit.sets) n += s.bins;
        return n;
    }
    std::optional<DataSetFit> one;
    std::optional<GlobalOutcome> global;
    // analysis::fitwarnings of the result: each also told as a FitWarning.
    std::vector<std::string> warnings;

    const numerics::FitResult& solver() const { return one ? one->solver : global->fit.solver; }
    datafiles::ModelParams params() const { return one ? one->params() : global->fit.params(); }
    bool newton() const { return global || one->method == FitMethod::newton; }
};

// The names of the fitted parameters: c1 ... c8, then a global fit's factors.
std::vector<std::string> names(const FitOutcome& r) {
    if (r.global) return analysis::globalkeys(r.global->fit);
    std::vector<std::string> keys;
    for (int i = 0; i < datafiles::nmodelparams; ++i) keys.push_back(analysis::paramkey(i));
    return keys;
}

// The profile intervals of the fit, when asked for.
const numerics::ProfileErrors* minosof(const FitOutcome& r) {
    const std::optional<numerics::ProfileErrors>& e = r.one ? r.one->minos : r.global->fit.minos;
    return e ? &*e : nullptr;
}

// The offset of an interval's end from the fitted value, None when not found.
py::object sideoffset(const numerics::Crossing& side) {
    return side.status == numerics::SideStatus::found ? number(side.t) : py::object(py::none());
}

// FitResult.minos: [lower, upper] offsets per fitted parameter, or None.
py::object minosintervals(const numerics::ProfileErrors* e) {
    if (!e) return py::none();
    py::list out;
    for (const numerics::ProfileInterval& iv : e->intervals) {
        py::list side;
        side.append(sideoffset(iv.lower));
        side.append(sideoffset(iv.upper));
        out.append(std::move(side));
    }
    return out;
}

// The keys of pionfit fit --minos --json: delta, minos, minosstatus, minosrestarts.
void addminos(py::dict& o, const numerics::ProfileErrors* e) {
    if (!e) {
        o["minos"] = py::none();
        return;
    }
    py::list status;
    for (const numerics::ProfileInterval& iv : e->intervals) {
        py::list side;
        side.append(numerics::sidestatustext(iv.lower.status));
        side.append(numerics::sidestatustext(iv.upper.status));
        status.append(std::move(side));
    }
    o["delta"] = e->delta;
    o["minos"] = minosintervals(e);
    o["minosstatus"] = status;
    o["minosrestarts"] = e->restarts;
}

// The key "minima" of pionfit fit --json after a search of several starts; None after
// the usual start alone (the program leaves the key out).
py::object minimaof(const numerics::MinimaFound& m) {
    if (m.starts <= 1) return py::none();
    py::dict d;
    d["starts"] = m.starts;
    py::list chisquares;
    for (double c : m.chisquares) chisquares.append(c);
    d["chisquares"] = chisquares;
    d["beststart"] = m.beststart;
    return d;
}

py::object matrixor(const numerics::FitResult& s, const numerics::Matrix& m) {
    return s.haserrors ? py::object(toarray(m)) : py::object(py::none());
}

py::list numberlist(std::span<const double> values) {
    py::list out;
    for (double x : values) out.append(number(x));
    return out;
}

py::object matrixlist(const numerics::FitResult& s, const numerics::Matrix& m) {
    if (!s.haserrors) return py::none();
    py::list rows;
    for (int i = 0; i < m.rows(); ++i)
        rows.append(numberlist(std::span<const double>(m[i], std::size_t(m.columns()))));
    return rows;
}

py::object converged(const FitOutcome& r) {
    return r.newton() ? py::object(py::bool_(r.solver().converged())) : py::object(py::none());
}

std::string status(const FitOutcome& r) {
    return r.newton() ? numerics::fitstatustext(r.solver().status) : "steepest descent";
}

// The errors as the JSON gives them: None for a parameter on a bound or without effect
// (a fixed one has error 0), the whole list None without errors.
py::object errorlist(const numerics::FitResult& s) {
    if (!s.haserrors) return py::none();
    py::list out;
    for (std::size_t i = 0; i < s.errors.size(); ++i)
        out.append(s.heldbyfit(int(i)) ? py::object(py::none()) : number(s.errors[i]));
    return out;
}

// The names of the parameters without an error of their own other than the fixed ones:
// on a bound, or without effect on the chi-square.
py::list noerror(const FitOutcome& r) {
    const std::vector<std::string> keys = names(r);
    const numerics::FitResult& s = r.solver();
    py::list out;
    for (std::size_t i = 0; i < keys.size() && i < s.params.size(); ++i)
        if (s.heldbyfit(int(i))) out.append(keys[i]);
    return out;
}

// The names of the parameters held on a bound, and of those held fixed.
std::pair<py::list, py::list> held(const FitOutcome& r) {
    const std::vector<std::string> keys = names(r);
    const numerics::FitResult& s = r.solver();
    py::list atlimit, fixed;
    for (std::size_t i = 0; i < s.states.size() && i < keys.size(); ++i) {
        if (s.states[i] == numerics::ParamState::atlower ||
            s.states[i] == numerics::ParamState::atupper)
            atlimit.append(keys[i]);
        if (s.states[i] == numerics::ParamState::fixed) fixed.append(keys[i]);
    }
    return {atlimit, fixed};
}

// Each data set of a global fit: momentum, bins, chisquare, ndf, as fit --global --json.
py::list globalsets(const GlobalOutcome& g) {
    py::list sets;
    for (const analysis::GlobalSetResult& s : g.fit.sets) {
        py::dict d;
        d["momentum"] = s.set.gevc;
        d["bins"] = s.bins;
        d["chisquare"] = number(s.chisquare);
        d["ndf"] = s.bins;
        sets.append(std::move(d));
    }
    return sets;
}

// Each normalisation factor of a global fit, as fit --global --json gives them.
py::list globalnorms(const GlobalOutcome& g) {
    py::list norms;
    for (const analysis::GlobalSetResult& s : g.fit.sets) {
        if (s.factorindex < 0) continue;
        py::dict d;
        d["momentum"] = s.set.gevc;
        d["sigma"] = s.normsigma && std::isfinite(*s.normsigma)
                         ? py::object(py::float_(*s.normsigma))
                         : py::object(py::str("free"));
        d["factor"] = number(s.factor);
        d["error"] = number(s.factorerror);
        d["pull"] = number(s.pull);
        norms.append(std::move(d));
    }
    return norms;
}

// The global result as pionfit fit --global --json lays it out.
py::dict globaldict(const GlobalOutcome& g, const FitOutcome& r) {
    const numerics::FitResult& s = g.fit.solver;
    py::dict o;
    o["global"] = true;
    o["charge"] = datafiles::chargeword(g.sign);
    o["sets"] = globalsets(g);
    o["names"] = names(r);
    o["params"] = numberlist(s.params);
    o["errors"] = errorlist(s);
    o["norms"] = globalnorms(g);
    o["covariance"] = matrixlist(s, s.covariance);
    o["correlation"] = matrixlist(s, s.correlation);
    o["chisquare"] = number(s.chisquare);
    o["ndf"] = s.ndf;
    o["pvalue"] = number(s.pvalue);
    o["status"] = numerics::fitstatustext(s.status);
    o["converged"] = s.converged();
    const auto [atlimit, fixed] = held(r);
    o["atlimit"] = atlimit;
    o["fixed"] = fixed;
    o["held"] = noerror(r);
    o["iterations"] = s.iterations;
    o["edm"] = number(s.edm);
    py::dict start;
    start["source"] = g.source;
    start["params"] = numberlist(g.fit.start);
    start["chisquare"] = number(g.fit.startchisquare);
    o["start"] = start;
    o["errorscale"] = number(g.fit.errorscale);
    o["correlated"] = g.correlated;
    o["warnings"] = r.warnings;
    if (!s.haserrors) o["warning"] = s.warning;
    addminos(o, minosof(r));
    o["minima"] = minimaof(g.fit.minima);
    return o;
}

// The result as pionfit fit --json lays it out (the same keys with the same values),
// followed by what the JSON leaves out; a global fit's as fit --global --json.
py::dict todict(const FitOutcome& r) {
    if (r.global) return globaldict(*r.global, r);
    const DataSetFit& f = *r.one;
    const numerics::FitResult& s = f.solver;
    py::list steps;
    for (const analysis::FitStep& step : f.steps) {
        py::dict d;
        d["iteration"] = step.iteration;
        d["result"] = step.result;
        if (r.newton()) {
            d["chisquare"] = number(step.chisquare);
            d["edm"] = number(step.edm);
        } else {
            d["laststep"] = number(step.laststep);
            d["chisquare"] = number(step.chisquare);
        }
        steps.append(std::move(d));
    }
    py::dict o;
    o["momentum"] = f.set.gevc;
    o["charge"] = datafiles::chargeword(f.set.sign);
    o["iterations"] = s.iterations;
    o["steps"] = steps;
    o["params"] = numberlist(f.params());
    py::list names, units;
    for (const analysis::ParamInfo& p : analysis::paraminfo) {
        names.append(p.name);
        units.append(p.unit);
    }
    o["names"] = names;
    o["units"] = units;
    o["method"] = analysis::fitmethodname(f.method);
    o["converged"] = converged(r);
    o["status"] = status(r);
    o["edm"] = number(s.edm);
    o["chisquare"] = number(s.chisquare);
    o["bins"] = s.nresiduals;
    o["ndf"] = s.ndf;
    o["pvalue"] = number(s.pvalue);
    o["errors"] = errorlist(s);
    o["correlation"] = matrixlist(s, s.correlation);
    py::dict yield;
    yield["fit"] = f.yield ? number(f.yield->value) : py::object(py::none());
    yield["error"] = f.yield ? number(f.yield->error) : py::object(py::none());
    o["yield"] = yield;
    o["correlated"] = f.correlated;
    if (f.limited) {
        const auto [atlimit, fixed] = held(r);
        o["atlimit"] = atlimit;
        o["fixed"] = fixed;
        o["held"] = noerror(r);
    }
    o["covariance"] = matrixlist(s, s.covariance);
    o["start"] = numberlist(f.start);
    o["startchisquare"] = number(f.startchisquare);
    o["warning"] = s.warning.empty() ? py::object(py::none()) : py::object(py::str(s.warning));
    addminos(o, minosof(r));
    o["minima"] = r.newton() ? minimaof(f.minima) : py::none();
    o["norms"] = py::none();
    o["warnings"] = r.warnings;
    return o;
}

std::string fmt(const char* pattern, double x) {
    return py::str(pattern).format(x).cast<std::string>();
}

// "8 GeV/c pi+", or "pi+ at 3, 5, 8, 12 GeV/c" for a global fit.
std::string label(const FitOutcome& r) {
    if (r.one) return datafiles::datasetlabel(r.one->set);
    std::string momenta;
    for (const analysis::GlobalSetResult& s : r.global->fit.sets)
        momenta += (momenta.empty() ? "" : ", ") + std::to_string(s.set.gevc);
    return std::string(r.global->sign == 0 ? "pi+" : "pi-") + " at " + momenta + " GeV/c";
}

std::string fitrepr(const FitOutcome& r) {
    const numerics::FitResult& s = r.solver();
    const std::string method =
        r.global ? "global" : std::string(analysis::fitmethodname(r.one->method));
    std::string out = "pionfit.FitResult(" + label(r) + ", " + method + ": " + status(r) +
                      " after " + std::to_string(s.iterations) + " iteration" +
                      (s.iterations == 1 ? "" : "s") + ")\n";
    out += "chi-square " + fmt("{:.10g}", s.chisquare) + " over " + std::to_string(r.bins()) +
           " bins, ndf " + std::to_string(s.ndf) + ", p-value " +
           (s.pvalue ? fmt("{:.4g}", *s.pvalue) : "-") + "\n";
    const std::vector<std::string> keys = names(r);
    for (std::size_t i = 0; i < keys.size() && i < s.params.size(); ++i) {
        // c_1 ... c_8 as in the papers, then the factors by their names (s3, ...).
        const std::string name = int(i) < datafiles::nmodelparams
                                     ? "c_" + std::to_string(datafiles::paramlabel(int(i)))
                                     : keys[i];
        out += name + fmt(" {:>15.8g}", s.params[i]);
        const bool on = i < s.states.size() && s.states[i] != numerics::ParamState::free;
        out += on ? (s.states[i] == numerics::ParamState::fixed ? " fixed" : " at its limit")
               : s.noerror(int(i)) ? " without effect"
               : s.haserrors       ? " +- " + fmt("{:.3g}", s.errors[i])
                                   : "";
        out += "\n";
    }
    if (!s.haserrors) out += "no errors: " + s.warning + "\n";
    if (r.one && r.one->yield)
        out += "fit yield " + fmt("{:.6g}", r.one->yield->value) +
               (r.one->yield->error ? " +- " + fmt("{:.3g}", *r.one->yield->error) : "") + "\n";
    out.pop_back();
    return out;
}

// Why a fit must not be taken, in the program's words.
std::string failuretext(const FitOutcome& r) {
    if (r.global)
        return "the global fit of " + std::string(r.global->sign == 0 ? "pi+" : "pi-") +
               " did not converge (" + numerics::fitstatustext(r.solver().status) + ")";
    const DataSetFit& f = *r.one;
    const std::string label = datafiles::datasetlabel(f.set);
    if (f.method == FitMethod::newton)
        return "the fit of " + label + " did not converge (" + f.failure() + ")";
    return "the fit of " + label + " ended with " + f.failure();
}

bool failed(const FitOutcome& r) {
    return r.global ? !r.solver().converged() : r.one->failed();
}

// The data sets of the argument: a DataSet, or a sequence of them.
std::vector<const DataSet*> datasetsof(py::handle data) {
    if (py::isinstance<DataSet>(data)) return {&todataset(data, "data")};
    if (py::isinstance<py::sequence>(data) && !py::isinstance<py::str>(data)) {
        std::vector<const DataSet*> out;
        for (py::handle item : py::reinterpret_borrow<py::sequence>(data))
            out.push_back(&todataset(item, "data (each item)"));
        if (out.empty()) throw py::value_error("data: no data set given");
        return out;
    }
    throw py::type_error("data: a pionfit.DataSet or a list of them expected, got " +
                         std::string(py::str(py::type::of(data))));
}

int countof(py::handle value, const char* name) {
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
        throw py::type_error(std::string(name) + ": a whole number expected, got " +
                             std::string(py::str(py::type::of(value))));
    // An int beyond 64 bits is out of range too, not an error of the conversion.
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (overflow != 0 || n < 0 || n > 100000000)
        throw py::value_error(std::string(name) +
                              ": a whole number from 0 to 100000000 expected, got " +
                              std::string(py::repr(value)));
    return int(n);
}

// The least-squares problem of a data set: its folder's, or of the arrays it was made
// from (which have no covariance matrix).
analysis::DataSetProblem problemof(const DataSet& d, bool correlated) {
    if (!d.source->isfolder()) {
        if (correlated)
            throw py::value_error(
                "correlated: a data set made from arrays has no covariance matrix");
        return analysis::DataSetProblem(d.source->bins(), d.set);
    }
    const datafiles::DataSetId set = d.set;
    return d.source->withfolder(
        [&](analysis::DataFolder& f) { return f.problem(set, correlated); });
}

// minos=: False or None for none, True for a rise of 1, or a rise above 0.
std::optional<double> minosdelta(py::handle minos) {
    if (minos.is_none()) return std::nullopt;
    if (py::isinstance<py::bool_>(minos))
        return minos.cast<bool>() ? std::optional(1.0) : std::nullopt;
    if (!py::isinstance<py::int_>(minos) && !py::isinstance<py::float_>(minos))
        throw py::type_error("minos: True, False, None or a rise of the chi-square expected, got " +
                             std::string(py::str(py::type::of(minos))));
    const double delta = minos.cast<double>();
    if (!(delta > 0.0) || !std::isfinite(delta))
        throw py::value_error("minos: True, or a rise of the chi-square above 0");
    return delta;
}

// norm_pull_limit=: None for the default, or a number above 0.
double pulllimitof(py::handle limit) {
    if (limit.is_none()) return analysis::defaultnormpulllimit;
    if (!py::isinstance<py::int_>(limit) && !py::isinstance<py::float_>(limit))
        throw py::type_error("norm_pull_limit: a number expected, got " +
                             std::string(py::str(py::type::of(limit))));
    const double x = limit.cast<double>();
    if (py::isinstance<py::bool_>(limit) || !(x > 0.0) || !std::isfinite(x))
        throw py::value_error("norm_pull_limit: a number above 0 expected, got " +
                              std::string(py::repr(limit)));
    return x;
}

// Each move of a start into its limits, as a FitWarning.
std::function<void(const std::string&)> toldlater(std::vector<std::string>& lines) {
    return [&lines](const std::string& line) { lines.push_back(line); };
}

FitOutcome fitone(const DataSet& d, analysis::FitSettings settings, py::handle start,
                  bool correlated, const analysis::ParamControl& control,
                  std::optional<double> minos) {
    std::vector<std::string> moved;
    const datafiles::ModelParams c =
        analysis::controlledstart(control, d.paramsor(start, "start"), d.label(), toldlater(moved));
    warnall(moved, fitwarning());
    settings.limits = control.limits;
    analysis::DataSetProblem problem = problemof(d, correlated);
    std::optional<numerics::Matrix> map;
    if (d.source->isfolder())
        map = d.source->withfolder([](analysis::DataFolder& f) {
            const numerics::Matrix* m = f.probmap();
            return m ? std::optional(*m) : std::nullopt;
        });

    // Ctrl+C ends a steepest fit after the current iteration, as in the program, and
    // raises KeyboardInterrupt here. Python runs its signal handlers in the main thread
    // only, so a fit there looks for them, at most ten times a second (taking the GIL
    // from other threads no more often than that).
    std::optional<py::error_already_set> interrupted;
    analysis::FitObserver observer;
    const py::module_ threading = py::module_::import("threading");
    if (settings.method == FitMethod::steepest &&
        threading.attr("current_thread")().is(threading.attr("main_thread")())) {
        auto last = std::chrono::steady_clock::now();
        observer.stop = [&interrupted, last]() mutable {
            const auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(100)) return false;
            last = now;
            py::gil_scoped_acquire gil;
            if (PyErr_CheckSignals() != 0) interrupted.emplace();
            return interrupted.has_value();
        };
    }
    FitOutcome r;
    {
        py::gil_scoped_release nogil;
        r.one = analysis::fitdataset(problem, d.source->bins(), c, settings, map ? &*map : nullptr,
                                     observer);
        if (minos && !r.one->failed())
            analysis::addminos(*r.one, problem, d.source->bins(), settings, *minos,
                               map ? &*map : nullptr);
    }
    if (interrupted) throw std::move(*interrupted);
    return r;
}

FitOutcome fitglobal(const std::vector<const DataSet*>& sets, const analysis::FitSettings& base,
                     py::handle start, bool correlated, const analysis::ParamControl& control,
                     py::handle norm, bool scaleerrors, std::optional<double> minos,
                     std::optional<int> starts) {
    const int sign = sets.front()->set.sign;
    std::vector<int> momenta;
    for (const DataSet* d : sets) {
        if (d->set.sign != sign)
            throw py::value_error("data: a global fit takes data sets of one charge, got " +
                                  sets.front()->label() + " and " + d->label());
        momenta.push_back(d->set.gevc);
    }
    const std::vector<std::optional<double>> sigmas = normsigmas(norm, momenta);
    std::vector<analysis::GlobalSet> global;
    for (std::size_t k = 0; k < sets.size(); ++k)
        global.push_back({problemof(*sets[k], correlated), sigmas[k]});
    if (std::optional<std::string> why = analysis::globalproblemcheck(global)) throw Failure(*why);
    analysis::GlobalProblem problem(std::move(global));

    // The start: the one given, or the sets' parameter file whose global chi-square is
    // lowest (as pionfit fit --global starts).
    GlobalOutcome g;
    g.sign = sign;
    g.correlated = correlated;
    std::vector<std::string> moved;
    datafiles::ModelParams c{};
    if (!start.is_none()) {
        c = analysis::controlledstart(control, toparams(start, "start"), "the start given",
                                      toldlater(moved));
        g.source = "the start given";
    } else {
        std::vector<datafiles::ModelParams> starts;
        std::vector<const DataSet*> from;
        for (const DataSet* d : sets)
            if (std::optional<datafiles::ModelParams> p = d->fileparams()) {
                starts.push_back(*p);
                from.push_back(d);
            }
        if (starts.empty())
            throw Failure("no readable parameter file of the chosen data sets to start from");
        std::optional<std::size_t> best;
        {
            py::gil_scoped_release nogil;
            best = analysis::bestcontrolledstart(problem, control, starts);
        }
        if (!best)
            throw Failure(
                "the model is not a finite number at the parameters of any chosen data set's "
                "parameter file");
        const std::string label = from[*best]->label();
        c = analysis::controlledstart(control, starts[*best], label, toldlater(moved));
        g.source = "the parameter file of " + label;
    }
    warnall(moved, fitwarning());
    analysis::GlobalSettings settings;
    settings.iterations = base.iterations;
    settings.tolerance = base.tolerance;
    settings.limits = control.limits;
    settings.scaleerrors = scaleerrors;
    settings.starts = starts.value_or(settings.starts);
    {
        py::gil_scoped_release nogil;
        g.fit = analysis::fitglobal(problem, c, settings);
        if (minos && g.fit.solver.converged()) analysis::addminos(g.fit, problem, settings, *minos);
    }
    FitOutcome r;
    r.global = std::move(g);
    return r;
}

FitOutcome fit(py::handle data, const std::string& method, py::handle iterations, double tolerance,
               py::handle start, bool correlated, py::handle fix, py::handle limits,
               py::handle norm, py::handle minos, bool scaleerrors, py::handle normpulllimit,
               py::handle starts) {
    if (method != "newton" && method != "steepest")
        throw py::value_error("method: \"newton\" or \"steepest\" expected, got \"" + method +
                              "\"");
    analysis::FitSettings settings;
    settings.method = method == "newton" ? FitMethod::newton : FitMethod::steepest;
    if (settings.method == FitMethod::steepest && iterations.is_none())
        throw py::value_error("iterations: required with method=\"steepest\" (the number to run)");
    settings.iterations = iterations.is_none() ? 100 : countof(iterations, "iterations");
    if (!(tolerance > 0.0) || !std::isfinite(tolerance))
        throw py::value_error("tolerance: a number above 0 expected");
    settings.tolerance = tolerance;
    settings.assess = true;
    if (correlated && settings.method != FitMethod::newton)
        throw py::value_error("correlated: needs method=\"newton\"");
    const analysis::ParamControl control = paramcontrol(fix, limits);
    const std::vector<const DataSet*> sets = datasetsof(data);
    const bool global = sets.size() > 1 || !norm.is_none();
    if (global && settings.method != FitMethod::newton)
        throw py::value_error("method: a global fit fits by least squares (\"newton\")");
    if (!global && scaleerrors)
        throw py::value_error("scale_errors: needs a global fit (a list of data sets)");
    const double pulllimit = pulllimitof(normpulllimit);
    if (!global && !normpulllimit.is_none())
        throw py::value_error("norm_pull_limit: needs a global fit (a list of data sets)");
    if (!normpulllimit.is_none() && norm.is_none())
        throw py::value_error("norm_pull_limit: needs norm (without factors there is no pull)");
    const std::optional<double> delta = minosdelta(minos);
    if (delta && settings.method != FitMethod::newton)
        throw py::value_error("minos: needs a least-squares fit (method=\"newton\")");
    std::optional<int> search;
    if (!starts.is_none()) {
        search = countof(starts, "starts");
        if (*search < 1 || *search > numerics::maxstarts)
            throw py::value_error("starts: a whole number from 1 to " +
                                  std::to_string(numerics::maxstarts) + " expected, got " +
                                  std::to_string(*search));
        if (settings.method != FitMethod::newton)
            throw py::value_error("starts: needs a least-squares fit (method=\"newton\")");
        settings.starts = *search;
    }

    FitOutcome r = global ? fitglobal(sets, settings, start, correlated, control, norm, scaleerrors,
                                      delta, search)
                          : fitone(*sets.front(), settings, start, correlated, control, delta);
    std::vector<std::string> warnings;
    if (const numerics::ProfileErrors* e = minosof(r))
        for (double before : e->restartchisquares)
            warnings.push_back(py::str("profiling found a chi-square below the fit's {:.10g}: "
                                       "the fit was restarted from there")
                                   .format(before)
                                   .cast<std::string>());
    r.warnings = r.global ? analysis::fitwarnings(r.global->fit, control.limits, pulllimit)
                          : analysis::fitwarnings(*r.one, control.limits);
    warnings.insert(warnings.end(), r.warnings.begin(), r.warnings.end());
    if (!r.solver().warning.empty()) warnings.push_back("no errors: " + r.solver().warning);
    if (failed(r)) warnings.push_back(failuretext(r));
    warnall(warnings, fitwarning());
    return r;
}

}  // namespace

void addfitting(py::module_& m) {
    addfitcontrol(m);
    py::class_<FitOutcome>(m, "FitResult", R"(The result of pionfit.fit.

Attributes: params (the seven shared parameters, c_1 in barn/(GeV/c sr)), errors
(theirs), covariance and correlation (of every parameter fitted, in the order of
names: c1 ... c8, then a global fit's factors s3, s5, ...; None when the fit has no
errors, warning says why), chisquare, ndf, pvalue, bins, edm, status ("converged",
"converged at a limit", "iteration limit reached", ...; "steepest descent" for that
method), converged (None for steepest descent), iterations, method, dataset,
at_limit and fixed (the names of the parameters held), held (the names of those
without an error of their own but the fixed: on a limit, or without effect on the
chi-square, their errors 0 here and None in to_dict(), where a fixed one's is 0, their rows and columns of
the matrices 0; the others' errors are those of the free parameters), fit_yield and
fit_yield_error (None without the probability map, and for a global fit), sets and
norms (a global fit's data sets and normalisation factors, else None), warnings (a factor
far from 1, a parameter on a cap of the physical limits: see pionfit.fit; each also a
FitWarning), minos (with
minos=: per fitted parameter [lower, upper], the profile interval's ends as offsets
from the fitted value, None for a side not found; else None), minima (after a search
of several starts: {"starts", "chisquares" of the distinct minima found, lowest first,
"beststart"}; else None).
to_dict() gives the keys of pionfit fit --json (fit --global --json for a global fit)
with the same values, and more.)")
        .def_property_readonly("params", [](const FitOutcome& r) { return toarray(r.params()); })
        .def_property_readonly("errors",
                               [](const FitOutcome& r) -> py::object {
                                   const numerics::FitResult& s = r.solver();
                                   if (!s.haserrors) return py::none();
                                   return toarray(std::span<const double>(
                                       s.errors.data(), std::size_t(datafiles::nmodelparams)));
                               })
        .def_property_readonly(
            "covariance",
            [](const FitOutcome& r) { return matrixor(r.solver(), r.solver().covariance); })
        .def_property_readonly(
            "correlation",
            [](const FitOutcome& r) { return matrixor(r.solver(), r.solver().correlation); })
        .def_property_readonly("names", &names)
        .def_property_readonly("chisquare",
                               [](const FitOutcome& r) { return r.solver().chisquare; })
        .def_property_readonly("ndf", [](const FitOutcome& r) { return r.solver().ndf; })
        .def_property_readonly("pvalue",
                               [](const FitOutcome& r) { return number(r.solver().pvalue); })
        .def_property_readonly("bins", &FitOutcome::bins)
        .def_property_readonly("edm", [](const FitOutcome& r) { return r.solver().edm; })
        .def_property_readonly("status", &status)
        .def_property_readonly("converged", &converged)
        .def_property_readonly("iterations",
                               [](const FitOutcome& r) { return r.solver().iterations; })
        .def_property_readonly("method",
                               [](const FitOutcome& r) -> std::string {
                                   return r.global ? "newton" : fitmethodname(r.one->method);
                               })
        .def_property_readonly("dataset", &label)
        .def_property_readonly("at_limit", [](const FitOutcome& r) { return held(r).first; })
        .def_property_readonly("fixed", [](const FitOutcome& r) { return held(r).second; })
        .def_property_readonly("held", &noerror)
        .def_property_readonly("fit_yield",
                               [](const FitOutcome& r) -> py::object {
                                   if (!r.one || !r.one->yield) return py::none();
                                   return number(r.one->yield->value);
                               })
        .def_property_readonly("fit_yield_error",
                               [](const FitOutcome& r) -> py::object {
                                   if (!r.one || !r.one->yield) return py::none();
                                   return number(r.one->yield->error);
                               })
        .def_property_readonly("warning",
                               [](const FitOutcome& r) -> py::object {
                                   if (r.solver().warning.empty()) return py::none();
                                   return py::str(r.solver().warning);
                               })
        .def_property_readonly("sets",
                               [](const FitOutcome& r) -> py::object {
                                   if (!r.global) return py::none();
                                   return globalsets(*r.global);
                               })
        .def_property_readonly("norms",
                               [](const FitOutcome& r) -> py::object {
                                   if (!r.global) return py::none();
                                   return globalnorms(*r.global);
                               })
        .def_property_readonly("minos",
                               [](const FitOutcome& r) { return minosintervals(minosof(r)); })
        .def_property_readonly("warnings", [](const FitOutcome& r) { return r.warnings; })
        .def_property_readonly("minima",
                               [](const FitOutcome& r) -> py::object {
                                   if (r.global) return minimaof(r.global->fit.minima);
                                   return r.newton() ? minimaof(r.one->minima) : py::none();
                               })
        .def("to_dict", &todict)
        .def("__repr__", &fitrepr);

    m.def(
        "fit", &fit, py::arg("data"), py::arg("method") = "newton", py::kw_only(),
        py::arg("iterations") = py::none(), py::arg("tolerance") = 1e-7,
        py::arg("start") = py::none(), py::arg("correlated") = false, py::arg("fix") = py::none(),
        py::arg("limits") = py::none(), py::arg("norm") = py::none(), py::arg("minos") = false,
        py::arg("scale_errors") = false, py::arg("norm_pull_limit") = py::none(),
        py::arg("starts") = py::none(),
        R"(Fits the model to a data set, as pionfit fit does, or one parameter set to several data sets of one charge, as pionfit fit --global does, with the GIL released.

data: a DataSet (or a list of one), or a list of data sets of one charge (a global
fit: one set of the seven parameters for all, by least squares). method "newton"
(damped Gauss-Newton to the minimum; at most iterations steps, 100 by default, until
the edm is below tolerance times the chi-square) or "steepest" (the viewer's fit,
iterations steps, required; not for a global fit). start: the seven starting
parameters, or None for the data set's parameter file (a global fit: the parameter
file of the sets whose global chi-square is lowest). correlated: the forward errors
from each data set's covariance matrix (newton only).
fix: {"c3": 5.0} holds c_3 at 5, {"c3": None} or {"c3"} at its start. limits:
{"c3": (0, 100), "c7": (None, 1)} keeps parameters in ranges (None: an open side), or
"physical" (pionfit.physical_limits()); a start outside is moved in, told as a
FitWarning. norm (a global fit): a normalisation factor per data set with this error
(0.05 for 5 %), "free" for one without a penalty, or a dict from beam momentum to
either. scale_errors (a global fit): errors times sqrt(chi2/ndf) when that exceeds 1.
norm_pull_limit (a global fit, default 3): a factor whose pull (s - 1)/error exceeds
this in absolute value is told as a FitWarning, as is a parameter that ends on a cap of
the physical limits (c1 = 100, c3 = 100, ...) that the data do not bound; both are kept
in the result's warnings.
minos: True (or a rise of the chi-square other than 1) adds the profile interval of
every fitted parameter, as pionfit fit --minos (newton only); a lower minimum found on
the way restarts the fit from it, told as a FitWarning. starts: fit from this many
starts (the usual one and others spread over the limits and plausible ranges) and keep
the lowest minimum, as pionfit fit --starts (newton only; None: 16 for a data set, 8
for a global fit; 1: the usual start alone).
Returns a FitResult; a fit that did not converge, ended with values that are not
finite numbers or has no errors is told as a pionfit.FitWarning too. Ctrl+C ends a
steepest fit after its current iteration with KeyboardInterrupt.)");
}

}  // namespace pionpy
