// Reader of the pion-to-muon probability map ("pimuProbMap.dat").
//
// FILE FORMAT
//
// Text read as raw bytes line by line (textio.h). A line whose first byte is "#"
// is a comment. Every other line, an empty one included, takes the next cell of a
// 50 x 50 map in row-major order (the first 50 such lines are row 0, columns 0 to
// 49, the next 50 row 1, and so on) and holds three numbers separated by white
// space:
//
//   1   pz of the cell, GeV/c (not used)
//   2   pt of the cell, GeV/c (not used)
//   3   the probability that a pion of that cell is useful
//
// A line without a third number still takes its cell, which stays 0. Lines after
// the 2500th cell are ignored; cells the file does not reach stay 0.
//
// A probability outside [0, 1] is kept as it is (a yield weighted with it is then
// out of range too, or not finite), with one warning for the file that names the
// line of the first such value and counts them all.
//
// The geometry is fixed by the viewer, not by the file: row i covers pz from
// 0.02 i to 0.02 (i + 1) GeV/c, column j covers pt from 0.008 j to 0.008 (j + 1).
//
// A file of more than 64 MiB (textfilelimit) is refused as too large.
#pragma once

#include <cstdio>
#include <string>

#include "datafiles/textio.h"
#include "numerics/vecmat.h"

namespace datafiles {

inline constexpr int probmaprows = 50;
inline constexpr int probmapcolumns = 50;

// Reads a map from the current position of an open file. The caller keeps the
// file; the 50 x 50 matrix belongs to the caller. A warning about values out of
// range is added to warnings (when given) as "<path>:<line>: ...", path being the
// name the caller gives the file.
numerics::Matrix readprobmap(std::FILE* file, const std::string& path = {},
                             Problems* warnings = nullptr);

// Reads the map at the path. A file that is absent or refused gives an all-zero
// map (every probability 0, so no pion counts as useful); the reason of a refusal
// goes to problems when given, as does a warning about the values.
numerics::Matrix loadprobmap(const std::string& path, Problems* problems = nullptr);

}  // namespace datafiles
