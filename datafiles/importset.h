// The records every table importer fills and the import's later steps (checks,
// folder writer) work on: published rows grouped into data sets, where each row
// came from, and the choices a user can force on all inputs.
//
// A row keeps its numbers as published, in the table's own cross-section unit
// (XsUnit); conversions to the data folder's units happen only when the folder is
// written, so every message can quote the published numbers.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace datafiles {

// Which spectrometer's file a data set goes to: the LAS table or a forward file.
enum class Region { las, forward };

// Where a row or a message comes from. line counts from 1 (0: the whole file);
// lastline, when above line, makes it a range of lines. path is the place inside
// a YAML document ("dependent_variables[0].values[3]"), empty for block tables.
struct SourcePlace {
    std::string file;
    int line = 0;
    int lastline = 0;
    std::string path;
};

// "file", "file:12", "file:12-14", each followed by ": path" when there is one.
std::string placetext(const SourcePlace& place);

// A cross-section unit: published numbers times tobarn give barn per GeV/c per
// radian of polar angle (persr false) or per steradian (persr true). text is how
// the input or the option wrote it, for messages and IMPORT.txt.
struct XsUnit {
    double tobarn = 1.0;
    bool persr = false;
    std::string text;
};

// One published bin. pmin, pmax in GeV/c and thmin, thmax in rad whatever the
// input used; value and error in the data set's XsUnit, exactly as published.
struct ImportRow {
    double pmin = 0.0;
    double pmax = 0.0;
    double thmin = 0.0;
    double thmax = 0.0;
    double value = 0.0;
    double error = 0.0;
    SourcePlace place;
};

// The rows of one table for one beam momentum and pion charge.
struct ImportSet {
    std::string origin;  // the input file, or "file: dependent_variables[i]"
    std::string beam;    // as the input names it ("proton"); empty when not stated
    std::string target;  // element symbol as the input writes it ("Ta"); empty when not stated
    int gevc = 0;        // beam momentum, GeV/c: 3, 5, 8 or 12
    int sign = 0;        // pion charge: 0 pi+, 1 pi-
    Region region = Region::forward;
    XsUnit unit;
    std::vector<ImportRow> rows;  // in input order
};

// A message about the input: a warning (a suspect row, a number changed or
// symmetrised) or a note (how something was read). Each names its place.
struct ImportMessage {
    SourcePlace place;
    std::string text;
};

// What the user forces on every input, overriding what the file names or the
// qualifiers say. unit.persr unset keeps each table's own "per rad" or "per sr".
struct UnitOverride {
    double tobarn = 1.0;
    std::optional<bool> persr;
    std::string text;
};
struct ImportOverrides {
    std::optional<double> momentum;  // beam momentum, GeV/c, as given
    std::optional<int> sign;         // 0 pi+, 1 pi-
    std::optional<Region> region;
    std::optional<UnitOverride> unit;
};

// What one input file gave: its data sets, the rows it published without a value
// (skipped and counted), its warnings and notes, or the reason it cannot be used.
struct TableRead {
    std::vector<ImportSet> sets;
    int rowsread = 0;      // data rows met, skipped ones included
    int missingvalue = 0;  // rows skipped because they hold no value
    std::vector<ImportMessage> warnings;
    std::vector<ImportMessage> notes;
    std::optional<std::string> error;  // "place: what is wrong"; nothing else is valid then
};

// The table's own unit with the user's --unit put over it.
XsUnit withoverride(const XsUnit& own, const ImportOverrides& overrides);

// The beam momentum as the data folder's layout knows it: 3, 5, 8 or 12 GeV/c,
// exactly but for the rounding error of a unit conversion (a part in 10^12).
// Nothing for any other value: it is never rounded to the nearest.
std::optional<int> foldermomentum(double gevc);

// "the data folder holds beam momenta of 3, 5, 8 and 12 GeV/c only: <value> GeV/c
// is not imported (never rounded to the nearest)".
std::string momentumrefusal(double gevc);

// The region's word in messages: "large-angle" or "forward".
const char* regionword(Region region);

// The row (0 to 8) of the LAS table whose angle bin, 0.35 + 0.2 r to 0.55 + 0.2 r
// rad, is thmin to thmax (within 1e-6 rad); nothing for any other bin.
std::optional<int> lasrowof(double thmin, double thmax);

// "angle bin <thmin>-<thmax> rad is not one of the nine large-angle rows (0.35 to
// 2.15 rad in steps of 0.2)".
std::string lasrowrefusal(double thmin, double thmax);

}  // namespace datafiles
