// Fuzzes the screenshot writer's size arithmetic: any rectangle, any depth.
//
// Input: x, y, width, height as four little-endian 32-bit integers, then one
// byte choosing the depth (1, 3 or 4 bytes per pixel). The layout is checked
// against the same sizes worked out in 128-bit integers; rectangles whose file
// stays small are written from a 7 x 5 bank and read back.
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "display/bmp.h"
#include "display/bmplayout.h"
#include "display/graphics.h"
#include "display/primitives.h"
#include "fuzz/support.h"

namespace {

constexpr int bankwidth = 7, bankheight = 5, extrapitch = 3;
constexpr std::int64_t largestwritten = 1 << 16;  // bytes of file actually written
constexpr int progressrows = 49;  // from here on the writer draws its bar into the bank
std::vector<std::uint8_t> bank;

std::int32_t int32at(const std::uint8_t* p) {
    std::uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
    std::int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

void checklayout(std::int32_t width, std::int32_t height, bool paletted) {
    const auto layout = display::bmplayout(width, height, paletted);
    if (width < 0 || height < 0) {
        require(!layout);
        return;
    }
    const __int128 row = (__int128(width) * (paletted ? 1 : 3) + 3) / 4 * 4;
    const __int128 header = paletted ? 1078 : 54;
    const __int128 file = header + row * height;
    require(layout.has_value() == (file <= 0xFFFFFFFF));
    if (!layout) return;
    require(layout->rowsize == row && layout->headersize == header && layout->filesize == file);
    require(layout->rowsize % 4 == 0 && layout->imagesize == row * height);
}

std::uint32_t field(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enterscratchfolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 17) return 0;
    const std::int32_t x = int32at(data), y = int32at(data + 4);
    const std::int32_t width = int32at(data + 8), height = int32at(data + 12);
    static constexpr std::array<int, 3> depths{1, 3, 4};
    const int bpp = depths[data[16] % 3];
    checklayout(width, height, bpp == 1);
    const auto layout = display::bmplayout(width, height, bpp == 1);
    if (!layout || layout->filesize > largestwritten) return 0;

    const int pitch = bankwidth * bpp + extrapitch;
    bank.assign(std::size_t(pitch) * bankheight, 0);
    for (std::size_t i = 0; i < bank.size(); ++i) bank[i] = std::uint8_t(i * 37 + 11);
    display::screenwidth = bankwidth;
    display::screenheight = bankheight;
    display::bytesperpixel = bpp;
    display::shadpixels = bank.data();
    display::shadpitch = pitch;
    display::installprimitives();
    const std::vector<std::uint8_t> before = bank;

    display::savebmp(x, y, width, height, "shot.bmp");
    std::ifstream in("shot.bmp", std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    require(std::int64_t(file.size()) == layout->filesize);
    require(field(file, 2) == file.size() && field(file, 10) == std::uint32_t(layout->headersize));
    require(field(file, 18) == std::uint32_t(width) && field(file, 22) == std::uint32_t(height));
    require(field(file, 34) == layout->imagesize);
    if (height >= progressrows) return 0;  // the bar has changed the bank's bottom row

    // Every pixel: the bank's bytes inside it, white outside; zero padding.
    const int stored = bpp == 1 ? 1 : 3;
    for (std::int32_t r = 0; r < height; ++r) {
        const std::uint8_t* row =
            file.data() + layout->headersize + (height - 1 - r) * layout->rowsize;
        for (std::int32_t c = 0; c < width; ++c) {
            const std::int64_t px = std::int64_t(x) + c, py = std::int64_t(y) + r;
            const bool inside = px >= 0 && px < bankwidth && py >= 0 && py < bankheight;
            for (int b = 0; b < stored; ++b) {
                const std::uint8_t want =
                    inside ? before[std::size_t(py * pitch + px * bpp + b)] : 255;
                require(row[c * stored + b] == want);
            }
        }
        for (std::int64_t p = std::int64_t(width) * stored; p < layout->rowsize; ++p)
            require(row[p] == 0);
    }
    return 0;
}
