// Fuzzes the model parameter reader: any bytes as a parameter file.
#include <cmath>

#include "datafiles/swpar.h"
#include "fuzz/memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    datafiles::FilePtr file = memfile(data, size);
    if (!file) return 0;
    std::optional<datafiles::ModelParams> c = datafiles::readswpar(file.get());
    if (c)
        for (double v : *c) require(!std::isnan(v));
    return 0;
}
