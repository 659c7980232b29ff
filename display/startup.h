// Opening the display: the window, the choice and setting of the display mode,
// the primary surface, the palette object of 8-bit mode, the banks shad and
// back, and giving all of it back.
//
// Failures of the platform go through checkdd (display/errorlog.h) with a
// context text naming the step; most are fatal. The display owns every platform
// object below; callers never release them.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace display {

// The platform in use. The first call makes the backend of the library the
// program links (platform::makebackend) unless usebackend installed one.
platform::Backend& backend();
// Installs a backend before the display is opened (tests and benchmarks choose
// a configured headless one this way). The display globals must not refer to
// objects of a previous backend.
void usebackend(std::unique_ptr<platform::Backend> replacement);

// Platform objects of the display; none (false) until made.
inline platform::Window window = platform::Window::none;
inline bool displayobject = false;  // the display object of the backend exists
inline platform::Surface primarysurface = platform::Surface::none;
inline platform::Surface shadsurface = platform::Surface::none;
inline platform::Surface backsurface = platform::Surface::none;
inline platform::Palette paletteobject = platform::Palette::none;

// Largest mode seen by the running mode search (see considermode).
inline std::uint32_t bestwidth = 0;
inline std::uint32_t bestheight = 0;

// Opens the display. width x height in pixels (on a real screen an ordinary
// window of that size), or 0 x 0 for the largest mode over the whole screen;
// caption is the window title; depth 1 asks for 8-bit palettised colour with the
// default palette, any other value for true colour (3 or 4 bytes per pixel as
// the display allows); twobanks nonzero makes back as well as shad. On return
// shad is locked and clear, the primitive slots are installed and the screen
// shows colour 0 - unless the size came out as 0 in either direction, in which
// case the window exists and nothing else is opened (screenwidth tells).
void startgraphics(std::int32_t width, std::int32_t height, const char* caption, std::int32_t depth,
                   std::int32_t twobanks);

// Makes the program's window (class "ruzivavo") and hides the pointer; sets
// screenwidth and screenheight to the size given. Fatal on failure.
platform::Window makewindow(std::int32_t width, std::int32_t height, const char* caption);

// Finds the widest mode (ties: the tallest), sets it at the depth and writes
// its size through the pointers that are not null. Fatal when that mode cannot
// be set or when the platform reports no mode at all.
void choosemode(std::int32_t* width, std::int32_t* height, std::int32_t depth);

// Mode search step: keeps the mode in bestwidth x bestheight when it is wider,
// or as wide and taller; the depth plays no part. Always continues (true).
bool considermode(const platform::DisplayMode& mode, void* context);

// Sets the mode: depth 1 at 8 bits with a new palette object made from
// paletteentries (bytesperpixel becomes 1); otherwise at 24 bits, else 32 bits
// (bytesperpixel 3 or 4). Failures are logged; returns 1 on success, 0 on failure.
std::int32_t trymode(std::int32_t width, std::int32_t height, std::int32_t depth);

// Display object, exclusive full-screen use, the mode (screenwidth x
// screenheight at the depth), the primary surface, and in 8-bit mode the
// palette on the primary.
void directxsetup(std::int32_t depth);

// Makes and locks shad (shadpixels, shadpitch), with the palette in 8-bit mode.
void makebank();
// The same for shad and back (backpixels, backpitch).
void makebanks();
// directxsetup with bytesperpixel, then makebanks when twobanks is set, else makebank.
void setupsurfaces();

// Restores the surface if the platform reports it lost. Fatal if that fails.
void ddunlosesurface(platform::Surface surface);

// Releases the primary, shad, back, the palette object and the display object,
// in that order, each only if held. shadpixels and backpixels become null.
void releasedirectx();

}  // namespace display
