#include "python/convert.h"

#include <Python.h>

#include <cmath>
#include <cstring>

#include "analysis/datafolder.h"
#include "analysis/fitcontrol.h"

namespace pionpy {

namespace {

// The classes live as long as the interpreter: references taken once at import and
// never given back, as every extension module keeps its exception types.
PyObject* errorobject = nullptr;
PyObject* datawarningobject = nullptr;
PyObject* fitwarningobject = nullptr;

PyObject* newclass(py::module_& m, const char* name, const char* doc, PyObject* base) {
    const std::string full = std::string("pionfit.") + name;
    PyObject* c = PyErr_NewExceptionWithDoc(full.c_str(), doc, base, nullptr);
    if (!c) throw py::error_already_set();
    m.add_object(name, py::handle(c));
    return c;
}

// numpy.asarray, looked up once; the reference is kept to the end of the process (a
// static that released it would do so after the interpreter has gone).
py::handle asarray() {
    static const py::handle f = py::object(py::module_::import("numpy").attr("asarray")).release();
    return f;
}

std::string shapetext(const py::array& a) {
    std::string s = "(";
    for (py::ssize_t i = 0; i < a.ndim(); ++i)
        s += std::to_string(a.shape(i)) + (a.ndim() == 1 ? "," : i + 1 < a.ndim() ? ", " : "");
    return s + ")";
}

}  // namespace

void addclasses(py::module_& m) {
    errorobject = newclass(m, "Error",
                           "An input that cannot be read or used, or a request the data cannot "
                           "answer; the message is the one the pionfit program gives.",
                           PyExc_RuntimeError);
    datawarningobject = newclass(m, "DataWarning",
                                 "A data file refused or misread: the call went on without it "
                                 "(the message names the file and why), as the programs do.",
                                 PyExc_UserWarning);
    fitwarningobject = newclass(m, "FitWarning",
                                "A fit whose result must not be taken (not converged, not "
                                "finite), that has no errors, or whose result calls for care "
                                "(a normalisation factor far from 1, a parameter on a cap of "
                                "the physical limits); the result says why too.",
                                PyExc_UserWarning);
    // Errors of the library's data folder, and the module's own, carry the programs'
    // words; every other exception is left to pybind11's translation.
    py::register_local_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const analysis::DataFolderError& e) {
            PyErr_SetString(errorobject, e.what());
        } catch (const Failure& e) {
            PyErr_SetString(errorobject, e.what());
        }
    });
}

py::handle errorclass() {
    return errorobject;
}
py::handle datawarning() {
    return datawarningobject;
}
py::handle fitwarning() {
    return fitwarningobject;
}

void warnall(const std::vector<std::string>& lines, py::handle category) {
    for (const std::string& line : lines)
        if (PyErr_WarnEx(category.ptr(), line.c_str(), 1) < 0) throw py::error_already_set();
}

py::array_t<double> realarray(py::handle values, const char* name) {
    using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
    if (Doubles::check_(values)) return py::reinterpret_borrow<Doubles>(values);
    if (values.is_none()) throw py::type_error(std::string(name) + ": numbers expected, got None");
    py::array a = asarray()(values);
    const char kind = a.dtype().kind();
    if (kind != 'i' && kind != 'u' && kind != 'f')
        throw py::type_error(std::string(name) + ": real numbers expected, got an array of " +
                             std::string(py::str(a.dtype())));
    return Doubles::ensure(a);
}

datafiles::ModelParams toparams(py::handle values, const char* name) {
    const py::array_t<double> a = realarray(values, name);
    if (a.ndim() != 1 || a.shape(0) != datafiles::nmodelparams)
        throw py::value_error(std::string(name) +
                              ": 7 values expected (c1, c2, c3, c4, c6, c7, c8), got "
                              "an array of shape " +
                              shapetext(a));
    datafiles::ModelParams c{};
    std::memcpy(c.data(), a.data(), sizeof c);
    for (std::size_t k = 0; k < c.size(); ++k)
        if (!std::isfinite(c[k]))
            throw py::value_error(std::string(name) + ": finite numbers expected, got " +
                                  std::string(py::repr(py::float_(c[k]))) + " for " +
                                  analysis::paramkey(int(k)));
    return c;
}

void requireeach(const py::array_t<double>& a, const char* name, double low, double high,
                 bool above, const std::string& expected) {
    const double* x = a.data();
    for (py::ssize_t k = 0; k < a.size(); ++k)
        if (!std::isfinite(x[k]) || !(above ? x[k] > low : x[k] >= low) || !(x[k] <= high))
            throw py::value_error(std::string(name) + ": " + expected + " expected, got " +
                                  std::string(py::repr(py::float_(x[k]))));
}

std::string filepath(py::handle value, const char* name) {
    if (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value) &&
        !py::hasattr(value, "__fspath__"))
        throw py::type_error(std::string(name) +
                             ": a file name (str, bytes or path-like) expected, got " +
                             std::string(py::str(py::type::of(value))));
    const std::string path = py::module_::import("os").attr("fsdecode")(value).cast<std::string>();
    if (path.find('\0') != std::string::npos)
        throw py::value_error(std::string(name) + ": a file name without a NUL character " +
                              "expected, got " + std::string(py::repr(value)));
    return path;
}

int beammomentum(py::handle value, const char* name) {
    const std::string what = std::string(name) + ": a whole number of GeV/c expected";
    if (py::isinstance<py::bool_>(value) ||
        !(py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value) ||
          py::hasattr(value, "__index__")))
        throw py::type_error(what + ", got " + std::string(py::str(py::type::of(value))));
    // An int too large for a double is out of range as well.
    double x = 0.0;
    try {
        x = value.cast<double>();
    } catch (const py::cast_error&) {
        x = HUGE_VAL;
    }
    if (!(x >= 1.0 && x <= 1e6) || x != std::floor(x))
        throw py::value_error(what + " (at least 1), got " + std::string(py::repr(value)));
    return int(x);
}

int chargesign(py::handle charge) {
    if (!py::isinstance<py::str>(charge))
        throw py::type_error("charge: \"plus\" or \"minus\" expected, got " +
                             std::string(py::str(py::type::of(charge))));
    const std::string word = charge.cast<std::string>();
    if (word == "plus") return 0;
    if (word == "minus") return 1;
    throw py::value_error("charge: \"plus\" or \"minus\" expected, got " +
                          std::string(py::repr(charge)));
}

py::array_t<double> toarray(std::span<const double> values) {
    py::array_t<double> a(py::ssize_t(values.size()));
    if (!values.empty()) std::memcpy(a.mutable_data(), values.data(), values.size_bytes());
    return a;
}

py::array_t<double> toarray(const numerics::Matrix& m) {
    py::array_t<double> a({py::ssize_t(m.rows()), py::ssize_t(m.columns())});
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.columns(); ++j) a.mutable_at(i, j) = m[i][j];
    return a;
}

py::array_t<double> toarray(const datafiles::ModelParams& c) {
    return toarray(std::span<const double>(c));
}

py::object number(double x) {
    return std::isfinite(x) ? py::object(py::float_(x)) : py::object(py::none());
}

py::object number(const std::optional<double>& x) {
    return x ? number(*x) : py::object(py::none());
}

}  // namespace pionpy
