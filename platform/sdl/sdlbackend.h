// The backend on a real screen, through SDL2.
//
// The window covers the whole screen (desktop full screen, or full screen at the
// mode set when that differs from the desktop). A window asked for with a nonzero
// size is instead an ordinary window of that size; its size is then the only
// display mode there is, and exclusive use leaves the screen alone. Display
// depths are emulated: a bank of 8 bits is an SDL INDEX8 surface, 24 bits a BGR24 surface and 32
// bits an XRGB8888 surface, and presenting converts the bank to the window's
// own format, in 8-bit mode through the palette attached to the primary. Every
// listed screen size can therefore be set at 8, 24 or 32 bits. Surfaces are
// never lost. Mouse positions are window pixels, which are screen pixels since
// the window starts at (0, 0) and covers the screen.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace platform::sdl {

// A new SDL backend. The video subsystem starts on first use (registerclass or
// createdisplay) and everything SDL holds is given back when the backend is
// destroyed. One SDL backend at a time per process.
std::unique_ptr<Backend> create();

}  // namespace platform::sdl
