// The files of a data folder made from imported data sets, in the formats and
// under the names the readers know (paths.h, foldernames.h):
//
//   VeskTaLASdata.csv   every large-angle data set (lastable.h), values per radian
//   FW_TaResults/fw_036_<g>gev_pr_Ta-rebin-pi<c>/
//     Ta_OMEGA_pos<...>.dat           the forward bins of each of the eight data sets
//                                     (forward.h), coarse names, values in
//                                     millibarn per GeV/c per sr with up to 15
//                                     significant digits, in the order imported;
//                                     empty for a data set without forward bins
//     SWpar_Ta_OMEGA_<g>gev_pr_Ta-pi<c>.dat   starting values (startvalues.h) in the
//                                     layout of swpar.h, the header saying they are
//                                     starting values, not a fit
//   pimuProbMap.dat     the probability map, copied byte for byte
//   IMPORT.txt          the record of the import (importrecord.h)
//
// No covariance file is written: the importers read no covariances.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "datafiles/importset.h"
#include "datafiles/newfolder.h"

namespace datafiles {

// The file whose presence says that an import wrote a folder, which may then replace it.
inline constexpr const char* importmarker = "IMPORT.txt";

struct FolderBins {
    int las = 0;      // cells of the LAS table
    int forward = 0;  // lines of all forward files
};

// The folder's data files from the checked sets (the record and the map are
// given as bytes). title heads the LAS table; version goes into the parameter
// files' header. Counts the bins written into bins.
std::vector<FolderFile> datafolderfiles(const std::vector<ImportSet>& sets,
                                        const std::string& title, const std::string& version,
                                        const std::string& probmap, const std::string& record,
                                        FolderBins& bins);

// The first row whose value or error is no finite number once converted to the
// folder's units (a published 1e308 barn is too large in millibarn), as "place:
// what"; nothing when every row converts. The folder is only made when nothing.
std::optional<std::string> unconvertible(const std::vector<ImportSet>& sets);

// The bins the folder will hold, without making it (for the record, which names
// them and is written into the same folder).
FolderBins folderbins(const std::vector<ImportSet>& sets);

}  // namespace datafiles
