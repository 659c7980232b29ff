// Blended writers: the routines that mix glyph images and single pixels into the
// shad bank, one family per pixel format, selected by the blend mode.
//
// The slots are plain function pointers, null until installed, so that text and
// plot code can call them the same way whatever the depth and mode. Positions
// are shad pixels, (0, 0) top left. In 8-bit mode only the colour's low byte
// counts, and 255, which the mix tables lack, is read as blend::index255; in
// true colour the value is 0xRRGGBB, its low byte going to a pixel's first byte.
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

// Mixes a complete sprite into shad with its top-left pixel at (x, y). Negative
// coordinates wrap once round to the far edge. A row is written as one run of
// bytes, so one that is too long spills into the start of the next bank row, and
// a row that would fall below the bank is lifted by screen height - 1 rows; no
// byte outside the bank is ever touched.
inline GlyphWriterFn glyphwriter = nullptr;
// Mixes a single pixel whose colour is already tinted into (x, y), as the glyph
// writer would. The multiply and screen modes skip positions off the screen (and
// screening skips colour 0, which would change nothing); the copy and cover modes
// hand the pixel to the putpixel that was installed when the mode was chosen.
inline PixelWriterFn pixelwriter = nullptr;
// The single-pixel mixes the writers above are built on. They trust the caller
// to have clipped (x, y) to the bank.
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
