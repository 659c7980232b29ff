// Fuzzes the LAS table reader: any bytes as the table file.
#include <cmath>

#include "datafiles/las.h"
#include "fuzz/memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    datafiles::FilePtr file = memfile(data, size);
    if (!file) return 0;
    datafiles::BinList bins;
    arrayinit(bins);
    datafiles::readlas(file.get(), bins);
    for (const datafiles::Bin& b : bins.items()) {
        // Rows -1 .. 8 only, two blocks only, the four beam momenta only.
        require(b.thmin > 0.14 && b.thmin < 1.96 && std::fabs(b.thmax - b.thmin - 0.2) < 1e-9);
        require(b.sign == 0 || b.sign == 1);
        require(b.gevc == 3 || b.gevc == 5 || b.gevc == 8 || b.gevc == 12);
    }
    return 0;
}
