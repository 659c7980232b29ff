// The sizes of a plot page, apart from everything that draws, so that a program can
// check a command line's page size without the drawing libraries.
#pragma once

namespace plot {

// Page size in user units (pixels for PNG, points for SVG and PDF) used when the
// caller gives none, and the size every length is designed for.
inline constexpr double defaultwidth = 1500.0;
inline constexpr double defaultheight = 1050.0;
// Accepted page sides, in the same units.
inline constexpr double minside = 300.0;
inline constexpr double maxside = 8000.0;

}  // namespace plot
