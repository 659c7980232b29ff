// Screenshots of shad as uncompressed BMP files.
//
// 8-bit mode writes an 8-bit file with the current palette (1078-byte header
// and palette), true colour a 24-bit file (54-byte header). Rows are stored
// bottom row first, each padded with zero bytes to a multiple of 4 bytes. While
// writing, a progress bar is drawn on the bottom row of shad and shown every 50
// rows; the bar stays in shad until the next clear.
#pragma once

#include <cstdint>

namespace display {

// Writes the rectangle of shad whose top-left pixel is (x, y), width x height
// pixels, to the named file, creating or replacing it. Pixels outside shad are
// written as index 255 in 8-bit mode (0xFFFFFF in true colour). A negative size
// writes nothing; there is no result. The image goes to a new file that replaces
// the named one only when complete (foundation::AtomicFile), so a failed write
// (a folder that cannot be written, a full disk) leaves an earlier file as it
// was; such a failure is told on standard error and in the error log, once per
// file name and reason.
void savebmp(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             const char* filename);

// savebmp of the whole screen: (0, 0, screenwidth, screenheight).
void savescreen(const char* filename);

}  // namespace display
