#include "display/present.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "display/errorlog.h"
#include "display/graphics.h"
#include "display/primitives.h"
#include "display/startup.h"
#include "platform/vkeys.h"

namespace display {

namespace {

constexpr std::uint32_t iconicsleep = 30;  // milliseconds per pass while minimised

bool down(std::uint8_t vk) {
    return (keys[vk] & platform::keydown) != 0;
}

// The window procedure's part that matters: mouse messages set the position and,
// once the latch is off, the buttons.
void windowprocedure(const platform::Message& message) {
    if (message.kind != platform::MessageKind::mouse) return;
    mousex = message.x & 0xFFFF;
    mousey = message.y & 0xFFFF;
    const auto raw = static_cast<std::int32_t>(message.buttons & 3);
    if (raw == 0) buttonlatch = 0;
    if (!buttonlatch) mousebuttons = raw;
}

// The rows of one bank kept while the display is given up.
struct SavedBank {
    bool saved = false;
    std::vector<std::uint8_t> rows;
    std::int32_t rowpitch = 0;
};

// What an iconise keeps of the display until the restore.
struct SavedDisplay {
    bool saved = false;
    std::array<platform::PaletteEntry, platform::palettesize> palette{};
    SavedBank shad, back;
};

// Copies a bank's rows to the heap. An allocation failure ends the program like
// any other failure of the display.
void keeprows(std::vector<std::uint8_t>& copy, const std::uint8_t* pixels, std::int32_t pitch,
              const char* context) {
    const std::size_t size =
        static_cast<std::size_t>(screenheight) * static_cast<std::size_t>(pitch);
    try {
        copy.assign(pixels, pixels + size);
    } catch (const std::bad_alloc&) {
        checkdd(context, platform::err_outofmemory);
    }
}

// Puts saved rows back into a rebuilt bank. A rebuilt bank may come back with a
// different pitch: then each row is copied on its own, as much as both rows hold.
void putrowsback(SavedBank& bank, std::uint8_t* pixels, std::int32_t pitch) {
    std::vector<std::uint8_t>& copy = bank.rows;
    const std::int32_t savedpitch = bank.rowpitch;
    if (pixels && !copy.empty()) {
        if (savedpitch == pitch) {
            std::memcpy(pixels, copy.data(), copy.size());
        } else {
            const std::size_t rowbytes = static_cast<std::size_t>(std::min(savedpitch, pitch));
            for (std::int32_t y = 0; y < screenheight; ++y) {
                std::memcpy(pixels + static_cast<std::size_t>(y) * pitch,
                            copy.data() + static_cast<std::size_t>(y) * savedpitch, rowbytes);
            }
        }
    }
    copy.clear();
    copy.shrink_to_fit();
}

// Keeps a held bank's rows and releases the bank.
void savebank(platform::Surface& surface, std::uint8_t*& pixels, std::int32_t pitch, SavedBank& out,
              const char* context) {
    if (surface == platform::Surface::none) return;
    keeprows(out.rows, pixels, pitch, context);
    out.rowpitch = pitch;
    backend().releasesurface(surface);
    surface = platform::Surface::none;
    pixels = nullptr;
    out.saved = true;
}

void iconise(SavedDisplay& s) {
    auto& b = backend();
    if (bytesperpixel == 1) {
        checkdd("dealwithmessages,8bit,iconising - saving palette entries",
                b.getpaletteentries(paletteobject, s.palette));
    }
    savebank(shadsurface, shadpixels, shadpitch, s.shad,
             "dealwithmessages,iconising - saving shad");
    savebank(backsurface, backpixels, backpitch, s.back,
             "dealwithmessages,iconising - saving back");
    if (displayobject) {
        // The primary and the palette object go with the display object.
        b.releasedisplay();
        displayobject = false;
        primarysurface = platform::Surface::none;
        paletteobject = platform::Palette::none;
    }
    s.saved = true;
}

void rebuild(SavedDisplay& s) {
    directxsetup(bytesperpixel);
    if (s.back.saved) {
        makebanks();
        putrowsback(s.back, backpixels, backpitch);
        if (s.shad.saved) putrowsback(s.shad, shadpixels, shadpitch);
    } else if (s.shad.saved) {
        makebank();
        putrowsback(s.shad, shadpixels, shadpitch);
    }
    if (bytesperpixel == 1) {
        checkdd("dealwithmessages,8bit,restoring - reloading palette entries",
                backend().setpaletteentries(paletteobject, s.palette));
    }
}

}  // namespace

void showshad() {
    if (shadsurface == platform::Surface::none) return;  // no display open
    auto& b = backend();
    // The results are not examined: a lost screen shows nothing until restored.
    b.unlock(shadsurface);
    b.blit(primarysurface, shadsurface, screenwidth, screenheight);
    platform::LockedSurface locked{};
    if (b.lock(shadsurface, locked) == platform::ok) {
        shadpixels = locked.pixels;
        shadpitch = locked.pitch;
    }
}

void showandclear(std::int32_t value) {
    showshad();
    clearshad(value);
}

void clearscreen(std::int32_t value) {
    clearshad(value);
    showandclear(value);
}

std::int32_t dealwithmessages() {
    auto& b = backend();
    oldkeys = keys;
    b.keyboardstate(keys);
    if (down(platform::vk_lwin) || down(platform::vk_rwin) ||
        ((down(platform::vk_lcontrol) || down(platform::vk_rcontrol)) &&
         down(platform::vk_escape))) {
        b.closewindow(window);
    }
    SavedDisplay saved;
    platform::Message message{};
    for (;;) {
        const bool got = b.peekmessage(message);
        if (!got && !b.isiconic(window)) break;
        if (b.isiconic(window) && !saved.saved) iconise(saved);
        if (got) {
            if (message.kind == platform::MessageKind::quit) return 1;  // nothing is restored
            windowprocedure(message);
        }
        if (b.isiconic(window)) b.sleep(iconicsleep);
    }
    if (saved.saved) rebuild(saved);
    return 0;
}

}  // namespace display
