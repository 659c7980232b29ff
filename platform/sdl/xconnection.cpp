#include "platform/sdl/xconnection.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform::sdl {

namespace {

ConnectionLost losthandler = nullptr;

int brokenconnection(Display* display) {
    char text[300];
    const char* name = display ? XDisplayString(display) : nullptr;
    std::snprintf(text, sizeof text,
                  "Lost the connection to the X server %s; the viewer cannot go on",
                  name && name[0] ? name : "(unknown)");
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    if (losthandler) losthandler(text);
    // Not exit(): its handlers would wait for the dead server for ever.
    _exit(EXIT_FAILURE);
}

}  // namespace

void watchxconnection(ConnectionLost lost) {
    losthandler = lost;
    XSetIOErrorHandler(brokenconnection);
}

}  // namespace platform::sdl
