// Display state shared by the whole display layer and by everything that draws.
//
// The drawing bank "shad" is a system-memory pixel buffer of screenwidth x
// screenheight pixels that stays locked (its address valid) except while a frame
// is being presented. Pixel (x, y), origin top-left, y downwards, starts at
// shadpixels + y * shadpitch + x * bytesperpixel. The display owns the bank;
// callers only write into it.
#pragma once

#include <cstdint>

namespace display {

inline std::int32_t screenwidth = 0;    // pixels; right clip bound of every primitive
inline std::int32_t screenheight = 0;   // pixels; bottom clip bound
inline std::int32_t bytesperpixel = 0;  // 1 (8-bit palettised), 3 (24-bit) or 4 (32-bit)
inline std::uint8_t twobanks = 0;       // nonzero: the bank "back" exists as well

inline std::uint8_t* shadpixels = nullptr;  // first pixel of shad while locked
inline std::int32_t shadpitch = 0;          // bytes from one row of shad to the next
inline std::uint8_t* backpixels = nullptr;  // first pixel of back while locked
inline std::int32_t backpitch = 0;

// The primary (visible) surface while it is locked; null otherwise. Only the
// putscreenpixel and getscreenpixel slots use it, and nothing in the program
// locks the primary, so normally these stay null and 0.
inline std::uint8_t* screenpixels = nullptr;
inline std::int32_t screenpitch = 0;

}  // namespace display
