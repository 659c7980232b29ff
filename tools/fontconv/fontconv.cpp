// Build-time converter: renders the bitmap font file "font.dat" from a TrueType
// font with FreeType.
//
// Usage: fontconv FONT.ttf OUTPUT [PIXELSIZE]
//
// The output holds 512 records (width byte, height byte, width x height pixel
// bytes, rows top to bottom), one per glyph code:
//   32..126, 160..255   the characters of those code points (Latin-1)
//   256..279            Greek small letters alpha .. omega
//   280..303            Greek capitals Alpha .. Omega
//   304..308            vardelta, varzeta, vartheta, varphi, varomega
//   everything else     a blank glyph (1 x 1, transparent)
// Pixels are palette indexes of the default palette: coverage maps linearly onto
// the grey ramp 16..39, no coverage is 255 (transparent).
//
// Every glyph has the same height: the font's ascent above the baseline and its
// descent below, so all glyphs of a line hang from one top line and commas,
// descenders and apostrophes keep their vertical place. The text engine adds a
// letter spacing of floor(0.13 x (width of "C" + 1) + 0.5) pixels to every
// glyph's width when it advances, so each glyph is made that much narrower than
// its advance (never narrower than its ink): the drawn pitch is then the font's
// own advance and the text is set as the font designer spaced it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int glyphcount = 512;
constexpr std::uint8_t transparent = 255;

struct Bitmap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // palette indexes, row-major
};

// The Unicode code points to try for a glyph code, best first; empty = blank.
std::vector<std::uint32_t> codepoints(int code) {
    if ((code >= 32 && code <= 126) || (code >= 160 && code <= 255)) return {std::uint32_t(code)};
    if (code >= 256 && code <= 279) {
        // alpha .. omega, skipping the final sigma U+03C2.
        std::uint32_t cp = 0x03B1 + std::uint32_t(code - 256);
        if (cp >= 0x03C2) ++cp;
        return {cp};
    }
    if (code >= 280 && code <= 303) {
        // Alpha .. Omega, skipping the unassigned U+03A2.
        std::uint32_t cp = 0x0391 + std::uint32_t(code - 280);
        if (cp >= 0x03A2) ++cp;
        return {cp};
    }
    switch (code) {
        case 304:
            return {0x1E9F, 0x03B4};  // vardelta: latin small delta, else delta
        case 305:
            return {0x03B6};  // varzeta: no variant form exists, zeta
        case 306:
            return {0x03D1, 0x03B8};  // vartheta: theta symbol
        case 307:
            return {0x03D5, 0x03C6};  // varphi: the stroked phi symbol (phi itself is 0x03C6)
        case 308:
            return {0x03D6, 0x03C9};  // varomega: the pi symbol (omega pi)
        default:
            return {};
    }
}

std::uint8_t greyindex(unsigned coverage) {
    if (coverage == 0) return transparent;
    return std::uint8_t(16 + (coverage * 23 + 127) / 255);
}

int usage() {
    std::fprintf(stderr, "usage: fontconv FONT.ttf OUTPUT [PIXELSIZE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return usage();
    const std::string fontpath = argv[1];
    const std::string outpath = argv[2];
    int pixelsize = 13;
    if (argc == 4) {
        char* end = nullptr;
        long v = std::strtol(argv[3], &end, 10);
        if (!end || *end || v < 6 || v > 100) return usage();
        pixelsize = int(v);
    }

    FT_Library library;
    if (FT_Init_FreeType(&library)) {
        std::fprintf(stderr, "fontconv: cannot start FreeType\n");
        return 1;
    }
    FT_Face face;
    if (FT_New_Face(library, fontpath.c_str(), 0, &face)) {
        std::fprintf(stderr, "fontconv: cannot open font %s\n", fontpath.c_str());
        return 1;
    }
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelsize))) {
        std::fprintf(stderr, "fontconv: font %s has no size %d\n", fontpath.c_str(), pixelsize);
        return 1;
    }

    // Vertical cell: the font's ascent and descent, widened to any ink that
    // reaches beyond them so that nothing is cut.
    struct Rendered {
        bool present = false;
        int advance = 0, left = 0, top = 0, width = 0, rows = 0;
        std::vector<std::uint8_t> coverage;
    };
    std::vector<Rendered> rendered(glyphcount);
    int ascent = int(std::lround(double(face->size->metrics.ascender) / 64.0));
    int descent = int(std::lround(double(-face->size->metrics.descender) / 64.0));
    for (int code = 0; code < glyphcount; ++code) {
        for (std::uint32_t cp : codepoints(code)) {
            FT_UInt index = FT_Get_Char_Index(face, cp);
            if (index == 0) continue;
            if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) ||
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
                continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows > 0) continue;
            Rendered& r = rendered[code];
            r.present = true;
            r.advance = int((slot->advance.x + 32) >> 6);
            r.left = slot->bitmap_left;
            r.top = slot->bitmap_top;
            r.width = int(bm.width);
            r.rows = int(bm.rows);
            r.coverage.resize(std::size_t(r.width) * std::size_t(r.rows));
            for (int y = 0; y < r.rows; ++y)
                for (int x = 0; x < r.width; ++x)
                    r.coverage[std::size_t(y) * r.width + x] = bm.buffer[y * bm.pitch + x];
            if (r.rows > 0) {
                ascent = std::max(ascent, r.top);
                descent = std::max(descent, r.rows - r.top);
            }
            break;
        }
    }
    const int cellheight = ascent + descent;
    if (cellheight < 1 || cellheight > 255) {
        std::fprintf(stderr, "fontconv: cell height %d does not fit a glyph\n", cellheight);
        return 1;
    }

    // The engine's letter spacing, from the final width of "C": solve
    // s = floor((advance(C) - s + 1) x 0.13 + 0.5) by trying the few candidates.
    int spacing = 0;
    if (rendered['C'].present) {
        const double factor = double(0.13f);
        for (int s = 0; s <= rendered['C'].advance; ++s) {
            if (int(std::floor(double(rendered['C'].advance - s + 1) * factor + 0.5)) == s) {
                spacing = s;
                break;
            }
        }
    }

    std::vector<Bitmap> glyphs(glyphcount);
    for (int code = 0; code < glyphcount; ++code) {
        Bitmap& g = glyphs[code];
        const Rendered& r = rendered[code];
        if (!r.present) {
            g.width = 1;
            g.height = 1;
            g.pixels.assign(1, transparent);
            continue;
        }
        const int shift = std::max(0, -r.left);  // ink left of the pen moves right
        const int inkright = r.left + shift + r.width;
        g.width = std::max({1, r.advance - spacing, inkright});
        g.height = cellheight;
        if (g.width > 255) {
            std::fprintf(stderr, "fontconv: glyph %d is %d pixels wide\n", code, g.width);
            return 1;
        }
        g.pixels.assign(std::size_t(g.width) * std::size_t(g.height), transparent);
        for (int y = 0; y < r.rows; ++y) {
            const int row = ascent - r.top + y;
            for (int x = 0; x < r.width; ++x) {
                const int column = r.left + shift + x;
                g.pixels[std::size_t(row) * g.width + column] =
                    greyindex(r.coverage[std::size_t(y) * r.width + x]);
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Write to a temporary file and rename it, so that an interrupted build never
    // leaves a short font file behind.
    const std::string temporary = outpath + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "fontconv: cannot write %s\n", temporary.c_str());
        return 1;
    }
    bool ok = true;
    for (const Bitmap& g : glyphs) {
        const std::uint8_t size[2] = {std::uint8_t(g.width), std::uint8_t(g.height)};
        ok = ok && std::fwrite(size, 1, 2, out) == 2;
        ok = ok && std::fwrite(g.pixels.data(), 1, g.pixels.size(), out) == g.pixels.size();
    }
    ok = (std::fclose(out) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), outpath.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "fontconv: cannot write %s\n", outpath.c_str());
        return 1;
    }
    std::printf("fontconv: %s at %d px: cell height %d (ascent %d), letter spacing %d\n",
                outpath.c_str(), pixelsize, cellheight, ascent, spacing);
    return 0;
}
