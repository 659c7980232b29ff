#include "datafiles/covariance.h"

#include <cstdint>
#include <vector>

#include "datafiles/paths.h"
#include "datafiles/textio.h"
#include "foundation/inputfile.h"

namespace datafiles {

std::optional<numerics::Matrix> parsecov(std::string_view text) {
    int unused = 0;
    int rows = 0;
    int columns = 0;
    std::string_view rest = text;
    if (!scanint(rest, unused) || !scanint(rest, rows) || !scanint(rest, columns))
        return std::nullopt;
    if (rows <= 0 || columns <= 0) return std::nullopt;
    if (std::int64_t(rows) * std::int64_t(columns) > std::int64_t(text.size())) return std::nullopt;
    numerics::Matrix m(rows, columns);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            if (!scandouble(rest, m[i][j])) return std::nullopt;
    return m;
}

std::optional<numerics::Matrix> loadcov(const std::string& folder, int gevc, int sign,
                                        Problems* problems) {
    std::optional<std::vector<std::uint8_t>> bytes;
    for (Binning binning : {Binning::fine, Binning::coarse}) {
        foundation::InputBytes in =
            foundation::readinput(covpath(folder, gevc, sign, binning), textfilelimit);
        if (in.bytes) {
            bytes = std::move(in.bytes);
            break;
        }
        if (!in.absent && problems) problems->push_back(std::move(in.problem));
    }
    if (!bytes) return std::nullopt;
    return parsecov(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace datafiles
