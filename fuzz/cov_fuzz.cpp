// Fuzzes the covariance reader: any bytes as a covariance file.
#include <cmath>
#include <string_view>

#include "datafiles/covariance.h"
#include "fuzz/memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<numerics::Matrix> m =
        datafiles::parsecov(std::string_view(reinterpret_cast<const char*>(data), size));
    if (m) {
        require(m->rows() > 0 && m->columns() > 0);
        require(std::size_t(m->rows()) * std::size_t(m->columns()) <= size);
        for (int i = 0; i < m->rows(); ++i)
            for (int j = 0; j < m->columns(); ++j) require(!std::isnan((*m)[i][j]));
    }
    return 0;
}
