// The "import" command of pionfit: published tables (block tables, HEPData YAML
// tables and submissions) into one data folder that pionview and every pionfit
// command open (datafiles/dataimport.h does the work).
//
//   pionfit import --out DIR [--force] [--strict] [--assume-lost-zero]
//                  [--momentum P] [--charge plus|minus] [--region las|forward]
//                  [--unit U] [--probmap FILE] FILE...
//
// Warnings and notes go to standard error, one a line with their file and line;
// the summary line (rows kept, skipped, flagged) to standard output whenever the
// rows were read. Status 0 when the folder was written, 1 when nothing was (bad
// input, --strict with warnings, a folder in the way), 2 for a command line that
// cannot be understood.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace pionfit {

struct ImportOptions {
    std::vector<std::string> files;
    std::string out;
    bool force = false;
    bool strict = false;
    bool assumelostzero = false;
    std::optional<double> momentum;  // GeV/c
    std::string charge;              // "plus", "minus" or empty
    std::string region;              // "las", "forward" or empty
    std::string unit;                // --unit text or empty
    std::string probmap;             // the map to copy; empty: the installed one
};

// Adds the subcommand to app, storing what it parses in o (which must outlive app).
CLI::App* addimportcommand(CLI::App& app, ImportOptions& o);

// Runs the command; returns the exit status.
int runimportcommand(const ImportOptions& o);

}  // namespace pionfit
