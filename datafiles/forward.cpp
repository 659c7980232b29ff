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
    ForwardStatus status;
    for (DataSetId set : alldatasets) {
        // A file that cannot be read to its end counts as one that is not there.
        const auto read = [&](Binning binning) {
            const std::string path = forwardpath(folder, set, binning);
            FilePtr file = openread(path, problems);
            if (!file) return false;
            const std::uint32_t before = bins.count;
            readforward(file.get(), set.gevc, set.sign, bins);
            if (readwhole(file.get(), path, problems)) {
                status.binnings.push_back(binning);
                return true;
            }
            bins.count = before;
            return false;
        };
        if (!read(Binning::fine) && !read(Binning::coarse)) {
            status.complete = false;
            status.message =
                "Even " + forwardpath(folder, set, Binning::coarse) + " doesn't exist\n";
            return status;
        }
    }
    return status;
}

}  // namespace datafiles
