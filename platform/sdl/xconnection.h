// Watching the X server connection that SDL's X11 driver holds.
//
// When the X server goes away, Xlib's own handler for a broken connection ends
// the process through exit(), and the exit handlers then make SDL talk to the
// dead connection, which never returns. Our handler ends the process itself
// without running them.
#pragma once

namespace platform::sdl {

// Called with a one-line description of the failure before the process ends;
// it must not use the display.
using ConnectionLost = void (*)(const char* text);

// Installs the handler for a broken X connection: it prints the description on
// standard error, passes it to lost (if set) and ends the process at once with
// a failure status. The last call's lost is the one used. Only for the X11 driver.
// Also ignores SIGPIPE unless the program handles it, so that a write to a server
// that is gone reaches the handler instead of ending the process silently.
void watchxconnection(ConnectionLost lost);

}  // namespace platform::sdl
