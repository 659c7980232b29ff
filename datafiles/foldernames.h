// The fixed names of the files of a data folder, relative to the folder (the
// viewer's working directory). The per-data-set files under the results folder are
// named by paths.h.
#pragma once

namespace datafiles {

inline constexpr const char* lasfile = "VeskTaLASdata.csv";
inline constexpr const char* resultsfolder = "FW_TaResults";
inline constexpr const char* probmapfile = "pimuProbMap.dat";

}  // namespace datafiles
