// The viewer program: start-up in a fixed order, then one frame per pass of the
// loop until the user quits.
//
// All input files are looked up in the working directory under fixed names
// (state.h). Start-up reads the data before the display opens, so a missing
// forward data set ends the program before any window is shown.
#pragma once

#include <cstdint>
#include <string>

#include "datafiles/forward.h"
#include "viewer/state.h"

namespace viewer {

// Reads the LAS table, the forward results and the probability map into the state.
// A missing LAS table gives no LAS bins and a missing map an all-zero map (their
// features switch off); a missing forward data set is reported in the result.
// A file that exists but is refused (datafiles::openread) is treated as missing
// and its path and the reason are told once on standard error.
datafiles::ForwardStatus loaddata(ViewerState& v);

// The font file to load: font.dat in the working directory, else the one installed
// with the program (in the shared folder found relative to the executable). When
// neither exists, says on standard error where it looked and returns the plain
// name (the font then comes out blank).
std::string findfont();

// Opens the display in 8-bit mode at the largest resolution, or as an ordinary
// window of width x height pixels when both are nonzero; loads the font, sets
// the initial plot state and the fit, and takes the first input snapshot. Ends
// the program through the display's fatal error when no resolution came up.
void openviewer(ViewerState& v, std::int32_t width = 0, std::int32_t height = 0);

// One pass of the frame loop: draws the frame from the state, acts on the input,
// shows the frame and collects new input. False when the loop is to end (a quit
// request, Q or Escape down in the new snapshot, or SIGTERM or SIGINT received
// since viewermain began the loop).
bool runframe(ViewerState& v);

// The whole program: start-up, then frames until the user quits. A missing forward
// data set prints its message, waits for one character on standard input and
// returns 1 before the display opens. Returns 0 after the loop ends; SIGTERM and
// SIGINT end it like Q. width and height as for openviewer.
int viewermain(std::int32_t width = 0, std::int32_t height = 0);

}  // namespace viewer
