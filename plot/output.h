// Writing pages to a PNG, SVG or PDF file through cairo's surfaces.
//
// The file appears complete or not at all: cairo writes through its stream callback
// into a foundation::AtomicFile, which is renamed over the target only after the
// surface has been finished without error. A target that exists but is not a regular
// file (a directory, a device, a pipe, or a link to one) is refused rather than
// replaced.
//
// Nothing here tears down the font caches of Pango, cairo and fontconfig at the end:
// Pango looks fonts up on helper threads that keep a reference to its font map for a
// moment after the answer is handed over, so resetting cairo's or fontconfig's static
// data while the program ends races with them (cairo then aborts in an assertion,
// about once in a few hundred runs, after the file is complete). The caches live as
// long as the process; for leak checking, tests/platform/lsan-thirdparty.supp names
// fontconfig, whose patterns LeakSanitizer cannot follow.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <cairo.h>

namespace plot {

enum class Format { png, svg, pdf };

// The format named by the file's extension (".png", ".svg", ".pdf", any letter case);
// nothing for any other name.
std::optional<Format> formatof(const std::string& path);

// Draws one page on the context, whose user units span width x height.
using PageDrawer = std::function<void(cairo_t* cr, double width, double height)>;

// Writes the pages to path in the given format: width x height pixels (PNG, rounded
// to whole pixels) or points (SVG, PDF). PNG and SVG take exactly one page, PDF one
// or more. Returns an error message naming the path, or nothing on success.
std::optional<std::string> writepages(const std::string& path, Format format, double width,
                                      double height, const std::vector<PageDrawer>& pages);

}  // namespace plot
