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
// written as index 255 in 8-bit mode (0xFFFFFF in true colour). A file that
// cannot be created, or a negative size, writes nothing; there is no result.
void savebmp(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             const char* filename);

// savebmp of the whole screen: (0, 0, screenwidth, screenheight).
void savescreen(const char* filename);

}  // namespace display
