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

// Draws one page on the context, whose user units are points spanning width x height.
using PageDrawer = std::function<void(cairo_t* cr, double width, double height)>;

// One page: its size in points (1/72 in) and what draws it.
struct Page {
    double width = 0.0, height = 0.0;
    PageDrawer draw;
};

// Writes the pages to path in the given format. SVG and PDF pages have their size in
// points (PDF pages may differ in size); a PNG page is rasterised at dpi pixels per
// inch, each side rounded to whole pixels. PNG and SVG take exactly one page, PDF one
// or more. Returns an error message naming the path, or nothing on success.
std::optional<std::string> writepages(const std::string& path, Format format,
                                      const std::vector<Page>& pages, double dpi = 72.0);

}  // namespace plot
