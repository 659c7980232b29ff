// Presenting shad on the screen, and the input state that the message pump fills.
//
// A frame is drawn into shad, shown and wiped by showandclear, and followed by
// dealwithmessages, the one place where the keyboard and mouse state below is
// updated, so that a frame sees steady input from start to end.
#pragma once

#include <array>
#include <cstdint>

namespace display {

// Two keyboard states, one byte per virtual-key code (the Windows numbering the
// whole program uses): 0x80 means down, and bit 0 toggles with each press. keys
// comes from the latest dealwithmessages and oldkeys from the call before, so a
// key that went down since then has 0x80 in keys and not in oldkeys.
inline std::array<std::uint8_t, 256> keys{};
inline std::array<std::uint8_t, 256> oldkeys{};

// Pointer position of the latest mouse message, screen pixels from the top-left
// corner, as unsigned 16-bit values 0..65535.
inline std::int32_t mousex = 0;
inline std::int32_t mousey = 0;
// Buttons down at the latest mouse message, 1 for left and 2 for right; kept 0
// while buttonlatch is set.
inline std::int32_t mousebuttons = 0;
// A button still down from whatever started the program must not count as a
// click, so buttons are ignored until a mouse message shows none down.
inline std::int32_t buttonlatch = 1;

// Copies shad to the screen. shad is unlocked for the copy and locked again, so
// shadpixels and shadpitch may change. Does nothing while no display is open.
void showshad();

// Ends a frame: shows shad, then fills it with the value so that the next frame
// is drawn from scratch.
void showandclear(std::int32_t value);

// Fills shad with the value and shows it, leaving shad filled too: a blank
// screen, as wanted before the first real frame.
void clearscreen(std::int32_t value);

// Handles the pending window messages and takes a new keyboard snapshot
// (oldkeys = keys, keys = now). While the window is minimised it keeps the banks
// and palette as copies and waits; on restore it rebuilds the display with them.
// Returns 1 when a quit request arrived, else 0.
std::int32_t dealwithmessages();

}  // namespace display
