// Writing pages to a PNG, SVG or PDF file through cairo's surfaces.
//
// The file appears complete or not at all: everything goes to a new file beside the
// target (same name plus ".part-<process id>"), which is renamed over the target only
// after the surface has been finished without error. A target that exists but is not
// a regular file (a directory, a device, a pipe) is refused rather than replaced.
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

// Frees the process-wide caches behind the text: Pango's font map, cairo's static data
// and fontconfig's configuration. For the end of a program (or of a test) that draws
// no more, so that a leak checker sees nothing left; drawing afterwards would load
// everything again.
void releasefontcaches();

}  // namespace plot
