#include "datafiles/swpar.h"

#include <charconv>
#include <cmath>
#include <string_view>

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

std::optional<GlobalFactor> globalfactorline(const std::string& line) {
    static constexpr std::string_view before =
        "# c_1 above is this data set's normalisation factor ";
    static constexpr std::string_view between = " times the shared c_1 ";
    if (line.compare(0, before.size(), before) != 0) return std::nullopt;
    const char* at = line.data() + before.size();
    const char* end = line.data() + line.size();
    double factor = 0.0, shared = 0.0;
    auto r = std::from_chars(at, end, factor);
    if (r.ec != std::errc() || std::size_t(end - r.ptr) < between.size() ||
        std::string_view(r.ptr, between.size()) != between)
        return std::nullopt;
    r = std::from_chars(r.ptr + between.size(), end, shared);
    if (r.ec != std::errc() || !std::isfinite(factor) || !std::isfinite(shared))
        return std::nullopt;
    return GlobalFactor{factor, shared * 0.001};
}

std::optional<ParamFile> loadswparfile(const std::string& folder, DataSetId set, Problems* problems,
                                       std::optional<Binning> only) {
    for (Binning binning : {Binning::fine, Binning::coarse}) {
        if (only && binning != *only) continue;
        const std::string path = swparpath(folder, set, binning);
        FilePtr file = openread(path, problems);
        if (!file) continue;
        std::optional<ModelParams> params = readswpar(file.get());
        ParamFile out{params.value_or(ModelParams{}), binning, std::nullopt};
        // The lines after the parameters, up to the factor line of a global fit.
        for (std::optional<std::string> line;
             params && !out.global && (line = readline(file.get()));)
            out.global = globalfactorline(*line);
        // A file that fails part way is passed over like one refused at the open.
        if (!readwhole(file.get(), path, problems)) continue;
        if (!params) return std::nullopt;
        return out;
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
