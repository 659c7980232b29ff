// The data directory as every pionfit command reads it, and the one way in which the
// loaders' problems reach the user.
//
// A data directory holds the same fixed file names the viewer reads from its working
// directory: "VeskTaLASdata.csv", the forward results, parameter and covariance files
// under "FW_TaResults", and "pimuProbMap.dat". Cross-sections are in barn per GeV/c
// per steradian, momenta in GeV/c; c_1 is in barn (a thousandth of the parameter
// files' unit).
//
// Problems: a file that exists but is refused (not a regular file, too large,
// unreadable, failing part way) is told at once on standard error as
// "pionfit: warning: <path>: <reason>" when the command goes on without it (a fine
// file replaced by the coarse one, no probability map), and is the Failure that ends
// the command when there is nothing to go on with (the LAS table, the forward results
// of the one data set a command works on, a covariance file asked for). A file that is
// read but does not match its format is told the same way, line by line ("pionfit:
// warning: <path>:<line>: <what>"), and used as read; a LAS table without a single
// data line is a Failure, as a missing one. Every loader goes through here, so every
// command names every file it refused or misread in the same words.
//
// Missing data: a command reads the forward results of the data sets it works on
// only. Reading every set, a set whose forward results cannot be read is told once
// ("no forward results for <set> (looked for <fine>, then <coarse>)") and left out;
// a missing or refused probability map is told once, and only the yields are left
// empty.
//
// Strict: with strict, a file read with a warning about its format (a LAS table that
// does not match its layout, a forward line skipped, a probability out of range) is
// a Failure naming it, after the warnings that say where.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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

namespace pionfit {

class DataDir {
  public:
    // Reads the LAS table under root and the forward results of the one data set, or
    // of every set when none is given. Throws Failure when root is no folder, the LAS
    // table cannot be read, the one set's forward results cannot be read, or (strict)
    // a file read does not match its format. With binning set, the forward results
    // files of that binning are read first (the other binning's where it has none),
    // the parameter files of that binning alone, and problem() refuses a data set
    // whose forward results are of the other binning.
    DataDir(std::string root, bool strict, std::optional<datafiles::DataSetId> one = {},
            std::optional<datafiles::Binning> binning = {});
    // The same for the data sets given: with required, one whose forward results cannot
    // be read is a Failure (the sets were named on the command line); without, it is
    // told once and left out, as reading every set does.
    DataDir(std::string root, bool strict, const std::vector<datafiles::DataSetId>& sets,
            bool required, std::optional<datafiles::Binning> binning = {});
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    const std::string& root() const { return root_; }
    // Whether the folder holds the synthetic sample (datafiles/synthetic.h).
    bool synthetic() const { return datafiles::issynthetic(root_.empty() ? "." : root_); }
    // The forward results folder, "<root>/FW_TaResults".
    const std::string& resultsfolder() const { return results_; }
    // Every bin: the LAS bins first (nlas of them), then the forward bins.
    const datafiles::BinList& bins() const { return bins_; }
    std::uint32_t nlas() const { return nlas_; }
    // How the LAS table matched its layout (every mismatch was told as a warning): a
    // command that must not go on with a table read by shifted rows checks
    // las().matches().
    const datafiles::LasCheck& las() const { return las_; }
    // Whether the forward results of the data set were read (a set not asked for was
    // not). The bins of a set that was not are not in bins(), its LAS bins aside.
    bool hasforward(datafiles::DataSetId set) const;
    // Whether bins() holds a bin of the data set: a set may have none (one an import
    // had no table for, say), and a command tells that rather than fit or draw it,
    // with nobins' words: "<set> has no bins under <root>".
    bool hasbins(datafiles::DataSetId set) const;
    std::string nobins(datafiles::DataSetId set) const;
    // The binning of the forward results file read for the data set (hasforward).
    datafiles::Binning forwardbinning(datafiles::DataSetId set) const;

    // The probability map, read on first use; null when there is none, which is told
    // once: "no probability map (looked for <path>): ...", after the reason of a
    // refusal.
    const numerics::Matrix* probmap();
    // The map of a command that has nothing to show without it: a Failure "<who> needs
    // the probability map" with the reason of a refusal, or where it was looked for.
    const numerics::Matrix& requireprobmap(const std::string& who);
    // Where the probability map is looked for, "<root>/pimuProbMap.dat".
    std::string probmappath() const;

    // The data set's parameter file, read on first use (the fine file, else the coarse
    // one); none when neither can be read. Each refusal is told once.
    const std::optional<datafiles::ParamFile>& params(datafiles::DataSetId set);
    // The same, or a Failure "no readable parameter file for <set> under <folder>"
    // followed by the reason given (may be empty).
    const datafiles::ParamFile& requireparams(datafiles::DataSetId set,
                                              const std::string& why = "");

    // The least-squares problem of the data set (a Failure when the binning asked for
    // is not the one read for it). With correlated its forward errors
    // come from the covariance file beside the forward results file read; a file
    // that cannot be read or used is a Failure naming it.
    analysis::DataSetProblem problem(datafiles::DataSetId set, bool correlated) const;

  private:
    struct MapRead {
        bool done = false;
        std::optional<numerics::Matrix> map;
        std::string refusal;  // "<path>: <reason>" when refused; empty when absent
    };
    void readmap();

    std::string root_, results_;
    bool strict_ = false;
    std::optional<datafiles::Binning> binning_;
    datafiles::BinList bins_{};
    std::uint32_t nlas_ = 0;
    datafiles::LasCheck las_;
    // Per data set, in alldatasets order: the binning read, none when not read.
    std::array<std::optional<datafiles::Binning>, datafiles::alldatasets.size()> binnings_;
    MapRead map_;

    void readsets(const std::vector<datafiles::DataSetId>& sets, bool required);
    std::array<std::optional<std::optional<datafiles::ParamFile>>, datafiles::alldatasets.size()>
        params_;
};

// Reads a parameter file named on the command line; throws Failure when it cannot be
// read or is not a parameter file.
datafiles::ModelParams readparamfile(const std::string& path);

}  // namespace pionfit
