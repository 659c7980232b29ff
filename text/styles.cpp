/*
 * Answers a request for a style with a font already in the table if one is near enough, and
 * otherwise copies a font and rebuilds its glyphs. The rebuilding loop goes round the table one
 * small step at a time until a whole round finds nothing to do. Progress lives in each font's own
 * style record, as a count of finished glyphs and the stage of the current one, so unfinished work
 * is found without a queue.
 */
#include "text/styles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/timer.h"
#include "foundation/util.h"
#include "text/glyphtransforms.h"

namespace text {

namespace {

// Scores are single-precision throughout, so that a boldness difference of
// 0.02f is exactly one unit and scores exactly 0.
constexpr float otherbasescore = -1000.0f;
constexpr float sizestep = 0.0487901642f;  // ln 1.05
constexpr float sizepixel = 0.5f;
constexpr float boldnessunit = 0.02f;
constexpr float skewunit = 0.05f;
constexpr float cropthreshold = 0.25f;
constexpr std::int32_t metricsrefresh = 32;
constexpr double restyledeadline = 9e99;  // seconds of timenow: run to completion
constexpr std::int32_t glyphstride = 81;  // odd, so every code is visited once

// Distance of two factors in 5 % steps or in half pixels of a size, whichever is smaller.
float factordistance(float requested, float candidate, int size) {
    // With size 8, 1.1 against 1.0 is 1.95 steps but 1.6 half pixels, so the result is 1.6. The
    // logarithm needs both factors above zero.
    const float steps = std::fabs(std::log(requested / candidate)) / sizestep;
    const float pixels = std::fabs(float(size) * requested - float(size) * candidate) / sizepixel;
    return std::min(steps, pixels);
}

void appendfactor(std::string& name, const char* label, float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, ":%s=%g", label, double(value));
    name += buffer;
}

// One restyling step on glyph g of the font.
void restylestep(Font& font, int g) {
    const FontStyle& s = font.style;
    // Each stage works on the result of the one before, beginning with a fresh copy from the base;
    // neutral values skip their transform.
    switch (s.stage) {
        case 0:
            if (s.base) copyglyph(*s.base, g, font);
            if (s.width != 1.0f || s.height != 1.0f) scaleglyph(font, g, s.width, s.height);
            break;
        case 1:
            if (s.boldness != 0.0f) boldglyph(font, g, s.boldness);
            break;
        case 2:
            if (s.skew != 0.0f) skewglyph(font, g, s.skew);
            break;
        case 3:
            cropglyph(font, g, cropthreshold);
            break;
        default:
            break;
    }
}

}  // namespace

float stylescore(const FontStyle& r, const FontStyle& c) {
    if (!r.base || r.base != c.base) return otherbasescore;
    const float dw = factordistance(r.width, c.width, r.base->maxwidth);
    const float dh = factordistance(r.height, c.height, r.base->maxheight);
    // The distances add up: a skew off by 0.025 and a width distance of 0.5 give 1 - (0.25 + 0.5)
    // = 0.25. stylefont reuses a font only above 0, so the sum must stay below 1.
    return 1.0f - (std::fabs(r.boldness - c.boldness) / boldnessunit + 0.5f * (dw + dh) +
                   std::fabs(r.skew - c.skew) / skewunit);
}

Font* stylefont(const FontStyle& request) {
    if (!request.base || !fonttable) return nullptr;
    float best = 0.0f;
    Font* chosen = nullptr;
    float bestcomplete = -1e20f;
    Font* source = request.base;
    for (std::int64_t i = std::int64_t(fontlist.count) - 1; i >= 0; --i) {
        Font* f = fonttable[i];
        const float s = stylescore(request, f->style);
        if (s > best) chosen = f, best = s;
        if (s > bestcomplete && f->style.done == glyphslots) source = f, bestcomplete = s;
    }
    if (chosen) return chosen;

    Font* base = source->style.base ? source->style.base : source;
    Font* font = copyfont(*base);
    font->style = request;
    // The request was copied whole, so any progress it carried is cleared; otherwise restyle could
    // skip glyphs.
    font->style.done = 0;
    font->style.stage = 0;
    if (request.width != 1.0f) appendfactor(font->name, "width", request.width);
    if (request.height != 1.0f) appendfactor(font->name, "height", request.height);
    if (request.boldness != 0.0f) appendfactor(font->name, "boldness", request.boldness);
    if (request.skew != 0.0f) appendfactor(font->name, "skew", request.skew);
    restyle();
    return font;
}

void setstyle(const FontStyle& style) {
    if (foundation::recordsequal(style, currentstyle)) return;
    Font* font = stylefont(style);
    if (!font) return;
    selectfont(font);
    // Records the request, not the style of the font found, so repeating it returns early even
    // when the match was only near.
    currentstyle = style;
}

void restyle() {
    if (fontlist.count == 0) return;
    double now = foundation::timenow();
    restylecursor %= fontlist.count;
    const std::uint32_t cyclestart = restylecursor;
    bool worked = false, finished = false;
    while (now < restyledeadline && !finished) {
        Font& font = *fonttable[restylecursor];
        FontStyle& s = font.style;
        if (s.done < glyphslots) {
            // Depends on done alone, so all four stages act on the same glyph; the order is 0, 81,
            // 162 and so on, wrapped at glyphslots.
            const int g = int((s.done * glyphstride) % glyphslots);
            restylestep(font, g);
            if (s.stage < 3) {
                ++s.stage;
            } else {
                s.stage = 0;
                ++s.done;
                if (s.done % metricsrefresh == 0) fontmetrics(font);
            }
            worked = true;
        }
        restylecursor = (restylecursor + 1) % fontlist.count;
        if (restylecursor == cyclestart) {
            // The round that did the last step still counts as worked, so one idle round follows
            // before the loop ends.
            if (!worked) finished = true;
            worked = false;
        }
        now = foundation::timenow();
    }
}

}  // namespace text
