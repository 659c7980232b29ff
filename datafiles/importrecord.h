// The record an import leaves in its folder, IMPORT.txt: where every number came
// from and what was done to it. Plain UTF-8 text for people, in this order:
//
//   line 1        "Data folder written by pionfit import <version>"
//   options       the options as given ("none" when none)
//   beam, target  as the inputs name them, "not stated by the inputs" when none
//                 does; a target other than tantalum is named as such
//   inputs        one line each, in the order read: SHA-256 (64 hex digits), two
//                 spaces, the path as given, then what it gave ("12 rows, 1 data
//                 set" or "submission listing 3 tables")
//   probability   the map copied, its path and SHA-256
//   data sets     one line per data set imported: beam momentum, charge, region,
//                 unit, rows kept, origin
//   counts        rows read, kept, skipped (padding, duplicates, without value),
//                 flagged; warnings; bins written to the LAS table and the forward
//                 files
//   changes       every error divided by ten under --assume-lost-zero: place,
//                 before, after (in the table's unit); "none" otherwise
//   warnings      the first recordedmessages warnings, "place: text", one a line,
//                 then "... and N more warnings" when there were more
//   notes         the notes likewise
#pragma once

#include <string>
#include <vector>

#include "datafiles/importchecks.h"
#include "datafiles/importfolder.h"

namespace datafiles {

// How many warnings, and notes, IMPORT.txt lists; the rest are counted.
inline constexpr std::size_t recordedmessages = 1000;

struct InputRecord {
    std::string path;    // as given, or as a submission names it beside itself
    std::string sha256;  // of the bytes read
    std::string gave;    // "12 rows, 1 data set", "submission listing 3 tables"
};

// The counts of an import, also told on its summary line.
struct ImportCounts {
    int read = 0;        // rows met in the inputs
    int kept = 0;        // rows written
    int padding = 0;     // skipped as padding
    int duplicates = 0;  // skipped as exact duplicates
    int missing = 0;     // skipped for having no value
    int flagged = 0;     // kept rows with a warning
    int warnings = 0;
    FolderBins bins;
};

struct ImportRecord {
    std::string version;
    std::string options;
    std::string beam, target;  // empty when no input names one
    std::vector<InputRecord> inputs;
    std::string probmap, probmapsha256;
    std::vector<std::string> datasets;  // one line each
    ImportCounts counts;
    std::vector<ErrorChange> changes;
    std::vector<ImportMessage> warnings, notes;           // every one, or the first ones
    std::size_t unlistedwarnings = 0, unlistednotes = 0;  // the rest, dropped already
};

// "rows: 640 read, 553 kept, 87 skipped (86 padding, 1 duplicate, 0 without
// value), 102 flagged; 112 warnings; bins written: 473 LAS, 80 forward".
std::string summarytext(const ImportCounts& counts);

// The whole of IMPORT.txt.
std::string importrecordtext(const ImportRecord& record);

}  // namespace datafiles
