#include "datafiles/forward.h"

#include <array>

#include "datafiles/linewarnings.h"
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

namespace {

// Why a line that is not blank gives no bin: what stands where the six numbers stop.
std::string skippedwhy(std::string_view line) {
    std::string_view rest = line;
    int numbers = 0;
    for (double unused = 0.0; numbers < 6 && scandouble(rest, unused);) ++numbers;
    if (blank(rest)) return "line skipped: " + std::to_string(numbers) + " numbers, not six";
    const std::size_t start = rest.find_first_not_of(" \t\n\v\f\r");
    const std::string_view word =
        rest.substr(start, rest.find_first_of(" \t\n\v\f\r", start) - start);
    return "line skipped: " + quotedtext(word) + " where number " + std::to_string(numbers + 1) +
           " of six belongs";
}

}  // namespace

int readforward(std::FILE* file, int gevc, int sign, BinList& bins, const std::string& path,
                Problems* warnings) {
    LineWarnings told(path);
    Bin bin{};
    std::uint64_t n = 0;
    while (std::optional<std::string> line = readline(file)) {
        ++n;
        if (parseforwardline(*line, gevc, sign, bin))
            arrayadd(bins, bin);
        else if (!blank(*line))
            told.add(n, skippedwhy(*line));
    }
    told.appendto(warnings);
    return told.count();
}

ForwardSetRead loadforwardset(const std::string& folder, DataSetId set, BinList& bins,
                              Problems* problems, Binning first) {
    ForwardSetRead out;
    // A file that cannot be read to its end counts as one that is not there.
    const auto read = [&](Binning binning) {
        const std::string path = forwardpath(folder, set, binning);
        FilePtr file = openread(path, problems);
        if (!file) return false;
        const std::uint32_t before = bins.count;
        Problems warnings;
        const int skipped = readforward(file.get(), set.gevc, set.sign, bins, path, &warnings);
        if (readwhole(file.get(), path, problems, warnings)) {
            out.binning = binning;
            out.skipped = skipped;
            return true;
        }
        bins.count = before;
        return false;
    };
    if (!read(first)) read(first == Binning::fine ? Binning::coarse : Binning::fine);
    return out;
}

ForwardStatus loadforward(const std::string& folder, BinList& bins, Problems* problems,
                          Binning first) {
    const Binning second = first == Binning::fine ? Binning::coarse : Binning::fine;
    ForwardStatus status;
    for (DataSetId set : alldatasets) {
        const ForwardSetRead read = loadforwardset(folder, set, bins, problems, first);
        if (read.binning) {
            status.binnings.push_back(*read.binning);
            status.skipped += read.skipped;
        } else {
            status.complete = false;
            status.missing = set;
            status.missingfine = forwardpath(folder, set, Binning::fine);
            status.missingcoarse = forwardpath(folder, set, Binning::coarse);
            status.message = "Even " + forwardpath(folder, set, second) + " doesn't exist\n";
            return status;
        }
    }
    return status;
}

}  // namespace datafiles
