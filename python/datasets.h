// The data the Python module works on: a data folder read by the library's
// analysis::DataFolder (the programs' reader, with their refusals), or bins given as
// arrays; and the data sets (one beam momentum and charge) taken from either.
//
// Python objects: pionfit.DataFolder(path) and pionfit.DataSet, made by
// folder.dataset(momentum=8, charge="plus") or DataSet(bins, momentum=8,
// charge="plus") from arrays. A data set keeps its source alive; each keeps the
// prepared chi-square of its last call, so that a minimiser calling it again and
// again does not prepare the bins each time.
//
// Threads: every read of the folder (the parameter files, the probability map, the
// covariance files, read on first use) runs with the GIL released and under the
// source's lock; its problems are told as pionfit.DataWarning once the GIL is back,
// in the order met, and kept in folder.warnings.
#pragma once

#include <pybind11/pybind11.h>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/datafolder.h"
#include "analysis/objective.h"
#include "datafiles/bin.h"
#include "datafiles/datasetid.h"
#include "python/convert.h"

namespace pionpy {

class Source {
  public:
    // Reads the data folder at path, strictly or not (pionfit's --strict); throws
    // analysis::DataFolderError as pionfit does.
    static std::shared_ptr<Source> open(const std::string& path, bool strict);
    // Bins given as arrays, every one of them of one data set (the list is taken over).
    static std::shared_ptr<Source> frombins(datafiles::BinList bins);

    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Every bin, in reading order: constant once the source is made.
    const datafiles::BinList& bins() const;
    bool isfolder() const { return folder_ != nullptr; }
    // The folder's path; empty for arrays.
    const std::string& path() const { return path_; }
    // Why a folder has no data set of set to give, in pionfit's words (no forward
    // results read, or no bins); none when it has one, and for arrays.
    std::optional<std::string> lacks(datafiles::DataSetId set) const;
    // Every problem told so far, in order (read with the GIL held).
    const std::vector<std::string>& told() const { return told_; }

    // Runs fn(folder) with the GIL released and the lock held, then warns of each
    // problem the folder told meanwhile, also when fn throws. fn returns a value (no
    // reference into the folder). Call with the GIL held, on a folder source only.
    template <class F>
    auto withfolder(F fn) {
        using Result = decltype(fn(std::declval<analysis::DataFolder&>()));
        std::optional<Result> result;
        std::exception_ptr failure;
        std::vector<std::string> told;
        {
            py::gil_scoped_release nogil;
            std::lock_guard<std::mutex> lock(mutex_);
            try {
                result.emplace(fn(*folder_));
            } catch (...) {
                failure = std::current_exception();
            }
            told.swap(pending_);
        }
        tell(told);
        if (failure) std::rethrow_exception(failure);
        return std::move(*result);
    }

  private:
    Source() = default;
    void tell(const std::vector<std::string>& lines);

    std::mutex mutex_;  // the folder's reads on first use, and pending_
    std::unique_ptr<analysis::DataFolder> folder_;
    datafiles::BinList own_{};  // the bins of a source made from arrays
    std::string path_;
    std::vector<std::string> pending_;  // told by the folder, not yet warned of
    std::vector<std::string> told_;
};

// A data set of a source.
struct DataSet {
    std::shared_ptr<Source> source;
    datafiles::DataSetId set;
    // The viewer's chi-square of this set with its prepared bins, kept between calls;
    // one caller at a time uses it, another meanwhile prepares its own.
    struct Evaluation {
        std::mutex mutex;
        analysis::FitContext context;
    };
    std::shared_ptr<Evaluation> evaluation = std::make_shared<Evaluation>();

    // "8 GeV/c pi+".
    std::string label() const { return datafiles::datasetlabel(set); }
    // The parameters of the data set's parameter file, or none (a refusal warned of).
    std::optional<datafiles::ModelParams> fileparams() const;
    // The whole parameter file read for the set (with a global fit's factor line, when
    // it has one), or none.
    std::optional<datafiles::ParamFile> paramfile() const;
    // The parameters given (the argument called name), or when given None the parameter
    // file's; pionfit.Error naming the folder when there is none.
    datafiles::ModelParams paramsor(py::handle params, const char* name = "params") const;
};

// The data set an argument names; TypeError naming the argument when it is none.
const DataSet& todataset(py::handle value, const char* name);

// Registers DataFolder and DataSet.
void adddatasets(py::module_& m);

}  // namespace pionpy
