// Drawing encoded text into the shad bank with the current font.
//
// Encoded text (as markup makes it): bytes are glyph codes, except
//   0                 end of the text (also the end of the string_view)
//   2, hi, lo         glyph code hi x 256 + lo
//   5, kind, 4 bytes  control sequence, value little-endian: kind 0 colour,
//                     kind 1 pen x, kind 2 size (unsigned 16-bit, 1/256 of the
//                     starting style) then baseline (signed 16-bit, 1/256 of the
//                     base font's maxheight, upwards); other kinds are ignored
//   10                line end: back to the start x, lineheight + 1 rows down
// A sequence cut short by the end of the text ends the text. Glyph codes of 512
// and above draw nothing and do not advance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace text {

// Letter spacing factor, single precision: every advance gains
// floor(currentrefwidth x letterspacing + 0.5) pixels (50 gives 6, not 7).
inline constexpr float letterspacing = 0.13f;

// The spacing added to every advance for the current font's refwidth.
int spacingpixels();

// Draws the text with its top line at pen y, starting at pen x (pixels, origin
// top-left of shad), in the colour (8-bit mode: palette index; its low byte is
// used, 255 as blend::index255). wrapedge 0 never wraps; otherwise a space whose
// following word would end beyond wrapedge becomes a line break. Glyphs wholly
// inside the screen go to blend::glyphwriter, glyphs across its edge pixel by
// pixel to blend::pixelwriter. The font current at entry is current again at the
// end. Draws nothing when no font is current.
void drawtext(int x, int y, int wrapedge, std::string_view text, std::int32_t colour);
// A null text is drawn as "NULL?".
void drawtext(int x, int y, int wrapedge, std::nullptr_t, std::int32_t colour);

// Width in pixels of the text up to its first line end, counting plain glyphs
// (bytes 8 and above) of the current font; 10 when no font is current.
int textwidth(std::string_view text);

}  // namespace text
