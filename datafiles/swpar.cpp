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

std::optional<ParamFile> loadswparfile(const std::string& folder, DataSetId set, Problems* problems,
                                       std::optional<Binning> only) {
    for (Binning binning : {Binning::fine, Binning::coarse}) {
        if (only && binning != *only) continue;
        const std::string path = swparpath(folder, set, binning);
        FilePtr file = openread(path, problems);
        if (!file) continue;
        std::optional<ModelParams> params = readswpar(file.get());
        // A file that fails part way is passed over like one refused at the open.
        if (!readwhole(file.get(), path, problems)) continue;
        if (!params) return std::nullopt;
        return ParamFile{*params, binning};
    }
    return std::nullopt;
}

std::optional<ModelParams> loadswpar(const std::string& folder, int gevc, int sign,
                                     Problems* problems) {
    const std::optional<ParamFile> file = loadswparfile(folder, {gevc, sign}, problems);
    if (!file) return std::nullopt;
    return file->params;
}

}  // namespace datafiles
