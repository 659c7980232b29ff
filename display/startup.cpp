#include "display/startup.h"

#include <cstdio>

#include "display/errorlog.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "display/present.h"
#include "display/primitives.h"

namespace display {

namespace {

std::unique_ptr<platform::Backend> backendholder;

constexpr const char* windowclass = "ruzivavo";

std::array<platform::PaletteEntry, platform::palettesize> platformpalette() {
    std::array<platform::PaletteEntry, platform::palettesize> out{};
    for (int i = 0; i < platform::palettesize; ++i) {
        const auto& e = paletteentries[i];
        out[i] = {e.red, e.green, e.blue, e.flags};
    }
    return out;
}

// Makes one bank at screenwidth x screenheight, attaches the palette in 8-bit
// mode and locks it; the texts name the bank and the routine for the log.
struct BankTexts {
    const char* creating;
    const char* palette;
    const char* locking;
};

void createbank(const BankTexts& texts, platform::Surface& surface, std::uint8_t*& pixels,
                std::int32_t& pitch) {
    auto& b = backend();
    const platform::SurfaceDescription description{platform::SurfaceKind::systemmemory, screenwidth,
                                                   screenheight};
    platform::Surface made = platform::Surface::none;
    checkdd(texts.creating, b.createsurface(description, made));
    surface = made;
    if (bytesperpixel == 1) checkdd(texts.palette, b.setpalette(surface, paletteobject));
    platform::LockedSurface locked{};
    checkdd(texts.locking, b.lock(surface, locked));
    // The bank takes the display's format. If that is not the depth the
    // primitives draw at (the mode could not be set), drawing would run past the
    // rows: stop here instead.
    if (locked.bytesperpixel != bytesperpixel) {
        checkdd(texts.locking, platform::err_invalidpixelformat);
    }
    pixels = locked.pixels;
    pitch = locked.pitch;
}

}  // namespace

platform::Backend& backend() {
    if (!backendholder) usebackend(platform::makebackend());
    return *backendholder;
}

void usebackend(std::unique_ptr<platform::Backend> replacement) {
    backendholder = std::move(replacement);
    // A lost screen ends the program from inside the backend; the log keeps a line.
    if (backendholder) backendholder->onscreenlost([](const char* text) { logline(text); });
}

platform::Window makewindow(std::int32_t width, std::int32_t height, const char* caption) {
    screenwidth = width;
    screenheight = height;
    auto& b = backend();
    if (!b.registerclass(windowclass)) fatalerror("Couldn't register window class");
    const platform::Window made =
        b.createwindow(windowclass, caption ? caption : "", width, height);
    b.showcursor(false);
    if (made == platform::Window::none) fatalerror("Couldn't create a window");
    window = made;
    return made;
}

bool considermode(const platform::DisplayMode& mode, void* /*context*/) {
    const auto w = static_cast<std::uint32_t>(mode.width);
    const auto h = static_cast<std::uint32_t>(mode.height);
    if (w > bestwidth || (w == bestwidth && h > bestheight)) {
        bestwidth = w;
        bestheight = h;
    }
    return true;
}

std::int32_t trymode(std::int32_t width, std::int32_t height, std::int32_t depth) {
    auto& b = backend();
    if (depth == 1) {
        platform::Result r = b.setdisplaymode(width, height, 8);
        if (r != platform::ok) {
            checkdd("-directxsetup,8bit - setting display mode", r);
            return 0;
        }
        platform::Palette made = platform::Palette::none;
        r = b.createpalette(platformpalette(), made);
        if (r != platform::ok) {
            checkdd("-directxsetup,8bit - creating palette", r);
            return 0;
        }
        if (paletteobject != platform::Palette::none) b.releasepalette(paletteobject);
        paletteobject = made;
        bytesperpixel = 1;
        return 1;
    }
    if (b.setdisplaymode(width, height, 24) == platform::ok) {
        bytesperpixel = 3;
        return 1;
    }
    const platform::Result r = b.setdisplaymode(width, height, 32);
    if (r == platform::ok) {
        bytesperpixel = 4;
        return 1;
    }
    checkdd("-directxsetup,24bit - setting display mode", r);
    return 0;
}

void choosemode(std::int32_t* width, std::int32_t* height, std::int32_t depth) {
    auto& b = backend();
    if (!displayobject) displayobject = b.createdisplay() == platform::ok;
    b.setcooperativelevel(platform::Window::none, false);
    bestwidth = bestheight = 0;
    for (;;) {
        if (bestwidth != 0) {
            // Only the largest mode is ever tried.
            char text[64];
            std::snprintf(text, sizeof text, "Going to exclude %dx%d", static_cast<int>(bestwidth),
                          static_cast<int>(bestheight));
            fatalerror(text);
        }
        bestwidth = bestheight = 0;
        b.enumdisplaymodes(considermode, nullptr);
        if (bestwidth == 0) fatalerror("No display mode available to choose from");
        if (trymode(static_cast<std::int32_t>(bestwidth), static_cast<std::int32_t>(bestheight),
                    depth)) {
            break;
        }
    }
    if (width) *width = static_cast<std::int32_t>(bestwidth);
    if (height) *height = static_cast<std::int32_t>(bestheight);
}

void directxsetup(std::int32_t depth) {
    auto& b = backend();
    if (!displayobject) {
        checkdd("directxsetup - creating DirectDraw", b.createdisplay());
        displayobject = true;
    }
    checkdd("directxsetup - setting cooperative level", b.setcooperativelevel(window, true));
    trymode(screenwidth, screenheight, depth);  // failures are logged there
    platform::Surface made = platform::Surface::none;
    checkdd("directxsetup - creating primary surface",
            b.createsurface({platform::SurfaceKind::primary, 0, 0}, made));
    primarysurface = made;
    ddunlosesurface(primarysurface);
    if (depth == 1) {
        checkdd("directxsetup,8bit - applying palette to surface",
                b.setpalette(primarysurface, paletteobject));
    }
}

void makebank() {
    createbank({"makebank - creating shad", "makebank,8bit - setting palette on shad",
                "makebank - locking shad"},
               shadsurface, shadpixels, shadpitch);
}

void makebanks() {
    createbank({"makebanks - creating shad", "makebanks,8bit - setting palette on shad",
                "makebanks - locking shad"},
               shadsurface, shadpixels, shadpitch);
    createbank({"makebanks - creating back", "makebanks,8bit - setting palette on back",
                "makebanks - locking back"},
               backsurface, backpixels, backpitch);
}

void setupsurfaces() {
    directxsetup(bytesperpixel);
    if (twobanks) {
        makebanks();
    } else {
        makebank();
    }
}

void ddunlosesurface(platform::Surface surface) {
    auto& b = backend();
    if (b.islost(surface) != platform::ok) checkdd("ddunlosesurface", b.restore(surface));
}

void releasedirectx() {
    auto& b = backend();
    if (primarysurface != platform::Surface::none) {
        b.releasesurface(primarysurface);
        primarysurface = platform::Surface::none;
    }
    if (shadsurface != platform::Surface::none) {
        b.releasesurface(shadsurface);
        shadsurface = platform::Surface::none;
        shadpixels = nullptr;
    }
    if (backsurface != platform::Surface::none) {
        b.releasesurface(backsurface);
        backsurface = platform::Surface::none;
        backpixels = nullptr;
    }
    if (paletteobject != platform::Palette::none) {
        b.releasepalette(paletteobject);
        paletteobject = platform::Palette::none;
    }
    if (displayobject) {
        b.releasedisplay();
        displayobject = false;
    }
}

void startgraphics(std::int32_t width, std::int32_t height, const char* caption, std::int32_t depth,
                   std::int32_t twobankflag) {
    makewindow(width, height, caption);
    if (width != 0) {
        screenwidth = width;
        screenheight = height;
    } else {
        choosemode(&screenwidth, &screenheight, depth);
    }
    if (screenwidth == 0 || screenheight == 0) return;
    bytesperpixel = depth;
    twobanks = twobankflag ? 1 : 0;
    if (depth == 1) setdefaultpalette();
    setupsurfaces();
    installprimitives();
    clearscreen(0);
}

}  // namespace display
