// Error reporting of the display: the log file, readable texts for platform
// result codes, and the one way the program stops on a display failure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace display {

// Appended to in the working directory, one line per logged failure; never
// truncated by the program.
inline constexpr const char* logfilename = "graphics_error.log";

// Appends "<time stamp> <text>\n" to the log file, opening and closing it for
// this one line; the first line makes the file. Only a regular file is written:
// a symbolic link there is not followed, a pipe or device is not waited on, and a
// line that cannot be written whole (a full disk) leaves the log as it was, a new
// log included. In each such case the reason and the line go to standard error
// instead, as "<log>: <reason>; not logged: <time stamp> <text>".
void logline(const char* text);

// Prints the text as one line on standard error, and logs it when tolog is set,
// the first time the run meets this text; the same text again does nothing, so
// that a failure met every frame is told once.
void warnonce(const std::string& text, bool tolog);

// Size a time stamp buffer needs ("2008-Mar-05 14:03:22" and its terminator,
// with room to spare).
inline constexpr std::size_t timestampsize = 32;

// Writes the local date and time as "yyyy-MMM-dd HH:mm:ss" (24-hour clock,
// English month abbreviation) into the caller's buffer of the given size,
// truncated to fit, always terminated when size > 0. Returns the buffer.
char* timestamp(char* buffer, std::size_t size);

// Does nothing for a result of 0. Otherwise prints a text naming the failure and
// the context to standard output, e.g. "Directdraw error DDERR_SURFACELOST @
// ddunlosesurface" (or "DirectDraw error 8876FFFF @ ..." for an unknown code);
// then logs it and returns when the context begins with '-', or ends the
// program through fatalerror otherwise.
void checkdd(const char* context, platform::Result result);

// Logs the text, releases the display, shows the text in a modal notice
// captioned "Oh sod it" and ends the process with a failure status.
[[noreturn]] void fatalerror(const char* text);

struct ResultName {
    std::uint32_t code;
    const char* name;  // without the "DDERR_" prefix
};
// The result codes that checkdd names: five general codes and the display
// driver's codes (0x8876 in the upper half, the driver's error number below).
extern const std::array<ResultName, 112> ddresultnames;

}  // namespace display
