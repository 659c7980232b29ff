// pionfit.fit and its result: the library's fit of a data set (analysis::fitdataset,
// the path of pionfit fit) or global fit of several (analysis::fitglobal, the path of
// pionfit fit --global), under the fit control of fitcontrol.h, with the GIL released;
// the result record as Python attributes, a dict laid out as pionfit fit --json or
// fit --global --json, and a readable text.
#include "python/fitting.h"

#include <pybind11/stl.h>

#include <Python.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/fit.h"
#include "analysis/fitcontrol.h"
#include "analysis/fitrun.h"
#include "analysis/globalfit.h"
#include "analysis/paraminfo.h"
#include "analysis/profilerun.h"
#include "analysis/resultjson.h"
#include "numerics/multistart.h"
#include "pvversion.h"
#include "python/convert.h"
#include "python/datasets.h"
#include "python/fitcontrol.h"
#include "python/jsonvalue.h"

namespace pionpy {

namespace {

using analysis::DataSetFit;
using analysis::FitMethod;
using analysis::GlobalFit;

// One of the two: the fit of one data set, or a global fit.
struct FitOutcome {
    // The bins fitted (a global fit's penalties are no bins).
    int bins() const {
        // A single fit takes its solver's count of residuals as its number of bins. For a global
        // fit the bins of the sets are added up instead: sets of 40 and 35 bins give 75, however
        // many factors carry a penalty.
        if (one) return one->solver.nresiduals;
        int n = 0;
        for (const analysis::GlobalSetResult& s : global->fit.sets) n += s.bins;
        return n;
    }
    // Exactly one of one and global is filled, by fitone or fitglobal. The helpers below test one
    // of them and then use the other without a further check, so a result with neither set must
    // never be handed to them.
    std::optional<DataSetFit> one;
    std::optional<analysis::GlobalRun> global;
    std::vector<DataSet> datasets;  // the data sets fitted, in the order of a global fit's sets
    // What the profile of the fit needs: the problem and settings of a data set's fit,
    // the settings of a global fit (whose problem its run keeps).
    std::shared_ptr<analysis::DataSetProblem> problem;
    // For a single fit these include the limits it ran with, which fitone adds after the run; the
    // profile, contour and toys start from them.
    analysis::FitSettings settings;
    analysis::GlobalSettings globalsettings;

    const numerics::FitResult& solver() const { return one ? one->solver : global->fit.solver; }
    // What the result calls for although the fit converged (analysis/fitwarnings.h).
    const std::vector<std::string>& warnings() const {
        // Returns a reference, not a copy. fit() takes begin() and end() from two separate calls,
        // and these must belong to the same vector.
        return one ? one->warnings : global->warnings;
    }
    datafiles::ModelParams params() const { return one ? one->params() : global->fit.params(); }
    // A global fit is by least squares in all cases, so it counts as newton without looking at a
    // method.
    bool newton() const { return global || one->method == FitMethod::newton; }
};

// The names of the fitted parameters: c1 ... c8, then a global fit's factors.
std::vector<std::string> names(const FitOutcome& r) {
    // The order is that of the solver's parameters: entry i names params[i], errors[i] and row i
    // of the matrices. The repr and the lists of held names rely on it.
    if (r.global) return analysis::globalkeys(r.global->fit);
    std::vector<std::string> keys;
    for (int i = 0; i < datafiles::nmodelparams; ++i) keys.push_back(analysis::paramkey(i));
    return keys;
}

// The profile intervals of the fit, when asked for.
const numerics::ProfileErrors* minosof(const FitOutcome& r) {
    // The pointer leads into r itself and is null when no profile was asked for, so it must not be
    // kept longer than the result.
    const std::optional<numerics::ProfileErrors>& e = r.one ? r.one->minos : r.global->fit.minos;
    return e ? &*e : nullptr;
}

// FitResult.minos: [lower, upper] offsets per fitted parameter, as in to_dict(), or None.
py::object minosintervals(const FitOutcome& r) {
    const numerics::ProfileErrors* e = minosof(r);
    if (!e) return py::none();
    // The JSON writer adds its "minos" key to a fresh object and only that key is handed on, which
    // keeps the attribute and to_dict() in step.
    analysis::Json o;
    analysis::addminosjson(o, *e);
    return topython(o["minos"]);
}

py::object matrixor(const numerics::FitResult& s, const numerics::Matrix& m) {
    // The matrices mean something only when the fit has errors; None keeps a caller from reading a
    // matrix of an unfinished error calculation.
    return s.haserrors ? py::object(toarray(m)) : py::object(py::none());
}

py::object converged(const FitOutcome& r) {
    // Steepest descent runs the number of iterations asked for and has no test of convergence to
    // report, so the answer is None, not False.
    return r.newton() ? py::object(py::bool_(r.solver().converged())) : py::object(py::none());
}

std::string status(const FitOutcome& r) {
    return r.newton() ? numerics::fitstatustext(r.solver().status) : "steepest descent";
}

// The names of the parameters held as the JSON lists them.
py::object heldnames(const FitOutcome& r, analysis::HeldKind kind) {
    return topython(analysis::heldjson(r.solver(), names(r), kind));
}

// The result as pionfit fit --json lays it out (the same keys with the same values),
// followed by what the JSON leaves out; a global fit's as fit --global --json.
py::dict todict(const FitOutcome& r) {
    return topython(r.global ? analysis::fullglobaljson(*r.global) : analysis::fullfitjson(*r.one));
}

// One key of a global fit's dict (sets, norms), None for a fit of one data set.
py::object globalpart(const FitOutcome& r, const char* key) {
    if (!r.global) return py::none();
    // Lays out the whole global result and takes out one key, so the attribute has the same
    // content as the JSON. Each access builds it anew.
    return topython(analysis::globalfitjson(*r.global)[key]);
}

std::string fmt(const char* pattern, double x) {
    // Formats through Python's str.format, so the GIL must be held. For example, the pattern
    // "{:.4g}" turns 0.0123456 into "0.01235".
    return py::str(pattern).format(x).cast<std::string>();
}

// "8 GeV/c pi+", or "pi+ at 3, 5, 8, 12 GeV/c" for a global fit.
std::string label(const FitOutcome& r) {
    if (r.one) return datafiles::datasetlabel(r.one->set);
    std::string momenta;
    // The momenta appear in the order of the fitted sets, with a comma before each but the first.
    for (const analysis::GlobalSetResult& s : r.global->fit.sets)
        momenta += (momenta.empty() ? "" : ", ") + std::to_string(s.set.gevc);
    return std::string(r.global->sign == 0 ? "pi+" : "pi-") + " at " + momenta + " GeV/c";
}

// Builds a header line, a chi-square line, one line per fitted parameter, then the notes that
// apply. Each part ends with a newline, and the last one is cut off at the end.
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
    // Names and values come from different places, so the loop stops at the shorter of the two
    // lists.
    for (std::size_t i = 0; i < keys.size() && i < s.params.size(); ++i) {
        out += keys[i] + fmt(" {:>15.8g}", s.params[i]);
        const bool on = i < s.states.size() && s.states[i] != numerics::ParamState::free;
        // The order of the cases matters. A held parameter is named as fixed or at its limit
        // first, then one the chi-square does not feel, and only after that is an error printed.
        // If the fit has no errors, nothing follows the value and the reason is given once below.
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
    // At least the chi-square line has been written by now, so the last character is a newline and
    // there is something to remove.
    out.pop_back();
    return out;
}

// Why a fit must not be taken, in the program's words.
std::string failuretext(const FitOutcome& r) {
    return r.global ? analysis::failurenote(*r.global) : analysis::failurenote(*r.one);
}

bool failed(const FitOutcome& r) {
    // For a global fit, not having converged is the whole test. A single fit has its own, which
    // also has to serve steepest descent, where convergence isn't defined.
    return r.global ? !r.solver().converged() : r.one->failed();
}

// The data sets of the argument: a DataSet, or a sequence of them.
std::vector<const DataSet*> datasetsof(py::handle data) {
    // The pointers lead to objects owned by the Python argument, so they are good only while that
    // argument holds them. Whoever needs a data set after the call must copy it, as fitone and
    // fitglobal do into the result.
    if (py::isinstance<DataSet>(data)) return {&todataset(data, "data")};
    if (py::isinstance<py::sequence>(data) && !py::isinstance<py::str>(data)) {
        std::vector<const DataSet*> out;
        // Each item is checked by itself, so one wrong entry refuses the whole list. The order is
        // kept, and it decides which sigma goes with which set later.
        for (py::handle item : py::reinterpret_borrow<py::sequence>(data))
            out.push_back(&todataset(item, "data (each item)"));
        if (out.empty()) throw py::value_error("data: no data set given");
        return out;
    }
    throw py::type_error("data: a pionfit.DataSet or a list of them expected, got " +
                         std::string(py::str(py::type::of(data))));
}

int countof(py::handle value, const char* name) {
    // A bool is an int in Python, so iterations=True would otherwise mean one iteration.
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
        throw py::type_error(std::string(name) + ": a whole number expected, got " +
                             std::string(py::str(py::type::of(value))));
    // An int beyond 64 bits is out of range too, not an error of the conversion.
    int overflow = 0;
    // For an int that doesn't fit, such as 2**70, this call returns -1 and sets overflow without
    // raising. A return of -1 alone is therefore ambiguous, and the next line asks Python whether
    // an exception is pending.
    const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
    // The upper bound also keeps the value inside the range of an int for the conversion below.
    if (overflow != 0 || n < 0 || n > 100000000)
        throw py::value_error(std::string(name) +
                              ": a whole number from 0 to 100000000 expected, got " +
                              std::string(py::repr(value)));
    return int(n);
}

// The least-squares problem of a data set: its folder's, or of the arrays it was made
// from (which have no covariance matrix).
analysis::DataSetProblem problemof(const DataSet& d, bool correlated) {
    // Arrays come without a covariance matrix, so a request for correlated errors is refused here
    // and not silently dropped. Both kinds of fit, and the extra problems made for threads, go
    // through this check.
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
    // Bools are handled before numbers on purpose: False would otherwise be read as 0.0 and
    // refused, although it means no profile.
    if (py::isinstance<py::bool_>(minos))
        return minos.cast<bool>() ? std::optional(1.0) : std::nullopt;
    if (!py::isinstance<py::int_>(minos) && !py::isinstance<py::float_>(minos))
        throw py::type_error("minos: True, False, None or a rise of the chi-square expected, got " +
                             std::string(py::str(py::type::of(minos))));
    const double delta = minos.cast<double>();
    // Written as a negated comparison so that nan, for which every comparison is false, is refused
    // as well.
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
    // True passes the int test above and would be taken as a limit of 1, so bools are turned away
    // here.
    if (py::isinstance<py::bool_>(limit) || !(x > 0.0) || !std::isfinite(x))
        throw py::value_error("norm_pull_limit: a number above 0 expected, got " +
                              std::string(py::repr(limit)));
    return x;
}

// Each move of a start into its limits, as a FitWarning.
std::function<void(const std::string&)> toldlater(std::vector<std::string>& lines) {
    // The returned function only appends text, so the library can call it while the GIL is
    // released. It refers to lines, which must outlive the run; the caller passes the collected
    // lines to warnall once it holds the GIL again.
    return [&lines](const std::string& line) { lines.push_back(line); };
}

// Fits one data set. All that needs Python, namely the start, the problem and the map, is prepared
// first; the run then works on C++ data alone, and warnings or an interrupt are raised afterwards.
FitOutcome fitone(const DataSet& d, const analysis::FitSettings& settings, py::handle start,
                  bool correlated, const analysis::ParamControl& control,
                  std::optional<double> minos) {
    analysis::DataSetRequest request;
    request.control = control;
    request.settings = settings;
    request.minos = minos;
    // Uses the start given, or the data set's own parameters if start is None. It is read before
    // the problem is built, so a bad start is reported without reading the data.
    const datafiles::ModelParams from = d.paramsor(start, "start");
    auto problem = std::make_shared<analysis::DataSetProblem>(problemof(d, correlated));
    std::optional<numerics::Matrix> map;
    // The matrix is copied out because the folder is lent only for the length of the callback,
    // while the run reads the map afterwards. With arrays, or a folder without a map, the run gets
    // a null pointer.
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
    // Newton fits get no stop function, so Ctrl+C during one takes effect only after it returns.
    if (settings.method == FitMethod::steepest &&
        threading.attr("current_thread")().is(threading.attr("main_thread")())) {
        auto last = std::chrono::steady_clock::now();
        // The time of the last look is captured by value and changed inside the function, which is
        // why it is mutable. The interrupt is captured by reference so that it can be seen here
        // after the run.
        observer.stop = [&interrupted, last]() mutable {
            const auto now = std::chrono::steady_clock::now();
            // Returns before touching the GIL when less than 100 ms have passed; with iterations
            // of 1 ms, about one call in a hundred goes further.
            if (now - last < std::chrono::milliseconds(100)) return false;
            last = now;
            py::gil_scoped_acquire gil;
            // Building the exception object takes the pending error out of Python's state, so the
            // fit can wind up normally and the error can be raised later. It must be created while
            // the GIL is held, as it is here.
            if (PyErr_CheckSignals() != 0) interrupted.emplace();
            return interrupted.has_value();
        };
    }
    FitOutcome r;
    std::vector<std::string> moved;
    {
        // The inner block limits the release to the run: warnall and the raise below need the GIL
        // back.
        py::gil_scoped_release nogil;
        r.one = analysis::runone(request, *problem, d.source->bins(), from, d.label(),
                                 map ? &*map : nullptr, observer, toldlater(moved), {});
    }
    warnall(moved, fitwarning());
    // Raised only after the GIL is held again. The result of the stopped fit is dropped, since the
    // function ends before returning it.
    if (interrupted) throw std::move(*interrupted);
    // The result keeps its own copy of the data set, because profile, contour and toys need its
    // bins and label long after this call.
    r.datasets.push_back(d);
    r.problem = std::move(problem);
    r.settings = request.settings;
    // The limits travelled to the run in the control and not in the settings, so they are added
    // here. Without them a later profile would work without the ranges the fit respected.
    r.settings.limits = control.limits;
    return r;
}

// Runs fn, a call of the fit layer, with the GIL released: what the layer refuses as
// asked is a ValueError, what it cannot run on the data a pionfit.Error.
template <class F>
auto onlayer(F fn) -> decltype(fn()) {
    // The release sits inside the try block, so unwinding takes the GIL back before a handler
    // runs. Moving it outside would make the handlers create Python-facing errors without the GIL.
    // fn itself must not use Python unless it acquires the GIL, as the lookout of toys does.
    try {
        py::gil_scoped_release nogil;
        return fn();
    } catch (const analysis::RequestError& e) {
        throw py::value_error(e.what());
    } catch (const analysis::RunError& e) {
        throw Failure(e.what());
    }
}

FitOutcome fitglobal(const std::vector<const DataSet*>& sets, const analysis::FitSettings& base,
                     py::handle start, bool correlated, const analysis::ParamControl& control,
                     py::handle norm, bool scaleerrors, std::optional<double> minos,
                     std::optional<int> starts, double normpulllimit) {
    // The first data set fixes the charge; the loop compares the others with it and collects their
    // momenta in the same order.
    const int sign = sets.front()->set.sign;
    std::vector<int> momenta;
    for (const DataSet* d : sets) {
        if (d->set.sign != sign)
            throw py::value_error("data: a global fit takes data sets of one charge, got " +
                                  sets.front()->label() + " and " + d->label());
        momenta.push_back(d->set.gevc);
    }
    // Read before the problems are built, so a wrong norm is refused before the data are read.
    // Entry k belongs to set k, and an empty entry means that set has no factor.
    const std::vector<std::optional<double>> sigmas = normsigmas(norm, momenta);
    std::vector<analysis::GlobalSet> global;
    for (std::size_t k = 0; k < sets.size(); ++k)
        global.push_back({problemof(*sets[k], correlated), sigmas[k]});
    // Checks the sets together. It comes before the move in the next line, which leaves the vector
    // empty.
    if (std::optional<std::string> why = analysis::globalproblemcheck(global)) throw Failure(*why);
    auto problem = std::make_shared<analysis::GlobalProblem>(std::move(global));

    // The request as the program's: the start given, or the sets' parameter files.
    analysis::GlobalRequest request;
    request.sign = sign;
    request.control = control;
    // Only the iterations and the tolerance are taken over from the common settings. The other
    // fields keep the global fit's own defaults, unless they are set below.
    request.settings.iterations = base.iterations;
    request.settings.tolerance = base.tolerance;
    request.settings.scaleerrors = scaleerrors;
    // With no number of starts given, the value already in the request stays, so the default for a
    // global fit is defined in one place.
    request.settings.starts = starts.value_or(request.settings.starts);
    request.correlated = correlated;
    request.minos = minos;
    request.normpulllimit = normpulllimit;
    std::vector<analysis::StartCandidate> candidates;
    if (!start.is_none()) {
        // A given start is used alone: candidates stays empty and no parameter file is read.
        request.start = toparams(start, "start");
        request.startname = "the start given";
    } else {
        // Sets without a parameter file are passed over, so there can be fewer candidates than
        // data sets, or none. Each one carries the label of its set and whether its file came from
        // a global fit.
        for (const DataSet* d : sets)
            if (std::optional<datafiles::ParamFile> f = d->paramfile())
                candidates.push_back({d->label(), f->params, d->set, f->global});
    }
    std::vector<std::string> moved;
    FitOutcome r;
    // Copies of the data sets go into the result. yieldsof and selected find them again by their
    // set, so the copies must cover the sets of the fit.
    for (const DataSet* d : sets) r.datasets.push_back(*d);
    r.globalsettings = request.settings;
    r.global = onlayer([&] {
        // The problem is handed over to the run, which keeps it for later profiling; it can't be
        // used here afterwards.
        return analysis::runglobal(request, std::move(problem), candidates, toldlater(moved), {});
    });
    warnall(moved, fitwarning());
    return r;
}

// Checks the arguments and their combinations first, so a request that can't work fails before any
// data are fitted. It then picks the single or the global fit and turns what the result calls for
// into warnings, which do not stop the result from being returned.
FitOutcome fit(py::handle data, const std::string& method, py::handle iterations, double tolerance,
               py::handle start, bool correlated, py::handle fix, py::handle limits,
               py::handle norm, py::handle minos, bool scaleerrors, py::handle normpulllimit,
               py::handle starts) {
    if (method != "newton" && method != "steepest")
        throw py::value_error("method: \"newton\" or \"steepest\" expected, got \"" + method +
                              "\"");
    analysis::FitSettings settings;
    settings.method = method == "newton" ? FitMethod::newton : FitMethod::steepest;
    // For steepest descent the number of iterations is part of the request, not a safety limit, so
    // the default of 100 is kept for newton alone.
    if (settings.method == FitMethod::steepest && iterations.is_none())
        throw py::value_error("iterations: required with method=\"steepest\" (the number to run)");
    settings.iterations = iterations.is_none() ? 100 : countof(iterations, "iterations");
    if (!(tolerance > 0.0) || !std::isfinite(tolerance))
        throw py::value_error("tolerance: a number above 0 expected");
    settings.tolerance = tolerance;
    settings.assess = true;
    if (correlated && settings.method != FitMethod::newton)
        throw py::value_error("correlated: needs method=\"newton\"");
    // Fix and limits are read once, and the same control serves either kind of fit.
    const analysis::ParamControl control = paramcontrol(fix, limits);
    const std::vector<const DataSet*> sets = datasetsof(data);
    // A norm makes the fit global even with one data set: a single DataSet with norm=0.05 is
    // fitted with a factor. A list of one without norm is an ordinary single fit.
    const bool global = sets.size() > 1 || !norm.is_none();
    if (global && settings.method != FitMethod::newton)
        throw py::value_error("method: a global fit fits by least squares (\"newton\")");
    if (!global && scaleerrors)
        throw py::value_error("scale_errors: needs a global fit (a list of data sets)");
    // The value is checked before asking whether it applies, so a wrong type is reported as such
    // even where the option isn't allowed. None gives the default and passes the two tests that
    // follow.
    const double pulllimit = pulllimitof(normpulllimit);
    if (!global && !normpulllimit.is_none())
        throw py::value_error("norm_pull_limit: needs a global fit (a list of data sets)");
    if (!normpulllimit.is_none() && norm.is_none())
        throw py::value_error("norm_pull_limit: needs norm (without factors there is no pull)");
    const std::optional<double> delta = minosdelta(minos);
    if (delta && settings.method != FitMethod::newton)
        throw py::value_error("minos: needs a least-squares fit (method=\"newton\")");
    // Empty means that no number was given, which leaves each kind of fit its own default. For a
    // single fit the number goes into the settings below, for a global fit it is passed on
    // separately.
    std::optional<int> search;
    if (!starts.is_none()) {
        search = countof(starts, "starts");
        // countof admits 0, which would mean no fit at all, so the range is narrowed here.
        if (*search < 1 || *search > numerics::maxstarts)
            throw py::value_error("starts: a whole number from 1 to " +
                                  std::to_string(numerics::maxstarts) + " expected, got " +
                                  std::to_string(*search));
        if (settings.method != FitMethod::newton)
            throw py::value_error("starts: needs a least-squares fit (method=\"newton\")");
        settings.starts = *search;
    }

    FitOutcome r = global ? fitglobal(sets, settings, start, correlated, control, norm, scaleerrors,
                                      delta, search, pulllimit)
                          : fitone(*sets.front(), settings, start, correlated, control, delta);
    // The messages are gathered in a fixed order: restarts while profiling, the fit's own
    // warnings, missing errors, and last the reason why the fit must not be taken. They are issued
    // together once the result is complete.
    std::vector<std::string> warnings;
    // There is one note for each time the profile found a lower minimum, with the chi-square it
    // had before.
    if (const numerics::ProfileErrors* e = minosof(r))
        for (double before : e->restartchisquares)
            warnings.push_back(analysis::restartnote("profiling", before));
    warnings.insert(warnings.end(), r.warnings().begin(), r.warnings().end());
    if (!r.solver().warning.empty()) warnings.push_back("no errors: " + r.solver().warning);
    if (failed(r)) warnings.push_back(failuretext(r));
    warnall(warnings, fitwarning());
    return r;
}

// The beam momenta of an argument: a number or a sequence of them, each above 0 (GeV/c).
std::vector<double> momentaof(py::handle value, const char* name) {
    const py::array_t<double> a = realarray(value, name);
    // A single number arrives as an array without dimensions and of size 1, so 8 and [8] both give
    // one momentum. Tables are refused because their order would be unclear.
    if (a.ndim() > 1) throw py::value_error(std::string(name) + ": a number or a list expected");
    std::vector<double> out(a.data(), a.data() + a.size());
    if (out.empty()) throw py::value_error(std::string(name) + ": no beam momentum given");
    // The negated test catches nan as well as zero and negative values; infinity is caught by the
    // second test.
    for (double p : out)
        if (!(p > 0.0) || !std::isfinite(p))
            throw py::value_error(std::string(name) +
                                  ": beam momenta above 0 (GeV/c) expected, got " + fmt("{:g}", p));
    return out;
}

// A global result the argument names, converged; ValueError or Failure otherwise.
const FitOutcome& globalof(py::handle value, const char* name) {
    if (!py::isinstance<FitOutcome>(value))
        throw py::type_error(std::string(name) + ": a pionfit.FitResult expected, got " +
                             std::string(py::str(py::type::of(value))));
    // A reference to the result held by the Python object, not a copy, so the caller must keep
    // that object alive while using it.
    const FitOutcome& r = value.cast<const FitOutcome&>();
    if (!r.global)
        throw py::value_error(std::string(name) +
                              ": the result of a global fit (a list of data sets) expected");
    // Comes last, so that a result of the wrong kind is named as such before its convergence is
    // looked at. A global fit that did not converge yields no further numbers.
    if (failed(r)) throw Failure(failuretext(r));
    return r;
}

// The yields of a global result at the momenta, as pionfit yield computes them; a
// momentum where the model overflows is a ValueError in the command's words, an
// extrapolation told as a FitWarning.
analysis::ChargeYields yieldsof(const FitOutcome& r, const std::vector<double>& momenta) {
    // The map is taken from the first data set's folder and used for all momenta. The other sets
    // contribute only their bins.
    const DataSet& first = r.datasets.front();
    if (!first.source->isfolder())
        throw py::value_error("the yields need the probability map of a data folder");
    // Unlike in fitone, the map is required here: there is no yield without it. It is copied so
    // that it stays usable after the callback ends.
    const numerics::Matrix map =
        first.source->withfolder([](analysis::DataFolder& f) { return f.requireprobmap("yield"); });
    std::vector<const datafiles::BinList*> setbins;
    // The lists of bins follow the order of the fit's sets, not that of the data sets, because
    // runyields gets them beside the fit. They are pointers into sources that r keeps alive.
    for (const analysis::GlobalSetResult& s : r.global->fit.sets)
        for (const DataSet& d : r.datasets)
            if (d.set == s.set) setbins.push_back(&d.source->bins());
    // Only the first unusable yield is remembered; later ones don't replace it, so the error names
    // the first momentum checked that failed.
    std::optional<std::pair<double, std::string>> refused;
    // Called while the GIL is released, so it stores plain C++ values only. The ValueError is made
    // further down, once the GIL is back.
    const auto check = [&refused](const analysis::GlobalRun& g, const analysis::BeamYield& y) {
        if (const char* what = analysis::unusableyield(g, y); what && !refused)
            refused.emplace(
                y.beam, std::string(what) + " of the global fit of pi" + (g.sign == 0 ? "+" : "-"));
    };
    analysis::ChargeYields c;
    {
        py::gil_scoped_release nogil;
        c = analysis::runyields(*r.global, momenta, setbins, map, check);
    }
    if (refused)
        throw py::value_error("momenta: at " + fmt("{:g}", refused->first) + " GeV/c the " +
                              refused->second +
                              " is not a finite number (the model overflows there)");
    // Warnings are issued only if no yield was refused, so a call ends with either the error or
    // the warnings and the numbers.
    warnall(c.warnings, fitwarning());
    return c;
}

py::dict yields(py::object self, py::handle momenta) {
    return topython(analysis::chargeyieldsjson(
        yieldsof(globalof(self, "result"), momentaof(momenta, "momenta"))));
}

void writehepdata(const std::string& path, py::handle results, py::handle momenta, bool force) {
    // The pointers refer to results owned by the argument, which outlives the call. Each one has
    // passed globalof, so all fits written are global and converged.
    std::vector<const FitOutcome*> fits;
    if (py::isinstance<FitOutcome>(results)) {
        fits.push_back(&globalof(results, "results"));
    } else if (py::isinstance<py::sequence>(results) && !py::isinstance<py::str>(results)) {
        for (py::handle item : py::reinterpret_borrow<py::sequence>(results))
            fits.push_back(&globalof(item, "results (each item)"));
    } else {
        throw py::type_error("results: a pionfit.FitResult or a list of them expected, got " +
                             std::string(py::str(py::type::of(results))));
    }
    if (fits.empty()) throw py::value_error("results: no result given");
    std::vector<analysis::ChargeYields> charges;
    std::vector<analysis::HepDataCharge> tables;
    if (!momenta.is_none()) {
        const std::vector<double> at = momentaof(momenta, "momenta");
        // All yields are computed before the tables are built. Each table points into an element
        // of charges, and adding to that vector can move its elements, so merging the two loops
        // would leave pointers to freed memory.
        for (const FitOutcome* f : fits) charges.push_back(yieldsof(*f, at));
        for (const analysis::ChargeYields& c : charges) tables.push_back({&c.run.fit, c.yields});
    } else {
        // Without momenta the tables point straight at the fits and carry no yields.
        for (const FitOutcome* f : fits) tables.push_back({&f->global->fit, {}});
    }
    // The comment in the submission names the data path of the first result only, whatever the
    // number of results.
    const std::string datadir = fits.front()->datasets.front().source->path();
    // Writing needs no Python, so it runs with the GIL released; a refusal by the library comes
    // back as a ValueError, a failed run as a pionfit.Error.
    onlayer([&] {
        analysis::exporthepdata(path, tables, analysis::hepdatacomment(datadir, pv::version),
                                force);
    });
}

// The fit of the result as profiling needs it: converged, with errors (Failure
// otherwise), by least squares (ValueError for steepest descent).
analysis::SelectedFit selected(const FitOutcome& r) {
    if (!r.newton())
        throw py::value_error("the profile needs a least-squares fit (method=\"newton\")");
    // Another problem of the same data sets, for a thread of its own: made from the data
    // sets again, as the program makes it from the folder (with the GIL, which reading
    // a folder needs).
    std::function<std::unique_ptr<numerics::ResidualProblem>()> another;
    if (r.global) {
        // Captures copies of the data sets, the fitted sets and the correlated flag, so the
        // function doesn't depend on r. It can then be called at any time the SelectedFit exists,
        // from whichever thread needs a problem.
        another = [datasets = r.datasets, sets = r.global->fit.sets,
                   correlated =
                       r.global->correlated]() -> std::unique_ptr<numerics::ResidualProblem> {
            // The run that calls this has released the GIL, and its threads hold none of their
            // own, so it is acquired here for as long as the problem is being made.
            py::gil_scoped_acquire gil;
            std::vector<analysis::GlobalSet> global;
            // Goes through the sets in the order of the fit and gives each its normalisation error
            // again, so that the new problem has the same parameters in the same places as the
            // fitted one.
            for (const analysis::GlobalSetResult& s : sets)
                for (const DataSet& d : datasets)
                    if (d.set == s.set) global.push_back({problemof(d, correlated), s.normsigma});
            return std::make_unique<analysis::GlobalProblem>(std::move(global));
        };
    } else {
        another = [d = r.datasets.front(),
                   correlated = r.one->correlated]() -> std::unique_ptr<numerics::ResidualProblem> {
            py::gil_scoped_acquire gil;
            return std::make_unique<analysis::DataSetProblem>(problemof(d, correlated));
        };
    }
    try {
        // The global run already keeps its problem, while a single fit passes along the shared one
        // from the result together with its bins, settings and label.
        if (r.global) return analysis::selectedglobal(*r.global, r.globalsettings, another);
        return analysis::selectedone(*r.one, r.problem, &r.datasets.front().source->bins(),
                                     r.settings, r.datasets.front().label(), another);
    } catch (const analysis::RunError& e) {
        throw Failure(e.what());
    }
}

// Checks what can be judged without the fit, then lets the library do the profile. The name of the
// parameter is passed on as text, for the library to look up among the fitted ones.
py::dict profile(const FitOutcome& r, const std::string& param, int points, py::handle range,
                 double delta) {
    analysis::ProfileAsk ask;
    ask.param = param;
    if (points < 2 || points > 10000)
        throw py::value_error("points: a number of points from 2 to 10000 expected");
    ask.points = points;
    if (!range.is_none()) {
        const py::array_t<double> a = realarray(range, "range");
        // The comparison is negated, so nan in either place is refused, as are equal ends. The
        // size is tested first, because the two elements can be read only if there are two.
        if (a.size() != 2 || !(a.data()[0] < a.data()[1]) || !std::isfinite(a.data()[0]) ||
            !std::isfinite(a.data()[1]))
            throw py::value_error("range: (low, high), two numbers with low below high");
        ask.range = std::pair(a.data()[0], a.data()[1]);
        // The text as the user wrote it goes along with the numbers, so a message can quote it.
        ask.rangetext = std::string(py::repr(range));
    }
    if (!(delta > 0.0) || !std::isfinite(delta))
        throw py::value_error("delta: a rise of the chi-square above 0 expected");
    ask.delta = delta;
    // These are the names under which the library speaks of the options; here they are those of
    // the Python arguments, not of the command line.
    ask.paramoption = "param";
    ask.rangeoption = "range";
    // Made only after the arguments are accepted, and handed over by move, since the run takes the
    // fit as its own. The result r stays unchanged and can be profiled again.
    analysis::SelectedFit f = selected(r);
    std::vector<std::string> told;
    const analysis::ProfileRun run =
        onlayer([&] { return analysis::runprofile(std::move(f), ask, toldlater(told)); });
    warnall(told, fitwarning());
    return topython(analysis::profilejson(run));
}

py::dict contour(const FitOutcome& r, const std::vector<std::string>& params,
                 const std::vector<double>& levels) {
    // Each level must be a finite number above 0. An empty list passes this loop, so it is left to
    // the library.
    for (double level : levels)
        if (!(level > 0.0) || !std::isfinite(level))
            throw py::value_error("levels: numbers of standard errors above 0 expected");
    analysis::SelectedFit f = selected(r);
    std::vector<std::string> told;
    const analysis::ContourRun run = onlayer([&] {
        // The names of the parameters go to the library unchecked, with "params" as the word for
        // them in its messages.
        return analysis::runcontour(std::move(f), {params, levels, "params"}, toldlater(told));
    });
    warnall(told, fitwarning());
    return topython(analysis::contourjson(run));
}

py::dict toys(const FitOutcome& r, int n, int threads, std::uint64_t seed, py::handle minos) {
    if (n < 1) throw py::value_error("n: a number of toys above 0 expected");
    if (threads < 0) throw py::value_error("threads: 0 (every core) or more expected");
    // Scaled errors are no longer those the data give, and the toys are drawn with the latter, so
    // pulls and coverage would compare two different things.
    if (r.global && r.globalsettings.scaleerrors)
        throw py::value_error(
            "toys test the errors as the data give them: fit without scale_errors");
    const std::optional<double> delta = minosdelta(minos);
    std::vector<std::string> told;
    // When no profile interval is wanted, the flag is false and the rise of 1.0 only fills the
    // place. Lines told here, such as a reduced number of threads, are issued before the run
    // starts.
    const numerics::ToySettings settings = analysis::toysettings(
        {n, threads, seed, delta.has_value(), delta.value_or(1.0)}, toldlater(told));
    warnall(told, fitwarning());
    analysis::SelectedFit f = selected(r);
    // Ctrl+C ends the run before the next toy and raises KeyboardInterrupt here, as the
    // program stops its toys: Python runs its signal handlers in the main thread only,
    // so the run's own thread looks for them when it reports, about ten times a second.
    std::optional<py::error_already_set> interrupted;
    // Atomic because the lookout sets it in one thread while the run may ask for it from others.
    std::atomic<bool> stop{false};
    std::function<void(int)> lookout;
    const py::module_ threading = py::module_::import("threading");
    // In any other thread the lookout stays empty, since Python would handle no signal there, and
    // the toys run to their end.
    if (threading.attr("current_thread")().is(threading.attr("main_thread")()))
        lookout = [&interrupted, &stop](int) {
            py::gil_scoped_acquire gil;
            // Once an interrupt is held, further looks do nothing: a second Ctrl+C must not
            // replace the stored exception while the run is winding up.
            if (!interrupted && PyErr_CheckSignals() != 0) {
                interrupted.emplace();
                stop = true;
            }
        };
    const analysis::ToysRun run = onlayer([&] {
        // Two separate functions are passed: the lookout needs the GIL and does the looking, while
        // the stop question reads only the flag and never has to wait for Python.
        return analysis::runtoys(std::move(f), settings, lookout, [&stop] { return stop.load(); });
    });
    // A stopped run has fewer toys than asked for, so its numbers are dropped and the interrupt is
    // raised instead.
    if (interrupted) throw std::move(*interrupted);
    return topython(analysis::toysjson(run));
}

}  // namespace

void addfitting(py::module_& m) {
    // Registers physical_limits in the same module, so one call here sets up the whole fitting
    // side.
    addfitcontrol(m);
    py::class_<FitOutcome>(m, "FitResult", R"(The result of pionfit.fit.

Attributes: params (the seven shared parameters, c1 in barn/(GeV/c sr)), errors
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
                                   // The solver's errors can go on with the factors of a global
                                   // fit; only the first seven are shown, to match params. With
                                   // four factors there are 11 errors, and the last four are
                                   // reached through covariance or to_dict().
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
                                   // A global fit has no record in one, so its method is named
                                   // without looking there.
                                   return r.global ? "newton" : fitmethodname(r.one->method);
                               })
        .def_property_readonly("dataset", &label)
        .def_property_readonly(
            "at_limit",
            [](const FitOutcome& r) { return heldnames(r, analysis::HeldKind::atlimit); })
        .def_property_readonly(
            "fixed", [](const FitOutcome& r) { return heldnames(r, analysis::HeldKind::fixed); })
        .def_property_readonly(
            "held", [](const FitOutcome& r) { return heldnames(r, analysis::HeldKind::noerror); })
        .def_property_readonly("fit_yield",
                               [](const FitOutcome& r) -> py::object {
                                   if (!r.one || !r.one->yield) return py::none();
                                   return number(r.one->yield->value);
                               })
        .def_property_readonly("fit_yield_error",
                               [](const FitOutcome& r) -> py::object {
                                   // The yield can exist without an error, in which case number()
                                   // receives an empty value. The test above covers only a missing
                                   // yield.
                                   if (!r.one || !r.one->yield) return py::none();
                                   return number(r.one->yield->error);
                               })
        .def_property_readonly("warning",
                               [](const FitOutcome& r) -> py::object {
                                   if (r.solver().warning.empty()) return py::none();
                                   return py::str(r.solver().warning);
                               })
        .def_property_readonly("sets", [](const FitOutcome& r) { return globalpart(r, "sets"); })
        .def_property_readonly("norms", [](const FitOutcome& r) { return globalpart(r, "norms"); })
        .def_property_readonly("minos", &minosintervals)
        .def_property_readonly("warnings", &FitOutcome::warnings)
        .def_property_readonly("minima",
                               [](const FitOutcome& r) -> py::object {
                                   // The search over several starts belongs to least squares, so
                                   // steepest descent has no minima to show.
                                   if (!r.global && !r.newton()) return py::none();
                                   return topython(analysis::minimajson(
                                       r.global ? r.global->fit.minima : r.one->minima));
                               })
        .def("to_dict", &todict)
        .def(
            "contour", &contour, py::arg("params"), py::kw_only(),
            py::arg("levels") = std::vector<double>{1.0, 2.0},
            R"(The contours of two parameters of this least-squares fit (params, e.g. ["c2", "c3"]), where the chi-square profiled in both rises by the delta of each level (in standard errors of one parameter: 1 is a rise of 2.30, 2 of 6.18), traced along rays from the minimum, as pionfit contour computes them: a dict with the keys of pionfit contour --json, each contour beside its Hessian ellipse. A lower minimum found on a ray restarts the fit, told as a FitWarning.)")
        .def(
            "toys", &toys, py::arg("n") = 1000, py::kw_only(), py::arg("threads") = 0,
            py::arg("seed") = 1, py::arg("minos") = false,
            R"(Toy experiments of this least-squares fit, as pionfit toys runs them: n pseudo-data sets from the fitted model with the data's errors, each refitted from the fitted parameters, on threads threads (0: every core; never more than cores or toys, told as a FitWarning), from the random stream seed (the same numbers on any number of threads); per parameter the mean and width of the pulls and the coverage of the 1 sigma interval, and with minos (True, or a rise of the chi-square) of the profile interval. A dict with the keys of pionfit toys --json.)")
        .def(
            "profile", &profile, py::arg("param"), py::kw_only(), py::arg("points") = 21,
            py::arg("range") = py::none(), py::arg("delta") = 1.0,
            R"(The chi-square of this least-squares fit profiled in one parameter ("c2", or a global fit's factor "s5"), every other one re-minimised at each of points values over range (low, high; by default the value -/+ 3 errors, cut to the parameter's limits), with the profile interval where it rises by less than delta, as pionfit profile computes it: a dict with the keys of pionfit profile --json. A lower minimum found on the way restarts the fit from there, told as a FitWarning.)")
        .def(
            "yields", &yields, py::arg("momenta"),
            R"(The useful pion yield per proton and GeV at each beam momentum (GeV/c, a number or a list), from this global fit, as pionfit yield --global computes it: a dict with the keys of one charge of pionfit yield --json ("charge", "yields" with "momentum", "yield", "error", "extrapolated"; "datayields" of the data sets fitted, "warnings", "fit"). A momentum beyond the data fitted is told as a FitWarning; one where the model overflows is a ValueError. Needs the probability map of the data folder, and a fit that converged.)")
        .def("__repr__", &fitrepr);

    m.def(
        "write_hepdata", &writehepdata, py::arg("path"), py::arg("results"), py::kw_only(),
        py::arg("momenta") = py::none(), py::arg("force") = false,
        R"(Writes the results of global fits (a FitResult, or one per charge) as a HEPData submission into the folder path, as pionfit fit --global --hepdata does, or with momenta (GeV/c) also the table of their yields, as pionfit yield --hepdata does. force writes into a folder pionfit did not make. A fit without errors, or a folder that cannot be written, is a pionfit.Error.)");

    // Only data and method can be given by position; what follows must be named, so options can be
    // added or reordered without changing the meaning of existing calls.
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
fix: {"c3": 5.0} holds c3 at 5, {"c3": None} or {"c3"} at its start. limits:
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
