/*
 * Simulates a keyboard, a message queue and a display in ordinary memory, so a program can run and
 * be inspected without a screen. Input calls become Events that apply turns into key states or
 * queued messages, which keyboardstate and peekmessage hand out. Operations that can be made to
 * fail ask injected for a planned result before they look up a handle. Drawing needs an order:
 * createdisplay, setcooperativelevel, a primary surface and a bank, the bank locked, filled and
 * unlocked, then blit. Calling releasedisplay drops surfaces and palettes, so their old handles
 * are refused.
 */
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/vkeys.h"

namespace platform::headless {

namespace {

// The generic code that goes down with either key of a left/right pair.
std::uint8_t generic(std::uint8_t vk) {
    // A result of 0 means the key belongs to no pair; apply relies on this to skip the generic
    // step. The generic codes themselves also give 0.
    switch (vk) {
        case vk_lshift:
        case vk_rshift:
            return vk_shift;
        case vk_lcontrol:
        case vk_rcontrol:
            return vk_control;
        case vk_lmenu:
        case vk_rmenu:
            return vk_menu;
        default:
            return 0;
    }
}

const char* kindname(SurfaceKind kind) {
    return kind == SurfaceKind::primary ? "primary" : "bank";
}

}  // namespace

// mode_ is read from config_, not from the parameter, which has already been moved from. This
// depends on config_ being declared before mode_ in the class.
HeadlessBackend::HeadlessBackend(Config config)
    : config_(std::move(config)), mode_(config_.desktop) {
    resizescreen();
}

std::unique_ptr<HeadlessBackend> create(Config config) {
    return std::make_unique<HeadlessBackend>(std::move(config));
}

// --- Failure injection ---

void HeadlessBackend::fail(Op op, Result code, int times, int skip) {
    // A new call replaces the plan set earlier for the same op, including its remaining count;
    // times 0 cancels it. The struct holds skip before times, the reverse of the parameter order.
    injections_[static_cast<int>(op)] = {code, skip, times};
}

void HeadlessBackend::failmode(std::int32_t width, std::int32_t height, std::int32_t bitsperpixel) {
    failingmodes_.push_back({width, height, bitsperpixel});
}

void HeadlessBackend::loseallsurfaces(bool restorable) {
    for (auto& [id, s] : surfaces_) {
        s.lost = true;
        s.restorable = restorable;
    }
}

// The flag waits until a primary surface is really made; a createsurface call that fails leaves it
// set.
void HeadlessBackend::losenextprimary(bool restorable) {
    loseprimary_ = true;
    primaryrestorable_ = restorable;
}

// Counts down skip first, then times. With skip 2 and times 1, two calls give ok, the third gives
// the code, and the fourth is ok again because times has reached 0. A negative times is never
// decremented, so the failure lasts.
Result HeadlessBackend::injected(Op op) {
    Injection& i = injections_[static_cast<int>(op)];
    if (i.times == 0) return ok;
    if (i.skip > 0) {
        --i.skip;
        return ok;
    }
    if (i.times > 0) --i.times;
    return i.code;
}

// --- Input ---

void HeadlessBackend::apply(const Event& e) {
    switch (e.kind) {
        case Event::Kind::keydown: {
            const auto vk = static_cast<std::uint8_t>(e.a);
            // A left shift press marks both vk_lshift and vk_shift; a key without a pair gives 0
            // as its second code, which is skipped.
            for (const std::uint8_t k : {vk, generic(vk)}) {
                if (k == 0) continue;
                // The toggle bit flips only when the key goes from up to down, so repeated keydown
                // events for a held key leave it alone.
                if (!(keys_[k] & platform::keydown)) keys_[k] ^= keytoggle;
                keys_[k] |= platform::keydown;
                // Remembers the press even if a keyup follows before the next keyboardstate, which
                // would otherwise never see a quick tap.
                tapped_[k] = 1;
            }
            break;
        }
        case Event::Kind::keyup: {
            const auto vk = static_cast<std::uint8_t>(e.a);
            keys_[vk] &= static_cast<std::uint8_t>(~platform::keydown);
            // The generic code stays down while the other key of the pair is.
            if (const std::uint8_t g = generic(vk)) {
                bool other = false;
                for (int k = 0; k < 256; ++k) {
                    // With both shifts held, releasing the left one finds the right one still
                    // down, so vk_shift stays down; releasing the right one then clears it.
                    if (k != vk && generic(static_cast<std::uint8_t>(k)) == g &&
                        (keys_[k] & platform::keydown))
                        other = true;
                }
                if (!other) keys_[g] &= static_cast<std::uint8_t>(~platform::keydown);
            }
            break;
        }
        case Event::Kind::mousemove:
            pointerx_ = e.a;
            pointery_ = e.b;
            // Position and buttons are copied into the message now, so each message shows the
            // state at its own event even when later ones are already queued.
            queue_.push_back({MessageKind::mouse, pointerx_, pointery_, buttons_, 0});
            break;
        case Event::Kind::press:
            buttons_ |= static_cast<std::uint32_t>(e.a);
            queue_.push_back({MessageKind::mouse, pointerx_, pointery_, buttons_, 0});
            break;
        case Event::Kind::release:
            buttons_ &= ~static_cast<std::uint32_t>(e.a);
            queue_.push_back({MessageKind::mouse, pointerx_, pointery_, buttons_, 0});
            break;
        case Event::Kind::quit:
            queue_.push_back({MessageKind::quit, 0, 0, 0, 0});
            break;
        case Event::Kind::minimise:
            // iconic_ is not touched here: the 1, or the 2 of a restore, takes effect when
            // peekmessage removes the entry, in order with the mouse and quit messages.
            queue_.push_back({MessageKind::other, 0, 0, 0, 1});
            break;
        case Event::Kind::restore:
            queue_.push_back({MessageKind::other, 0, 0, 0, 2});
            break;
    }
}

void HeadlessBackend::keydown(std::uint8_t vk) {
    apply(Event::keydown(vk));
}
void HeadlessBackend::keyup(std::uint8_t vk) {
    apply(Event::keyup(vk));
}
void HeadlessBackend::mousemove(std::int32_t x, std::int32_t y) {
    apply(Event::mousemove(x, y));
}
void HeadlessBackend::press(std::uint32_t button) {
    apply(Event::press(button));
}
void HeadlessBackend::release(std::uint32_t button) {
    apply(Event::release(button));
}
void HeadlessBackend::quit() {
    apply(Event::quit());
}
void HeadlessBackend::minimise() {
    apply(Event::minimise());
}
void HeadlessBackend::restore() {
    apply(Event::restore());
}

// Frames are appended, so a second call continues the script instead of replacing what has not
// been played yet.
void HeadlessBackend::script(std::vector<std::vector<Event>> frames) {
    for (auto& f : frames) script_.push_back(std::move(f));
}

// From here on localtime returns this fixed value, which does not advance.
void HeadlessBackend::settime(const LocalTime& time) {
    time_ = time;
    timeset_ = true;
}

// --- Inspection ---

ScreenView HeadlessBackend::screen() const {
    // The view points straight into screen_. A mode change or releasedisplay may refill or move
    // that buffer, so take a new view afterwards.
    return {mode_.width, mode_.height, mode_.bitsperpixel / 8, screenpitch_, screen_.data()};
}

std::uint32_t HeadlessBackend::screenrgb(std::int32_t x, std::int32_t y) const {
    const ScreenView v = screen();
    if (x < 0 || y < 0 || x >= v.width || y >= v.height || v.bytesperpixel < 1) return 0;
    const std::uint8_t* p = v.pixels + static_cast<std::size_t>(y) * v.pitch +
                            static_cast<std::size_t>(x) * v.bytesperpixel;
    if (v.bytesperpixel == 1) {
        // Uses the palette copied by the last blit, so a later setpaletteentries does not change
        // the colours read here.
        const PaletteEntry& e = presentedpalette_[p[0]];
        return (std::uint32_t{e.red} << 16) | (std::uint32_t{e.green} << 8) | e.blue;
    }
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// --- Window system ---

bool HeadlessBackend::registerclass(const char* classname) {
    // The call is logged before the injected result is asked for, so failed attempts also appear
    // in calls().
    log(std::string("registerclass ") + (classname ? classname : ""));
    return injected(Op::registerclass) == ok;
}

Window HeadlessBackend::createwindow(const char*, const char* caption, std::int32_t width,
                                     std::int32_t height) {
    log("createwindow " + std::to_string(width) + "x" + std::to_string(height));
    if (injected(Op::createwindow) != ok) return Window::none;
    caption_ = caption ? caption : "";
    // Windows, palettes and surfaces draw ids from one counter, so a handle of one kind does not
    // match an entry of another. No record is kept per window; caption and iconic state are single
    // values.
    return static_cast<Window>(nextid_++);
}

void HeadlessBackend::showcursor(bool show) {
    log(show ? "showcursor" : "hidecursor");
    // A count, not a switch: after two hides it is -2, and two shows are needed before cursorshown
    // is true again at 0.
    cursorcount_ += show ? 1 : -1;
}

void HeadlessBackend::closewindow(Window) {
    log("closewindow");
    // Minimises at once, without a queued message, and destroys nothing.
    iconic_ = true;
}

bool HeadlessBackend::isiconic(Window) {
    return iconic_;
}

bool HeadlessBackend::peekmessage(Message& message) {
    if (queue_.empty()) return false;
    // Copied, not referenced, because pop_front destroys the entry.
    const Queued q = queue_.front();
    queue_.pop_front();
    if (q.windowchange == 1) iconic_ = true;
    if (q.windowchange == 2) iconic_ = false;
    message = {q.kind, q.x, q.y, q.buttons};
    return true;
}

void HeadlessBackend::postquitmessage() {
    log("postquitmessage");
    queue_.push_back({MessageKind::quit, 0, 0, 0, 0});
}

void HeadlessBackend::keyboardstate(std::span<std::uint8_t, 256> keys) {
    if (!script_.empty()) {
        // The frame is applied before the snapshot, so its key presses show in this very call,
        // while its mouse and window events wait in the queue for peekmessage.
        for (const Event& e : script_.front()) apply(e);
        script_.pop_front();
    }
    for (int k = 0; k < 256; ++k) {
        // A key pressed and released within one frame reads as down in this snapshot and as up in
        // the next, since its tap mark is cleared here.
        keys[k] = keys_[k] | (tapped_[k] ? platform::keydown : 0);
        tapped_[k] = 0;
    }
}

void HeadlessBackend::sleep(std::uint32_t) {
    ++sleeps_;
    // Only an empty queue triggers this; a restore already queued is left for peekmessage to
    // deliver in its turn.
    if (iconic_ && queue_.empty()) iconic_ = false;  // nobody scripted a restore
}

void HeadlessBackend::messagebox(const char* text, const char* caption) {
    log("messagebox");
    notices_.push_back({caption ? caption : "", text ? text : ""});
    // Death tests read this line: it shows what the user would have been told and
    // whether the display had been given up by then.
    std::fprintf(stderr, "headless message box [%s]: %s (display %s, %d surfaces, %d palettes)\n",
                 caption ? caption : "", text ? text : "", display_ ? "held" : "released",
                 livesurfaces(), livepalettes());
    std::fflush(stderr);
}

LocalTime HeadlessBackend::localtime() {
    if (timeset_) return time_;
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // std::tm counts years from 1900 and months from 0, so tm_year 100 and tm_mon 0 become year
    // 2000, month 1.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// --- Display driver ---

Result HeadlessBackend::createdisplay() {
    log("createdisplay");
    // This form, used throughout the display calls, relies on ok testing as false and error codes
    // as true.
    if (const Result r = injected(Op::createdisplay)) return r;
    display_ = true;
    return ok;
}

void HeadlessBackend::releasedisplay() {
    log("releasedisplay");
    surfaces_.clear();
    palettes_.clear();
    display_ = exclusive_ = cooperative_ = false;
    // Only a real change of mode rebuilds the screen, which blanks it; if the desktop mode was
    // already in force, the last picture stays readable.
    if (mode_.width != config_.desktop.width || mode_.height != config_.desktop.height ||
        mode_.bitsperpixel != config_.desktop.bitsperpixel) {
        mode_ = config_.desktop;
        resizescreen();
    }
}

Result HeadlessBackend::setcooperativelevel(Window window, bool exclusive) {
    log(exclusive ? "setcooperativelevel exclusive" : "setcooperativelevel normal");
    if (!display_) return err_invalidobject;
    if (const Result r = injected(Op::setcooperativelevel)) return r;
    // Only the exclusive level needs a window. A refused call leaves the earlier level as it was.
    if (exclusive && window == Window::none) return err_nohwnd;
    cooperative_ = true;
    exclusive_ = exclusive;
    return ok;
}

Result HeadlessBackend::enumdisplaymodes(ModeCallback callback, void* context) {
    log("enumdisplaymodes");
    if (!display_) return err_invalidobject;
    if (const Result r = injected(Op::enumdisplaymodes)) return r;
    for (const DisplayMode& m : config_.modes) {
        // A callback returning false ends the listing early, which still counts as success.
        if (!callback(m, context)) break;
    }
    return ok;
}

Result HeadlessBackend::setdisplaymode(std::int32_t width, std::int32_t height,
                                       std::int32_t bitsperpixel) {
    log("setdisplaymode " + std::to_string(width) + "x" + std::to_string(height) + "x" +
        std::to_string(bitsperpixel));
    if (!display_) return err_invalidobject;
    if (const Result r = injected(Op::setdisplaymode)) return r;
    for (const DisplayMode& f : failingmodes_) {
        if (f.width == width && f.height == height &&
            (f.bitsperpixel == 0 || f.bitsperpixel == bitsperpixel)) {
            return err_unsupportedmode;
        }
    }
    const bool listed =
        std::any_of(config_.modes.begin(), config_.modes.end(), [&](const DisplayMode& m) {
            return m.width == width && m.height == height && m.bitsperpixel == bitsperpixel;
        });
    // Size and depth must match a configured mode exactly. On any refusal the mode and the
    // screen's contents stay unchanged.
    if (!listed) return err_unsupportedmode;
    // Existing surfaces keep the size and depth they were made with, so blit rejects them with
    // err_invalidpixelformat where they no longer fit; rebuild them after a mode change.
    mode_ = {width, height, bitsperpixel};
    resizescreen();
    return ok;
}

void HeadlessBackend::resizescreen() {
    const int bpp = std::max(1, mode_.bitsperpixel / 8);
    // Screen rows have no padding: 640x480 at 32 bits gives a pitch of 2560 and 1228800 bytes, all
    // set to zero.
    screenpitch_ = std::max(0, mode_.width) * bpp;
    screen_.assign(static_cast<std::size_t>(screenpitch_) * std::max(0, mode_.height), 0);
}

Result HeadlessBackend::createpalette(std::span<const PaletteEntry, palettesize> entries,
                                      Palette& palette) {
    log("createpalette");
    if (!display_) return err_invalidobject;
    if (const Result r = injected(Op::createpalette)) return r;
    const std::uint32_t id = nextid_++;
    std::copy(entries.begin(), entries.end(), palettes_[id].begin());
    palette = static_cast<Palette>(id);
    return ok;
}

Result HeadlessBackend::getpaletteentries(Palette palette,
                                          std::span<PaletteEntry, palettesize> entries) {
    log("getpaletteentries");
    if (const Result r = injected(Op::getpaletteentries)) return r;
    const auto it = palettes_.find(static_cast<std::uint32_t>(palette));
    if (it == palettes_.end()) return err_invalidobject;
    std::copy(it->second.begin(), it->second.end(), entries.begin());
    return ok;
}

Result HeadlessBackend::setpaletteentries(Palette palette,
                                          std::span<const PaletteEntry, palettesize> entries) {
    log("setpaletteentries");
    if (const Result r = injected(Op::setpaletteentries)) return r;
    const auto it = palettes_.find(static_cast<std::uint32_t>(palette));
    if (it == palettes_.end()) return err_invalidobject;
    // Changes the stored palette only; the presented colours follow at the next blit to a primary
    // that uses it.
    std::copy(entries.begin(), entries.end(), it->second.begin());
    return ok;
}

void HeadlessBackend::releasepalette(Palette palette) {
    log("releasepalette");
    // Surfaces keep the released handle; blit then finds no palette and leaves the presented one
    // as it was.
    palettes_.erase(static_cast<std::uint32_t>(palette));
}

// The pointer stays valid while other surfaces come and go, because std::map does not move its
// elements, but not after this surface is erased.
HeadlessBackend::SurfaceData* HeadlessBackend::find(Surface surface) {
    const auto it = surfaces_.find(static_cast<std::uint32_t>(surface));
    return it == surfaces_.end() ? nullptr : &it->second;
}

Result HeadlessBackend::createsurface(const SurfaceDescription& d, Surface& surface) {
    log(std::string("createsurface ") + kindname(d.kind));
    if (!display_) return err_invalidobject;
    if (const Result r = injected(Op::createsurface)) return r;
    if (!cooperative_) return err_nocooperativelevelset;
    SurfaceData s{};
    s.kind = d.kind;
    // The depth comes from the mode in force now, for banks as well as for the primary.
    s.bytesperpixel = mode_.bitsperpixel / 8;
    if (d.kind == SurfaceKind::primary) {
        // One primary at a time: release the old one before making another. It gets no memory of
        // its own, since blit writes into screen_.
        if (std::any_of(surfaces_.begin(), surfaces_.end(),
                        [](const auto& e) { return e.second.kind == SurfaceKind::primary; })) {
            return err_primarysurfacealreadyexists;
        }
        s.width = mode_.width;
        s.height = mode_.height;
        s.pitch = screenpitch_;
        s.lost = loseprimary_;
        s.restorable = primaryrestorable_;
        loseprimary_ = false;
    } else {
        if (d.width <= 0 || d.height <= 0) return err_invalidparams;
        s.width = d.width;
        s.height = d.height;
        // Pixels and padding are each rounded up to 4 bytes: a width of 5 at 8 bits with padding
        // 12 gives 8 + 12 = 20. The 64-bit arithmetic keeps a huge width from wrapping before the
        // limit test.
        const std::int64_t row = (std::int64_t{d.width} * s.bytesperpixel + 3) / 4 * 4 +
                                 (config_.pitchpadding + 3) / 4 * 4;
        // The row is tested first, so the product with the height stays within 64 bits.
        if (row > INT32_MAX || row * d.height > config_.largestbank) return err_outofmemory;
        s.pitch = static_cast<std::int32_t>(row);
        s.memory.assign(static_cast<std::size_t>(row * d.height), 0);
    }
    const std::uint32_t id = nextid_++;
    surfaces_.emplace(id, std::move(s));
    surface = static_cast<Surface>(id);
    return ok;
}

Result HeadlessBackend::setpalette(Surface surface, Palette palette) {
    log("setpalette");
    if (const Result r = injected(Op::setpalette)) return r;
    SurfaceData* s = find(surface);
    if (!s) return err_invalidobject;
    // Palette::none detaches the palette and is accepted at any depth; a real palette must exist
    // and needs an 8-bit surface.
    if (palette != Palette::none) {
        if (!palettes_.count(static_cast<std::uint32_t>(palette))) return err_invalidobject;
        if (s->bytesperpixel != 1) return err_notpalettized;
    }
    s->palette = palette;
    return ok;
}

Result HeadlessBackend::lock(Surface surface, LockedSurface& locked) {
    log("lock");
    if (const Result r = injected(Op::lock)) return r;
    SurfaceData* s = find(surface);
    if (!s) return err_invalidobject;
    // Tested before the lost state, so a primary gives err_unsupported even when it is lost.
    if (s->kind != SurfaceKind::systemmemory) return err_unsupported;
    if (s->lost) return err_surfacelost;
    s->locked = true;
    locked = {s->memory.data(), s->pitch, s->bytesperpixel};
    return ok;
}

Result HeadlessBackend::unlock(Surface surface) {
    log("unlock");
    if (const Result r = injected(Op::unlock)) return r;
    SurfaceData* s = find(surface);
    if (!s) return err_invalidobject;
    // Locking is a flag, not a count, so one unlock ends it however often lock was called.
    if (!s->locked) return err_notlocked;
    s->locked = false;
    return ok;
}

// Neither logged nor open to injected failures, so frequent polling leaves calls() unchanged.
Result HeadlessBackend::islost(Surface surface) {
    const SurfaceData* s = find(surface);
    if (!s) return err_invalidobject;
    return s->lost ? err_surfacelost : ok;
}

Result HeadlessBackend::restore(Surface surface) {
    log("restore");
    if (const Result r = injected(Op::restore)) return r;
    SurfaceData* s = find(surface);
    if (!s) return err_invalidobject;
    if (s->lost && !s->restorable) return err_surfacelost;
    // A bank's memory is not touched, so its pixels survive being lost and restored. A surface
    // that was not lost also gives ok.
    s->lost = false;
    return ok;
}

Result HeadlessBackend::blit(Surface primary, Surface source, std::int32_t width,
                             std::int32_t height) {
    if (const Result r = injected(Op::blit)) return r;
    const SurfaceData* p = find(primary);
    const SurfaceData* s = find(source);
    if (!p || !s || p->kind != SurfaceKind::primary || s->kind != SurfaceKind::systemmemory) {
        return err_invalidobject;
    }
    if (p->lost || s->lost) return err_surfacelost;
    // The bank must be unlocked before it is presented.
    if (s->locked) return err_surfacebusy;
    if (p->bytesperpixel != s->bytesperpixel || p->width != mode_.width ||
        p->height != mode_.height) {
        return err_invalidpixelformat;
    }
    // The copy starts at the top left and is clipped to the bank and the screen. A width or height
    // of 0 or less copies nothing, yet the frame is still counted.
    const std::int32_t w = std::min({width, s->width, mode_.width});
    const std::int32_t h = std::min({height, s->height, mode_.height});
    if (w > 0 && h > 0) {
        const std::size_t rowbytes = static_cast<std::size_t>(w) * s->bytesperpixel;
        for (std::int32_t y = 0; y < h; ++y) {
            // Row by row because the pitches differ: at 800 pixels, 8 bits and padding 12, the
            // screen advances 800 bytes and the bank 812.
            std::memcpy(screen_.data() + static_cast<std::size_t>(y) * screenpitch_,
                        s->memory.data() + static_cast<std::size_t>(y) * s->pitch, rowbytes);
        }
    }
    const auto pal = palettes_.find(static_cast<std::uint32_t>(p->palette));
    if (pal != palettes_.end()) presentedpalette_ = pal->second;
    ++presents_;
    return ok;
}

void HeadlessBackend::releasesurface(Surface surface) {
    // Looked up before the erase, as the log needs the kind. An unknown handle is logged as such
    // and erases nothing.
    const SurfaceData* s = find(surface);
    log(std::string("releasesurface ") + (s ? kindname(s->kind) : "unknown"));
    surfaces_.erase(static_cast<std::uint32_t>(surface));
}

}  // namespace platform::headless
