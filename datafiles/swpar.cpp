#include "datafiles/swpar.h"

#include "datafiles/paths.h"
#include "datafiles/textio.h"

namespace datafiles {

std::optional<ModelParams> readswpar(std::FILE* file) {
    constexpr int headerlines = 4;
    for (int i = 0; i < headerlines; ++i)
        if (!readline(file)) return std::nullopt;
    std::optional<std::string> line = readline(file);
    if (!line) return std::nullopt;
    ModelParams c{};
    if (scannumbers(*line, c) < nmodelparams) return std::nullopt;
    c[0] *= 0.001;
    return c;
}

std::optional<ModelParams> loadswpar(const std::string& folder, int gevc, int sign,
                                     Problems* problems) {
    FilePtr file = openread(swparpath(folder, gevc, sign, Binning::fine), problems);
    if (!file) file = openread(swparpath(folder, gevc, sign, Binning::coarse), problems);
    if (!file) return std::nullopt;
    return readswpar(file.get());
}

}  // namespace datafiles
