/*
 * Implements the abstract Backend with SDL2. Video starts on first use, one window stands for the
 * screen, and drawing goes into off-screen banks that blit converts and copies to the window's
 * surface. Callers hold only numeric handles, which two maps resolve to SDL surfaces and palettes;
 * the display must exist before any can be made. The mode in force decides the format of new
 * banks, and a window of fixed size replaces mode switching altogether. Input takes two paths:
 * peekmessage drains SDL's queue for mouse and quit, while an event watch records key presses as
 * they are queued, for keyboardstate to merge with the keys held down.
 */
#include "platform/sdl/sdlbackend.h"

#include <SDL.h>

#include <cerrno>  // program_invocation_short_name

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <utility>

#include "platform/sdl/xconnection.h"
#include "platform/vkeys.h"

namespace platform::sdl {

namespace {

// The virtual-key code of a key by its position, and the generic code that goes
// down with it (Shift, Control, Alt), or 0.
std::pair<std::uint8_t, std::uint8_t> vkcodes(SDL_Scancode sc) {
    // Letters and digits follow the keyboard layout, as virtual keys do.
    const SDL_Keycode key = SDL_GetKeyFromScancode(sc);
    // SDL names letter keys by lower-case characters, virtual keys by upper-case ones. On a French
    // layout the key at the Q position yields 'a' and so returns 'A'.
    if (key >= 'a' && key <= 'z') return {static_cast<std::uint8_t>(key - 'a' + 'A'), 0};
    if (key >= '0' && key <= '9') return {static_cast<std::uint8_t>(key), 0};
    // Fallback by position for layouts whose key gives no Latin letter, such as a Cyrillic one;
    // without it those keys would have no code.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return {static_cast<std::uint8_t>('A' + (sc - SDL_SCANCODE_A)), 0};
    // Needed where the unshifted digit row gives other characters: the French '&' key still
    // returns '1'. SDL numbers the row 1 to 9 and then 0, so 0 has its own test.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return {static_cast<std::uint8_t>('1' + (sc - SDL_SCANCODE_1)), 0};
    if (sc == SDL_SCANCODE_0) return {'0', 0};
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return {static_cast<std::uint8_t>(vk_f1 + (sc - SDL_SCANCODE_F1)), 0};
    // The keypad digits run upwards from 1, so keypad 1 gives 0x61 and keypad 9 gives 0x69. Keypad
    // 0 comes after 9 in SDL's order and is handled in the switch.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return {static_cast<std::uint8_t>(0x61 + (sc - SDL_SCANCODE_KP_1)), 0};
    switch (sc) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return {vk_return, 0};
        case SDL_SCANCODE_ESCAPE:
            return {vk_escape, 0};
        case SDL_SCANCODE_BACKSPACE:
            return {vk_back, 0};
        case SDL_SCANCODE_TAB:
            return {vk_tab, 0};
        case SDL_SCANCODE_SPACE:
            return {vk_space, 0};
        case SDL_SCANCODE_CAPSLOCK:
            return {vk_capital, 0};
        case SDL_SCANCODE_LEFT:
            return {vk_left, 0};
        case SDL_SCANCODE_RIGHT:
            return {vk_right, 0};
        case SDL_SCANCODE_UP:
            return {vk_up, 0};
        case SDL_SCANCODE_DOWN:
            return {vk_down, 0};
        case SDL_SCANCODE_INSERT:
            return {vk_insert, 0};
        case SDL_SCANCODE_DELETE:
            return {vk_delete, 0};
        case SDL_SCANCODE_HOME:
            return {vk_home, 0};
        case SDL_SCANCODE_END:
            return {vk_end, 0};
        case SDL_SCANCODE_PAGEUP:
            return {vk_prior, 0};
        case SDL_SCANCODE_PAGEDOWN:
            return {vk_next, 0};
        case SDL_SCANCODE_LSHIFT:
            return {vk_lshift, vk_shift};
        case SDL_SCANCODE_RSHIFT:
            return {vk_rshift, vk_shift};
        case SDL_SCANCODE_LCTRL:
            return {vk_lcontrol, vk_control};
        case SDL_SCANCODE_RCTRL:
            return {vk_rcontrol, vk_control};
        case SDL_SCANCODE_LALT:
            return {vk_lmenu, vk_menu};
        case SDL_SCANCODE_RALT:
            return {vk_rmenu, vk_menu};
        case SDL_SCANCODE_LGUI:
            return {vk_lwin, 0};
        case SDL_SCANCODE_RGUI:
            return {vk_rwin, 0};
        case SDL_SCANCODE_KP_0:
            return {0x60, 0};
        case SDL_SCANCODE_KP_MULTIPLY:
            return {0x6A, 0};
        case SDL_SCANCODE_KP_PLUS:
            return {0x6B, 0};
        case SDL_SCANCODE_KP_MINUS:
            return {0x6D, 0};
        case SDL_SCANCODE_KP_PERIOD:
            return {0x6E, 0};
        case SDL_SCANCODE_KP_DIVIDE:
            return {0x6F, 0};
        // Punctuation goes by position, but only where the layout puts no plain letter or digit on
        // the key: the French M sits here and has already returned 'M'.
        case SDL_SCANCODE_SEMICOLON:
            return {0xBA, 0};
        case SDL_SCANCODE_EQUALS:
            return {0xBB, 0};
        case SDL_SCANCODE_COMMA:
            return {0xBC, 0};
        case SDL_SCANCODE_MINUS:
            return {0xBD, 0};
        case SDL_SCANCODE_PERIOD:
            return {0xBE, 0};
        case SDL_SCANCODE_SLASH:
            return {0xBF, 0};
        case SDL_SCANCODE_GRAVE:
            return {0xC0, 0};
        case SDL_SCANCODE_LEFTBRACKET:
            return {0xDB, 0};
        case SDL_SCANCODE_BACKSLASH:
            return {0xDC, 0};
        case SDL_SCANCODE_RIGHTBRACKET:
            return {0xDD, 0};
        case SDL_SCANCODE_APOSTROPHE:
            return {0xDE, 0};
        default:
            return {0, 0};
    }
}

// SDL has the middle button between left and right, so the right bit must move down from 4 to 2. A
// state of 5 (left and right) becomes 3, and a middle button is dropped.
std::uint32_t buttonbits(std::uint32_t sdlstate) {
    return ((sdlstate & SDL_BUTTON_LMASK) ? 1u : 0u) | ((sdlstate & SDL_BUTTON_RMASK) ? 2u : 0u);
}

// Unknown also serves setdisplaymode as its test for a usable depth, so mode_ holds only depths
// that have a format here and createsurface can rely on the result. A depth of 16 is turned down
// that way.
std::uint32_t bankformat(std::int32_t bitsperpixel) {
    switch (bitsperpixel) {
        case 8:
            return SDL_PIXELFORMAT_INDEX8;
        case 24:
            return SDL_PIXELFORMAT_BGR24;  // bytes blue, green, red
        case 32:
            return SDL_PIXELFORMAT_RGB888;  // 0x00RRGGBB: bytes blue, green, red, unused
        default:
            return SDL_PIXELFORMAT_UNKNOWN;
    }
}

// Owns the window and every SDL object behind the handles. Surfaces and palettes draw their ids
// from one counter, so a palette's handle never names a surface by accident.
class SdlBackend final : public Backend {
  public:
    SdlBackend() = default;
    ~SdlBackend() override {
        // The order matters: releasedisplay still looks at the window, and the event watch holds a
        // pointer to this object, so it has to be gone before the object is.
        releasedisplay();
        if (window_) SDL_DestroyWindow(window_);
        if (watching_) SDL_DelEventWatch(&SdlBackend::watch, this);
        if (video_) SDL_Quit();
    }
    // A copy would free the same SDL objects a second time, and the event watch knows only the
    // original's address.
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // SDL has no window classes, so the name is ignored and success means that video is running.
    bool registerclass(const char*) override { return startvideo(); }

    Window createwindow(const char*, const char* caption, std::int32_t width,
                        std::int32_t height) override {
        // One window per backend: a second call gets none and leaves the first window as it is.
        if (!startvideo() || window_) return Window::none;
        if (width > 0 && height > 0) {
            // An ordinary window of the size asked for, beside the user's other ones.
            window_ = SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, width, height, 0);
            if (!window_) return Window::none;
            // From here on a width above 0 in windowed_ tells the other methods that the size is
            // fixed and no mode may be switched. It is set only once the window exists.
            windowed_ = {width, height, 32};
            SDL_RaiseWindow(window_);
            return Window{1};
        }
        // Made at the desktop's size: without a window manager nobody else would
        // stretch a full-screen window over the screen.
        SDL_DisplayMode desktop{};
        // If the desktop's size cannot be read, the arguments stay, and at least one of them may
        // be 0 or less; the max calls below raise such a value to 1.
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            width = desktop.w;
            height = desktop.h;
        }
        window_ =
            SDL_CreateWindow(caption ? caption : "", 0, 0, std::max(width, 1), std::max(height, 1),
                             SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
        if (!window_) return Window::none;
        SDL_RaiseWindow(window_);
        // The handle only says that the window exists. The methods work on window_ and ignore the
        // value, except that setcooperativelevel compares it with none.
        return Window{1};
    }

    void showcursor(bool show) override {
        if (video_) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }

    void closewindow(Window) override {
        if (window_) SDL_MinimizeWindow(window_);
    }

    bool isiconic(Window) override {
        return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
    }

    bool peekmessage(Message& message) override {
        if (!video_) return false;
        SDL_Event e;
        if (!SDL_PollEvent(&e)) return false;
        // Events that get no case below still return true as "other", so a caller looping until
        // false empties the whole queue.
        message = {MessageKind::other, 0, 0, 0};
        switch (e.type) {
            case SDL_QUIT:
                message.kind = MessageKind::quit;
                break;
            case SDL_MOUSEMOTION:
                // A motion event carries the state of all buttons and so resets the tracked one. A
                // button event names just one button, which is why buttons_ must be kept between
                // events.
                buttons_ = buttonbits(e.motion.state);
                message = {MessageKind::mouse, e.motion.x, e.motion.y, buttons_};
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // Other buttons (middle, extra) leave the state alone.
                std::uint32_t bit = 0;
                if (e.button.button == SDL_BUTTON_LEFT) bit = 1;
                if (e.button.button == SDL_BUTTON_RIGHT) bit = 2;
                if (bit == 0) break;
                if (e.type == SDL_MOUSEBUTTONDOWN) {
                    buttons_ |= bit;
                } else {
                    buttons_ &= ~bit;
                }
                message = {MessageKind::mouse, e.button.x, e.button.y, buttons_};
                break;
            }
            default:
                break;
        }
        return true;
    }

    // The request goes to the end of SDL's queue, so peekmessage hands out the events already
    // waiting before it reports the quit.
    void postquitmessage() override {
        if (!video_) return;
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }

    void keyboardstate(std::span<std::uint8_t, 256> keys) override {
        std::fill(keys.begin(), keys.end(), 0);
        if (!video_) return;
        // Must come before the state is read: pumping updates SDL's key array and runs the watch
        // for new presses. The events stay queued for peekmessage.
        SDL_PumpEvents();
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        // A key tapped once between two snapshots reads 0x81 in the next one (down, toggled) and
        // 0x01 in the one after.
        for (int i = 0; i < 256; ++i) {
            // A key pressed and released again since the last snapshot counts as down
            // in this one, so a tap shorter than a frame is still seen once.
            keys[i] = toggles_[i] | (tapped_[i] ? keydown : 0);
            tapped_[i] = 0;
        }
        // Adds the keys held at this moment, whose press may lie many snapshots back. A code of 0
        // means no virtual key and is skipped, and vk_shift reads as down while either Shift key
        // is held.
        for (int sc = 0; sc < count; ++sc) {
            if (!state[sc]) continue;
            const auto [vk, generic] = vkcodes(static_cast<SDL_Scancode>(sc));
            if (vk) keys[vk] |= keydown;
            if (generic) keys[generic] |= keydown;
        }
    }

    void sleep(std::uint32_t milliseconds) override { SDL_Delay(milliseconds); }

    void messagebox(const char* text, const char* caption) override {
        // The notice must not sit behind a window that covers the screen.
        if (window_) SDL_HideWindow(window_);
        // If no box can be shown, the text still reaches the user on standard error.
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption ? caption : "", text ? text : "",
                                     nullptr) != 0) {
            std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        }
    }

    void onscreenlost(ScreenLost handler) override {
        // Kept because the handler may be set before video runs; startvideo then passes it on.
        // With video already running, the watch is set up again with the new handler.
        screenlost_ = handler;
        if (video_) watchconnection();
    }

    LocalTime localtime() override {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        // The C library counts years from 1900 and months from 0, so 108 and 0 become 2008 and 1.
        return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    }

    Result createdisplay() override {
        if (!startvideo()) return err_generic;
        // Calling this again while a display exists changes nothing and keeps the mode in force. A
        // new display starts at the window's fixed size or the desktop's, at 32 bits.
        if (!display_) {
            display_ = true;
            SDL_DisplayMode desktop{};
            if (windowed_.width > 0) {
                mode_ = windowed_;
            } else if (SDL_GetDesktopDisplayMode(displayindex(), &desktop) == 0) {
                mode_ = {desktop.w, desktop.h, 32};
            }
        }
        return ok;
    }

    void releasedisplay() override {
        // Clearing the maps makes every old handle invalid. nextid_ is not reset, so a stale
        // handle does not match an object made for a later display.
        for (auto& [id, s] : surfaces_) {
            if (s.bank) SDL_FreeSurface(s.bank);
        }
        surfaces_.clear();
        for (auto& [id, p] : palettes_) SDL_FreePalette(p.palette);
        palettes_.clear();
        // The desktop flag contains the plain full-screen bit plus one more, so masking with it
        // and comparing with the plain flag is true only after a real mode switch. A test for the
        // plain bit alone would also match a window at the desktop's own mode.
        if (display_ && window_ &&
            (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                SDL_WINDOW_FULLSCREEN) {
            // Give the desktop its own mode back.
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        display_ = exclusive_ = false;
    }

    Result setcooperativelevel(Window window, bool exclusive) override {
        if (!display_) return err_invalidobject;
        if (exclusive && (window == Window::none || !window_)) return err_nohwnd;
        exclusive_ = exclusive;
        // Exclusive use takes the screen at once, at the mode already in force. A window of fixed
        // size keeps its place.
        if (exclusive && windowed_.width == 0) applymode();
        return ok;
    }

    Result enumdisplaymodes(ModeCallback callback, void* context) override {
        if (!display_) return err_invalidobject;
        if (windowed_.width > 0) {
            // A fixed window offers its single size at each depth that bankformat knows: a 640 x
            // 480 window gives three calls.
            for (const std::int32_t bits : {8, 24, 32}) {
                if (!callback({windowed_.width, windowed_.height, bits}, context)) break;
            }
            return ok;
        }
        const int n = SDL_GetNumDisplayModes(displayindex());
        if (n < 0) return err_generic;
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m{};
            // A mode that cannot be read is left out; the rest are still reported.
            if (SDL_GetDisplayMode(displayindex(), i, &m) != 0) continue;
            if (!callback({m.w, m.h, static_cast<std::int32_t>(SDL_BITSPERPIXEL(m.format))},
                          context))
                break;
        }
        return ok;
    }

    Result setdisplaymode(std::int32_t width, std::int32_t height,
                          std::int32_t bitsperpixel) override {
        if (!display_) return err_invalidobject;
        // Both checks come before mode_ is changed, so a refused mode leaves the old one in force.
        // Banks made earlier keep the format they were made with.
        if (bankformat(bitsperpixel) == SDL_PIXELFORMAT_UNKNOWN) return err_unsupportedmode;
        if (!listed(width, height)) return err_unsupportedmode;
        mode_ = {width, height, bitsperpixel};
        if (window_ && windowed_.width == 0) applymode();
        return ok;
    }

    Result createpalette(std::span<const PaletteEntry, palettesize> entries,
                         Palette& palette) override {
        if (!display_) return err_invalidobject;
        SDL_Palette* p = SDL_AllocPalette(palettesize);
        if (!p) return err_outofmemory;
        const std::uint32_t id = nextid_++;
        // Stored before it is filled, because setpaletteentries finds the palette by its handle.
        palettes_[id] = {p, {}};
        palette = static_cast<Palette>(id);
        return setpaletteentries(palette, entries);
    }

    Result getpaletteentries(Palette palette,
                             std::span<PaletteEntry, palettesize> entries) override {
        const auto it = palettes_.find(static_cast<std::uint32_t>(palette));
        if (it == palettes_.end()) return err_invalidobject;
        for (int i = 0; i < palettesize; ++i) {
            const SDL_Color& c = it->second.palette->colors[i];
            entries[i] = {c.r, c.g, c.b, it->second.flags[i]};
        }
        return ok;
    }

    Result setpaletteentries(Palette palette,
                             std::span<const PaletteEntry, palettesize> entries) override {
        const auto it = palettes_.find(static_cast<std::uint32_t>(palette));
        if (it == palettes_.end()) return err_invalidobject;
        std::array<SDL_Color, palettesize> colours{};
        for (int i = 0; i < palettesize; ++i) {
            // Entries have no alpha, so every colour is made opaque; the flags byte goes to the
            // side array, from which getpaletteentries returns it. Nothing is redrawn here: new
            // colours reach the screen with the next blit.
            colours[i] = {entries[i].red, entries[i].green, entries[i].blue, 255};
            it->second.flags[i] = entries[i].flags;
        }
        return SDL_SetPaletteColors(it->second.palette, colours.data(), 0, palettesize) == 0
                   ? ok
                   : err_generic;
    }

    // The primary remembers a palette by handle, not by pointer. Once that palette is released,
    // blit no longer finds it and leaves the bank's own palette in use.
    void releasepalette(Palette palette) override {
        const auto it = palettes_.find(static_cast<std::uint32_t>(palette));
        if (it == palettes_.end()) return;
        SDL_FreePalette(it->second.palette);  // surfaces using it keep their own reference
        palettes_.erase(it);
    }

    Result createsurface(const SurfaceDescription& d, Surface& surface) override {
        if (!display_) return err_invalidobject;
        SurfaceData s{};
        s.kind = d.kind;
        if (d.kind == SurfaceKind::primary) {
            if (!window_) return err_nohwnd;
            // The primary stands for the one window, so there can be only one at a time; releasing
            // it makes room for another.
            for (const auto& [id, other] : surfaces_) {
                if (other.kind == SurfaceKind::primary) return err_primarysurfacealreadyexists;
            }
        } else {
            if (d.width <= 0 || d.height <= 0) return err_invalidparams;
            const std::uint32_t format = bankformat(mode_.bitsperpixel);
            s.bank = SDL_CreateRGBSurfaceWithFormat(0, d.width, d.height, SDL_BITSPERPIXEL(format),
                                                    format);
            if (!s.bank) return err_outofmemory;
        }
        const std::uint32_t id = nextid_++;
        surfaces_[id] = s;
        surface = static_cast<Surface>(id);
        return ok;
    }

    Result setpalette(Surface surface, Palette palette) override {
        SurfaceData* s = find(surface);
        if (!s) return err_invalidobject;
        SDL_Palette* p = nullptr;
        if (palette != Palette::none) {
            const auto it = palettes_.find(static_cast<std::uint32_t>(palette));
            if (it == palettes_.end()) return err_invalidobject;
            p = it->second.palette;
        }
        // The primary has no bank to attach to, so only the handle is noted; blit looks it up for
        // each copy.
        if (s->kind == SurfaceKind::primary) {
            s->palette = palette;
            return ok;
        }
        // Banks of 3 or 4 bytes per pixel hold colours, not indexes. Detaching from them is
        // accepted as having no effect, attaching is an error.
        if (s->bank->format->BytesPerPixel != 1)
            return palette == Palette::none ? ok : err_notpalettized;
        if (p && SDL_SetSurfacePalette(s->bank, p) != 0) return err_generic;
        s->palette = palette;
        return ok;
    }

    Result lock(Surface surface, LockedSurface& locked) override {
        SurfaceData* s = find(surface);
        if (!s) return err_invalidobject;
        if (s->kind != SurfaceKind::systemmemory) return err_unsupported;
        // Locking a locked bank again returns the same pixels without a second SDL lock. Locks
        // therefore do not nest: after two locks one unlock is enough, and a second gives
        // err_notlocked.
        if (!s->locked && SDL_LockSurface(s->bank) != 0) return err_cantlocksurface;
        s->locked = true;
        locked = {static_cast<std::uint8_t*>(s->bank->pixels), s->bank->pitch,
                  s->bank->format->BytesPerPixel};
        return ok;
    }

    Result unlock(Surface surface) override {
        SurfaceData* s = find(surface);
        if (!s) return err_invalidobject;
        if (!s->locked) return err_notlocked;
        SDL_UnlockSurface(s->bank);
        s->locked = false;
        return ok;
    }

    // Banks lie in ordinary memory and the window's surface is fetched anew for each blit, so
    // nothing is ever reported lost; only an unknown handle is an error.
    Result islost(Surface surface) override { return find(surface) ? ok : err_invalidobject; }
    Result restore(Surface surface) override { return find(surface) ? ok : err_invalidobject; }

    Result blit(Surface primary, Surface source, std::int32_t width, std::int32_t height) override {
        SurfaceData* p = find(primary);
        SurfaceData* s = find(source);
        if (!p || !s || p->kind != SurfaceKind::primary || s->kind != SurfaceKind::systemmemory) {
            return err_invalidobject;
        }
        if (s->locked) return err_surfacebusy;
        // Asked for every time because SDL invalidates this surface when the window changes size.
        // window_ is set here, since a primary cannot be made without it.
        SDL_Surface* screen = SDL_GetWindowSurface(window_);
        if (!screen) return err_generic;
        // Indexes are shown through the palette of the screen (the primary's).
        const auto pal = palettes_.find(static_cast<std::uint32_t>(p->palette));
        if (s->bank->format->palette && pal != palettes_.end() &&
            s->bank->format->palette != pal->second.palette) {
            SDL_SetSurfacePalette(s->bank, pal->second.palette);
        }
        // Clamped to the bank: asking for 800 x 600 from a 640 x 480 bank copies 640 x 480. SDL
        // clips to the screen's edges itself.
        SDL_Rect from{0, 0, std::min(width, s->bank->w), std::min(height, s->bank->h)};
        SDL_Rect to{0, 0, from.w, from.h};
        if (SDL_BlitSurface(s->bank, &from, screen, &to) != 0) return err_generic;
        // The copy above, which also converts the pixel format, changes memory only; this call
        // makes it visible.
        return SDL_UpdateWindowSurface(window_) == 0 ? ok : err_generic;
    }

    void releasesurface(Surface surface) override {
        const auto it = surfaces_.find(static_cast<std::uint32_t>(surface));
        if (it == surfaces_.end()) return;
        if (it->second.bank) SDL_FreeSurface(it->second.bank);
        surfaces_.erase(it);
    }

  private:
    // The bank belongs to the entry in surfaces_. Copies of this struct share the pointer, so it
    // is freed only where the entry is removed.
    struct SurfaceData {
        SurfaceKind kind = SurfaceKind::systemmemory;
        SDL_Surface* bank = nullptr;  // null for the primary (the window's own surface)
        bool locked = false;
        Palette palette = Palette::none;
    };
    struct PaletteData {
        SDL_Palette* palette;
        std::array<std::uint8_t, palettesize> flags;  // SDL keeps no flags byte
    };

    bool startvideo() {
        // Called from registerclass, createwindow and createdisplay, so whichever comes first
        // starts video. A failed start leaves video_ false and the next call tries again.
        if (video_) return true;
        // Lets the click that gives the window focus arrive as a mouse event too, instead of being
        // swallowed.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // Present through the window system's own shared-memory images rather
        // than an OpenGL texture: one converting copy per frame needs no GPU
        // driver, and without one OpenGL falls back to a slow software renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            tellnoscreen(SDL_GetError());
            return false;
        }
        // With no screen to reach, SDL falls back to drivers that show nothing.
        // A program that takes over the screen must not run on one of those
        // unless it was asked for by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        const bool invisible =
            driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
        // Running with SDL_VIDEODRIVER=dummy passes, because the name asked for equals the driver
        // in use; ending up on dummy without asking is refused.
        if (invisible && !(asked && SDL_strcmp(asked, driver) == 0)) {
            tellnoscreen(nullptr);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        video_ = true;
        watchconnection();
        // Registered only after the driver has been accepted, so a refused start leaves no watch
        // behind.
        SDL_AddEventWatch(&SdlBackend::watch, this);
        watching_ = true;
        return true;
    }

    // Why no window can be opened, and what to do, as one line on standard error.
    // error is SDL's reason when the video driver did not start, null when only
    // drivers that show nothing did. Unless the user named another driver in
    // SDL_VIDEODRIVER, the screen is an X server's, and the cause is DISPLAY.
    static void tellnoscreen(const char* error) {
        const char* program = program_invocation_short_name;
        const std::string driver =
            std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
        const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        const std::string why = error ? std::string(" (") + error + ")" : "";
        // An unset or empty variable counts like x11, so the advice is then about DISPLAY.
        if (!driver.empty() && driver != "x11")
            std::fprintf(stderr,
                         "%s: no screen: SDL_VIDEODRIVER=%s does not start%s; unset it to use "
                         "the X display\n",
                         program, driver.c_str(), why.c_str());
        else
            std::fprintf(stderr,
                         "%s: no X display: %s%s; set DISPLAY to a running X server, or run "
                         "under Xvfb: xvfb-run %s\n",
                         program,
                         display.empty() ? "DISPLAY is not set"
                                         : ("cannot reach DISPLAY=" + display).c_str(),
                         why.c_str(), program);
        std::fflush(stderr);
    }

    // Sees every key press as it is queued, so that the toggle bits and the taps
    // count presses that come and go between two snapshots.
    static int watch(void* self, SDL_Event* e) {
        // Repeats of a held key must not count, or the toggle bit would keep flipping while the
        // key is down.
        if (e->type == SDL_KEYDOWN && !e->key.repeat) {
            auto* b = static_cast<SdlBackend*>(self);
            const auto [vk, generic] = vkcodes(e->key.keysym.scancode);
            if (vk) {
                b->toggles_[vk] ^= keytoggle;
                b->tapped_[vk] = 1;
            }
            // Left Shift and then right Shift flips vk_shift twice, back to 0, while vk_lshift and
            // vk_rshift each end at 1.
            if (generic) {
                b->toggles_[generic] ^= keytoggle;
                b->tapped_[generic] = 1;
            }
        }
        // SDL ignores what an event watch returns; the event is queued either way.
        return 0;
    }

    void watchconnection() {
        const char* driver = SDL_GetCurrentVideoDriver();
        // Other drivers have no X connection to lose. The handler is null as long as none has been
        // set.
        if (driver && SDL_strcmp(driver, "x11") == 0) watchxconnection(screenlost_);
    }

    int displayindex() const {
        // Display 0 stands in while there is no window, and also when SDL cannot tell which
        // display the window is on.
        const int i = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
        return i < 0 ? 0 : i;
    }

    // Compares sizes only. The depth need not match the screen's, since blit converts: an 8-bit
    // mode works on a 32-bit desktop. If the modes cannot be counted, n is negative and the answer
    // is false.
    bool listed(std::int32_t width, std::int32_t height) const {
        if (windowed_.width > 0) return width == windowed_.width && height == windowed_.height;
        const int n = SDL_GetNumDisplayModes(displayindex());
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m{};
            if (SDL_GetDisplayMode(displayindex(), i, &m) == 0 && m.w == width && m.h == height)
                return true;
        }
        return false;
    }

    // Full screen at the mode in force: the desktop's own mode needs no switch.
    void applymode() {
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(displayindex(), &desktop) != 0) return;
        if (mode_.width == desktop.w && mode_.height == desktop.h) {
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            return;
        }
        // Zero for the format and the refresh rate means no preference. SDL picks the nearest mode
        // that is large enough; when there is none, the window stays as it is.
        SDL_DisplayMode wanted{0, mode_.width, mode_.height, 0, nullptr};
        SDL_DisplayMode closest{};
        if (!SDL_GetClosestDisplayMode(displayindex(), &wanted, &closest)) return;
        // Has to precede the full-screen call, which switches the screen to the mode stored in the
        // window.
        SDL_SetWindowDisplayMode(window_, &closest);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
    }

    // Null for an unknown or released handle. The pointer stays valid while other surfaces come
    // and go, but not once this one is released.
    SurfaceData* find(Surface surface) {
        const auto it = surfaces_.find(static_cast<std::uint32_t>(surface));
        return it == surfaces_.end() ? nullptr : &it->second;
    }

    bool video_ = false, watching_ = false;
    ScreenLost screenlost_ = nullptr;
    SDL_Window* window_ = nullptr;
    bool display_ = false, exclusive_ = false;
    // The mode in force; its depth sets the format of banks made from now on.
    DisplayMode mode_{0, 0, 32};
    DisplayMode windowed_{0, 0, 32};  // the size of an ordinary window; 0 x 0 for full screen
    std::uint32_t buttons_ = 0;
    // Holds just the toggle bit of each virtual key; keyboardstate adds the down bit to its own
    // output.
    std::array<std::uint8_t, 256> toggles_{};
    std::array<std::uint8_t, 256> tapped_{};  // pressed since the last snapshot
    // Starts at 1 because 0 is the none handle.
    std::uint32_t nextid_ = 1;
    std::map<std::uint32_t, SurfaceData> surfaces_;
    std::map<std::uint32_t, PaletteData> palettes_;
};

}  // namespace

// Touches no SDL function yet, so making a backend succeeds even without a screen; a missing one
// shows up at the first call that starts video.
std::unique_ptr<Backend> create() {
    return std::make_unique<SdlBackend>();
}

}  // namespace platform::sdl
