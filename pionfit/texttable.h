// Tables of text for a terminal: columns padded to their widest cell, and tables too
// wide for the terminal laid out as blocks of columns one under the other, each
// block led by the column of row names. Cells are ASCII or UTF-8; widths count
// characters, not bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pionfit {

struct TextColumn {
    std::string header;
    std::vector<std::string> cells;  // one per row
    bool right = false;              // aligned to the right (numbers), else to the left
};

// Values with their errors as one column, "2.10 +- 0.10": the values aligned to the
// right, so that the "+-" stand under each other. An empty error leaves the value
// alone. values and errors have one entry per row.
TextColumn witherrors(const std::string& header, const std::vector<std::string>& values,
                      const std::vector<std::string>& errors);

// The table as lines, the columns two spaces apart. With width 0 all columns go
// side by side; otherwise as many as fit into width characters go into each block
// (at least one), and the blocks follow one another with a blank line between.
std::string blocktable(const TextColumn& names, const std::vector<TextColumn>& columns,
                       std::size_t width = 0);

}  // namespace pionfit
