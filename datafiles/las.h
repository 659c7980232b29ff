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
// CHECKS
//
// The reading above works by position alone, so one line too many or too few in
// the header (a blank line added, or CR CR LF line ends from a second conversion,
// which read as an empty line after every line) moves every row. What was read is
// therefore checked against the layout, and every mismatch is told as a warning
// "<path>:<line>: ..." (lines counted as readline ends them); the bins stay those
// the rules above give:
//
//   - a header line with eight fields and numbers in fields 3 and 4 is a data line
//     that the header swallowed;
//   - the separator and the end marker (the tenth row marker of each block) must
//     not be data lines (numbers in fields 3 and 4): such a line is data lost;
//   - a data line must come after the first row marker of its block (rows 0 to 8,
//     not row -1), have eight fields (more only when the extra ones are blank) and
//     whole numbers in fields 3 and 4 (pmin, pmax); its cells must be empty or
//     "value<0xB1>error" with a whole number on each side (a UTF-8 "±" passes),
//     each cell that is not is told once with its text: "0.4178+-0.0266" yields no
//     bin, "x<0xB1>0.1" a bin of value 0;
//   - the file must reach the end marker.
// A line whose first field is empty and whose fields are all blank (an empty line,
// or commas alone) changes nothing and is passed over in silence. A line of white
// space only is not blank in this sense: its first field begins a row.
//
// A file that holds no data line at all (empty, header only, or not such a table)
// gets one warning saying so (nolasdata) instead of one per line. At most 100
// warnings are listed per file, then one line counts the rest (linewarnings.h).
// LasCheck tells the caller whether the table matched, so that it can refuse one
// that did not.
//
// A file of more than 64 MiB (textfilelimit) is refused as too large.
#pragma once

#include <cstdio>
#include <optional>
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

// How the table read compares with its layout (see CHECKS above).
struct LasCheck {
    int datalines = 0;   // lines read as data lines with eight fields and numeric momenta
    int mismatches = 0;  // lines and cells told as not matching the layout
    // True when the table has data lines and nothing was told about it.
    bool matches() const { return datalines > 0 && mismatches == 0; }
};

// Reads the table from the current position of an open file (header lines
// included) and appends its bins to the list. The caller keeps the file. Each
// mismatch with the layout is added to warnings (when given) as
// "<path>:<line>: <what>", path being the name the caller gives the file.
LasCheck readlas(std::FILE* file, BinList& bins, const std::string& path = {},
                 Problems* warnings = nullptr);

// The warning for a table without a single data line, naming the file:
// "<path>: no data line ...". A caller that needs the table treats this as an error.
std::string nolasdata(const std::string& path);

// Reads the table at the path and appends its bins. Nothing, with the list
// unchanged, when the file is absent or refused (openread: the reason of a refusal
// goes to problems when given); else how the table matched its layout, whose
// mismatches go to problems too.
std::optional<LasCheck> loadlas(const std::string& path, BinList& bins,
                                Problems* problems = nullptr);

}  // namespace datafiles
