/*
 * Lays out columns of text as aligned lines, splitting a table too wide for the terminal into
 * blocks. blocktable decides how many columns fit beside the row names and has block write each
 * group, which pads every cell to the width of its column. All measuring goes through one count of
 * UTF-8 characters, so cells with symbols line up with plain ones. witherrors builds a column
 * beforehand, ready to be passed in with the others.
 */
#include "pionfit/texttable.h"

#include <algorithm>

namespace pionfit {

namespace {

// Characters of UTF-8 text: every byte but the continuation bytes.
std::size_t shownwidth(const std::string& text) {
    // Continuation bytes have the form 10xxxxxx, so "±", two bytes long, counts as one. A
    // double-width or combining character counts as one too.
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Text wider than width comes back whole, never cut. The comparison also keeps the unsigned
// subtraction from wrapping round to a huge fill.
std::string padded(const std::string& text, std::size_t width, bool right) {
    const std::size_t n = shownwidth(text);
    const std::string fill(width > n ? width - n : 0, ' ');
    return right ? fill + text : text + fill;
}

std::size_t widthof(const TextColumn& c) {
    std::size_t w = shownwidth(c.header);
    for (const std::string& cell : c.cells) w = std::max(w, shownwidth(cell));
    return w;
}

// One block: the names, then columns [first, last), each row without trailing blanks.
std::string block(const TextColumn& names, const std::vector<TextColumn>& columns,
                  std::size_t first, std::size_t last) {
    // Row 0 is the header, so cell row - 1 belongs to line row. The names set the number of rows:
    // a shorter column is filled with blanks, and cells beyond the last name are not shown. none
    // is static because the lambda returns a reference.
    std::string out;
    for (std::size_t row = 0; row <= names.cells.size(); ++row) {
        const auto cell = [&](const TextColumn& c) -> const std::string& {
            static const std::string none;
            if (row == 0) return c.header;
            return row - 1 < c.cells.size() ? c.cells[row - 1] : none;
        };
        std::string line = padded(cell(names), widthof(names), names.right);
        for (std::size_t i = first; i < last; ++i)
            line += "  " + padded(cell(columns[i]), widthof(columns[i]), columns[i].right);
        // On a line of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

}  // namespace

// The values are padded here to a common width, so the column itself is left-aligned; aligning it
// to the right would shift the "+-" wherever errors differ in length.
TextColumn witherrors(const std::string& header, const std::vector<std::string>& values,
                      const std::vector<std::string>& errors) {
    std::size_t width = 0;
    for (const std::string& v : values) width = std::max(width, shownwidth(v));
    TextColumn c{header, {}, false};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string error = i < errors.size() ? errors[i] : "";
        c.cells.push_back(padded(values[i], width, true) + (error.empty() ? "" : " +- " + error));
    }
    return c;
}

std::string blocktable(const TextColumn& names, const std::vector<TextColumn>& columns,
                       std::size_t width) {
    std::string out;
    std::size_t first = 0;
    // The second condition lets a table without columns through once, to print the names alone;
    // the break on last == first then ends the loop.
    while (first < columns.size() || (first == 0 && columns.empty())) {
        std::size_t last = first, used = widthof(names);
        while (last < columns.size()) {
            const std::size_t more = 2 + widthof(columns[last]);
            // With names 6 wide and columns of 5, each column costs 7: at width 20 two fit (6 + 7
            // + 7) and the third opens a new block. last > first admits a block's first column
            // even when it is too wide, without which the loop would make no progress.
            if (width > 0 && last > first && used + more > width) break;
            used += more;
            ++last;
        }
        if (first != 0) out += '\n';
        out += block(names, columns, first, last);
        if (last == first) break;
        first = last;
    }
    return out;
}

}  // namespace pionfit
