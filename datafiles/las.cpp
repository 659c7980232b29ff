#include "datafiles/las.h"

#include <cmath>
#include <numbers>

#include "datafiles/textio.h"

namespace datafiles {

namespace {

constexpr int headerlines = 4;
constexpr int rowsperblock = 9;
constexpr int blocks = 2;
constexpr int datafields = 8;
constexpr int firstcell = 4;  // index of the 3 GeV/c cell
constexpr char cellseparator[] = "\xB1";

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

}  // namespace

LasRow lasrow(int row) {
    LasRow r;
    r.thmin = 0.2 * row + 0.35;
    r.thmax = 0.2 * row + 0.55;
    r.solidangle = 2.0 * std::numbers::pi * (std::cos(r.thmin) - std::cos(r.thmax));
    return r;
}

void readlas(std::FILE* file, BinList& bins) {
    for (int i = 0; i < headerlines; ++i)
        if (!readline(file)) return;
    int block = 0;
    int row = -1;
    while (std::optional<std::string> line = readline(file)) {
        FieldList fields = splitfields(",", *line);
        if (!fields[0].empty() && ++row == rowsperblock) {
            if (++block >= blocks) return;
            row = -1;
            continue;
        }
        adddataline(fields, row, block, bins);
    }
}

bool loadlas(const std::string& path, BinList& bins, Problems* problems) {
    FilePtr file = openread(path, problems);
    if (!file) return false;
    const std::uint32_t before = bins.count;
    readlas(file.get(), bins);
    if (readwhole(file.get(), path, problems)) return true;
    bins.count = before;
    return false;
}

}  // namespace datafiles
