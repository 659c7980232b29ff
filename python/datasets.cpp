#include "python/datasets.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>

#include "python/bins.h"

namespace pionpy {

namespace {

const char* regionword(const datafiles::Bin& b) {
    if (analysis::inregion(b, analysis::Region::las)) return "las";
    if (analysis::inregion(b, analysis::Region::forward)) return "forward";
    return "";
}

// The bins of the set as a structured array, in reading order.
py::array binsarray(const datafiles::BinList& bins, datafiles::DataSetId set) {
    std::vector<const datafiles::Bin*> selected;
    for (const datafiles::Bin& b : bins.items())
        if (datafiles::inset(b, set)) selected.push_back(&b);
    py::module_ np = py::module_::import("numpy");
    py::list fields;
    for (const char* name : {"pmin", "pmax", "thmin", "thmax", "value", "error"})
        fields.append(py::make_tuple(name, "<f8"));
    fields.append(py::make_tuple("region", "<U7"));
    py::array out = np.attr("zeros")(selected.size(), np.attr("dtype")(fields));
    const auto column = [&](const char* name, auto field) {
        std::vector<double> values;
        for (const datafiles::Bin* b : selected) values.push_back(field(*b));
        out[name] = toarray(values);
    };
    column("pmin", [](const datafiles::Bin& b) { return b.pmin; });
    column("pmax", [](const datafiles::Bin& b) { return b.pmax; });
    column("thmin", [](const datafiles::Bin& b) { return b.thmin; });
    column("thmax", [](const datafiles::Bin& b) { return b.thmax; });
    column("value", [](const datafiles::Bin& b) { return b.w; });
    column("error", [](const datafiles::Bin& b) { return b.e; });
    py::list regions;
    for (const datafiles::Bin* b : selected) regions.append(regionword(*b));
    out["region"] = regions;
    return out;
}

datafiles::DataSetId folderset(py::handle momentum, py::handle charge) {
    const int gevc = beammomentum(momentum, "momentum");
    bool known = false;
    for (int p : datafiles::momenta) known = known || p == gevc;
    if (!known)
        throw py::value_error("momentum: 3, 5, 8 or 12 GeV/c expected, got " +
                              std::to_string(gevc));
    return {gevc, chargesign(charge)};
}

// The Python side of a folder: its source.
struct Folder {
    std::shared_ptr<Source> source;
};

// The data set of the folder; pionfit.Error when the folder has none (its forward
// results were not read, or it has no bins), with the words of pionfit fit.
DataSet datasetof(const Folder& f, datafiles::DataSetId set) {
    if (std::optional<std::string> why = f.source->lacks(set)) throw Failure(*why);
    return DataSet{f.source, set};
}

// The folder's data sets, in the order of alldatasets, but those it lacks (told as
// left out when the folder was read).
std::vector<DataSet> datasetsof(const Folder& f) {
    std::vector<DataSet> all;
    for (datafiles::DataSetId set : datafiles::alldatasets)
        if (!f.source->lacks(set)) all.push_back(DataSet{f.source, set});
    return all;
}

// A data set of bins given as arrays: every field finite and each range not empty
// (readbins), each error above 0, so that the chi-square and the fit are defined.
DataSet arraysdataset(py::handle bins, py::handle momentum, py::handle charge) {
    const datafiles::DataSetId set{beammomentum(momentum, "momentum"), chargesign(charge)};
    std::vector<datafiles::Bin> given = readbins(bins, true);
    if (given.empty()) throw py::value_error("bins: at least one bin expected");
    datafiles::BinList list;
    foundation::arrayinit(list);
    for (std::size_t k = 0; k < given.size(); ++k) {
        datafiles::Bin b = given[k];
        if (!(b.e > 0.0))
            throw py::value_error("bins: bin " + std::to_string(k) +
                                  " has an error that is not above 0");
        b.gevc = set.gevc;
        b.sign = std::int8_t(set.sign);
        foundation::arrayadd(list, b);
    }
    return DataSet{Source::frombins(std::move(list)), set};
}

std::string folderrepr(const Folder& f) {
    return "pionfit.DataFolder(" + std::string(py::repr(py::str(f.source->path()))) + ", " +
           std::to_string(f.source->bins().count) + " bins)";
}

std::string datasetrepr(const DataSet& d) {
    std::uint32_t n = 0;
    for (const datafiles::Bin& b : d.source->bins().items()) n += datafiles::inset(b, d.set);
    std::string from = d.source->isfolder()
                           ? "from " + std::string(py::repr(py::str(d.source->path())))
                           : "from arrays";
    return "pionfit.DataSet(" + d.label() + ", " + std::to_string(n) + " bins, " + from + ")";
}

}  // namespace

std::shared_ptr<Source> Source::open(const std::string& path, bool strict) {
    std::shared_ptr<Source> s(new Source());
    s->path_ = path;
    std::vector<std::string> told;
    std::exception_ptr failure;
    {
        py::gil_scoped_release nogil;
        std::lock_guard<std::mutex> lock(s->mutex_);
        Source* raw = s.get();
        try {
            s->folder_ = std::make_unique<analysis::DataFolder>(
                path, [raw](const std::string& line) { raw->pending_.push_back(line); },
                analysis::FolderReading{strict, {}, false, std::nullopt});
            // A set with its forward results read but without a bin is left out too,
            // and said once, as a set without forward results was.
            for (datafiles::DataSetId set : datafiles::alldatasets)
                if (s->folder_->hasforward(set) && !s->folder_->hasbins(set))
                    s->pending_.push_back(s->folder_->nobins(set) + ": the data set is left out");
        } catch (...) {
            failure = std::current_exception();
        }
        told.swap(s->pending_);
    }
    s->tell(told);
    if (failure) std::rethrow_exception(failure);
    return s;
}

std::shared_ptr<Source> Source::frombins(datafiles::BinList bins) {
    std::shared_ptr<Source> s(new Source());
    s->own_ = std::move(bins);
    return s;
}

std::optional<std::string> Source::lacks(datafiles::DataSetId set) const {
    // What the folder holds of a data set is fixed once it is read: no lock needed.
    if (!folder_) return std::nullopt;
    if (!folder_->hasforward(set)) return folder_->noforward(set);
    if (!folder_->hasbins(set)) return folder_->nobins(set);
    return std::nullopt;
}

const datafiles::BinList& Source::bins() const {
    return folder_ ? folder_->bins() : own_;
}

void Source::tell(const std::vector<std::string>& lines) {
    told_.insert(told_.end(), lines.begin(), lines.end());
    warnall(lines, datawarning());
}

std::optional<datafiles::ParamFile> DataSet::paramfile() const {
    if (!source->isfolder()) return std::nullopt;
    const datafiles::DataSetId id = set;
    return source->withfolder([id](analysis::DataFolder& f) { return f.params(id); });
}

std::optional<datafiles::ModelParams> DataSet::fileparams() const {
    const std::optional<datafiles::ParamFile> file = paramfile();
    return file ? std::optional(file->params) : std::nullopt;
}

datafiles::ModelParams DataSet::paramsor(py::handle params, const char* name) const {
    if (!params.is_none()) return toparams(params, name);
    if (!source->isfolder())
        throw py::value_error(std::string(name) +
                              ": a data set made from arrays has no parameter file; give the "
                              "seven parameters");
    const datafiles::DataSetId id = set;
    return source->withfolder([id](analysis::DataFolder& f) { return f.requireparams(id).params; });
}

const DataSet& todataset(py::handle value, const char* name) {
    if (!py::isinstance<DataSet>(value))
        throw py::type_error(std::string(name) + ": a pionfit.DataSet expected, got " +
                             std::string(py::str(py::type::of(value))));
    return *value.cast<const DataSet*>();
}

void adddatasets(py::module_& m) {
    py::class_<Folder>(m, "DataFolder", R"(A data folder read as the programs read it.

DataFolder(path, strict=False) reads the LAS table and the forward results of all eight
data sets under path (the layout the viewer reads: VeskTaLASdata.csv, FW_TaResults/,
pimuProbMap.dat). Parameter files, covariance files and the probability map are read
when first asked for. A file that is refused or misread while the call goes on
without it is told as a pionfit.DataWarning (and kept in .warnings); what cannot be
gone on without raises pionfit.Error, with the words of the pionfit program. A data
set without forward results or without a bin is told once and left out; without the
probability map the yields are None. strict: a file read with a warning about its
format raises pionfit.Error naming it, as pionfit --strict does.)")
        .def(py::init([](const py::object& path, bool strict) {
                 return Folder{Source::open(filepath(path, "path"), strict)};
             }),
             py::arg("path"), py::kw_only(), py::arg("strict") = false)
        .def_property_readonly("path", [](const Folder& f) { return f.source->path(); })
        .def_property_readonly(
            "warnings", [](const Folder& f) { return f.source->told(); },
            "Every problem told so far (each also issued as a pionfit.DataWarning), in order.")
        .def(
            "dataset",
            [](const Folder& f, py::handle momentum, py::handle charge) {
                return datasetof(f, folderset(momentum, charge));
            },
            py::kw_only(), py::arg("momentum"), py::arg("charge"),
            "The data set of a beam momentum (3, 5, 8 or 12 GeV/c) and charge (\"plus\" or "
            "\"minus\"); pionfit.Error when the folder has none (no forward results, or no "
            "bins), with the words of pionfit fit.")
        .def("datasets", &datasetsof,
             "The data sets of the folder in the order 3 GeV/c pi+, 3 GeV/c pi-, 5 GeV/c pi+, "
             "... 12 GeV/c pi-, but those left out when it was read.")
        .def_property_readonly(
            "probability_map",
            [](const Folder& f) -> py::object {
                std::optional<numerics::Matrix> map =
                    f.source->withfolder([](analysis::DataFolder& d) {
                        const numerics::Matrix* m = d.probmap();
                        return m ? std::optional(*m) : std::nullopt;
                    });
                return arrayor(map);
            },
            "The pion-to-muon probability map (rows pz, columns pt), or None when there is "
            "none.")
        .def("__repr__", folderrepr);

    py::class_<DataSet>(m, "DataSet", R"(One data set: the bins of one beam momentum and charge.

Taken from a folder (folder.dataset(momentum=8, charge="plus")), or made from arrays:
DataSet(bins, momentum=8, charge="plus") with bins a structured array or a dict of
arrays with the fields pmin, pmax (GeV/c), thmin, thmax (rad), value and error
(barn/(GeV/c sr)); every value finite, every range not empty, every error above 0.)")
        .def(py::init(&arraysdataset), py::arg("bins"), py::kw_only(), py::arg("momentum"),
             py::arg("charge"))
        .def_property_readonly("momentum", [](const DataSet& d) { return d.set.gevc; })
        .def_property_readonly("charge",
                               [](const DataSet& d) { return datafiles::chargeword(d.set.sign); })
        .def_property_readonly("label", &DataSet::label)
        .def_property_readonly(
            "bins", [](const DataSet& d) { return binsarray(d.source->bins(), d.set); },
            "The bins in reading order (LAS table first, then the forward results file) as a "
            "new structured array: pmin, pmax (GeV/c), thmin, thmax (rad), value, error "
            "(barn/(GeV/c sr)) and region (\"las\" above the 0.3 rad cut, \"forward\" below "
            "it, \"\" for a bin starting exactly at the cut, which counts in the total "
            "only). Sums over a data set run from the last bin to the first.")
        .def_property_readonly(
            "params", [](const DataSet& d) -> py::object { return arrayor(d.fileparams()); },
            "The parameters of the data set's parameter file (c1 in barn/(GeV/c sr)), the "
            "fine file or else the coarse one, or None when there is none.")
        .def_property_readonly(
            "binning",
            [](const DataSet& d) -> py::object {
                if (!d.source->isfolder()) return py::none();
                const datafiles::DataSetId id = d.set;
                const datafiles::Binning b = d.source->withfolder(
                    [id](analysis::DataFolder& f) { return f.forwardbinning(id); });
                return py::str(b == datafiles::Binning::fine ? "fine" : "coarse");
            },
            "\"fine\" or \"coarse\": the forward results file read; None for arrays.")
        .def_property_readonly(
            "covariance",
            [](const DataSet& d) -> py::object {
                if (!d.source->isfolder()) return py::none();
                const datafiles::DataSetId id = d.set;
                return arrayor(d.source->withfolder(
                    [id](analysis::DataFolder& f) { return f.covariance(id); }));
            },
            "The covariance of the forward bins in (barn/(GeV/c sr))^2, rows in the order of "
            "the forward results file, or None when the data set has no covariance file.")
        .def_property_readonly("folder",
                               [](const DataSet& d) -> py::object {
                                   if (!d.source->isfolder()) return py::none();
                                   return py::cast(Folder{d.source});
                               })
        .def("__repr__", datasetrepr);
}

}  // namespace pionpy
