// Reader of the large-angle spectrometer table ("VeskTaLASdata.csv").
//
// FILE FORMAT
//
// Comma-separated text read as raw bytes line by line (see textio.h for line ends).
//
//   lines 1-4    header, ignored whatever they hold
//   then         block 1, pi+ (sign 0): data lines of nine angle rows
//   one line     separator: the tenth line of the block whose first field is not
//                empty; it yields no bins
//   then         block 2, pi- (sign 1): data lines of nine angle rows
//   one line     end marker: the tenth line of block 2 whose first field is not
//                empty; reading stops there and the rest of the file is ignored
//
// Fields of a line, cut at ",", numbered from 1:
//
//   1   row marker: not empty -> the line begins the next angle row;
//       empty -> the line continues the current row
//   2   not read
//   3   pmin, GeV/c
//   4   pmax, GeV/c
//   5   cell for the beam momentum 3 GeV/c
//   6   cell for 5 GeV/c
//   7   cell for 8 GeV/c
//   8   cell for 12 GeV/c
//   9+  not read
//
// A cell is "value<0xB1>error": two numbers joined by the single byte 0xB1 (the
// plus-minus sign in Latin-1 and Windows-1252; a UTF-8 "±" also works, since its
// lead byte merely ends the value's number). Both are d2sigma/dp dtheta in barn
// per GeV/c per radian of polar angle. Numbers convert like atof (textio.h).
//
// Row r (counted from 0 in each block) covers theta from 0.2 r + 0.35 to
// 0.2 r + 0.55 rad. A continuation line before the first row marker of a block
// belongs to row -1 (0.15 to 0.35 rad). Each cell becomes one Bin with
// w = 0.2 value / dOmega and e = 0.2 error / dOmega, dOmega = 2 pi (cos thmin -
// cos thmax): 0.2 rad is the row's width, so this turns per radian into per
// steradian. The bins of a line are appended for 3, 5, 8, 12 GeV/c in that order.
//
// Malformed lines: a line whose first field is not empty always counts as a row
// marker (separator and end marker lines are usually short). A data line with
// fewer than eight fields (an empty line included) yields no bins. A cell without
// the 0xB1 byte (an empty cell included) is not a measurement and yields no bin;
// the line's other cells still do. A missing value or error text converts to 0.
//
// A file of more than 64 MiB (textfilelimit) is refused as too large.
#pragma once

#include <cstdio>
#include <string>

#include "datafiles/bin.h"
#include "datafiles/textio.h"

namespace datafiles {

// Angle range (rad) and solid angle (sr) of angle row r (-1 to 8) of the table.
struct LasRow {
    double thmin;
    double thmax;
    double solidangle;
};
LasRow lasrow(int row);

// Reads the table from the current position of an open file (header lines
// included) and appends its bins to the list. The caller keeps the file.
void readlas(std::FILE* file, BinList& bins);

// Reads the table at the path and appends its bins. False, with the list
// unchanged, when the file is absent or refused (openread: the reason of a
// refusal goes to problems when given).
bool loadlas(const std::string& path, BinList& bins, Problems* problems = nullptr);

}  // namespace datafiles
