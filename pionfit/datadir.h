// The data directory as every pionfit command reads it: the library's data folder
// (analysis/datafolder.h) with its problems told on standard error.
//
// A file that is refused or misread while the command goes on is told at once as
// "pionfit: warning: <path>: <reason>" (or "<path>:<line>: <what>"); what the command
// cannot go on without is an analysis::DataFolderError, which the program ends with as
// with a Failure (status 1, "pionfit: <message>"). Every loader goes through here, so
// every command names every file it refused or misread in the same words. A command
// reads the forward results of the data sets it works on only, and with --strict
// refuses a file read with a warning about its format; --binning chooses the binning
// read first (analysis::DataFolder says how).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/datafolder.h"
#include "datafiles/datasetid.h"
#include "pionfit/console.h"

namespace pionfit {

class DataDir : public analysis::DataFolder {
  public:
    // Reads the LAS table under root and the forward results of the one data set, or
    // of every set when none is given; with binning, of that binning first.
    DataDir(std::string root, bool strict, std::optional<datafiles::DataSetId> one = {},
            std::optional<datafiles::Binning> binning = {})
        : analysis::DataFolder(
              std::move(root), warn,
              {strict, one ? std::vector{*one} : std::vector<datafiles::DataSetId>{},
               one.has_value(), binning}) {}
    // The same for the data sets given: with required, one whose forward results cannot
    // be read is a Failure (the sets were named on the command line); without, it is
    // told once and left out, as reading every set does.
    DataDir(std::string root, bool strict, const std::vector<datafiles::DataSetId>& sets,
            bool required, std::optional<datafiles::Binning> binning = {})
        : analysis::DataFolder(std::move(root), warn, {strict, sets, required, binning}) {}
};

// Reads a parameter file named on the command line; throws analysis::DataFolderError
// when it cannot be read or is not a parameter file.
using analysis::readparamfile;

}  // namespace pionfit
