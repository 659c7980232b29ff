// The memory-only backend: no screen, no window system. For tests and
// benchmarks it adds what a real screen cannot offer: a configurable mode list,
// scripted input, injected failures, and read access to what was presented.
//
// The "screen" is a pixel buffer at the size and depth of the display mode in
// force; blit copies a bank into it and counts the frame. Banks are ordinary
// heap memory whose rows carry extra padding beyond the pixels, so code that
// ignores the pitch shows up in tests.
//
// Input: key changes apply to the keyboard at once; mouse changes, quit
// requests, minimise and restore go onto the message queue in order and take
// effect when peekmessage reaches them. A script of frames hands one frame's
// events over at each keyboardstate call (that is, at the start of each pass of
// the program's message pump). A window minimised with nothing left on the
// queue is restored by the next sleep, so a pump never waits forever.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::headless {

struct Config {
    // What enumdisplaymodes reports, in this order.
    std::vector<DisplayMode> modes{{640, 480, 8},  {640, 480, 32}, {800, 600, 8},
                                   {800, 600, 32}, {1024, 768, 8}, {1024, 768, 32}};
    // The mode in force before any is set and after releasedisplay.
    DisplayMode desktop{1024, 768, 32};
    // Bytes added to every bank row beyond the pixels (rounded up to 4 bytes).
    std::int32_t pitchpadding = 12;
    // Largest bank createsurface agrees to make, in bytes.
    std::int64_t largestbank = std::int64_t{1} << 31;
};

// Operations whose result can be made to fail.
enum class Op {
    registerclass,
    createwindow,
    createdisplay,
    setcooperativelevel,
    enumdisplaymodes,
    setdisplaymode,
    createpalette,
    getpaletteentries,
    setpaletteentries,
    createsurface,
    setpalette,
    lock,
    unlock,
    restore,
    blit,
    count
};

// One scripted input event.
struct Event {
    enum class Kind { keydown, keyup, mousemove, press, release, quit, minimise, restore };
    Kind kind;
    std::int32_t a = 0,
                 b = 0;  // key: a = virtual-key code; move: (a, b); press/release: a = button bit

    static Event keydown(std::uint8_t vk) { return {Kind::keydown, vk, 0}; }
    static Event keyup(std::uint8_t vk) { return {Kind::keyup, vk, 0}; }
    static Event mousemove(std::int32_t x, std::int32_t y) { return {Kind::mousemove, x, y}; }
    static Event press(std::uint32_t button) {
        return {Kind::press, static_cast<std::int32_t>(button), 0};
    }
    static Event release(std::uint32_t button) {
        return {Kind::release, static_cast<std::int32_t>(button), 0};
    }
    static Event quit() { return {Kind::quit, 0, 0}; }
    static Event minimise() { return {Kind::minimise, 0, 0}; }
    static Event restore() { return {Kind::restore, 0, 0}; }
};
inline constexpr std::uint32_t leftbutton = 1, rightbutton = 2;

// A view of the screen: pixel (x, y) at pixels + y * pitch + x * bytesperpixel.
struct ScreenView {
    std::int32_t width, height, bytesperpixel, pitch;
    const std::uint8_t* pixels;
};

class HeadlessBackend final : public Backend {
  public:
    explicit HeadlessBackend(Config config = {});

    // --- Failure injection ---
    // The op fails with the code `times` times (-1: from now on) after `skip`
    // further calls succeed.
    void fail(Op op, Result code = err_generic, int times = 1, int skip = 0);
    // setdisplaymode of this size fails with err_unsupportedmode; bitsperpixel 0
    // means at every depth.
    void failmode(std::int32_t width, std::int32_t height, std::int32_t bitsperpixel = 0);
    // Every surface that exists now reports itself lost; restorable says whether
    // restore brings it back.
    void loseallsurfaces(bool restorable = true);
    // The next primary surface made starts lost.
    void losenextprimary(bool restorable = true);
    // Row padding of banks made from now on (a rebuilt bank may get another pitch).
    void setpitchpadding(std::int32_t bytes) { config_.pitchpadding = bytes; }

    // --- Input ---
    void keydown(std::uint8_t vk);
    void keyup(std::uint8_t vk);
    void mousemove(std::int32_t x, std::int32_t y);
    void press(std::uint32_t button);
    void release(std::uint32_t button);
    void quit();
    void minimise();  // the user minimises the window
    void restore();   // the user restores it
    // Frames of events, one frame handed over per keyboardstate call.
    void script(std::vector<std::vector<Event>> frames);
    void settime(const LocalTime& time);

    // --- Inspection ---
    ScreenView screen() const;
    // The screen pixel as 0xRRGGBB: through the palette in force at the last
    // blit in 8-bit modes, from the blue, green, red bytes otherwise.
    std::uint32_t screenrgb(std::int32_t x, std::int32_t y) const;
    const std::array<PaletteEntry, palettesize>& presentedpalette() const {
        return presentedpalette_;
    }
    int presentcount() const { return presents_; }
    DisplayMode mode() const { return mode_; }
    bool displayexists() const { return display_; }
    bool exclusive() const { return exclusive_; }
    bool iconic() const { return iconic_; }
    bool cursorshown() const { return cursorcount_ >= 0; }
    int livesurfaces() const { return static_cast<int>(surfaces_.size()); }
    int livepalettes() const { return static_cast<int>(palettes_.size()); }
    int sleeps() const { return sleeps_; }
    std::string windowcaption() const { return caption_; }
    // Every operation called, by name, in order (e.g. "releasesurface primary").
    const std::vector<std::string>& calls() const { return calls_; }
    struct Notice {
        std::string caption, text;
    };
    const std::vector<Notice>& messageboxes() const { return notices_; }

    // --- Backend ---
    bool registerclass(const char* classname) override;
    Window createwindow(const char* classname, const char* caption, std::int32_t width,
                        std::int32_t height) override;
    void showcursor(bool show) override;
    void closewindow(Window window) override;
    bool isiconic(Window window) override;
    bool peekmessage(Message& message) override;
    void postquitmessage() override;
    void keyboardstate(std::span<std::uint8_t, 256> keys) override;
    void sleep(std::uint32_t milliseconds) override;
    void messagebox(const char* text, const char* caption) override;
    LocalTime localtime() override;
    Result createdisplay() override;
    void releasedisplay() override;
    Result setcooperativelevel(Window window, bool exclusive) override;
    Result enumdisplaymodes(ModeCallback callback, void* context) override;
    Result setdisplaymode(std::int32_t width, std::int32_t height,
                          std::int32_t bitsperpixel) override;
    Result createpalette(std::span<const PaletteEntry, palettesize> entries,
                         Palette& palette) override;
    Result getpaletteentries(Palette palette,
                             std::span<PaletteEntry, palettesize> entries) override;
    Result setpaletteentries(Palette palette,
                             std::span<const PaletteEntry, palettesize> entries) override;
    void releasepalette(Palette palette) override;
    Result createsurface(const SurfaceDescription& description, Surface& surface) override;
    Result setpalette(Surface surface, Palette palette) override;
    Result lock(Surface surface, LockedSurface& locked) override;
    Result unlock(Surface surface) override;
    Result islost(Surface surface) override;
    Result restore(Surface surface) override;
    Result blit(Surface primary, Surface source, std::int32_t width, std::int32_t height) override;
    void releasesurface(Surface surface) override;

  private:
    struct Injection {
        Result code = ok;
        int skip = 0, times = 0;
    };
    struct SurfaceData {
        SurfaceKind kind;
        std::int32_t width, height, bytesperpixel, pitch;
        std::vector<std::uint8_t> memory;  // banks only
        bool locked = false, lost = false, restorable = true;
        Palette palette = Palette::none;
    };
    struct Queued {
        MessageKind kind;
        std::int32_t x, y;
        std::uint32_t buttons;
        int windowchange;  // 0 none, 1 minimise, 2 restore
    };

    Result injected(Op op);
    void apply(const Event& event);
    void resizescreen();
    SurfaceData* find(Surface surface);
    void log(std::string call) { calls_.push_back(std::move(call)); }

    Config config_;
    std::array<Injection, static_cast<int>(Op::count)> injections_{};
    std::vector<DisplayMode> failingmodes_;
    bool loseprimary_ = false, primaryrestorable_ = true;

    std::array<std::uint8_t, 256> keys_{};
    std::array<std::uint8_t, 256> tapped_{};  // pressed since the last snapshot
    std::int32_t pointerx_ = 0, pointery_ = 0;
    std::uint32_t buttons_ = 0;
    std::deque<Queued> queue_;
    std::deque<std::vector<Event>> script_;
    bool iconic_ = false;
    int sleeps_ = 0;
    int cursorcount_ = 0;
    bool timeset_ = false;
    LocalTime time_{};

    std::uint32_t nextid_ = 1;
    std::string caption_;
    bool display_ = false, exclusive_ = false, cooperative_ = false;
    DisplayMode mode_;
    std::vector<std::uint8_t> screen_;
    std::int32_t screenpitch_ = 0;
    std::array<PaletteEntry, palettesize> presentedpalette_{};
    int presents_ = 0;
    std::map<std::uint32_t, std::array<PaletteEntry, palettesize>> palettes_;
    std::map<std::uint32_t, SurfaceData> surfaces_;
    std::vector<std::string> calls_;
    std::vector<Notice> notices_;
};

// A headless backend of this configuration, for programs that hold more than
// one backend (the contract tests); programs that link only this backend get it
// from platform::makebackend().
std::unique_ptr<HeadlessBackend> create(Config config = {});

}  // namespace platform::headless
