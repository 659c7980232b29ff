// Fuzzes the LAS table reader: any bytes as the table file.
#include <cmath>

#include "datafiles/las.h"
#include "datafiles/linewarnings.h"
#include "fuzz/memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    datafiles::FilePtr file = memfile(data, size);
    if (!file) return 0;
    datafiles::BinList bins;
    arrayinit(bins);
    datafiles::Problems told;
    const datafiles::LasCheck check = datafiles::readlas(file.get(), bins, "f", &told);
    // A table without data lines is told once as such; otherwise each mismatch is
    // told with its line, up to the listed number and one line for the rest.
    if (check.datalines == 0) {
        require(told == datafiles::Problems{datafiles::nolasdata("f")});
    } else {
        require(check.mismatches == 0 ? told.empty() : !told.empty());
        require(told.size() <= std::size_t(datafiles::LineWarnings::listed) + 1);
        for (const std::string& t : told) require(t.rfind("f:", 0) == 0);
    }
    for (const datafiles::Bin& b : bins.items()) {
        // Rows -1 .. 8 only, two blocks only, the four beam momenta only.
        require(b.thmin > 0.14 && b.thmin < 1.96 && std::fabs(b.thmax - b.thmin - 0.2) < 1e-9);
        require(b.sign == 0 || b.sign == 1);
        require(b.gevc == 3 || b.gevc == 5 || b.gevc == 8 || b.gevc == 12);
    }
    return 0;
}
