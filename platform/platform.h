// The window system and display driver as the display layer sees them.
//
// One abstract Backend offers the few operations the display needs: a window
// over the whole screen, the list of display modes and setting one, 256-entry
// palettes, system-memory pixel banks that can be locked for direct writes,
// copying a bank to the screen, surfaces that may be reported lost and restored,
// a message queue with mouse input and quit requests, a keyboard snapshot, a
// minimised state, a modal message box and the local time.
//
// Two backends implement it: platform/sdl (a real screen) and platform/headless
// (memory only, scriptable, for tests and benchmarks). A program links exactly
// one backend library; each provides makebackend(). Each also has its own named
// factory so that one test program can hold both.
//
// Conventions:
// - Operations that can fail return a Result: 0 on success, otherwise one of the
//   result codes below (the codes the display's error texts know by name).
// - Objects are named by handles; the value none (0) never names an object. A
//   handle stays valid until released, or until releasedisplay, which destroys
//   every surface and palette made since createdisplay.
// - Coordinates are pixels from the top-left corner of the screen, y downwards.
// - Single-threaded: call everything from the thread that made the backend.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace platform {

using Result = std::uint32_t;

// Result codes. 0x8876xxxx are display-driver codes, the others general ones.
inline constexpr Result ok = 0;
inline constexpr Result err_generic = 0x80004005;
inline constexpr Result err_unsupported = 0x80004001;
inline constexpr Result err_outofmemory = 0x8007000E;
inline constexpr Result err_invalidparams = 0x80070057;
inline constexpr Result err_invalidobject = 0x88760082;
inline constexpr Result err_invalidmode = 0x88760078;
inline constexpr Result err_invalidpixelformat = 0x88760091;
inline constexpr Result err_nocooperativelevelset = 0x887600D4;
inline constexpr Result err_noexclusivemode = 0x887600E1;
inline constexpr Result err_cantlocksurface = 0x887601B3;
inline constexpr Result err_surfacebusy = 0x887601AE;
inline constexpr Result err_surfacelost = 0x887601C2;
inline constexpr Result err_unsupportedmode = 0x8876024E;
inline constexpr Result err_notpalettized = 0x8876024D;
inline constexpr Result err_nohwnd = 0x88760239;
inline constexpr Result err_notlocked = 0x88760248;
inline constexpr Result err_directdrawalreadycreated = 0x88760232;
inline constexpr Result err_primarysurfacealreadyexists = 0x88760234;

enum class Window : std::uint32_t { none = 0 };
enum class Surface : std::uint32_t { none = 0 };
enum class Palette : std::uint32_t { none = 0 };

// One entry of a 256-colour palette, in this byte order.
struct PaletteEntry {
    std::uint8_t red, green, blue, flags;
};
inline constexpr int palettesize = 256;

struct DisplayMode {
    std::int32_t width, height;  // pixels
    std::int32_t bitsperpixel;   // 8, 16, 24 or 32
};

// Called once per mode by enumdisplaymodes; return true to go on, false to stop.
using ModeCallback = bool (*)(const DisplayMode& mode, void* context);

enum class SurfaceKind {
    primary,       // the visible screen, at the size of the display mode in force
    systemmemory,  // an off-screen bank in ordinary memory, in the display's format
};
struct SurfaceDescription {
    SurfaceKind kind;
    std::int32_t width, height;  // pixels; ignored for the primary
};

// Where a locked bank's pixels are: pixel (x, y) starts at
// pixels + y * pitch + x * bytesperpixel. Valid until the bank is unlocked.
struct LockedSurface {
    std::uint8_t* pixels;
    std::int32_t pitch;          // bytes per row, at least width * bytesperpixel
    std::int32_t bytesperpixel;  // 1 (palette indexes), 3 or 4 (blue, green, red[, unused])
};

enum class MessageKind {
    mouse,  // pointer moved or a button changed: x, y and buttons are set
    quit,   // the user or the system asks the program to end
    other,  // anything else (window changes); needs no handling
};
struct Message {
    MessageKind kind;
    std::int32_t x, y;      // mouse: pointer position in screen pixels
    std::uint32_t buttons;  // mouse: bit 0 left, bit 1 right button down after the event
};

struct LocalTime {
    std::int32_t year;                  // e.g. 2008
    std::int32_t month;                 // 1..12
    std::int32_t day;                   // 1..31
    std::int32_t hour, minute, second;  // 24-hour clock
};

class Backend {
  public:
    virtual ~Backend() = default;

    // --- Window system ---

    // Prepares the window system for a window class of this name. false on failure.
    virtual bool registerclass(const char* classname) = 0;
    // Makes the program's borderless window at (0, 0) with the caption as its
    // title; it covers the whole screen once a display mode is set. A backend may
    // instead make an ordinary window of width x height pixels when both are
    // nonzero, whose size then stands for the screen. none on failure.
    virtual Window createwindow(const char* classname, const char* caption, std::int32_t width,
                                std::int32_t height) = 0;
    virtual void showcursor(bool show) = 0;
    // Minimises the window (it becomes iconic until the user restores it).
    virtual void closewindow(Window window) = 0;
    virtual bool isiconic(Window window) = 0;
    // Takes the next waiting message off the queue; false when none is waiting.
    virtual bool peekmessage(Message& message) = 0;
    // Puts a quit request on the queue.
    virtual void postquitmessage() = 0;
    // The keyboard now, 256 bytes by Windows virtual-key code: bit 7 set while
    // the key is down, bit 0 flipped by every press. A key pressed since the
    // previous call counts as down even if it has been released again, so a tap
    // shorter than the time between two calls is seen once.
    virtual void keyboardstate(std::span<std::uint8_t, 256> keys) = 0;
    virtual void sleep(std::uint32_t milliseconds) = 0;
    // Shows a modal error notice and waits until the user has dismissed it.
    virtual void messagebox(const char* text, const char* caption) = 0;
    virtual LocalTime localtime() = 0;
    // A screen reached through a connection (an X server) can vanish for good;
    // nothing can then be shown or given back. The backend prints one line on
    // standard error, passes the same text to this handler (which must not use
    // the backend) and ends the process at once with a failure status, without
    // the exit handlers that would wait on the dead connection. Backends that
    // cannot lose their screen never call it.
    using ScreenLost = void (*)(const char* text);
    virtual void onscreenlost(ScreenLost handler) { (void)handler; }

    // --- Display driver ---

    // Makes the display object that everything below needs.
    virtual Result createdisplay() = 0;
    // Destroys the display object with every surface and palette made from it,
    // and gives the screen back to the desktop. Harmless when none exists.
    virtual void releasedisplay() = 0;
    // Normal (window none allowed) or exclusive full-screen use of the display.
    virtual Result setcooperativelevel(Window window, bool exclusive) = 0;
    // Reports every available mode of every depth to the callback.
    virtual Result enumdisplaymodes(ModeCallback callback, void* context) = 0;
    // Puts the screen into this mode; banks made afterwards take its format.
    virtual Result setdisplaymode(std::int32_t width, std::int32_t height,
                                  std::int32_t bitsperpixel) = 0;

    virtual Result createpalette(std::span<const PaletteEntry, palettesize> entries,
                                 Palette& palette) = 0;
    virtual Result getpaletteentries(Palette palette,
                                     std::span<PaletteEntry, palettesize> entries) = 0;
    virtual Result setpaletteentries(Palette palette,
                                     std::span<const PaletteEntry, palettesize> entries) = 0;
    virtual void releasepalette(Palette palette) = 0;

    virtual Result createsurface(const SurfaceDescription& description, Surface& surface) = 0;
    // Attaches the palette (none detaches) to a surface of the display.
    virtual Result setpalette(Surface surface, Palette palette) = 0;
    // Locks a bank (not the primary) for direct pixel access.
    virtual Result lock(Surface surface, LockedSurface& locked) = 0;
    virtual Result unlock(Surface surface) = 0;
    // ok while the surface's memory is intact, err_surfacelost once it is lost.
    virtual Result islost(Surface surface) = 0;
    // Brings a lost surface back (its pixels are then undefined).
    virtual Result restore(Surface surface) = 0;
    // Copies the rectangle (0, 0, width, height) of an unlocked bank to (0, 0)
    // of the primary and shows it; in 8-bit mode through the primary's palette.
    virtual Result blit(Surface primary, Surface source, std::int32_t width,
                        std::int32_t height) = 0;
    virtual void releasesurface(Surface surface) = 0;
};

// The backend of the program, from whichever backend library it links.
std::unique_ptr<Backend> makebackend();

}  // namespace platform
