// The Python module pionfit: the analysis library of pionview for scripts and
// notebooks. Data folders and data sets (datasets.h), the model, bin averages,
// chi-squares and yields (evaluate.h), fits (fitting.h) and the importer of published
// tables (importing.h), with NumPy arrays in and out, the same numbers as the programs
// bit for bit, and their words for every input refused (pionfit.DataWarning) and every
// failure (pionfit.Error).
#include <pybind11/pybind11.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/outputpath.h"
#include "numerics/vexp.h"
#include "pvversion.h"
#include "python/convert.h"
#include "python/datasets.h"
#include "python/evaluate.h"
#include "python/fitting.h"
#include "python/importing.h"

namespace {

// Lines the choice of the exponential routine has to say (none on a processor where
// a vectorised form agrees with the C library), told as warnings once imported.
std::vector<std::string>& vexplines() {
    static std::vector<std::string> lines;
    return lines;
}

}  // namespace

PYBIND11_MODULE(pionfit, m) {
    namespace py = pybind11;
    m.doc() =
        R"(The pion-production analysis of pionview: data folders, the Sanford-Wang model, bin averages, chi-squares, yields and fits, with NumPy arrays.

Units: momenta GeV/c, angles rad from the beam, cross-sections barn/(GeV/c sr); the
seven parameters c1, c2, c3, c4, c6, c7, c8 with c1 in barn/(GeV/c sr).
Every number is the one the pionfit program gives, bit for bit.)";
    m.attr("__version__") = pv::version;
    // What killed writers left and a write clears is told as the program tells it.
    foundation::setleftoversink(
        [](const std::string& text) { std::fprintf(stderr, "pionfit: note: %s\n", text.c_str()); });
    pionpy::addclasses(m);
    pionpy::adddatasets(m);
    pionpy::addevaluate(m);
    pionpy::addfitting(m);
    pionpy::addimporting(m);
    // The exponential routine is chosen now, as the programs choose it at start.
    numerics::vexpsetup([](const char* line) { vexplines().push_back(line); });
    pionpy::warnall(vexplines(), PyExc_RuntimeWarning);
}
