// Blended writers: the routines that mix glyph images and single pixels into the
// shad bank, one family per pixel format, selected by the blend mode.
//
// Slots are plain function pointers, null until installed; callers call them
// without regard to depth or mode. Coordinates are pixels from the top-left
// corner of shad, y downwards. Colours: a palette index in the 8-bit mode (its
// low byte; 255 is looked up as blend::index255), 0xRRGGBB in true colour (low
// byte to each pixel's first byte).
//
// Sprite: byte 0 width w, byte 1 height h, then w x h pixels row by row. 8-bit
// mode: palette indexes, 255 transparent, and in modes 2..4 also 0. True colour:
// three bytes per pixel in the bank's byte order, (0x56, 0x34, 0x12) transparent.
// The sprite is only read; the caller owns it.
//
// Modes (blendmode): 1 tinted copy, 2 multiply, 3 screen (the start value), 4 cover.
#pragma once

#include <cstdint>

#include "display/primitives.h"

namespace blend {

using GlyphWriterFn = void (*)(std::int32_t x, std::int32_t y, const std::uint8_t* sprite,
                               std::int32_t colour);
using PixelWriterFn = display::PutPixelFn;  // (x, y, colour)

// Draws a whole sprite at (x, y) in the current mode. A negative x gains the
// screen width and a negative y the screen height, once; rows run on linearly
// past the right edge into the next bank row, and a row that would start beyond
// the bank is moved up by screen height - 1 rows. Nothing is written outside the bank.
inline GlyphWriterFn glyphwriter = nullptr;
// Blends one already tinted pixel value into (x, y) in the current mode. In modes 2
// and 3 positions outside the screen are ignored (and colour 0 in mode 3); modes 1
// and 4 use the display's putpixel as installed when the mode was set.
inline PixelWriterFn pixelwriter = nullptr;
// Multiplies / screens one pixel of the bank with a colour; no bounds check.
inline PixelWriterFn multiplypixel = nullptr;
inline PixelWriterFn screenpixel = nullptr;

inline std::int32_t blendmode = 3;

// Installs multiplypixel and screenpixel for display::bytesperpixel (1, 3 or 4;
// any other depth leaves them), then setblendmode(blendmode).
void installblendwriters();
// Fills glyphwriter and pixelwriter for the mode (1..4) and stores the mode; any
// other value is stored but changes no slot.
void setblendmode(std::int32_t mode);

}  // namespace blend
