#include "datafiles/covariance.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "datafiles/paths.h"
#include "datafiles/textio.h"
#include "foundation/inputfile.h"

namespace datafiles {

std::optional<CovShape> scancovshape(std::string_view& rest) {
    std::string_view front = rest;
    int unused = 0;
    CovShape shape;
    if (!scanint(front, unused) || !scanint(front, shape.rows) || !scanint(front, shape.columns))
        return std::nullopt;
    if (shape.rows <= 0 || shape.columns <= 0) return std::nullopt;
    rest = front;
    return shape;
}

std::optional<CovShape> loadcovshape(const std::string& path) {
    FilePtr file = openread(path, nullptr);
    if (!file) return std::nullopt;
    // The three integers with any white space around them fit in far less.
    char front[4096];
    const std::size_t n = std::fread(front, 1, sizeof front, file.get());
    std::string_view rest(front, n);
    std::optional<CovShape> shape = scancovshape(rest);
    // A number cut by the end of the buffer would give a wrong shape.
    if (rest.empty() && n == sizeof front) return std::nullopt;
    return shape;
}

std::optional<numerics::Matrix> parsecov(std::string_view text) {
    std::string_view rest = text;
    const std::optional<CovShape> shape = scancovshape(rest);
    if (!shape) return std::nullopt;
    const int rows = shape->rows, columns = shape->columns;
    if (std::int64_t(rows) * std::int64_t(columns) > std::int64_t(text.size())) return std::nullopt;
    numerics::Matrix m(rows, columns);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            if (!scandouble(rest, m[i][j])) return std::nullopt;
    return m;
}

std::uint64_t covfilelimit(std::size_t nforward) {
    return 64 * std::uint64_t(nforward) * std::uint64_t(nforward) + 64 * 1024;
}

std::optional<numerics::Matrix> loadcov(const std::string& folder, int gevc, int sign,
                                        Problems* problems, std::uint64_t maxbytes) {
    std::optional<std::vector<std::uint8_t>> bytes;
    for (Binning binning : {Binning::fine, Binning::coarse}) {
        foundation::InputBytes in = foundation::readinput(covpath(folder, gevc, sign, binning),
                                                          std::min(maxbytes, textfilelimit));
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
