/*
 * Turns font-file bytes into fonts and keeps three things in step: the owners, the table of plain
 * pointers and the current font with its metrics. loadfont reads a file and passes its bytes to
 * buildfont, or falls back to blankfont when there are none. Both fill every glyph slot and
 * compute the metrics before a font can be selected, because selectfont copies the metrics into
 * the globals that drawing reads. Removal goes through freefont, which updates the table, the
 * owners and the selection in that order.
 */
#include "text/font.h"

#include <memory>

#include "blend/mixtables.h"
#include "blend/writers.h"
#include "foundation/inputfile.h"
#include "foundation/random.h"
#include "foundation/util.h"
#include "text/styles.h"

namespace text {

namespace {

// Owners of every font in the table; the table itself holds plain pointers.
std::vector<std::unique_ptr<Font>> fontowners;

// Each font has its own heap allocation, so its pointer stays valid when the owner list grows. The
// glyph slots start without bytes; the caller must fill them before anything asks for a width or
// height.
Font* newfont(std::string_view name) {
    fontowners.push_back(std::make_unique<Font>());
    Font* font = fontowners.back().get();
    foundation::strclone(font->name, name);
    return font;
}

void releasefont(Font* font) {
    for (auto& owner : fontowners) {
        if (owner.get() == font) {
            // Owner order carries no meaning, so the last owner fills the gap. If the font is
            // itself the last, the self-move leaves it in place and pop_back destroys it.
            owner = std::move(fontowners.back());
            fontowners.pop_back();
            return;
        }
    }
}

bool sameletters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foundation::lowercase(a[i]) != foundation::lowercase(b[i])) return false;
    return true;
}

// What a font file that was read lacks, as "<path>: <what>; <what stays blank>",
// or nothing when all its records are whole and some glyph has ink.
std::string fontproblem(const std::string& path, const FontReading& found) {
    const std::string cut = std::to_string(found.cutshort) + " bytes, of which the file holds " +
                            std::to_string(found.left);
    // Tested before the ink, since no whole record also means no ink and this reason says more.
    if (found.records == 0)
        return path + ": not a font (its first glyph record needs " + cut + "); text stays blank";
    if (!found.ink) return path + ": no glyph has a pixel to draw; text stays blank";
    if (found.cutshort == 0) return {};
    // Codes count from 0, so after 96 whole records the one cut short is that of code 96.
    return path + ": the glyph record of code " + std::to_string(found.records) + " needs " + cut +
           "; codes " + std::to_string(found.records) + " to 511 stay blank";
}

}  // namespace

// Both sizes must be 0 to 255, as each is stored in one byte. A 3 x 2 glyph takes 8 bytes: 3, 2
// and six pixels.
Glyph makeglyph(int width, int height, std::uint8_t value) {
    Glyph g;
    g.bytes.assign(2 + std::size_t(width) * std::size_t(height), value);
    g.bytes[0] = std::uint8_t(width);
    g.bytes[1] = std::uint8_t(height);
    return g;
}

Glyph defaultglyph() {
    return makeglyph(1, 1, 1);
}

void textsetup() {
    blend::buildmixtables();
    if (!blend::multiplypixel) blend::installblendwriters();
    // The guard keeps a table already in use from being initialised again.
    if (!fonttable) {
        foundation::arrayinit(fontlist);
        foundation::arrayattach(fontlist, &fonttable);
    }
}

// Every slot must hold a glyph. The maxima fit a byte because glyph sizes are bytes themselves,
// but a glyph 67 of width 255 makes refwidth wrap to 0.
void fontmetrics(Font& font) {
    int maxwidth = 0, maxheight = 0;
    for (const Glyph& g : font.glyphs) {
        maxwidth = foundation::imax(maxwidth, g.width());
        maxheight = foundation::imax(maxheight, g.height());
    }
    font.maxwidth = std::uint8_t(maxwidth);
    font.maxheight = std::uint8_t(maxheight);
    font.refwidth = std::uint8_t(font.glyphs[67].width() + 1);
}

void selectfont(Font* font) {
    // Because of this early return, metrics changed on the current font do not reach lineheight or
    // currentrefwidth by selecting it again.
    if (!font || font == currentfont) return;
    currentfont = font;
    currentstyle = font->style;
    lineheight = font->maxheight;
    currentrefwidth = font->refwidth;
}

Font* buildfont(std::span<const std::uint8_t> bytes, std::string_view name, FontReading* reading) {
    Font* font = newfont(name);
    FontReading found;
    std::size_t p = 0;
    for (Glyph& g : font->glyphs) {
        // A record must hold its two size bytes and all its pixels; one cut short
        // by the end of the bytes gives way to the default glyph.
        if (p < bytes.size()) {
            // A 3 x 2 record needs 8 bytes. With a single byte left the height is unknown, so the
            // two size bytes count as the need.
            const std::size_t size =
                p + 2 <= bytes.size() ? 2 + std::size_t(bytes[p]) * bytes[p + 1] : 2;
            if (size <= bytes.size() - p) {
                g.bytes.assign(bytes.begin() + std::ptrdiff_t(p),
                               bytes.begin() + std::ptrdiff_t(p + size));
                // Looks for a first drawable pixel, starting after the size bytes, and stops
                // looking for the rest of the font once one is found.
                for (std::size_t k = 2; k < size && !found.ink; ++k)
                    found.ink = g.bytes[k] != 0 && g.bytes[k] != 255;
                ++found.records;
                p += size;
                continue;
            }
            found.cutshort = size;
            found.left = bytes.size() - p;
        }
        // Moving to the end gives all later slots the default glyph and leaves the cut-short
        // figures as first recorded.
        p = bytes.size();
        g = defaultglyph();
    }
    fontmetrics(*font);
    font->style = templatestyle;
    font->style.base = font;
    font->style.done = glyphslots;
    // Must come before the add, since it may initialise the list.
    textsetup();
    foundation::arrayadd(fontlist, font);
    if (!currentfont) selectfont(font);
    if (reading) *reading = found;
    return font;
}

Font* blankfont(std::string_view name) {
    textsetup();
    // Runs backwards because a removal moves the last font into the gap: that font has been
    // compared already. The signed index lets an empty list start at -1 and skip the loop.
    for (std::int64_t i = std::int64_t(fontlist.count) - 1; i >= 0; --i)
        if (i < std::int64_t(fontlist.count) && sameletters(fonttable[i]->name, name))
            freefont(fonttable[i]);
    // Made only after the removals, or the new font would match its own name.
    Font* font = newfont(name);
    foundation::arrayadd(fontlist, font);
    for (Glyph& g : font->glyphs) g = defaultglyph();
    fontmetrics(*font);
    // A blank font is complete and its own base, so that restyling never touches it.
    font->style = templatestyle;
    font->style.base = font;
    font->style.done = glyphslots;
    return font;
}

int loadfont(const std::string& path, std::string_view name, std::string* problem) {
    foundation::InputBytes in = foundation::readinput(path, fontfilelimit);
    if (in.bytes && !in.bytes->empty()) {
        FontReading found;
        // A file with bytes counts as read even if no record is whole; problem then tells what is
        // lacking.
        buildfont(*in.bytes, name, &found);
        if (problem) *problem = fontproblem(path, found);
        return 1;
    }
    if (in.bytes && problem) *problem = path + ": empty; text stays blank";
    // An absent file is no problem to report: the blank font is made and problem stays untouched.
    if (!in.bytes && !in.absent && problem) *problem = std::move(in.problem);
    Font* font = blankfont(name);
    if (!currentfont) selectfont(font);
    return 0;
}

void freefont(Font* font) {
    if (!font) return;
    // Noted before the font is destroyed. The table entry goes first, so the random choice below
    // cannot return the destroyed font.
    const bool wascurrent = font == currentfont;
    if (fonttable) foundation::arrayremove(fontlist, foundation::arrayfind(fontlist, font));
    releasefont(font);
    if (wascurrent) {
        currentfont = nullptr;
        if (fontlist.count > 0) selectfont(fonttable[foundation::randint(int(fontlist.count))]);
    }
}

Font* copyfont(const Font& font) {
    Font* copy = newfont(font.name);
    copy->glyphs = font.glyphs;
    copy->maxwidth = font.maxwidth;
    copy->maxheight = font.maxheight;
    copy->refwidth = font.refwidth;
    // The base pointer is copied as it is, so the copy of a font that is its own base has the
    // original as base.
    copy->style = font.style;
    foundation::arrayadd(fontlist, copy);
    return copy;
}

// Every Font pointer held elsewhere is invalid afterwards. The null fonttable makes the next
// textsetup initialise the list again.
void resettextengine() {
    fontlist = {};
    fonttable = nullptr;
    fontowners.clear();
    currentfont = nullptr;
    currentstyle = templatestyle;
    lineheight = 0;
    currentrefwidth = 0;
    restylecursor = 0;
}

}  // namespace text
