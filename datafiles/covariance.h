// Reader of the covariance files ("total-cov_OMEGA.txt"), one per data set, fine
// binning preferred, coarse as fallback (paths.h). Nothing in the viewer computes
// with the values; the matrix is held with the parameters.
//
// FILE FORMAT
//
// A stream of numbers separated by any white space (line breaks carry no meaning):
//
//   integer 1   not used
//   integer 2   rows
//   integer 3   columns
//   then        rows x columns real numbers in row-major order
//
// The values are the covariance of the data set's forward results, in the unit of
// those files squared ((millibarn per GeV/c per steradian)^2); row and column i belong
// to the i-th bin of the forward results file beside it, in file order. A correlated
// fit (pionfit --correlated) needs a square, symmetric, positive definite matrix of
// exactly that many rows.
//
// Values after the last one needed are ignored. The file gives no matrix when the
// three integers are not there (or do not fit an int), when rows or columns is
// not positive, when rows x columns is more than the file's size in bytes (every
// value takes at least one byte, so such a header cannot be honest; this also
// keeps a hostile header from asking for a huge matrix), or when fewer values
// follow than the header announces. A file of more than 64 MiB (textfilelimit),
// or of more than its reader's bound (covfilelimit), is refused as too large.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "datafiles/textio.h"
#include "numerics/vecmat.h"

namespace datafiles {

// The largest covariance file of a data set with nforward forward bins worth
// reading, in bytes: 64 per value of its nforward x nforward matrix, written out
// in decimal with any spacing, and 64 KiB for the header and the rest. A larger
// file cannot be the matrix of those bins; refusing it keeps a hostile header
// from making its reader hold a huge matrix.
std::uint64_t covfilelimit(std::size_t nforward);

// The shape a covariance file's header announces.
struct CovShape {
    int rows = 0;
    int columns = 0;
};

// Reads the three integers at the front of the text and removes them from rest:
// the shape they announce, or nothing (rest unchanged) when they are not there or
// rows or columns is not positive.
std::optional<CovShape> scancovshape(std::string_view& rest);

// The shape announced by the header of the covariance file at the path, read from
// its first kilobytes only (so a caller can compare it with the rows it expects
// before reading a large file); nothing when the file is absent or refused
// (openread) or does not start with a header.
std::optional<CovShape> loadcovshape(const std::string& path);

// Parses the whole content of a covariance file.
std::optional<numerics::Matrix> parsecov(std::string_view text);

// Reads the covariance file of the data set of beam momentum gevc (GeV/c) and
// charge sign (0 pi+, 1 pi-) under the results folder: the fine file, or the
// coarse one when the fine one is absent or refused (the reason of a refusal
// goes to problems when given). A file of more than maxbytes bytes is refused as
// too large. The matrix belongs to the caller.
std::optional<numerics::Matrix> loadcov(const std::string& folder, int gevc, int sign,
                                        Problems* problems = nullptr,
                                        std::uint64_t maxbytes = textfilelimit);

}  // namespace datafiles
