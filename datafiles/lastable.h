// Writer of the large-angle spectrometer table ("VeskTaLASdata.csv") in exactly the
// layout its reader takes (las.h documents the format field by field). What the
// writer chooses within that format:
//
//   lines 1-4    header: a title naming the source (given), the unit, the
//                column names, and "pi+" alone (the block's name)
//   data lines   per block (pi+, then pi-) and angle row 0 to 8, one line per
//                momentum bin, bins in increasing order; the first line of a row
//                carries its marker "0.35-0.55" (field 1), the others leave it
//                empty; field 2 is the bin's centre, fields 3 and 4 its edges,
//                fields 5 to 8 the cells of 3, 5, 8 and 12 GeV/c
//   cells        "value<0xB1>error" in barn per GeV/c per radian, numbers with up
//                to 15 significant digits; empty where that beam momentum has no
//                measurement of the bin. A bin given more than once for a beam
//                momentum takes one line per repetition.
//   empty rows   a row without any bin is its marker line alone, with empty fields
//   separators   "pi-" after block 1 and "end" after block 2, with empty fields
#pragma once

#include <string>
#include <vector>

namespace datafiles {

// One measured cell of the table.
struct LasCell {
    int sign;             // 0 pi+, 1 pi-
    int row;              // angle row 0 to 8
    int momentum;         // index into momenta: 0 for 3 GeV/c ... 3 for 12 GeV/c
    double pmin, pmax;    // GeV/c
    double value, error;  // barn per GeV/c per radian of polar angle
};

// The whole table as bytes. title is the first header line (no commas or line
// ends; they are replaced by spaces).
std::string lastabletext(const std::vector<LasCell>& cells, const std::string& title);

}  // namespace datafiles
