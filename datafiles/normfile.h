// Reader of normalisation files: the normalisation error of each data set, which a
// global fit turns into a fitted factor with a Gaussian penalty.
//
// FILE FORMAT
//
// Text read as raw bytes line by line (textio.h), at most 64 MiB (textfilelimit).
// A "#" starts a comment that runs to the end of its line; lines holding nothing but
// white space and comments are skipped. Every other line has three fields separated
// by white space:
//   beam momentum   GeV/c, a whole number: 3, 5, 8 or 12
//   charge          "plus" or "minus"
//   error           the relative normalisation error sigma, a decimal number above 0
//                   (0.05 for 5 %), or "free" for a factor without a penalty
// for example "8 plus 0.05". A data set may appear once. Anything else (a field
// missing or left over, a number with trailing characters, a momentum or charge not
// listed, sigma not above 0 or not finite) makes the file unusable, and the reason
// names the line.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/textio.h"

namespace datafiles {

struct NormEntry {
    int gevc = 0;        // beam momentum, GeV/c
    int sign = 0;        // 0 pi+, 1 pi-
    double sigma = 0.0;  // above 0; infinity for "free"
};

struct NormFile {
    std::vector<NormEntry> entries;  // in file order
    std::string error;               // why the file cannot be used; empty when it can
};

// Reads a normalisation file from the current position of an open file; path names
// it in the messages. The caller keeps the file.
NormFile readnormfile(std::FILE* file, const std::string& path);

// Opens and reads the file at path; a file that cannot be opened or read to its end
// gives the reason as the error.
NormFile loadnormfile(const std::string& path);

// The entry for a data set, or none.
std::optional<NormEntry> normentry(const NormFile& f, int gevc, int sign);

}  // namespace datafiles
