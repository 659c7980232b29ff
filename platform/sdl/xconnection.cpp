#include "platform/sdl/xconnection.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <csignal>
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
    // A server that has just gone away makes the next write to its socket fail.
    // By default that write ends the process at once by SIGPIPE, with no word,
    // before Xlib could see the broken connection; ignored, the write fails with
    // EPIPE and Xlib calls the handler above. A handler the program set is kept.
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform::sdl
