// Data files that open as ordinary files but fail part way through a read. The
// kernel's /proc/self/mem is one: it opens, says it is empty, and its first read
// fails with EIO. Each loader treats such a file as one refused at the open:
// the reason is named and the documented fallback follows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "datafiles/forward.h"
#include "datafiles/las.h"
#include "datafiles/paths.h"
#include "datafiles/probmap.h"
#include "datafiles/swpar.h"
#include "tests/datafiles/tempdir.h"

using namespace datafiles;

namespace {

// Puts a link to /proc/self/mem at the path.
void failingfile(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/proc/self/mem", path);
}

}  // namespace

TEST(ReadFailure, EachLoaderNamesTheFileAndFallsBack) {
    TempDir dir;
    const std::string results = dir.path();
    // Every forward set present in its coarse binning, one bin each.
    for (int gevc : momenta)
        for (int sign = 0; sign <= 1; ++sign)
            dir.writeat(forwardpath(results, gevc, sign, Binning::coarse),
                        "0.5 0.6 0.03 0.06 7777 5\n");
    dir.writeat(swparpath(results, 3, 0, Binning::coarse), "#\n#\n#\n#\n1000 2 3 4 5 6 7\n");
    const std::string las = results + "/las.csv", map = results + "/map.dat";
    const std::string fineforward = forwardpath(results, 3, 0, Binning::fine);
    const std::string fineparams = swparpath(results, 3, 0, Binning::fine);

    struct Case {
        std::string path;
        // Loads with the file failing; true when the fallback's result came back.
        std::function<bool(Problems&)> load;
    };
    const Case cases[] = {
        {las,
         [&](Problems& p) {
             BinList bins;
             arrayinit(bins);
             return !loadlas(las, bins, &p) && bins.count == 0;
         }},
        {fineforward,
         [&](Problems& p) {
             BinList bins;
             arrayinit(bins);
             return loadforward(results, bins, &p).complete && bins.count == 8 &&
                    bins[0].w == 7.777;
         }},
        {fineparams,
         [&](Problems& p) {
             const auto params = loadswpar(results, 3, 0, &p);
             return params && (*params)[0] == 1.0 && (*params)[6] == 7.0;
         }},
        {map,
         [&](Problems& p) {
             const numerics::Matrix m = loadprobmap(map, &p);
             return m.rows() == probmaprows && m[0][0] == 0.0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        failingfile(c.path);
        Problems problems;
        EXPECT_TRUE(c.load(problems));
        EXPECT_EQ(problems, Problems{c.path + ": Input/output error"});
    }
}
