#include "datafiles/probmap.h"

#include <array>
#include <cstdio>

#include "datafiles/textio.h"

namespace datafiles {

numerics::Matrix readprobmap(std::FILE* file, const std::string& path, Problems* warnings) {
    numerics::Matrix map(probmaprows, probmapcolumns);
    int row = 0;
    int column = 0;
    std::uint64_t n = 0;
    std::uint64_t firstout = 0;  // line of the first probability out of range
    int outside = 0;
    std::string firstvalue;
    while (row < probmaprows) {
        std::optional<std::string> line = readline(file);
        if (!line) break;
        ++n;
        if (!line->empty() && (*line)[0] == '#') continue;
        std::array<double, 3> v{};
        if (scannumbers(*line, v) == 3) {
            map[row][column] = v[2];
            // Written so that a value that is not a number would count too.
            if (!(v[2] >= 0.0 && v[2] <= 1.0) && outside++ == 0) {
                firstout = n;
                char text[32];
                std::snprintf(text, sizeof text, "%g", v[2]);
                firstvalue = text;
            }
        }
        if (++column == probmapcolumns) {
            column = 0;
            ++row;
        }
    }
    if (outside > 0 && warnings)
        warnings->push_back(path + ":" + std::to_string(firstout) + ": probability " + firstvalue +
                            " outside [0, 1], used as it is (" + std::to_string(outside) +
                            (outside == 1 ? " value" : " values") + " of the map out of range)");
    return map;
}

numerics::Matrix loadprobmap(const std::string& path, Problems* problems) {
    FilePtr file = openread(path, problems);
    if (!file) return numerics::Matrix(probmaprows, probmapcolumns);
    Problems warnings;
    numerics::Matrix map = readprobmap(file.get(), path, &warnings);
    if (!readwhole(file.get(), path, problems, warnings))
        return numerics::Matrix(probmaprows, probmapcolumns);
    return map;
}

}  // namespace datafiles
