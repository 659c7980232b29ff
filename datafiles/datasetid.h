// Which data set a piece of data belongs to: one beam momentum and one pion charge.
// The eight data sets (3, 5, 8 and 12 GeV/c, each pi+ and pi-) name every input
// file (paths.h) and select the bins of the list that belong together.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/bin.h"

namespace datafiles {

struct DataSetId {
    int gevc = 0;  // beam momentum, GeV/c: 3, 5, 8 or 12
    int sign = 0;  // pion charge: 0 pi+, 1 pi-

    friend bool operator==(const DataSetId&, const DataSetId&) = default;
};

// The eight data sets in the order every listing uses: 3 GeV/c pi+, 3 GeV/c pi-,
// 5 GeV/c pi+, ... 12 GeV/c pi-.
inline constexpr std::array<DataSetId, 2 * momenta.size()> alldatasets = [] {
    std::array<DataSetId, 2 * momenta.size()> sets{};
    for (std::size_t i = 0; i < sets.size(); ++i) sets[i] = {momenta[i / 2], int(i % 2)};
    return sets;
}();

// "3 GeV/c pi+" for 3 GeV/c, sign 0: how messages and tables name a data set.
inline std::string datasetlabel(DataSetId set) {
    return std::to_string(set.gevc) + " GeV/c pi" + (set.sign == 0 ? "+" : "-");
}

// True when the bin belongs to the data set.
inline bool inset(const Bin& b, DataSetId set) {
    return b.gevc == set.gevc && b.sign == set.sign;
}

// The list indices of the data set's bins in the order every sum over a data set
// walks them: from the end of the list to its start. Sums over these bins depend on
// that order bit for bit, so every such walk takes its bins from here.
inline std::vector<std::uint32_t> datasetbins(const BinList& bins, DataSetId set) {
    std::vector<std::uint32_t> index;
    for (std::uint32_t i = bins.count; i-- > 0;)
        if (inset(bins[i], set)) index.push_back(i);
    return index;
}

}  // namespace datafiles
