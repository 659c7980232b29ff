#include "datafiles/probmap.h"

#include <array>

#include "datafiles/textio.h"

namespace datafiles {

numerics::Matrix readprobmap(std::FILE* file) {
    numerics::Matrix map(probmaprows, probmapcolumns);
    int row = 0;
    int column = 0;
    while (row < probmaprows) {
        std::optional<std::string> line = readline(file);
        if (!line) break;
        if (!line->empty() && (*line)[0] == '#') continue;
        std::array<double, 3> v{};
        if (scannumbers(*line, v) == 3) map[row][column] = v[2];
        if (++column == probmapcolumns) {
            column = 0;
            ++row;
        }
    }
    return map;
}

numerics::Matrix loadprobmap(const std::string& path, Problems* problems) {
    FilePtr file = openread(path, problems);
    if (!file) return numerics::Matrix(probmaprows, probmapcolumns);
    numerics::Matrix map = readprobmap(file.get());
    if (!readwhole(file.get(), path, problems))
        return numerics::Matrix(probmaprows, probmapcolumns);
    return map;
}

}  // namespace datafiles
