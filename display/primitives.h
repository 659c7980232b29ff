// Primitive slots chosen once per pixel depth, clearing of the bank, and the
// raster primitives. Coordinates are pixels from the top-left corner of shad, y
// downwards; everything clips to columns 0..screenwidth-1 and rows
// 0..screenheight-1. Colours are palette indexes in 8-bit mode, 0xRRGGBB otherwise.
#pragma once

#include <cstdint>

namespace display {

using PutPixelFn = void (*)(std::int32_t x, std::int32_t y, std::int32_t colour);
using GetPixelFn = std::int32_t (*)(std::int32_t x, std::int32_t y);
// Sprite image: width byte, height byte, rows top to bottom.
using SpriteFn = void (*)(std::int32_t x, std::int32_t y, const std::uint8_t* image);
using RectFn = void (*)(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::int32_t colour);

// Slots, filled by installprimitives for bytesperpixel 1, 3 or 4.
inline PutPixelFn putpixel = nullptr;        // one pixel, clipped (x, y compared unsigned)
inline GetPixelFn getpixel = nullptr;        // the pixel, or -1 outside the bank
inline SpriteFn wrapsprite = nullptr;        // sprite with wrap-around
inline SpriteFn clipsprite = nullptr;        // sprite clipped to the bank
inline RectFn fillrect = nullptr;            // filled rectangle, clipped
inline RectFn rectoutline = nullptr;         // rectangle outline, clipped
inline PutPixelFn putscreenpixel = nullptr;  // as putpixel, on the locked primary
inline GetPixelFn getscreenpixel = nullptr;  // as getpixel, on the locked primary

// Fills the eight slots for the current bytesperpixel (1, 3 or 4); any other depth
// leaves them as they were.
void installprimitives();

// Sets every byte of shad (shadpitch x screenheight bytes) to the low byte of value.
void clearshad(std::int32_t value);

// Raster primitives (float coordinates are pixel positions, truncated toward zero).
void line(float x1, float y1, float x2, float y2, std::int32_t colour);
void circle(float cx, float cy, float radius, std::int32_t colour);                 // outline only
void hspan(std::int32_t xa, std::int32_t xb, std::int32_t y, std::int32_t colour);  // [min, max)
void filltriangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                  std::int32_t x3, std::int32_t y3, std::int32_t colour);

}  // namespace display
