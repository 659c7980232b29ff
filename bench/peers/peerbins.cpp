// Writes the bins of every data set that has a parameter file, for the side-by-side
// comparison with other minimisers (fit_vs_iminuit.py): the data read exactly as pionfit
// reads them, so both sides fit the same numbers.
//
// Usage: peerbins <data folder>. Output, one record per line, numbers with 17 digits:
//   set <gevc> <sign> <c_1> ... <c_8>      a data set and its starting parameters
//   bin <pmin> <pmax> <thmin> <thmax> <w> <e>   its bins, GeV/c, rad, barn/(GeV/c sr)
#include <cstdio>
#include <string>

#include "analysis/datanames.h"
#include "datafiles/bin.h"
#include "datafiles/forward.h"
#include "datafiles/las.h"
#include "datafiles/swpar.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: peerbins <data folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    const std::string results = root + "/" + analysis::resultsfolder;
    datafiles::BinList bins;
    foundation::arrayinit(bins);
    if (!datafiles::loadlas(root + "/" + analysis::lasfile, bins) ||
        !datafiles::loadforward(results, bins).complete) {
        std::fprintf(stderr, "peerbins: cannot read the data under %s\n", root.c_str());
        return 1;
    }
    for (int gevc : datafiles::momenta)
        for (int sign = 0; sign < 2; ++sign) {
            const auto c = datafiles::loadswpar(results, gevc, sign);
            if (!c) continue;
            std::printf("set %d %d", gevc, sign);
            for (double x : *c) std::printf(" %.17g", x);
            std::printf("\n");
            for (const datafiles::Bin& b : bins.items())
                if (b.gevc == gevc && b.sign == sign)
                    std::printf("bin %.17g %.17g %.17g %.17g %.17g %.17g\n", b.pmin, b.pmax,
                                b.thmin, b.thmax, b.w, b.e);
        }
    return 0;
}
