// Presenting shad on the screen, and the input state that the message pump fills.
//
// The frame loop draws into shad, calls showandclear to show it and start the
// next frame from a clear bank, then dealwithmessages to collect input. Input
// state changes only inside dealwithmessages.
#pragma once

#include <array>
#include <cstdint>

namespace display {

// Keyboard snapshots indexed by Windows virtual-key code: bit 7 set while the key
// is down, bit 0 flips on every press. keys is the snapshot of the latest
// dealwithmessages, oldkeys the one before it, so "pressed since the last frame"
// is (keys[k] & 0x80) && !(oldkeys[k] & 0x80).
inline std::array<std::uint8_t, 256> keys{};
inline std::array<std::uint8_t, 256> oldkeys{};

// Pointer position of the latest mouse message, screen pixels from the top-left
// corner, as unsigned 16-bit values 0..65535.
inline std::int32_t mousex = 0;
inline std::int32_t mousey = 0;
// Bit 0: left button down, bit 1: right button down, as of the latest mouse
// message, but only once buttonlatch has been cleared.
inline std::int32_t mousebuttons = 0;
// Starts set so that a button held when the program starts is ignored; cleared
// by the first mouse message with no button down.
inline std::int32_t buttonlatch = 1;

// Copies shad to the screen. shad is unlocked for the copy and locked again, so
// shadpixels and shadpitch may change. Does nothing while no display is open.
void showshad();

// showshad, then clearshad with the value (the per-frame call; the viewer passes 0).
void showandclear(std::int32_t value);

// clearshad with the value, then showandclear with it: the screen and shad both
// end up cleared.
void clearscreen(std::int32_t value);

// Handles the pending window messages and takes a new keyboard snapshot
// (oldkeys = keys, keys = now). While the window is minimised it keeps the banks
// and palette as copies and waits; on restore it rebuilds the display with them.
// Returns 1 when a quit request arrived, else 0.
std::int32_t dealwithmessages();

}  // namespace display
