// What the display relies on from a backend, checked on every backend this
// build has: the headless one always, the SDL one (on a private X server) when
// it is built.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/vkeys.h"
#ifdef PV_HAVE_SDL
#include <SDL.h>

#include "platform/sdl/sdlbackend.h"
#endif

namespace pf = platform;

namespace {

struct Factory {
    const char* name;
    std::unique_ptr<pf::Backend> (*make)();
    // A user presses and releases the key of this letter between two snapshots.
    void (*tap)(pf::Backend& b, char letter);
};

void PrintTo(const Factory& f, std::ostream* os) {
    *os << f.name;
}

class Contract : public testing::TestWithParam<Factory> {
  protected:
    void SetUp() override {
        b = GetParam().make();
        ASSERT_TRUE(b->registerclass("ruzivavo"));
        window = b->createwindow("ruzivavo", "contract test", 0, 0);
        ASSERT_NE(window, pf::Window::none);
        ASSERT_EQ(b->createdisplay(), pf::ok);
        ASSERT_EQ(b->setcooperativelevel(pf::Window::none, false), pf::ok);
        b->enumdisplaymodes(
            [](const pf::DisplayMode& m, void* self) {
                static_cast<Contract*>(self)->modes.push_back(m);
                return true;
            },
            this);
        ASSERT_FALSE(modes.empty());
        for (const auto& m : modes) {
            if (m.width > best.width || (m.width == best.width && m.height > best.height)) best = m;
        }
    }

    // Exclusive use at the largest size and this depth, with a primary surface.
    void openscreen(std::int32_t bits) {
        ASSERT_EQ(b->setcooperativelevel(window, true), pf::ok);
        ASSERT_EQ(b->setdisplaymode(best.width, best.height, bits), pf::ok);
        ASSERT_EQ(b->createsurface({pf::SurfaceKind::primary, 0, 0}, primary), pf::ok);
    }

    std::unique_ptr<pf::Backend> b;
    pf::Window window = pf::Window::none;
    std::vector<pf::DisplayMode> modes;
    pf::DisplayMode best{0, 0, 0};
    pf::Surface primary = pf::Surface::none;
};

TEST_P(Contract, ModesHaveASizeAndEnumerationCanStop) {
    for (const auto& m : modes) {
        EXPECT_GT(m.width, 0);
        EXPECT_GT(m.height, 0);
    }
    int seen = 0;
    EXPECT_EQ(
        b->enumdisplaymodes(
            [](const pf::DisplayMode&, void* n) { return ++*static_cast<int*>(n) < 1; }, &seen),
        pf::ok);
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(b->isiconic(window));
}

TEST_P(Contract, ListedSizesCanBeSetAtEightAndThirtyTwoBitsOthersNot) {
    EXPECT_EQ(b->setdisplaymode(best.width, best.height, 8), pf::ok);
    EXPECT_EQ(b->setdisplaymode(best.width, best.height, 32), pf::ok);
    EXPECT_NE(b->setdisplaymode(7, 5, 8), pf::ok);
}

TEST_P(Contract, PaletteEntriesComeBackAsGivenFlagsIncluded) {
    std::array<pf::PaletteEntry, 256> in{};
    for (int i = 0; i < 256; ++i) {
        in[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                 static_cast<std::uint8_t>(i * 7), 4};
    }
    pf::Palette p = pf::Palette::none;
    ASSERT_EQ(b->createpalette(in, p), pf::ok);
    std::array<pf::PaletteEntry, 256> out{};
    ASSERT_EQ(b->getpaletteentries(p, out), pf::ok);
    EXPECT_EQ(out[200].red, 200);
    EXPECT_EQ(out[200].green, 55);
    EXPECT_EQ(out[200].blue, static_cast<std::uint8_t>(1400));
    EXPECT_EQ(out[17].flags, 4);
    in[3] = {9, 8, 7, 0};
    ASSERT_EQ(b->setpaletteentries(p, in), pf::ok);
    ASSERT_EQ(b->getpaletteentries(p, out), pf::ok);
    EXPECT_EQ(out[3].red, 9);
    EXPECT_EQ(out[3].blue, 7);
    EXPECT_EQ(out[3].flags, 0);
    b->releasepalette(p);
    EXPECT_NE(b->getpaletteentries(p, out), pf::ok);
}

TEST_P(Contract, EightBitBankKeepsItsPixelsAcrossUnlockBlitAndLock) {
    openscreen(8);
    std::array<pf::PaletteEntry, 256> colours{};
    colours[1] = {255, 0, 0, 4};
    pf::Palette p = pf::Palette::none;
    ASSERT_EQ(b->createpalette(colours, p), pf::ok);
    ASSERT_EQ(b->setpalette(primary, p), pf::ok);
    const std::int32_t w = best.width, h = best.height;
    pf::Surface bank = pf::Surface::none;
    ASSERT_EQ(b->createsurface({pf::SurfaceKind::systemmemory, w, h}, bank), pf::ok);
    ASSERT_EQ(b->setpalette(bank, p), pf::ok);
    EXPECT_EQ(b->islost(bank), pf::ok);
    pf::LockedSurface l{};
    ASSERT_EQ(b->lock(bank, l), pf::ok);
    EXPECT_EQ(l.bytesperpixel, 1);
    EXPECT_GE(l.pitch, w);
    for (std::int32_t y = 0; y < h; ++y)
        l.pixels[static_cast<std::size_t>(y) * l.pitch + (y % w)] = 1;
    l.pixels[static_cast<std::size_t>(h - 1) * l.pitch + w - 1] = 2;
    EXPECT_NE(b->blit(primary, bank, w, h), pf::ok);  // still locked
    ASSERT_EQ(b->unlock(bank), pf::ok);
    EXPECT_EQ(b->blit(primary, bank, w, h), pf::ok);
    ASSERT_EQ(b->lock(bank, l), pf::ok);
    EXPECT_EQ(l.pixels[static_cast<std::size_t>(5) * l.pitch + 5], 1);
    EXPECT_EQ(l.pixels[static_cast<std::size_t>(5) * l.pitch + 6], 0);
    EXPECT_EQ(l.pixels[static_cast<std::size_t>(h - 1) * l.pitch + w - 1], 2);
    b->releasesurface(bank);
    EXPECT_NE(b->lock(bank, l), pf::ok);
    EXPECT_NE(b->islost(bank), pf::ok);
}

TEST_P(Contract, TrueColourBanksTakeTheModesDepth) {
    openscreen(32);
    pf::Surface bank = pf::Surface::none;
    ASSERT_EQ(b->createsurface({pf::SurfaceKind::systemmemory, 33, 9}, bank), pf::ok);
    pf::LockedSurface l{};
    ASSERT_EQ(b->lock(bank, l), pf::ok);
    EXPECT_EQ(l.bytesperpixel, 4);
    EXPECT_GE(l.pitch, 33 * 4);
    ASSERT_EQ(b->unlock(bank), pf::ok);
    EXPECT_EQ(b->blit(primary, bank, 33, 9), pf::ok);
    EXPECT_NE(b->createsurface({pf::SurfaceKind::systemmemory, 0, 9}, bank), pf::ok);
}

TEST_P(Contract, OnePrimaryAtATimeAndReleaseDisplayDestroysEverything) {
    openscreen(8);
    pf::Surface second = pf::Surface::none;
    EXPECT_NE(b->createsurface({pf::SurfaceKind::primary, 0, 0}, second), pf::ok);
    pf::Surface bank = pf::Surface::none;
    ASSERT_EQ(b->createsurface({pf::SurfaceKind::systemmemory, 16, 16}, bank), pf::ok);
    std::array<pf::PaletteEntry, 256> colours{};
    pf::Palette p = pf::Palette::none;
    ASSERT_EQ(b->createpalette(colours, p), pf::ok);
    b->releasedisplay();
    pf::LockedSurface l{};
    EXPECT_NE(b->lock(bank, l), pf::ok);
    EXPECT_NE(b->getpaletteentries(p, colours), pf::ok);
    EXPECT_NE(b->createsurface({pf::SurfaceKind::systemmemory, 16, 16}, bank), pf::ok);
    // And it can all be made again.
    ASSERT_EQ(b->createdisplay(), pf::ok);
    openscreen(8);
    EXPECT_EQ(b->createsurface({pf::SurfaceKind::systemmemory, 16, 16}, bank), pf::ok);
}

TEST_P(Contract, QuitRequestArrivesThroughTheQueue) {
    b->postquitmessage();
    pf::Message m{};
    bool quit = false;
    for (int i = 0; i < 10000 && !quit && b->peekmessage(m); ++i)
        quit = m.kind == pf::MessageKind::quit;
    EXPECT_TRUE(quit);
}

TEST_P(Contract, NoKeyIsDownAtTheStartAndTheClockIsLocalTime) {
    std::array<std::uint8_t, 256> keys{};
    keys.fill(0xFF);
    b->keyboardstate(keys);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(keys[k] & pf::keydown, 0) << k;
    const pf::LocalTime t = b->localtime();
    EXPECT_GE(t.year, 2020);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12);
    EXPECT_TRUE(t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60);
}

TEST_P(Contract, KeyTappedBetweenSnapshotsIsSeenDownOnce) {
    std::array<std::uint8_t, 256> keys{};
    b->keyboardstate(keys);
    GetParam().tap(*b, 'S');
    b->keyboardstate(keys);
    EXPECT_NE(keys['S'] & pf::keydown, 0) << "a press shorter than a frame is not lost";
    EXPECT_NE(keys['S'] & pf::keytoggle, 0);
    b->keyboardstate(keys);
    EXPECT_EQ(keys['S'] & pf::keydown, 0) << "and is seen only once";
    EXPECT_NE(keys['S'] & pf::keytoggle, 0);
}

std::unique_ptr<pf::Backend> makeheadless() {
    return pf::headless::create();
}
void tapheadless(pf::Backend& b, char letter) {
    auto& h = static_cast<pf::headless::HeadlessBackend&>(b);
    h.keydown(static_cast<std::uint8_t>(letter));
    h.keyup(static_cast<std::uint8_t>(letter));
}
#ifdef PV_HAVE_SDL
std::unique_ptr<pf::Backend> makesdl() {
    return pf::sdl::create();
}
void tapsdl(pf::Backend&, char letter) {
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_Scancode(SDL_SCANCODE_A + (letter - 'A'));
        e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
        SDL_PushEvent(&e);
    }
}
#endif

const Factory factories[] = {
    {"headless", makeheadless, tapheadless},
#ifdef PV_HAVE_SDL
    {"sdl", makesdl, tapsdl},
#endif
};
INSTANTIATE_TEST_SUITE_P(Backends, Contract, testing::ValuesIn(factories),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef PV_HAVE_SDL
// Shuts every socket of the process (the X connections) the given way.
void shutsockets(int how) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) ::shutdown(fd, how);
    }
}

// Opens the SDL backend's screen, shuts its connections the given way and goes on
// drawing (write) or reading events until the backend ends the process.
[[noreturn]] void loseconnection(int how, bool write) {
    auto b = pf::sdl::create();
    b->onscreenlost([](const char* text) { std::fprintf(stderr, "handler: %s\n", text); });
    if (!b->registerclass("ruzivavo")) std::exit(3);
    const pf::Window w = b->createwindow("ruzivavo", "lost", 0, 0);
    pf::Surface primary = pf::Surface::none, bank = pf::Surface::none;
    if (w == pf::Window::none || b->createdisplay() != pf::ok ||
        b->setcooperativelevel(w, true) != pf::ok ||
        b->createsurface({pf::SurfaceKind::primary, 0, 0}, primary) != pf::ok ||
        b->createsurface({pf::SurfaceKind::systemmemory, 64, 64}, bank) != pf::ok)
        std::exit(4);
    b->blit(primary, bank, 64, 64);
    shutsockets(how);
    for (int i = 0; i < 100; ++i) {
        if (write) {
            b->blit(primary, bank, 64, 64);
        } else {
            pf::Message m{};
            while (b->peekmessage(m)) {
            }
            b->sleep(10);
        }
    }
    std::exit(0);
}

// The X server going away, made certain: its end of the connection shut for
// writing (the next request sent fails, as when the server has just closed it
// while the program writes) or for reading (the next read finds the end). Either
// way the program ends with the one line, its handler's copy, and status 1,
// never silently by a signal.
TEST(SdlScreenLost, EveryBrokenConnectionEndsWithTheLineAndAFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        int how;
        bool write;  // the next call sends a request (a blit), else reads events
    } cases[] = {{"write after the server closed", SHUT_WR, true},
                 {"read at the end", SHUT_RD, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            loseconnection(c.how, c.write), testing::ExitedWithCode(1),
            "^Lost the connection to the X server :[0-9]+; the viewer cannot go on\n"
            "handler: Lost the connection to the X server :[0-9]+; the viewer cannot go on\n$");
    }
}
#endif

}  // namespace
