// Fuzzes the font-file reader: any bytes as font.dat.
#include <span>

#include "fuzz/support.h"
#include "text/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    text::resettextengine();
    const text::Font* font = text::buildfont(std::span(data, size), "fuzz");
    require(text::currentfont == font);
    // Every slot holds a whole glyph; records are taken in order, so together
    // they cover no more than the input.
    std::size_t used = 0;
    int widest = 0, tallest = 0;
    for (const text::Glyph& g : font->glyphs) {
        require(g.bytes.size() >= 2);
        require(g.bytes.size() == 2 + std::size_t(g.width()) * std::size_t(g.height()));
        if (g.width() > widest) widest = g.width();
        if (g.height() > tallest) tallest = g.height();
        if (g.bytes != text::defaultglyph().bytes) used += g.bytes.size();
    }
    require(used <= size);
    require(font->maxwidth == widest && font->maxheight == tallest);
    require(text::lineheight == tallest);
    return 0;
}
