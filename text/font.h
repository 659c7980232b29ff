// The bitmap fonts text is drawn with: a glyph store of 512 slots per font, the
// list of every font made so far, which one is current with the metrics drawing
// reads from it, and loading a font from "font.dat".
//
// Glyphs are stored in the form the blend writers draw directly: a width byte, a
// height byte and the pixels row by row from the top, each an 8-bit palette
// index with 255 left undrawn. There are no bearing or baseline offsets; a glyph
// that sits low (a comma) or high (an apostrophe) simply starts with transparent
// rows, so all glyphs of a line can be placed at the same top.
//
// Glyph codes: 0..255 the text bytes, 256..279 Greek alpha..omega, 280..303 the
// capitals, 304..308 vardelta, varzeta, vartheta, varphi, varomega.
//
// Fonts are owned by the text engine and live until resettextengine (the viewer
// never releases them); callers hold plain Font pointers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/growarray.h"

namespace text {

inline constexpr int glyphslots = 512;

struct Glyph {
    std::vector<std::uint8_t> bytes;  // width, height, pixels (a sprite for the blend writers)

    int width() const { return bytes[0]; }
    int height() const { return bytes[1]; }
    std::uint8_t* pixels() { return bytes.data() + 2; }
    const std::uint8_t* pixels() const { return bytes.data() + 2; }
    const std::uint8_t* sprite() const { return bytes.data(); }
};

// A width x height glyph with every pixel set to the value.
Glyph makeglyph(int width, int height, std::uint8_t value);
// The glyph of codes a font file does not provide: 1 x 1, pixel value 1.
Glyph defaultglyph();

struct Font;

// How a font was derived from its base. Compared byte for byte (no padding).
struct FontStyle {
    Font* base;          // font the glyphs come from; a loaded font is its own base
    float width;         // horizontal scale factor, 1 = as the base
    float height;        // vertical scale factor
    float skew;          // shear in pixels per row, 0 = upright
    float boldness;      // stroke widening in units of the base's maxwidth, 0 = none
    std::int32_t done;   // glyphs whose restyling is finished, 0..512 (512 = complete)
    std::int32_t stage;  // next restyling step of the glyph in progress, 0..3
};
static_assert(sizeof(FontStyle) == sizeof(Font*) + 4 * sizeof(float) + 2 * sizeof(std::int32_t),
              "FontStyle is compared byte for byte and must have no padding");

// base none, factors 1, skew and boldness 0, done and stage 0.
inline constexpr FontStyle templatestyle{nullptr, 1.0f, 1.0f, 0.0f, 0.0f, 0, 0};

struct Font {
    std::array<Glyph, glyphslots> glyphs;  // slot i holds the glyph of code i
    std::uint8_t maxwidth = 0;             // widest glyph, pixels
    std::uint8_t maxheight = 0;            // tallest glyph, pixels
    std::uint8_t refwidth = 0;             // width of glyph 67 ("C") + 1, modulo 256
    std::string name;
    FontStyle style = templatestyle;
};

// Every font, loaded or derived, in order of creation (a removal moves the last
// font into the gap). fonttable mirrors fontlist's storage: null until the first
// font is made, then fontlist.count entries.
inline foundation::GrowArray<Font*> fontlist;
inline Font** fonttable = nullptr;

inline Font* currentfont = nullptr;             // the font drawtext uses; none at start
inline FontStyle currentstyle = templatestyle;  // style last selected or requested
inline std::uint8_t lineheight = 0;             // maxheight of the current font, pixels
inline std::uint8_t currentrefwidth = 0;        // refwidth of the current font

// Reads the font file (see buildfont) as the named font: 1 when the file was read.
// A missing, unreadable or empty file makes a blank font of that name instead
// (result 0). The file must be a regular file of at most fontfilelimit bytes.
// When a file exists but gives no text to see, or only part of its glyphs, the
// path and the reason go to problem (if given): a refused file, an empty one, one
// without a whole glyph record or with none that has a pixel to draw ("...; text
// stays blank"), one with a record cut short ("...; codes K to 511 stay blank").
// The first font made becomes current.
int loadfont(const std::string& path, std::string_view name, std::string* problem = nullptr);

// The largest font file read: 512 records of the largest glyph (2 + 255 x 255
// bytes) take 33 293 824 bytes, so nothing a font can use lies beyond 32 MiB.
inline constexpr std::uint64_t fontfilelimit = 32 * 1024 * 1024;

// What buildfont found in the bytes.
struct FontReading {
    int records = 0;           // whole glyph records taken, for codes 0 .. records - 1
    std::size_t cutshort = 0;  // bytes the record after them needed, 0 when none was cut short
    std::size_t left = 0;      // bytes there were left for it
    bool ink = false;          // a record taken has a pixel text drawing draws (not 0, not 255)
};

// Builds a font from font-file bytes: up to 512 records (width, height, pixels),
// for codes 0, 1, 2, ...; codes without a whole record get the default glyph (a
// record cut short by the end of the bytes gives way to the default glyph too).
// Adds it to the table and makes it current if none is. What was found goes to
// reading (if given).
Font* buildfont(std::span<const std::uint8_t> bytes, std::string_view name,
                FontReading* reading = nullptr);

// A complete font of 512 default glyphs (its own base), replacing every font of
// the same name (letter case ignored). Not made current.
Font* blankfont(std::string_view name);

// Destroys the font and removes it from the table. If it was current, a font of
// the table chosen at random becomes current (none when the table is empty).
void freefont(Font* font);

// Makes the font current: currentstyle, lineheight, currentrefwidth follow it.
// Does nothing when it is current already.
void selectfont(Font* font);

// Recomputes maxwidth, maxheight and refwidth from the glyphs.
void fontmetrics(Font& font);

// A deep copy (glyphs, metrics, name, style) appended to the table.
Font* copyfont(const Font& font);

// Prepares what every font operation relies on (mix tables, blend writers, an
// empty font table); only the first call does any work.
void textsetup();

// Destroys every font and returns the text engine to its start state (for tests
// and an orderly shutdown).
void resettextengine();

}  // namespace text
