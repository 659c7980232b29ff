#include "datafiles/forward.h"

#include <array>

#include "datafiles/paths.h"
#include "datafiles/textio.h"

namespace datafiles {

bool parseforwardline(const std::string& line, int gevc, int sign, Bin& bin) {
    std::array<double, 6> v{};
    if (scannumbers(line, v) < 6) return false;
    bin.pmin = v[0];
    bin.pmax = v[1];
    bin.thmin = v[2];
    bin.thmax = v[3];
    bin.w = v[4] * 0.001;
    bin.e = v[5] * 0.001;
    bin.gevc = gevc;
    bin.sign = static_cast<std::int8_t>(sign);
    return true;
}

void readforward(std::FILE* file, int gevc, int sign, BinList& bins) {
    Bin bin{};
    while (std::optional<std::string> line = readline(file))
        if (parseforwardline(*line, gevc, sign, bin)) arrayadd(bins, bin);
}

ForwardStatus loadforward(const std::string& folder, BinList& bins, Problems* problems) {
    for (int gevc : momenta) {
        for (int sign = 0; sign <= 1; ++sign) {
            // A file that cannot be read to its end counts as one that is not there.
            const auto read = [&](const std::string& path) {
                FilePtr file = openread(path, problems);
                if (!file) return false;
                const std::uint32_t before = bins.count;
                readforward(file.get(), gevc, sign, bins);
                if (readwhole(file.get(), path, problems)) return true;
                bins.count = before;
                return false;
            };
            const std::string coarse = forwardpath(folder, gevc, sign, Binning::coarse);
            if (!read(forwardpath(folder, gevc, sign, Binning::fine)) && !read(coarse))
                return {false, "Even " + coarse + " doesn't exist\n"};
        }
    }
    return {};
}

}  // namespace datafiles
