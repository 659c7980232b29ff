/*
 * Rewrites a text buffer in place in two passes: Greek names become glyph references, then script
 * markers and their arguments are framed by size sequences. Name tables drive the first pass; the
 * second is a recursive scan that treats the contents of a brace group as a text of its own at a
 * smaller size. Both encodings may hold zero bytes, so a scan must step over what it has just
 * written as a unit, or it would take such a byte for the end of the text.
 */
#include "text/markup.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/util.h"

namespace text {

namespace {

constexpr char glyphref = 2;
constexpr char controlseq = 5;
constexpr std::size_t glyphreflength = 3;
constexpr std::size_t controlseqlength = 6;
// Brace groups nested deeper than this stay as written, so that no text can
// exhaust the stack.
constexpr int maxnesting = 200;

struct GreekName {
    const char* name;
    int code, capital;
};

// Names match anywhere, even inside a word: "spin" becomes s, the pi glyph, n. The scan runs left
// to right, so "beta" is taken at its b before the "eta" within it can match.
constexpr std::array<GreekName, 24> greek{{
    {"alpha", 256, 280},   {"beta", 257, 281},  {"gamma", 258, 282},   {"delta", 259, 283},
    {"epsilon", 260, 284}, {"zeta", 261, 285},  {"eta", 262, 286},     {"theta", 263, 287},
    {"iota", 264, 288},    {"kappa", 265, 289}, {"lambda", 266, 290},  {"mu", 267, 291},
    {"nu", 268, 292},      {"xi", 269, 293},    {"omicron", 270, 294}, {"pi", 271, 295},
    {"rho", 272, 296},     {"sigma", 273, 297}, {"tau", 274, 298},     {"upsilon", 275, 299},
    {"phi", 276, 300},     {"chi", 277, 301},   {"psi", 278, 302},     {"omega", 279, 303},
}};

// Variant forms, tried in this order after the plain names; no capitals.
constexpr std::array<GreekName, 5> variants{{
    {"varomega", 308, 308},
    {"varphi", 307, 307},
    {"vartheta", 306, 306},
    {"varzeta", 305, 305},
    {"vardelta", 304, 304},
}};

bool namematches(std::string_view text, std::size_t pos, std::string_view name) {
    if (text.size() - pos < name.size()) return false;
    for (std::size_t k = 0; k < name.size(); ++k)
        if (foundation::lowercase(text[pos + k]) != name[k]) return false;
    return true;
}

const GreekName* findname(std::string_view text, std::size_t pos) {
    for (const GreekName& g : greek)
        if (namematches(text, pos, g.name)) return &g;
    for (const GreekName& g : variants)
        if (namematches(text, pos, g.name)) return &g;
    return nullptr;
}

// High byte first: alpha, 256, gives 2, 1, 0. The braces build the string from a list of
// characters, so the zero is kept as content.
std::string glyphreference(int code) {
    return {glyphref, char(code >> 8), char(code & 0xff)};
}

// Low byte first, unlike a glyph reference. A negative baseline is split as two's complement: -115
// is 0xFF8D, written as 0x8D, 0xFF.
std::string sizesequence(std::uint16_t size, std::int16_t baseline) {
    const auto b = static_cast<std::uint16_t>(baseline);
    return {controlseq, 2, char(size & 0xff), char(size >> 8), char(b & 0xff), char(b >> 8)};
}

bool isletter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isdigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the glyph reference at pos, clipped to the end of the text.
std::size_t reflength(const std::string& text, std::size_t pos) {
    return std::min(glyphreflength, text.size() - pos);
}

// End (one past) of the run of consecutive glyph references starting at pos.
std::size_t refrun(const std::string& text, std::size_t pos) {
    while (pos < text.size() && text[pos] == glyphref) pos += reflength(text, pos);
    return pos;
}

void scriptsat(std::string& text, int depth, std::int16_t baseline, std::uint16_t size,
               int nesting) {
    if (depth == 0) return;
    // Each level shrinks to 0.7 of the one around it, but not below 128: 256, 179, 128, 128.
    const auto smaller = static_cast<std::uint16_t>(std::max(0.7 * size, 128.0));
    const double correction = 0.5 * (int(size) - int(smaller));
    const float rise = 0.3f * float(size);
    // From baseline 0 and size 256, smaller is 179, correction 38.5 and rise 76.8, so up is 38 and
    // down is -115; the casts cut toward zero.
    const auto up = static_cast<std::int16_t>(int(float(baseline) + rise - correction));
    const auto down = static_cast<std::int16_t>(int(float(baseline) - rise - correction));
    // A negative depth is passed on unchanged and so never reaches 0.
    const int inner = depth > 0 ? depth - 1 : depth;

    std::size_t i = 0;
    while (i < text.size() && text[i] != 0) {
        const char c = text[i];
        if (c == glyphref) {
            i += reflength(text, i);
            continue;
        }
        if ((c != '^' && c != '_') || i + 1 >= text.size() || text[i + 1] == 0) {
            ++i;  // plain byte, or a marker without an argument: left as written
            continue;
        }
        const std::int16_t newbaseline = c == '^' ? up : down;
        const std::size_t arg = i + 1;
        std::size_t argend;      // one past the argument
        std::size_t closeend;    // one past what the closing sequence replaces
        std::size_t open = arg;  // first byte of the argument's content
        const char first = text[arg];
        if (first == '{') {
            open = arg + 1;
            std::size_t p = open;
            int level = 1;
            while (p < text.size() && text[p] != 0) {
                // Alpha's reference ends in a zero byte, which would otherwise end the group
                // early.
                if (text[p] == glyphref) {
                    p += reflength(text, p);
                    continue;
                }
                if (text[p] == '{') ++level;
                if (text[p] == '}' && --level == 0) break;
                ++p;
            }
            if (p < text.size() && text[p] == '}') {
                argend = p;
                closeend = p + 1;
            } else {
                // Unclosed: the group runs to the end of the text and is closed
                // there, so that no byte of it is lost.
                argend = closeend = p;
            }
            // The group is converted in a copy, so its growth can't disturb the positions held
            // here. At the nesting limit it is still framed, with its contents unconverted.
            std::string content = text.substr(open, argend - open);
            if (nesting < maxnesting) scriptsat(content, inner, newbaseline, smaller, nesting + 1);
            std::string replaced =
                sizesequence(smaller, newbaseline) + content + sizesequence(size, baseline);
            text.replace(i, closeend - i, replaced);
            // Skips the whole replacement: its nested scripts are done, and a closing sequence for
            // size 256 holds a zero byte that would stop the loop.
            i += replaced.size();
            continue;
        }
        if (isletter(first)) {
            argend = arg;
            while (argend < text.size() && isletter(text[argend])) ++argend;
        } else if (isdigit(first)) {
            argend = arg;
            while (argend < text.size() && isdigit(text[argend])) ++argend;
        } else if (first == glyphref) {
            argend = refrun(text, arg);
        } else {
            argend = arg + 1;
        }
        const std::string closing = sizesequence(size, baseline);
        // The closing sequence goes in first, while argend is still a valid position; the opening
        // one then shifts everything behind the marker.
        text.insert(argend, closing);
        const std::string opening = sizesequence(smaller, newbaseline);
        text.replace(i, 1, opening);
        // One marker byte is gone and two sequences were added. For "x^2", argend is 3, so i
        // becomes 3 - 1 + 6 + 6 = 14, the new length.
        i = argend - 1 + opening.size() + closing.size();
    }
}

}  // namespace

std::size_t textend(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] != 0) {
        if (text[pos] == glyphref)
            pos += glyphreflength;
        else if (text[pos] == controlseq)
            pos += controlseqlength;
        else
            ++pos;
    }
    // A sequence cut short by the end of the text carries pos past it, hence the clipping.
    return std::min(pos, text.size());
}

std::string& greeknames(std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] != 0) {
        const GreekName* g = findname(text, i);
        if (!g) {
            ++i;
            continue;
        }
        const bool capital = text[i] >= 'A' && text[i] <= 'Z';
        text.replace(i, std::string_view(g->name).size(),
                     glyphreference(capital ? g->capital : g->code));
        i += glyphreflength;
    }
    return text;
}

void scripts(std::string& text, int depth, std::int16_t baseline, std::uint16_t size) {
    scriptsat(text, depth, baseline, size, 0);
}

std::string& markup(std::string& text, int depth) {
    text.resize(textend(text, 0));
    // Names go first: scripts writes sequences with zero bytes, at which greeknames would stop,
    // and it needs the references in place to take a run of Greek letters as one argument.
    greeknames(text);
    scripts(text, depth, 0, 256);
    return text;
}

}  // namespace text
