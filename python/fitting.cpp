// pionfit.fit and its result: the library's fit of a data set (analysis::fitdataset,
// the path of pionfit fit) with the GIL released, and the result record as Python
// attributes, a dict laid out as pionfit fit --json, and a readable text.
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
#include "analysis/paraminfo.h"
#include "python/convert.h"
#include "python/datasets.h"

namespace pionpy {

namespace {

using analysis::DataSetFit;
using analysis::FitMethod;

struct FitOutcome {
    DataSetFit fit;
};

bool isnewton(const FitOutcome& r) {
    return r.fit.method == FitMethod::newton;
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
    return isnewton(r) ? py::object(py::bool_(r.fit.solver.converged())) : py::object(py::none());
}

std::string status(const FitOutcome& r) {
    return isnewton(r) ? numerics::fitstatustext(r.fit.solver.status) : "steepest descent";
}

// The result as pionfit fit --json lays it out (the same keys with the same values),
// followed by what the JSON leaves out.
py::dict todict(const FitOutcome& r) {
    const DataSetFit& f = r.fit;
    const numerics::FitResult& s = f.solver;
    py::list steps;
    for (const analysis::FitStep& step : f.steps) {
        py::dict d;
        d["iteration"] = step.iteration;
        d["result"] = step.result;
        if (isnewton(r)) {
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
    o["errors"] = s.haserrors ? py::object(numberlist(s.errors)) : py::object(py::none());
    o["correlation"] = matrixlist(s, s.correlation);
    py::dict yield;
    yield["fit"] = f.yield ? number(f.yield->value) : py::object(py::none());
    yield["error"] = f.yield ? number(f.yield->error) : py::object(py::none());
    o["yield"] = yield;
    o["correlated"] = f.correlated;
    o["covariance"] = matrixlist(s, s.covariance);
    o["start"] = numberlist(f.start);
    o["startchisquare"] = number(f.startchisquare);
    o["warning"] = s.warning.empty() ? py::object(py::none()) : py::object(py::str(s.warning));
    o["minos"] = py::none();
    o["norms"] = py::none();
    return o;
}

std::string fmt(const char* spec, double x) {
    return py::str(spec).format(x).cast<std::string>();
}

std::string fitrepr(const FitOutcome& r) {
    const DataSetFit& f = r.fit;
    const numerics::FitResult& s = f.solver;
    std::string out = "pionfit.FitResult(" + datafiles::datasetlabel(f.set) + ", " +
                      analysis::fitmethodname(f.method) + ": " + status(r) + " after " +
                      std::to_string(s.iterations) + " iteration" + (s.iterations == 1 ? "" : "s") +
                      ")\n";
    out += "chi-square " + fmt("{:.10g}", s.chisquare) + " over " + std::to_string(s.nresiduals) +
           " bins, ndf " + std::to_string(s.ndf) + ", p-value " +
           (s.pvalue ? fmt("{:.4g}", *s.pvalue) : "-") + "\n";
    const datafiles::ModelParams c = f.params();
    for (int i = 0; i < datafiles::nmodelparams; ++i) {
        out += "c_" + std::to_string(datafiles::paramlabel(i)) + " " +
               fmt("{:>15.8g}", c[std::size_t(i)]);
        out += s.haserrors ? " +- " + fmt("{:.3g}", s.errors[std::size_t(i)]) : "";
        out += "\n";
    }
    if (!s.haserrors) out += "no errors: " + s.warning + "\n";
    if (f.yield)
        out += "fit yield " + fmt("{:.6g}", f.yield->value) +
               (f.yield->error ? " +- " + fmt("{:.3g}", *f.yield->error) : "") + "\n";
    out.pop_back();
    return out;
}

// Why a fit must not be taken, in the program's words.
std::string failuretext(const DataSetFit& f) {
    const std::string label = datafiles::datasetlabel(f.set);
    if (f.method == FitMethod::newton)
        return "the fit of " + label + " did not converge (" + f.failure() + ")";
    return "the fit of " + label + " ended with " + f.failure();
}

// The controls that come with the bounded and global fits and the profile intervals
// of the library, which this build of it does not have: said, not ignored, as
// pionfit.NotAvailable (a pionfit.Error and a NotImplementedError).
void refuseuntil(bool given, const char* what) {
    if (!given) return;
    throw NotAvailable(std::string(what) + ": not in this build of pionfit yet");
}

// The single data set of the argument: a DataSet or a sequence of one.
const DataSet& onedataset(py::handle data) {
    if (py::isinstance<DataSet>(data)) return todataset(data, "data");
    if (py::isinstance<py::sequence>(data) && !py::isinstance<py::str>(data)) {
        const py::sequence seq = py::reinterpret_borrow<py::sequence>(data);
        for (py::handle item : seq) todataset(item, "data (each item)");
        if (seq.size() == 1) return todataset(seq[0], "data");
        if (seq.size() == 0) throw py::value_error("data: no data set given");
        refuseuntil(true, "a fit of several data sets (a global fit)");
    }
    throw py::type_error("data: a pionfit.DataSet or a list of them expected, got " +
                         std::string(py::str(py::type::of(data))));
}

int countof(py::handle value, const char* name) {
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
        throw py::type_error(std::string(name) + ": a whole number expected, got " +
                             std::string(py::str(py::type::of(value))));
    const long long n = value.cast<long long>();
    if (n < 0 || n > 100000000)
        throw py::value_error(std::string(name) + ": 0 or more expected, got " + std::to_string(n));
    return int(n);
}

FitOutcome fit(py::handle data, const std::string& method, py::handle iterations, double tolerance,
               py::handle start, bool correlated, py::handle fix, py::handle limits,
               py::handle norm, bool minos) {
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
    refuseuntil(!fix.is_none(), "fix (bounded and fixed fits)");
    refuseuntil(!limits.is_none(), "limits (bounded and fixed fits)");
    refuseuntil(!norm.is_none(), "norm (global fits)");
    refuseuntil(minos, "minos (the profile intervals)");
    const DataSet& d = onedataset(data);
    const datafiles::ModelParams c = d.paramsor(start, "start");

    const datafiles::DataSetId set = d.set;
    std::optional<analysis::DataSetProblem> problem;
    std::optional<numerics::Matrix> map;
    if (d.source->isfolder()) {
        std::tie(problem, map) = d.source->withfolder([&](analysis::DataFolder& f) {
            const numerics::Matrix* m = f.probmap();
            return std::pair(std::optional(f.problem(set, correlated)),
                             m ? std::optional(*m) : std::nullopt);
        });
    } else {
        if (correlated)
            throw py::value_error(
                "correlated: a data set made from arrays has no covariance "
                "matrix");
        problem.emplace(d.source->bins(), set);
    }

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
        r.fit = analysis::fitdataset(*problem, d.source->bins(), c, settings, map ? &*map : nullptr,
                                     observer);
    }
    if (interrupted) throw std::move(*interrupted);
    std::vector<std::string> warnings;
    if (!r.fit.solver.warning.empty()) warnings.push_back("no errors: " + r.fit.solver.warning);
    if (r.fit.failed()) warnings.push_back(failuretext(r.fit));
    warnall(warnings, fitwarning());
    return r;
}

}  // namespace

void addfitting(py::module_& m) {
    py::class_<FitOutcome>(m, "FitResult", R"(The result of pionfit.fit.

Attributes: params (c_1 in barn/(GeV/c sr)), errors, covariance and correlation (None
when the fit has no errors; warning says why), chisquare, ndf, pvalue, bins, edm,
status ("converged", "iteration limit reached", ...; "steepest descent" for that
method), converged (None for steepest descent), iterations, method, dataset,
fit_yield and fit_yield_error (None without the probability map), minos and norms
(None: not asked for). to_dict() gives the keys of pionfit fit --json with the same
values, and more.)")
        .def_property_readonly("params",
                               [](const FitOutcome& r) { return toarray(r.fit.params()); })
        .def_property_readonly("errors",
                               [](const FitOutcome& r) -> py::object {
                                   const numerics::FitResult& s = r.fit.solver;
                                   if (!s.haserrors) return py::none();
                                   return toarray(std::span<const double>(s.errors));
                               })
        .def_property_readonly(
            "covariance",
            [](const FitOutcome& r) { return matrixor(r.fit.solver, r.fit.solver.covariance); })
        .def_property_readonly(
            "correlation",
            [](const FitOutcome& r) { return matrixor(r.fit.solver, r.fit.solver.correlation); })
        .def_property_readonly("chisquare", [](const FitOutcome& r) { return r.fit.chisquare(); })
        .def_property_readonly("ndf", [](const FitOutcome& r) { return r.fit.solver.ndf; })
        .def_property_readonly("pvalue",
                               [](const FitOutcome& r) { return number(r.fit.solver.pvalue); })
        .def_property_readonly("bins", [](const FitOutcome& r) { return r.fit.solver.nresiduals; })
        .def_property_readonly("edm", [](const FitOutcome& r) { return r.fit.solver.edm; })
        .def_property_readonly("status", &status)
        .def_property_readonly("converged", &converged)
        .def_property_readonly("iterations",
                               [](const FitOutcome& r) { return r.fit.solver.iterations; })
        .def_property_readonly("method",
                               [](const FitOutcome& r) { return fitmethodname(r.fit.method); })
        .def_property_readonly(
            "dataset", [](const FitOutcome& r) { return datafiles::datasetlabel(r.fit.set); })
        .def_property_readonly("fit_yield",
                               [](const FitOutcome& r) -> py::object {
                                   return r.fit.yield ? number(r.fit.yield->value) : py::none();
                               })
        .def_property_readonly("fit_yield_error",
                               [](const FitOutcome& r) -> py::object {
                                   return r.fit.yield ? number(r.fit.yield->error) : py::none();
                               })
        .def_property_readonly("warning",
                               [](const FitOutcome& r) -> py::object {
                                   if (r.fit.solver.warning.empty()) return py::none();
                                   return py::str(r.fit.solver.warning);
                               })
        .def_property_readonly("minos", [](const FitOutcome&) { return py::none(); })
        .def_property_readonly("norms", [](const FitOutcome&) { return py::none(); })
        .def("to_dict", &todict)
        .def("__repr__", &fitrepr);

    m.def("fit", &fit, py::arg("data"), py::arg("method") = "newton", py::kw_only(),
          py::arg("iterations") = py::none(), py::arg("tolerance") = 1e-7,
          py::arg("start") = py::none(), py::arg("correlated") = false, py::arg("fix") = py::none(),
          py::arg("limits") = py::none(), py::arg("norm") = py::none(), py::arg("minos") = false,
          R"(Fits the model to a data set, as pionfit fit does, with the GIL released.

data: a DataSet (or a list of one). method "newton" (damped Gauss-Newton to the
minimum; at most iterations steps, 100 by default, until the edm is below tolerance
times the chi-square) or "steepest" (the viewer's fit, iterations steps, required).
start: the seven starting parameters, or None for the data set's parameter file.
correlated: the forward errors from the data set's covariance matrix (newton only).
Returns a FitResult; a fit that did not converge, ended with values that are not
finite numbers or has no errors is told as a pionfit.FitWarning too. Ctrl+C ends a
steepest fit after its current iteration with KeyboardInterrupt.)");
}

}  // namespace pionpy
