// Fuzzes the probability-map reader: any bytes as the map file.
#include <cmath>

#include "datafiles/probmap.h"
#include "fuzz/memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    datafiles::FilePtr file = memfile(data, size);
    if (!file) return 0;
    datafiles::Problems told;
    numerics::Matrix m = datafiles::readprobmap(file.get(), "f", &told);
    require(told.size() <= 1);
    require(m.rows() == datafiles::probmaprows && m.columns() == datafiles::probmapcolumns);
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.columns(); ++j) {
            require(!std::isnan(m[i][j]));
            // A probability out of range is always told.
            require(!told.empty() || (m[i][j] >= 0.0 && m[i][j] <= 1.0));
        }
    return 0;
}
