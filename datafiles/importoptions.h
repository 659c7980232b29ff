// An import as a user asks for it, in the words of pionfit import's options, and the
// request the importer runs from them (dataimport.h): one place for both pionfit
// import and the Python module's import_tables, so that the same options make the
// same request and leave the same record, byte for byte.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "datafiles/dataimport.h"

namespace datafiles {

struct ImportOptions {
    std::vector<std::string> files;  // the tables, as given
    std::string out;                 // the data folder to write
    bool force = false;              // --force: replace a folder an import wrote
    bool strict = false;             // --strict: every warning is an error
    bool assumelostzero = false;     // --assume-lost-zero
    std::optional<double> momentum;  // --momentum, GeV/c
    std::string charge;              // --charge: "plus", "minus" or empty
    std::string region;              // --region: "las", "forward" or empty
    std::string unit;                // --unit as given (unittext.h), or empty
    std::string probmap;             // --probmap, or empty for the first candidate found
};

// The request of the options. charge, region and unit are empty or words their
// options take (the caller has checked them); candidates are where the probability
// map is looked for when the options name none, in order; version is the program's,
// for the record, which also lists the options in their command-line words.
ImportRequest importrequest(const ImportOptions& o, std::vector<std::string> candidates,
                            std::string version);

}  // namespace datafiles
