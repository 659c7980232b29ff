// A data folder as the programs and the Python module read it, and the one way in
// which the loaders' problems reach the user.
//
// A data folder holds the same fixed file names the viewer reads from its working
// directory: "VeskTaLASdata.csv", the forward results, parameter and covariance files
// under "FW_TaResults", and "pimuProbMap.dat". Cross-sections are in barn per GeV/c
// per steradian, momenta in GeV/c; c_1 is in barn (a thousandth of the parameter
// files' unit).
//
// Problems: a file that exists but is refused (not a regular file, too large,
// unreadable, failing part way) is told at once through the folder's Teller as
// "<path>: <reason>" when the caller goes on without it (a fine file replaced by the
// coarse one, no probability map), and is the DataFolderError that ends the call when
// there is nothing to go on with (the LAS table, the forward results of the one data
// set asked for, a covariance file asked for). A file that is read but does not match
// its format is told the same way, line by line ("<path>:<line>: <what>"), and used as
// read; a LAS table without a single data line is a DataFolderError, as a missing one.
// pionfit tells each line as "pionfit: warning: ..." and prints an error as
// "pionfit: ..."; the Python module turns them into Python warnings and exceptions
// with the same words, so every user hears of every file refused or misread alike.
//
// Missing data: a folder read for one data set reads that set's forward results only.
// Read for every set, a set whose forward results cannot be read is told once ("no
// forward results for <set> (looked for <fine>, then <coarse>): the data set is left
// out"); a missing or refused probability map is told once, and only the yields are
// left empty.
//
// Strict: read strictly, a file read with a warning about its format (a LAS table that
// does not match its layout, a forward line skipped, a probability out of range) is a
// DataFolderError naming it ("--strict: <path> does not match the format ..."), after
// the warnings that say where.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/datasetfit.h"
#include "datafiles/bin.h"
#include "datafiles/datasetid.h"
#include "datafiles/las.h"
#include "datafiles/modelparams.h"
#include "datafiles/paths.h"
#include "datafiles/swpar.h"
#include "datafiles/synthetic.h"
#include "numerics/vecmat.h"

namespace analysis {

// What a data folder cannot go on without; what() is the whole message.
class DataFolderError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Hears each problem a loader met, in the order met, as one line of text.
using Teller = std::function<void(const std::string& problem)>;

// How a folder is read.
struct FolderReading {
    // A file read with a warning about its format is a DataFolderError naming it.
    bool strict = false;
    // The data sets whose forward results are read; every set when empty.
    std::vector<datafiles::DataSetId> sets;
    // A set whose forward results cannot be read is a DataFolderError (the sets were
    // named by the user); otherwise it is told once and left out.
    bool required = false;
    // The binning whose forward results files are read first (the other binning's
    // where a set has none) and whose parameter files alone are read; problem()
    // refuses a data set whose forward results are of the other binning. None: the
    // fine files first, either parameter file.
    std::optional<datafiles::Binning> binning;
};

class DataFolder {
  public:
    // Reads the LAS table and the forward results under root (of reading.sets, or of
    // every set), telling their problems to tell (which the folder keeps for later
    // reads). Throws DataFolderError when root is no folder, the LAS table cannot be
    // read, a required set's forward results cannot be read, or (strict) a file read
    // does not match its format.
    DataFolder(std::string root, Teller tell, FolderReading reading = {});
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const std::string& root() const { return root_; }
    // Whether the folder holds the synthetic sample (datafiles/synthetic.h).
    bool synthetic() const { return datafiles::issynthetic(root_.empty() ? "." : root_); }
    // The forward results folder, "<root>/FW_TaResults".
    const std::string& resultsfolder() const { return results_; }
    // Every bin: the LAS bins first (nlas of them), then the forward bins.
    const datafiles::BinList& bins() const { return bins_; }
    std::uint32_t nlas() const { return nlas_; }
    // How the LAS table matched its layout (every mismatch was told): a caller that
    // must not go on with a table read by shifted rows checks las().matches().
    const datafiles::LasCheck& las() const { return las_; }
    // Whether the forward results of the data set were read (a set not asked for was
    // not). The bins of a set that was not are not in bins(), its LAS bins aside; why
    // there are none, in noforward's words: "no forward results for <set> (looked for
    // <fine>, then <coarse>)".
    bool hasforward(datafiles::DataSetId set) const;
    std::string noforward(datafiles::DataSetId set) const;
    // Whether bins() holds a bin of the data set: a set may have none (one an import
    // had no table for, say), and a caller tells that rather than fit or draw it, with
    // nobins' words: "<set> has no bins under <root>".
    bool hasbins(datafiles::DataSetId set) const;
    std::string nobins(datafiles::DataSetId set) const;
    // The binning of the forward results file read for the data set (hasforward); a
    // DataFolderError for a set that was not read.
    datafiles::Binning forwardbinning(datafiles::DataSetId set) const;

    // The probability map, read on first use; null when there is none, which is told
    // once: "no probability map (looked for <path>): no yields", after the reason of a
    // refusal. Strict, a map with probabilities out of range is a DataFolderError.
    const numerics::Matrix* probmap();
    // The map of a caller that has nothing to show without it: a DataFolderError
    // "<who> needs the probability map" with the reason of a refusal, or where it was
    // looked for.
    const numerics::Matrix& requireprobmap(const std::string& who);
    // Where the probability map is looked for, "<root>/pimuProbMap.dat".
    std::string probmappath() const;

    // The data set's parameter file, read on first use (the fine file, else the coarse
    // one); none when neither can be read. Each refusal is told once.
    const std::optional<datafiles::ParamFile>& params(datafiles::DataSetId set);
    // The same, or a DataFolderError "no readable parameter file for <set> under
    // <folder>" followed by the reason given (may be empty).
    const datafiles::ParamFile& requireparams(datafiles::DataSetId set,
                                              const std::string& why = "");

    // The covariance matrix of the data set's forward bins, from the covariance file
    // beside the forward results file read, in barn^2 per (GeV/c sr)^2 (the file's
    // unit is the square of mb/(GeV/c sr)), rows and columns in the order of the
    // forward results file. None when there is no such file; a file that is refused,
    // is no matrix, or has not one row and column per forward bin is a
    // DataFolderError naming it.
    std::optional<numerics::Matrix> covariance(datafiles::DataSetId set) const;

    // The least-squares problem of the data set. With correlated its forward errors
    // come from covariance(set); a file that is missing or cannot be used is a
    // DataFolderError naming it.
    DataSetProblem problem(datafiles::DataSetId set, bool correlated) const;

  private:
    struct MapRead {
        bool done = false;
        std::optional<numerics::Matrix> map;
        std::string refusal;  // "<path>: <reason>" when refused; empty when absent
    };
    void readmap();
    void tellone(const std::string& problem) const;
    void tellall(const datafiles::Problems& problems) const;
    // The covariance file's matrix (in barn^2 per (GeV/c sr)^2), or why there is none:
    // absent set for a missing file, with the reader's text in problem. Throws for a
    // file that is read but is no matrix of the data set's forward bins.
    struct CovRead {
        std::optional<numerics::Matrix> matrix;
        bool absent = false;
        std::string problem;
    };
    CovRead readcovariance(datafiles::DataSetId set) const;

    std::string root_, results_;
    Teller tell_;
    bool strict_ = false;
    std::optional<datafiles::Binning> binning_;
    datafiles::BinList bins_{};
    std::uint32_t nlas_ = 0;
    datafiles::LasCheck las_;
    // Per data set, in alldatasets order: the binning read, none when not read.
    std::array<std::optional<datafiles::Binning>, datafiles::alldatasets.size()> binnings_;
    MapRead map_;
    std::array<std::optional<std::optional<datafiles::ParamFile>>, datafiles::alldatasets.size()>
        params_;
};

// Reads a parameter file named by the user; throws DataFolderError when it cannot be
// read or is not a parameter file.
datafiles::ModelParams readparamfile(const std::string& path);

}  // namespace analysis
