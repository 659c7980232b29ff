// The Python module's side of every call: its exception and warning classes, the
// checks that turn a wrong argument into TypeError or ValueError, and the conversions
// between NumPy arrays and the library's values.
//
// Units are the library's throughout: momenta in GeV/c, angles in rad from the beam,
// cross-sections in barn per GeV/c per sr, c_1 in barn. Every array handed out is a
// new one owned by Python; the library never keeps a view of an array handed in.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafiles/datasetid.h"
#include "datafiles/modelparams.h"
#include "numerics/vecmat.h"

namespace pionpy {

namespace py = pybind11;

// A request the data cannot answer, raised as pionfit.Error with its message.
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// pionfit.Error (a RuntimeError: an input that cannot be read or used, with the
// programs' words), pionfit.DataWarning (a file refused or misread, the caller goes on
// without it) and pionfit.FitWarning (a fit whose result must not be taken, or without
// errors). Made once, when the module is imported, with the translation of Failure and
// analysis::DataFolderError into pionfit.Error.
void addclasses(py::module_& m);
py::handle errorclass();
py::handle datawarning();
py::handle fitwarning();

// Issues each line as a Python warning of the category, in order, attributed to the
// caller's line. Throws py::error_already_set when a filter turns one into an error.
void warnall(const std::vector<std::string>& lines, py::handle category);

// The values as a new C-contiguous float64 array of any shape: any array-like of real
// numbers (integers and floats; not bools, complex numbers, strings or objects).
// TypeError naming the argument otherwise.
py::array_t<double> realarray(py::handle values, const char* name);

// The seven parameters c_1, c_2, c_3, c_4, c_6, c_7, c_8 from any array-like of seven
// real numbers: TypeError for anything that is not numbers, ValueError for another
// shape or a value that is not finite.
datafiles::ModelParams toparams(py::handle values, const char* name = "params");

// A whole number (an int, or a float without fraction), at least 1: a beam momentum
// in GeV/c. TypeError or ValueError naming the argument otherwise.
int beammomentum(py::handle value, const char* name);

// ValueError naming the argument unless every value of a is a finite number from low
// to high (above low, not at it, with above set); expected says what is asked for,
// e.g. "beam momenta above 0 GeV/c", and the message shows the first value refused.
void requireeach(const py::array_t<double>& a, const char* name, double low, double high,
                 bool above, const std::string& expected);

// The file name of a str, bytes or path-like object, as open() takes it: TypeError for
// anything else, ValueError for a name holding a NUL character (the system would
// take the name only up to it, and so open another file).
std::string filepath(py::handle value, const char* name);

// The charge word "plus" or "minus" as the library's sign (0 pi+, 1 pi-).
int chargesign(py::handle charge);

// New arrays holding copies of the values.
py::array_t<double> toarray(std::span<const double> values);
py::array_t<double> toarray(const numerics::Matrix& m);
py::array_t<double> toarray(const datafiles::ModelParams& c);

// A new array of the value, or None without one.
template <class T>
py::object arrayor(const std::optional<T>& value) {
    return value ? py::object(toarray(*value)) : py::object(py::none());
}

// A number for a dict or an attribute: the value, or None when it is not finite (as
// the programs' JSON writes null).
py::object number(double x);
py::object number(const std::optional<double>& x);

}  // namespace pionpy
