// Per-glyph restyling operations used to derive fonts for other sizes: copy,
// resample, embolden, shear and crop. Each replaces the glyph in one slot of a
// font with a new one; none touches the font's metrics.
//
// All of them assume the palettised 8-bit display: a glyph's pixels are looked up
// in display::paletteentries to get an ink intensity between 0 and 1, the work
// is done on those intensities, and the result is stored as the grey ramp's
// indexes 16..39. Glyph codes outside 0..511 are
// ignored. New sizes are capped at 255 x 255 (the size fields are one byte).
#pragma once

#include <cstdint>
#include <vector>

#include "text/font.h"

namespace text {

// Intensity of each pixel (rows top to bottom): 0 for 255 (transparent), else
// (3 red + 5 green + 2 blue) / 2550 of the palette entry in force.
std::vector<float> glyphintensity(const std::uint8_t* pixels, int width, int height);

// Grey-ramp index of an intensity: 16 + floor(23.9 v), v clamped to 0..1 first.
std::uint8_t greylevel(float v);

// First restyling step: the target takes the base's glyph for the code as it is.
// A font that is its own base is left alone.
void copyglyph(const Font& base, int code, Font& target);

// Resamples the glyph by the factors (new size floor(size x factor) + 1): by area
// when shrinking (digits and Greek letters brightened by a gamma of 5/9), by
// threshold with 3 x 3 supersampled edges when enlarging; mixed factors run as
// two passes. Factors that are not positive leave the glyph as it is.
void scaleglyph(Font& font, int code, float sx, float sy);

// Widens (boldness > 0) or thins (< 0) strokes horizontally by maxwidth x boldness
// pixels.
void boldglyph(Font& font, int code, float boldness);

// Shears the glyph by skew pixels per row (positive leans right).
void skewglyph(Font& font, int code, float skew);

// Makes pixels of intensity at most the threshold transparent and trims empty
// columns (right, then left) and empty bottom rows; the top rows are never
// removed and the glyph never shrinks below 1 x 1.
void cropglyph(Font& font, int code, float threshold);

}  // namespace text
