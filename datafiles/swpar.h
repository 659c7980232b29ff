// Reader of the model parameter files ("SWpar"): the seven Sanford-Wang parameters
// fitted beforehand for one data set, fine binning preferred, coarse as fallback
// (paths.h).
//
// FILE FORMAT
//
// Text read as raw bytes line by line (textio.h).
//
//   lines 1-4   header, ignored
//   line 5      seven numbers separated by white space, in this order:
//                 c_1  normalisation, millibarn per GeV/c per steradian
//                      (stored x 0.001, in barn)
//                 c_2, c_3, c_4, c_6, c_7, c_8  pure numbers, stored as read
//               anything after the seventh number is ignored
//   further     not read by the viewer; loadswparfile looks there for one comment line
//               that pionfit's global fit writes for a set with a normalisation factor:
//                 "# c_1 above is this data set's normalisation factor F times the
//                  shared c_1 C mb/(GeV/c sr)..." (F and C decimal numbers; whatever
//                 follows C is not read)
//               and any other line is passed over
//
// A file with fewer than five lines, or whose fifth line does not start with seven
// numbers, gives no parameters. A file of more than 64 MiB (textfilelimit) is
// refused as too large.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "datafiles/datasetid.h"
#include "datafiles/modelparams.h"
#include "datafiles/paths.h"
#include "datafiles/textio.h"

namespace datafiles {

// Reads a parameter file from the current position of an open file. The caller
// keeps the file.
std::optional<ModelParams> readswpar(std::FILE* file);

// Reads the parameter file of the data set of beam momentum gevc (GeV/c) and
// charge sign (0 pi+, 1 pi-) under the results folder: the fine file, or the
// coarse one when the fine one is absent or refused (the reason of a refusal
// goes to problems when given). Nothing when neither opens or the file that
// opened is malformed.
std::optional<ModelParams> loadswpar(const std::string& folder, int gevc, int sign,
                                     Problems* problems = nullptr);

// What the comment line of a global fit with a factor for the set says: the factor
// and the shared c_1 (barn, stored x 0.001 as line 5's c_1) whose product is the file's c_1.
struct GlobalFactor {
    double factor = 1.0;
    double sharedc1 = 0.0;
};
// The parameters loadswpar reads, with the binning of the file they came from and,
// when the file has one, its global fit's factor line.
struct ParamFile {
    ModelParams params{};
    Binning binning = Binning::fine;
    std::optional<GlobalFactor> global;
};
// What line says when it is such a comment line; none when it is not.
std::optional<GlobalFactor> globalfactorline(const std::string& line);
// With only set, the file of that binning alone.
std::optional<ParamFile> loadswparfile(const std::string& folder, DataSetId set, Problems* problems,
                                       std::optional<Binning> only = std::nullopt);

}  // namespace datafiles
