// The data directory as every pionfit command reads it: the library's data folder
// (analysis/datafolder.h) with its problems told on standard error.
//
// A file that is refused or misread while the command goes on is told at once as
// "pionfit: warning: <path>: <reason>" (or "<path>:<line>: <what>"); what the command
// cannot go on without is an analysis::DataFolderError, which the program ends with as
// with a Failure (status 1, "pionfit: <message>"). Every loader goes through here, so
// every command names every file it refused or misread in the same words.
#pragma once

#include <string>
#include <utility>

#include "analysis/datafolder.h"
#include "pionfit/console.h"

namespace pionfit {

class DataDir : public analysis::DataFolder {
  public:
    explicit DataDir(std::string root) : analysis::DataFolder(std::move(root), warn) {}
};

// Reads a parameter file named on the command line; throws analysis::DataFolderError
// when it cannot be read or is not a parameter file.
using analysis::readparamfile;

}  // namespace pionfit
