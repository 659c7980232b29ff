// Reader of the forward-spectrometer results: one text file per data set (beam
// momentum and pion charge) under the results folder, fine binning preferred,
// coarse binning as fallback (paths.h).
//
// FILE FORMAT
//
// Plain text read as raw bytes line by line (textio.h: LF, CR and CR LF all end a
// line). No header. Every line is one bin of six numbers separated by white space:
//
//   1   pmin, GeV/c
//   2   pmax, GeV/c
//   3   thmin, rad
//   4   thmax, rad
//   5   w, millibarn per GeV/c per steradian (stored x 0.001, in barn)
//   6   e, same unit as w (stored x 0.001)
//
// Anything after the sixth number is ignored. A line that does not start with six
// numbers yields no bin. An empty line, or one of white space only, holds nothing
// and is passed over in silence. Every other such line (a header, a comment, a
// line with fewer numbers, or with a word such as "nan" or "inf" where a number
// belongs) is data the format does not hold or a bin lost: it is skipped with a
// warning "<path>:<line>: ..." naming what stopped the reading, so that the user
// learns why the data set has fewer bins (and its covariance file more rows) than
// the file has lines. At most 100 lines are listed per file, then one line counts
// the rest (linewarnings.h).
// The beam momentum and charge of the bins are those of the data set.
//
// A file of more than 64 MiB (textfilelimit) is refused as too large.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/bin.h"
#include "datafiles/paths.h"
#include "datafiles/textio.h"

namespace datafiles {

// Outcome of loadforward.
struct ForwardStatus {
    bool complete = true;  // all eight data sets were read
    // When not complete: "Even <coarse path> doesn't exist\n", naming the coarse
    // file of the first data set for which neither file could be opened. The
    // caller decides how to show it.
    std::string message;
    // When not complete: the data set and both files looked for, fine then coarse.
    DataSetId missing{};
    std::string missingfine, missingcoarse;
    // The binning of the file read for each data set, in the order read (that of
    // alldatasets in datasetid.h), one per data set read.
    std::vector<Binning> binnings;
    // Lines of the files read that were skipped with a warning (see the format).
    int skipped = 0;
};

// Turns one line into a bin of the given beam momentum (GeV/c) and charge. False,
// with the bin unchanged, when the line does not start with six numbers.
bool parseforwardline(const std::string& line, int gevc, int sign, Bin& bin);

// Appends the bins of every line of an open forward file. The caller keeps the file.
// Each line skipped that is not blank is added to warnings (when given) as
// "<path>:<line>: <why>", path being the name the caller gives the file. Returns
// the number of such lines.
int readforward(std::FILE* file, int gevc, int sign, BinList& bins, const std::string& path = {},
                Problems* warnings = nullptr);

// What loadforwardset read of one data set.
struct ForwardSetRead {
    std::optional<Binning> binning;  // of the file read; none when neither file could be
    int skipped = 0;                 // lines skipped with a warning
};

// Reads the forward results of one data set under the results folder, appending its
// bins: the fine file, else the coarse one. A file that exists but is refused
// (unreadable, not a regular file, too large, failing part way) counts as missing,
// with its reason in problems when given, as do the warnings about the lines of the
// file read. When neither file is read, no bin of the set is appended. With first set
// to coarse, the coarse file is tried first and the fine one is the fallback.
ForwardSetRead loadforwardset(const std::string& folder, DataSetId set, BinList& bins,
                              Problems* problems = nullptr, Binning first = Binning::fine);

// Reads the eight data sets under the results folder, for 3, 5, 8, 12 GeV/c and
// within each pi+ then pi-, appending their bins in that order. Stops at the first
// data set that has neither a fine nor a coarse file and reports it; the bins of
// the data sets read before it stay in the list. A fine file that exists but is
// refused (unreadable, not a regular file, too large) is passed over for the
// coarse one and a refused coarse file counts as missing; the reason of each
// refusal goes to problems when given, as do the warnings about the lines of the
// files read. Writes nothing anywhere. With first set to coarse, the coarse file of
// each data set is tried first and the fine one is the fallback (the message then
// names the fine file).
ForwardStatus loadforward(const std::string& folder, BinList& bins, Problems* problems = nullptr,
                          Binning first = Binning::fine);

}  // namespace datafiles
