// Fuzzes the forward results reader: any bytes as one data set's file.
#include <algorithm>
#include <cmath>

#include "datafiles/forward.h"
#include "datafiles/linewarnings.h"
#include "fuzz/memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    datafiles::FilePtr file = memfile(data, size);
    if (!file) return 0;
    datafiles::BinList bins;
    arrayinit(bins);
    datafiles::Problems told;
    const int skipped = datafiles::readforward(file.get(), 8, 1, bins, "f", &told);
    // Every skipped line told with its line, up to the listed number and one line for the rest.
    require(told.size() == std::size_t(std::min(skipped, datafiles::LineWarnings::listed + 1)));
    for (const std::string& t : told) require(t.rfind("f:", 0) == 0);
    for (const datafiles::Bin& b : bins.items()) {
        require(b.gevc == 8 && b.sign == 1);
        // The decimal form never gives a NaN; an infinity needs a huge exponent.
        require(!std::isnan(b.pmin) && !std::isnan(b.pmax) && !std::isnan(b.thmin) &&
                !std::isnan(b.thmax) && !std::isnan(b.w) && !std::isnan(b.e));
    }
    return 0;
}
