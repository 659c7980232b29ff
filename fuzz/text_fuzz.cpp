// Fuzzes markup and text drawing: any bytes as a text, converted by markup and
// drawn into a small bank with guard zones around it.
//
// Input: byte 0 pen x, byte 1 pen y (signed, so the text may start off the
// bank), byte 2 the wrap edge, byte 3 the markup depth (low two bits: none, the
// outer level, two levels, no limit) and blend mode (next two bits), then the text.
//
// Size sequences that the bytes themselves hold may ask for any factor up to 256;
// the harness takes every size above twice the starting style as twice (see
// boundsizes), so that one input never restyles a font for minutes.
#include <array>
#include <string>

#include "blend/mixtables.h"
#include "blend/writers.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "display/primitives.h"
#include "fuzz/support.h"
#include "text/drawtext.h"
#include "text/font.h"
#include "text/markup.h"

namespace {

constexpr int width = 48, height = 24, pitch = width + 5, guard = 4096;
constexpr std::uint8_t guardbyte = 0xA5;
std::array<std::uint8_t, 2 * guard + pitch * height> memory;

// 512 small glyphs of different sizes, their pixels of every value (0 and 255 too).
std::vector<std::uint8_t> fontfile() {
    std::vector<std::uint8_t> bytes;
    for (int code = 0; code < text::glyphslots; ++code) {
        const int w = 1 + code % 4, h = 2 + code % 3;
        bytes.push_back(std::uint8_t(w));
        bytes.push_back(std::uint8_t(h));
        for (int k = 0; k < w * h; ++k) bytes.push_back(std::uint8_t(code * 7 + k * 31));
    }
    return bytes;
}

// The largest size a size sequence keeps, in 1/256 of the starting style. The
// viewer's texts only shrink (to 179 and 128, from markup); up to twice the
// start the enlarging transforms are still reached, at a cost that stays small,
// while the 256 times of a size of 0xFFFF made a font of glyphs a thousand
// pixels wide, each pixel sampled nine times, and the target ran a few inputs a
// second.
constexpr unsigned largestsize = 512;

// Lowers every size above largestsize in the encoded text to it, stepping over
// glyph references and control sequences as drawtext does.
void boundsizes(std::string& t) {
    for (std::size_t i = 0; i < t.size() && t[i] != 0;) {
        const std::uint8_t b = std::uint8_t(t[i]);
        if (b == 2) {
            i += 3;
        } else if (b == 5) {
            if (t.size() - i < 6) return;  // cut short: drawtext ends the text here
            const unsigned size = std::uint8_t(t[i + 2]) | unsigned(std::uint8_t(t[i + 3])) << 8;
            if (t[i + 1] == 2 && size > largestsize) {
                t[i + 2] = char(largestsize & 0xff);
                t[i + 3] = char(largestsize >> 8);
            }
            i += 6;
        } else {
            ++i;
        }
    }
}

bool guardsuntouched() {
    for (int i = 0; i < guard; ++i)
        if (memory[i] != guardbyte || memory[memory.size() - 1 - i] != guardbyte) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    memory.fill(guardbyte);
    display::screenwidth = width;
    display::screenheight = height;
    display::bytesperpixel = 1;
    display::shadpixels = memory.data() + guard;
    display::shadpitch = pitch;
    display::installprimitives();
    display::setdefaultpalette();
    // The first font builds the colour-mix tables and writes their cache file:
    // into a private folder, not wherever the fuzzer runs.
    enterscratchfolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    // Restyling a whole font for a new size takes far longer than drawing, so
    // derived fonts are kept for later inputs, up to a few at a time.
    static const std::vector<std::uint8_t> font = fontfile();
    static text::Font* plain = nullptr;
    if (!plain || text::fontlist.count > 8) {
        text::resettextengine();
        plain = text::buildfont(font, "fuzz");
    }
    const int x = std::int8_t(data[0]), y = std::int8_t(data[1]), wrapedge = data[2];
    static constexpr std::array<int, 4> depths{0, 1, 2, -1};
    blend::setblendmode(1 + ((data[3] >> 2) & 3));

    std::string line(reinterpret_cast<const char*>(data + 4), size - 4);
    text::markup(line, depths[data[3] & 3]);
    boundsizes(line);
    text::drawtext(x, y, wrapedge, line, 15);
    require(text::currentfont == plain);
    require(guardsuntouched());
    // No font was made beyond the bound (a seed of the corpus asks for more).
    for (std::uint32_t i = 0; i < text::fontlist.count; ++i)
        require(text::fonttable[i]->style.width <= largestsize / 256.0f &&
                text::fonttable[i]->style.height <= largestsize / 256.0f);
    const int w = text::textwidth(line);
    require(w >= 0);
    return 0;
}
