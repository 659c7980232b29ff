// The viewer's command line: what it asks for beyond the plain full-screen run in
// the working directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

struct WindowSize {
    std::int32_t width, height;  // pixels
};

// Largest window side accepted, in pixels: beyond this the picture's 32-bit
// screenshot size fields and the banks' memory stop being sensible.
inline constexpr std::int32_t largestwindowside = 16384;

// Reads "WIDTHxHEIGHT" (decimal digits around one 'x' or 'X', nothing else), each
// side 1..largestwindowside. Empty for anything else.
std::optional<WindowSize> parsewindowsize(std::string_view text);

}  // namespace viewer
