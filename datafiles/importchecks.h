// The data-quality checks of an import: published tables carry typing errors, and
// each suspect row is told as a warning naming its file and line. Rows are
// compared within a data set (beam momentum, charge and region, over all inputs)
// and within one of its angle bins, in the order of their momentum bins.
//
//   padding          a row "value 0, error 0": no measurement; skipped and counted
//                    (consecutive ones in one warning)
//   duplicate        the same bin with the same value and error as a row before
//                    it: skipped and counted
//   same bin twice   the same bin with other numbers: both kept
//   overlap          a bin that begins below the end of the bins before it
//   gap              a bin that begins above the end of the bins before it (also
//                    between the angle bins of a data set)
//   error <= 0       a non-positive error
//   zero value       a value of 0 with an error above 0
//   ten times        an error that looks ten times too large: a lost leading zero,
//                    0.8 written for 0.08 (below)
//
// Everything but padding and duplicates is kept as published. Bins are the same
// when their edges agree within 1e-9 (GeV/c or rad).
//
// The "ten times too large" rule. Counting statistics make the relative error
// r = error / value of a bin grow like 1 / sqrt(value x width), so a reference
// bin j leads to expect r_j sqrt(v_j dp_j / (v dp)) for a bin of value v and
// momentum width dp (values in barn per GeV/c per sr, so that tables of other units
// compare). A row with value > 0 and error > 0 has up to two references: the
// nearest bin below it in its angle bin that has value and error above 0 and is
// not itself flagged, and the same bin of the other pion charge (same beam
// momentum and region) when that has value and error above 0. The row is flagged
// when it has at least one reference and, against every one, its relative error
// is at least 4 times the expected one and less than 40 times: several times what
// its neighbours lead to expect, and ordinary (below 4 times) once divided by ten.
// Flagged rows are kept as published, unless assumelostzero: then their error is
// divided by ten and the change is listed.
#pragma once

#include <cstddef>
#include <vector>

#include "datafiles/importset.h"

namespace datafiles {

// An error divided by ten under assumelostzero, in the data set's unit.
struct ErrorChange {
    SourcePlace place;
    double before = 0.0;
    double after = 0.0;
};

struct CheckOutcome {
    std::vector<ImportMessage> warnings;  // in the order of the data sets and rows
    std::size_t unlisted = 0;             // warnings past the first keep, counted only
    int padding = 0;                      // rows skipped as padding
    int duplicates = 0;                   // rows skipped as exact duplicates
    int flagged = 0;                      // rows kept that have at least one warning
    std::vector<ErrorChange> changes;
};

// Checks the rows of every set, removes padding rows and exact duplicates from
// them and, with assumelostzero, divides the errors that look ten times too large
// by ten. The sets are changed in place; nothing else is. Only the first keep
// warnings (in the order of the sets and rows) are kept as texts, the rest counted.
inline constexpr std::size_t allwarnings = ~std::size_t(0);
CheckOutcome checkimport(std::vector<ImportSet>& sets, bool assumelostzero,
                         std::size_t keep = allwarnings);

}  // namespace datafiles
