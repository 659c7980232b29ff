// Fuzzes the colour-mix cache reader: any bytes as crarray.cgf.
//
// The reader takes the cache from the working folder, so the target works in a
// private temporary folder and writes each input there. The display stays closed
// (no depth), so a rejected cache is not recomputed: each run tests the reader alone.
#include <cstdio>
#include <cstdlib>

#include "blend/mixtables.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enterscratchfolder();
    display::setdefaultpalette();
    display::bytesperpixel = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(blend::mixcachefile, "wb");
    if (!f) std::abort();
    if (std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();

    blend::multiplytable = {};
    blend::screentable = {};
    blend::tablesbuilt = false;
    blend::buildmixtables();
    require(blend::tablesbuilt);
    // Whatever the file held, every entry is a usable row and column, and both
    // mixes are symmetric.
    for (int i = 0; i < blend::mixsize; ++i)
        for (int j = 0; j < blend::mixsize; ++j) {
            require(blend::multiplytable[i][j] < blend::mixsize &&
                    blend::screentable[i][j] < blend::mixsize);
            require(blend::multiplytable[i][j] == blend::multiplytable[j][i]);
            require(blend::screentable[i][j] == blend::screentable[j][i]);
        }
    return 0;
}
