#include "plot/output.h"

#include <sys/stat.h>

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "foundation/atomicfile.h"

namespace plot {

namespace {

// cairo's write callback into the file: every byte, or an error that the file keeps.
cairo_status_t writeto(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<foundation::AtomicFile*>(closure)->write(data, length)
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

std::string lower(std::string s) {
    for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Draws the pages on a surface; the first cairo error met, or success.
cairo_status_t drawall(cairo_surface_t* surface, double width, double height,
                       const std::vector<PageDrawer>& pages, bool showpages) {
    Context cr(cairo_create(surface));
    for (const PageDrawer& page : pages) {
        cairo_save(cr.get());
        page(cr.get(), width, height);
        cairo_restore(cr.get());
        if (showpages) cairo_show_page(cr.get());
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return cairo_status(cr.get());
    }
    return cairo_status(cr.get());
}

}  // namespace

std::optional<Format> formatof(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    const std::string ext = lower(path.substr(dot + 1));
    if (ext == "png") return Format::png;
    if (ext == "svg") return Format::svg;
    if (ext == "pdf") return Format::pdf;
    return std::nullopt;
}

std::optional<std::string> writepages(const std::string& path, Format format, double width,
                                      double height, const std::vector<PageDrawer>& pages) {
    if (pages.empty() || (format != Format::pdf && pages.size() != 1))
        return "cannot write " + path + ": a PNG or SVG file holds exactly one page";
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1.0 || height < 1.0 ||
        width > 32767.0 || height > 32767.0)
        return "cannot write " + path + ": page size out of range";
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return "cannot write " + path + ": it exists and is not a regular file";

    foundation::AtomicFile file(path);
    if (file.error()) return "cannot write " + *file.error();

    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (format == Format::png) {
        const int w = int(std::lround(width)), h = int(std::lround(height));
        Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
        status = cairo_surface_status(surface.get());
        if (status == CAIRO_STATUS_SUCCESS) status = drawall(surface.get(), w, h, pages, false);
        if (status == CAIRO_STATUS_SUCCESS)
            status = cairo_surface_write_to_png_stream(surface.get(), &writeto, &file);
    } else {
        Surface surface(format == Format::svg
                            ? cairo_svg_surface_create_for_stream(&writeto, &file, width, height)
                            : cairo_pdf_surface_create_for_stream(&writeto, &file, width, height));
        status = cairo_surface_status(surface.get());
        if (status == CAIRO_STATUS_SUCCESS)
            status = drawall(surface.get(), width, height, pages, true);
        cairo_surface_finish(surface.get());
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface.get());
    }
    if (file.error()) return "cannot write " + *file.error();
    if (status != CAIRO_STATUS_SUCCESS)
        return "cannot write " + path + ": " + cairo_status_to_string(status);
    if (auto error = file.commit()) return "cannot write " + *error;
    return std::nullopt;
}

}  // namespace plot
