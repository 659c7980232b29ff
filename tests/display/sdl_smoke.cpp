// Opens the real display, draws, presents, and reports on standard output what
// input arrives, one line per event, for the driver script (sdl_smoke.sh) that
// sends real key presses and clicks to it:
//   ready <width> <height>    the first frame has been presented
//   key K                     K went down
//   click <x> <y>             a left click, with the pointer position
//   end                       Q held or a quit request: the program ends
// Exit status 0 when a key and a click were both seen before the end, 2 when
// nothing ended it within a minute, 3 when the display did not open.
#include <chrono>
#include <cstdio>

#include "display/graphics.h"
#include "display/present.h"
#include "display/primitives.h"
#include "display/startup.h"

namespace dp = display;

namespace {

// Quadrants red, green, blue and white, a diagonal and a ring.
void drawframe() {
    const std::int32_t w = dp::screenwidth, h = dp::screenheight;
    dp::fillrect(0, 0, w / 2, h / 2, 12);
    dp::fillrect(w / 2, 0, w - w / 2, h / 2, 10);
    dp::fillrect(0, h / 2, w / 2, h - h / 2, 9);
    dp::fillrect(w / 2, h / 2, w - w / 2, h - h / 2, 15);
    dp::line(0, 0, static_cast<float>(w - 1), static_cast<float>(h - 1), 14);
    dp::circle(static_cast<float>(w / 2), static_cast<float>(h / 2), static_cast<float>(h / 4), 0);
}

}  // namespace

int main() {
    dp::startgraphics(0, 0, "pv display smoke", 1, 0);
    if (dp::screenwidth == 0) return 3;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ready = false, key = false, click = false;
    dp::dealwithmessages();
    while (std::chrono::steady_clock::now() < deadline) {
        drawframe();
        dp::showandclear(0);
        if (!ready) {
            std::printf("ready %d %d\n", dp::screenwidth, dp::screenheight);
            ready = true;
        }
        const std::int32_t prevbuttons = dp::mousebuttons;
        const std::int32_t quit = dp::dealwithmessages();
        if ((dp::keys['K'] & 0x80) && !(dp::oldkeys['K'] & 0x80)) {
            std::printf("key K\n");
            key = true;
        }
        if ((dp::mousebuttons & 1) && prevbuttons == 0) {
            std::printf("click %d %d\n", dp::mousex, dp::mousey);
            click = true;
        }
        std::fflush(stdout);
        if (quit || (dp::keys['Q'] & 0x80)) {
            std::printf("end\n");
            return key && click ? 0 : 1;
        }
    }
    std::printf("timeout\n");
    return 2;
}
