// Text styles: finding or deriving the font for a requested FontStyle (a base
// font plus size factors, skew and boldness), and the restyling work loop that
// rebuilds a derived font's glyphs through the glyph transforms.
#pragma once

#include <cstdint>

#include "text/font.h"

namespace text {

// Index into the font table where restyle resumes; persists between runs.
inline std::uint32_t restylecursor = 0;

// Makes a font for the style current and records the style as currentstyle.
// Does nothing when the style equals currentstyle byte for byte.
void setstyle(const FontStyle& style);

// The font of the table most like the style if it scores above 0 (later fonts win
// ties), else a new font derived from the base and restyled completely before it
// is returned. Null when the style has no base font.
Font* stylefont(const FontStyle& style);

// Likeness of a candidate style to a request: 1 for the same size, skew and
// boldness, lower the further apart (size in 5 % steps or half pixels of the
// base font's widest/tallest glyph, whichever is smaller); -1000 for another base.
float stylescore(const FontStyle& request, const FontStyle& candidate);

// Runs the pending restyling steps of every font in the table until all are complete.
void restyle();

}  // namespace text
