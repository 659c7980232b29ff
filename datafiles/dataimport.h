// The import as a whole: reads published tables (block tables, HEPData tables and
// submissions), checks their rows, and writes one complete data folder that the
// viewer and every pionfit command open, or nothing at all.
//
// Order: the target is resolved once (foundation/outputpath.h: its links and ".."),
// and what killed imports left beside it is cleared; an existing target folder is
// refused unless replace is asked for (and then only a folder an import wrote, one
// holding IMPORT.txt, or an empty one);
// every input is read whole (a regular file of at most 64 MiB, as every reader
// takes them, and the inputs within the bounds below) and hashed, and parsed by its extension
// (".dat" block table,
// ".yaml" or ".yml" HEPData, a submission's tables read beside it); inputs that
// name different targets or beams are refused; the rows are checked
// (importchecks.h); under strict any warning stops the import; the probability
// map is found; the folder is written (importfolder.h, newfolder.h). Any failure
// before the folder is complete leaves the file system as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/importrecord.h"
#include "datafiles/importset.h"

namespace datafiles {

// Bounds on what one import reads in all, the submissions' tables included: the
// number of files and their bytes. Past either the import stops, naming the bound.
inline constexpr std::size_t importfilelimit = 1000;
inline constexpr std::uint64_t importbytelimit = 128ull * 1024 * 1024;

// The outcome keeps the first shownmessages warnings (and notes) for the terminal,
// then "... and N more warnings (IMPORT.txt lists the first 1000)"; IMPORT.txt
// itself lists the first recordedmessages (importrecord.h). All are counted.
inline constexpr std::size_t shownmessages = 200;

struct ImportRequest {
    std::vector<std::string> inputs;  // as given
    std::string out;                  // the folder to write
    bool replace = false;             // --force
    bool strict = false;              // every warning is an error
    bool assumelostzero = false;      // divide errors flagged as ten times too large by ten
    ImportOverrides overrides;
    // Where the probability map may be, in order; the first that exists is copied.
    // A map named by the user is the only candidate, so a wrong name is an error.
    std::vector<std::string> probmaps;
    std::string version;                       // of the program, for the record
    std::string options;                       // the options as given, for the record
    std::size_t maxfiles = importfilelimit;    // files read in all
    std::uint64_t maxbytes = importbytelimit;  // bytes read in all
};

struct ImportOutcome {
    int status = 0;  // 0: the folder is written; 1: nothing was written (error says why)
    std::string error;
    std::vector<std::string> warnings;  // "place: text", at most shownmessages and a count
    std::vector<std::string> notes;     // how things were read, likewise
    std::string probmap;                // the map copied
    ImportCounts counts;                // what summarytext tells (zero before the checks ran)
    bool checked = false;               // the rows were read and checked
};

// Runs the import. Writes nothing but the folder.
ImportOutcome runimport(const ImportRequest& request);

}  // namespace datafiles
