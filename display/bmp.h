// Screenshots: the contents of shad saved as an uncompressed BMP.
//
// The file matches the display's depth: in 8-bit mode, palette indexes plus the
// palette in force; otherwise 24-bit colour. Rows go into the file from the
// bottom of the picture up; their sizes are worked out in bmplayout.h. Long saves report progress
// as a bar along shad's bottom row, shown every 50 rows; it is left in shad until the frame is
// cleared.
#pragma once

#include <cstdint>

namespace display {

// Saves the width x height pixels of shad starting at (x, y) (top left) as the
// named file, replacing any file already there. Pixels outside shad are written
// as index 255 in 8-bit mode (0xFFFFFF in true colour). A negative size writes
// nothing; there is no result. The picture goes to a new file that takes the
// name only when complete (foundation::AtomicFile), so a failed write (a folder
// that cannot be written, a full disk) leaves an earlier file as it was; such a
// failure is told on standard error and in the error log, once per file name
// and reason.
void savebmp(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             const char* filename);

// savebmp of the whole screen: (0, 0, screenwidth, screenheight).
void savescreen(const char* filename);

}  // namespace display
