#include "datafiles/las.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "datafiles/linewarnings.h"
#include "datafiles/textio.h"

namespace datafiles {

namespace {

constexpr int headerlines = 4;
constexpr int rowsperblock = 9;
constexpr int blocks = 2;
constexpr int datafields = 8;
constexpr int firstcell = 4;  // index of the 3 GeV/c cell
constexpr char cellseparator[] = "\xB1";
constexpr const char* blocknames[blocks] = {"pi+", "pi-"};

// Appends the bins of one data line of angle row `row` in block `block`.
void adddataline(const FieldList& fields, int row, int block, BinList& bins) {
    if (fieldcount(fields) < datafields) return;
    Bin bin{};
    bin.pmin = textnumber(fields[2]);
    bin.pmax = textnumber(fields[3]);
    const LasRow angles = lasrow(row);
    bin.thmin = angles.thmin;
    bin.thmax = angles.thmax;
    bin.sign = static_cast<std::int8_t>(block);
    for (std::size_t j = 0; j < momenta.size(); ++j) {
        FieldList cell = splitfields(cellseparator, fields[firstcell + j]);
        if (fieldcount(cell) < 2) continue;
        bin.w = 0.2 * textnumber(cell[0]) / angles.solidangle;
        bin.e = 0.2 * textnumber(cell[1]) / angles.solidangle;
        bin.gevc = momenta[j];
        arrayadd(bins, bin);
    }
}

// The rest of this file checks what adddataline and readlas read against the
// layout; it never changes what they read.

// Numbers in fields 3 and 4 (pmin, pmax): what makes a line a data line.
bool numericmomenta(const FieldList& fields) {
    return fields.size() >= 4 && wholenumber(fields[2]) && wholenumber(fields[3]);
}

// A line that neither begins a row nor holds anything: an empty line, commas alone.
bool blankline(const FieldList& fields) {
    return fields[0].empty() &&
           std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return blank(f); });
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// What is wrong with a cell, or nothing when it is empty or value<0xB1>error.
std::optional<std::string> cellfault(const std::string& cell) {
    if (blank(cell)) return std::nullopt;
    const FieldList parts = splitfields(cellseparator, cell);
    if (parts.size() < 2) return "no plus-minus byte (0xB1) between value and error; no bin";
    std::string_view value = parts[0];
    if (!value.empty() && value.back() == '\xC2') value.remove_suffix(1);  // a UTF-8 "±"
    if (!wholenumber(value))
        return "the value is not a number; the bin takes " + number(textnumber(value));
    if (!wholenumber(parts[1]))
        return "the error is not a number; the bin takes " + number(textnumber(parts[1]));
    if (parts.size() > 2) return "a second plus-minus byte; the text after it is not read";
    return std::nullopt;
}

std::string rowname(int row, int block) {
    const LasRow angles = lasrow(row);
    char text[96];
    std::snprintf(text, sizeof text, "angle row %d (%.2f to %.2f rad) of the %s block", row + 1,
                  angles.thmin, angles.thmax, blocknames[block]);
    return text;
}

// Checks a line read as a data line of the row; true when it is one (eight fields
// and numeric momenta), whatever else is told about it.
bool checkdataline(const FieldList& fields, int row, int block, std::uint64_t line,
                   LineWarnings& warnings) {
    if (blankline(fields)) return false;
    if (row < 0)
        warnings.add(line, "data line before the first row marker of the " +
                               std::string(blocknames[block]) +
                               " block, read as the angle row 0.15 to 0.35 rad outside the nine");
    // A line that begins a row but is no data line is the mark of shifted rows.
    const std::string begins =
        fields[0].empty()
            ? ""
            : "; yet its first field " + quotedtext(fields[0]) + " begins " + rowname(row, block);
    if (fieldcount(fields) < datafields) {
        warnings.add(line, std::to_string(fields.size()) + " fields, not eight; no bins" + begins);
        return false;
    }
    if (!numericmomenta(fields)) {
        warnings.add(line, "not a data line: pmin " + quotedtext(fields[2]) + " and pmax " +
                               quotedtext(fields[3]) + " are not both numbers" + begins);
        return false;
    }
    if (!std::all_of(fields.begin() + datafields, fields.end(),
                     [](const std::string& f) { return blank(f); }))
        warnings.add(line, "fields after the eighth are not read");
    for (std::size_t j = 0; j < momenta.size(); ++j)
        if (std::optional<std::string> fault = cellfault(fields[firstcell + j]))
            warnings.add(line, "cell for " + std::to_string(momenta[j]) + " GeV/c " +
                                   quotedtext(fields[firstcell + j]) + ": " + *fault);
    return true;
}

}  // namespace

LasRow lasrow(int row) {
    LasRow r;
    r.thmin = 0.2 * row + 0.35;
    r.thmax = 0.2 * row + 0.55;
    r.solidangle = 2.0 * std::numbers::pi * (std::cos(r.thmin) - std::cos(r.thmax));
    return r;
}

std::string nolasdata(const std::string& path) {
    return path +
           ": no data line after the four header lines (an empty, header-only or garbled "
           "table); no LAS bins";
}

LasCheck readlas(std::FILE* file, BinList& bins, const std::string& path, Problems* warnings) {
    LasCheck check;
    LineWarnings told(path);
    std::uint64_t n = 0;
    int block = 0;
    int row = -1;
    bool ended = false;
    for (int i = 0; i < headerlines; ++i) {
        std::optional<std::string> line = readline(file);
        if (!line) break;
        ++n;
        const FieldList fields = splitfields(",", *line);
        if (fieldcount(fields) >= datafields && numericmomenta(fields))
            told.add(n, "a header line that holds a data line; not read");
    }
    if (n == headerlines) {
        while (std::optional<std::string> line = readline(file)) {
            ++n;
            FieldList fields = splitfields(",", *line);
            if (!fields[0].empty() && ++row == rowsperblock) {
                if (numericmomenta(fields))
                    told.add(n, block == 0 ? "taken as the separator after the nine angle rows "
                                             "of the pi+ block, but it is a data line; not read"
                                           : "taken as the end marker after the nine angle rows "
                                             "of the pi- block, but it is a data line; it and "
                                             "the rest of the file are not read");
                if (++block >= blocks) {
                    ended = true;
                    break;
                }
                row = -1;
                continue;
            }
            if (checkdataline(fields, row, block, n, told)) ++check.datalines;
            adddataline(fields, row, block, bins);
        }
    }
    if (check.datalines == 0) {
        // Nothing of a table: one warning says it better than one per line.
        if (warnings) warnings->push_back(nolasdata(path));
        check.mismatches = 1;
        return check;
    }
    if (!ended)
        told.add(n, "the file ends in the " + std::string(blocknames[block]) + " block after " +
                        std::to_string(row + 1) + " of its nine angle rows, before the " +
                        (block == 0 ? "separator" : "end marker"));
    check.mismatches = told.count();
    told.appendto(warnings);
    return check;
}

std::optional<LasCheck> loadlas(const std::string& path, BinList& bins, Problems* problems) {
    FilePtr file = openread(path, problems);
    if (!file) return std::nullopt;
    const std::uint32_t before = bins.count;
    Problems warnings;
    const LasCheck check = readlas(file.get(), bins, path, &warnings);
    if (readwhole(file.get(), path, problems, warnings)) return check;
    bins.count = before;
    return std::nullopt;
}

}  // namespace datafiles
