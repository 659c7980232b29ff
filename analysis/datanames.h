// The fixed names of the input files, relative to the data directory (the viewer's
// working directory).
#pragma once

namespace analysis {

inline constexpr const char* lasfile = "VeskTaLASdata.csv";
inline constexpr const char* resultsfolder = "FW_TaResults";
inline constexpr const char* probmapfile = "pimuProbMap.dat";

}  // namespace analysis
