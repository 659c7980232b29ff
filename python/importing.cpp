// pionfit.import_tables: published tables into a data folder through the importer of
// pionfit import (datafiles/importoptions.h), with the same options, the same folder
// byte for byte and the same words; the GIL released while it reads and writes.
#include "python/importing.h"

#include <pybind11/stl.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/dataimport.h"
#include "datafiles/foldernames.h"
#include "datafiles/importoptions.h"
#include "datafiles/unittext.h"
#include "pvversion.h"
#include "python/convert.h"

namespace pionpy {

namespace {

namespace fs = std::filesystem;

// One file name or a sequence of them.
std::vector<std::string> filenames(py::handle files) {
    if (py::isinstance<py::str>(files) || py::isinstance<py::bytes>(files) ||
        py::hasattr(files, "__fspath__"))
        return {filepath(files, "files")};
    if (!py::isinstance<py::sequence>(files))
        throw py::type_error("files: a file name or a list of them expected, got " +
                             std::string(py::str(py::type::of(files))));
    std::vector<std::string> out;
    for (py::handle item : py::reinterpret_borrow<py::sequence>(files))
        out.push_back(filepath(item, "files (each item)"));
    if (out.empty()) throw py::value_error("files: no table given");
    return out;
}

// A word one of the choices, or empty for None.
std::string wordof(py::handle value, const char* name, std::initializer_list<const char*> words) {
    if (value.is_none()) return "";
    std::string expected;
    for (const char* w : words)
        expected += std::string(expected.empty() ? "" : " or ") + "\"" + w + "\"";
    if (!py::isinstance<py::str>(value))
        throw py::type_error(std::string(name) + ": " + expected + " expected, got " +
                             std::string(py::str(py::type::of(value))));
    const std::string word = value.cast<std::string>();
    for (const char* w : words)
        if (word == w) return word;
    throw py::value_error(std::string(name) + ": " + expected + " expected, got " +
                          std::string(py::repr(value)));
}

// The folder this module's file lies in.
std::string modulefolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&modulefolder), &info) == 0 || !info.dli_fname)
        return "";
    return fs::absolute(fs::path(info.dli_fname)).parent_path().string();
}

// Where the probability map is looked for when probmap names none: in the shared
// folder of the installation the module belongs to, then in the sample folder of a
// build tree (whose module lies in build/python/, the sample in build/sample/).
std::vector<std::string> probmapcandidates() {
    const std::string folder = modulefolder();
    if (folder.empty()) return {};
    return {
        (fs::path(folder) / PV_SHARE_FROM_PYTHON / datafiles::probmapfile)
            .lexically_normal()
            .string(),
        (fs::path(folder) / ".." / "sample" / datafiles::probmapfile).lexically_normal().string()};
}

// The published tantalum data shipped with pionview: share/pionview/published-ta of
// the installation the module belongs to, or published-ta of its build tree.
py::object publishedfolder() {
    const std::string folder = modulefolder();
    if (folder.empty()) return py::none();
    for (const fs::path& candidate : {fs::path(folder) / PV_SHARE_FROM_PYTHON / "published-ta",
                                      fs::path(folder) / ".." / "published-ta"}) {
        std::error_code ec;
        if (fs::is_directory(candidate / datafiles::resultsfolder, ec))
            return py::str(candidate.lexically_normal().string());
    }
    return py::none();
}

py::dict counts(const datafiles::ImportCounts& c) {
    py::dict d;
    d["read"] = c.read;
    d["kept"] = c.kept;
    d["padding"] = c.padding;
    d["duplicates"] = c.duplicates;
    d["missing"] = c.missing;
    d["flagged"] = c.flagged;
    d["warnings"] = c.warnings;
    d["las_bins"] = c.bins.las;
    d["forward_bins"] = c.bins.forward;
    return d;
}

py::dict importtables(py::handle files, py::handle out, bool force, bool strict,
                      bool assumelostzero, py::handle momentum, py::handle charge,
                      py::handle region, py::handle unit, py::handle probmap) {
    datafiles::ImportOptions o;
    o.files = filenames(files);
    o.out = filepath(out, "out");
    if (o.out.empty()) throw py::value_error("out: an empty name; give the folder to write");
    o.force = force;
    o.strict = strict;
    o.assumelostzero = assumelostzero;
    if (!momentum.is_none()) {
        if (py::isinstance<py::bool_>(momentum) ||
            !(py::isinstance<py::int_>(momentum) || py::isinstance<py::float_>(momentum)))
            throw py::type_error("momentum: a number of GeV/c expected, got " +
                                 std::string(py::str(py::type::of(momentum))));
        o.momentum = momentum.cast<double>();
        if (!std::isfinite(*o.momentum))
            throw py::value_error("momentum: a finite number of GeV/c expected");
    }
    o.charge = wordof(charge, "charge", {"plus", "minus"});
    o.region = wordof(region, "region", {"las", "forward"});
    if (!unit.is_none()) {
        if (!py::isinstance<py::str>(unit))
            throw py::type_error("unit: a unit such as \"mb\" or \"ub/sr\" expected, got " +
                                 std::string(py::str(py::type::of(unit))));
        o.unit = unit.cast<std::string>();
        if (!datafiles::parseunitoption(o.unit))
            throw py::value_error("unit: not a unit: give b, mb, ub or nb, optionally /rad or /sr");
    }
    if (!probmap.is_none()) o.probmap = filepath(probmap, "probmap");

    const datafiles::ImportRequest q =
        datafiles::importrequest(o, probmapcandidates(), pv::version);
    datafiles::ImportOutcome r;
    {
        py::gil_scoped_release nogil;
        r = datafiles::runimport(q);
    }
    warnall(r.warnings, datawarning());
    if (r.status != 0) throw Failure(r.error);
    py::dict d;
    d["folder"] = o.out;
    d["summary"] = datafiles::summarytext(r.counts);
    d["counts"] = counts(r.counts);
    d["probmap"] = r.probmap;
    d["warnings"] = r.warnings;
    d["notes"] = r.notes;
    return d;
}

}  // namespace

void addimporting(py::module_& m) {
    m.def(
        "published_folder", &publishedfolder,
        R"(The data folder of the published tantalum tables shipped with pionview, as imported by pionfit import.

share/pionview/published-ta of the installation this module belongs to, or
published-ta of the build tree it was built in; None when neither is there.)");
    m.def("import_tables", &importtables, py::arg("files"), py::arg("out"), py::kw_only(),
          py::arg("force") = false, py::arg("strict") = false, py::arg("assume_lost_zero") = false,
          py::arg("momentum") = py::none(), py::arg("charge") = py::none(),
          py::arg("region") = py::none(), py::arg("unit") = py::none(),
          py::arg("probmap") = py::none(),
          R"(Writes a data folder from published tables, as pionfit import does.

files: block tables (.dat), HEPData tables or a submission.yaml (one name or a list);
out: the data folder to write (refused when it exists, unless force and an earlier
import wrote it). strict: any warning refuses the import; assume_lost_zero: divide the
errors that look ten times too large by ten; momentum (GeV/c), charge ("plus",
"minus"), region ("las", "forward") and unit ("mb", "ub/sr", ...) for every table
whose own text does not say; probmap: the probability map to copy (None: the one
installed with this module, or the build's). The same options make the same folder,
byte for byte, as pionfit import. Each warning is issued as a pionfit.DataWarning;
a refused import raises pionfit.Error with the program's words and writes nothing.
Returns a dict: folder, summary (the program's summary line), counts, probmap (the
map copied), warnings and notes (each "place: text").)");
}

}  // namespace pionpy
