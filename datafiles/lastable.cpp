/*
 * Builds the large-angle table as one string that readlas can take back. lastabletext writes four
 * header lines, then for each charge picks the cells of each angle row and hands them to rowlines,
 * which sorts them and groups equal bins into lines. The reader works by position, so the number
 * of header lines and of non-empty first fields must stay exact.
 */
#include "datafiles/lastable.h"

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

#include "datafiles/concat.h"
#include "datafiles/las.h"
#include "datafiles/numbertext.h"

namespace datafiles {

namespace {

constexpr int rows = 9;
constexpr int beammomenta = 4;
// Seven commas, so that the text put before them and these empty fields make the eight fields of a
// line.
const std::string emptyfields = ",,,,,,,";

std::string marker(int row) {
    const LasRow r = lasrow(row);
    return decimaltext(r.thmin) + "-" + decimaltext(r.thmax);
}

// The lines of one angle row of one block.
std::string rowlines(std::vector<LasCell> cells, int row) {
    // An empty row still needs its marker: the reader counts markers, and a dropped one would
    // shift each later row of the block.
    if (cells.empty()) return marker(row) + emptyfields + "\n";
    // Sorting puts equal bins next to each other for the grouping below; a stable sort keeps
    // repeated measurements in input order.
    std::stable_sort(cells.begin(), cells.end(), [](const LasCell& a, const LasCell& b) {
        return std::tie(a.pmin, a.pmax) < std::tie(b.pmin, b.pmax);
    });
    std::string text;
    bool first = true;
    for (std::size_t i = 0; i < cells.size();) {
        // The cells of one bin, each beam momentum's repetitions on lines of their own.
        std::size_t j = i;
        while (j < cells.size() && cells[j].pmin == cells[i].pmin && cells[j].pmax == cells[i].pmax)
            ++j;
        // The momentum index is used unchecked, so it must be 0 to 3.
        std::array<std::vector<const LasCell*>, beammomenta> bymomentum;
        for (std::size_t k = i; k < j; ++k)
            bymomentum[std::size_t(cells[k].momentum)].push_back(&cells[k]);
        // The longest list sets the number of lines: two cells at 3 GeV/c and one at 5 give two
        // lines, the second with an empty 5 GeV/c cell.
        std::size_t lines = 0;
        for (const auto& list : bymomentum) lines = std::max(lines, list.size());
        for (std::size_t line = 0; line < lines; ++line) {
            text += first ? marker(row) : std::string();
            first = false;
            text += concat(",", decimaltext(0.5 * (cells[i].pmin + cells[i].pmax)), ",",
                           decimaltext(cells[i].pmin), ",", decimaltext(cells[i].pmax));
            for (const auto& list : bymomentum) {
                text += ",";
                if (line < list.size())
                    text += concat(decimaltext(list[line]->value), "\xB1",
                                   decimaltext(list[line]->error));
            }
            text += "\n";
        }
        i = j;
    }
    return text;
}

}  // namespace

std::string lastabletext(const std::vector<LasCell>& cells, const std::string& title) {
    // A line end left in the title would push "pi+" out of the four header lines, and the reader
    // would take it for the first row marker.
    std::string clean = title;
    std::replace_if(
        clean.begin(), clean.end(), [](char c) { return c == ',' || c == '\n' || c == '\r'; }, ' ');
    std::string text = clean + "\n";
    text +=
        "d2sigma/dp dtheta in barn/(GeV/c rad); cells are value\xB1"
        "error; an empty cell is no measurement\n";
    text +=
        "theta (rad),p centre (GeV/c),pmin (GeV/c),pmax (GeV/c),3 GeV/c,5 GeV/c,8 GeV/c,12 GeV/c\n";
    text += "pi+" + emptyfields + "\n";
    for (int sign = 0; sign <= 1; ++sign) {
        for (int row = 0; row < rows; ++row) {
            std::vector<LasCell> mine;
            for (const LasCell& c : cells)
                if (c.sign == sign && c.row == row) mine.push_back(c);
            text += rowlines(std::move(mine), row);
        }
        // This is the block's tenth non-empty first field, which is what makes the reader close
        // the block.
        text += (sign == 0 ? "pi-" : "end") + emptyfields + "\n";
    }
    return text;
}

}  // namespace datafiles
