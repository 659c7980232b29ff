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

// Draws the pages on a surface whose units are scale times points; the first cairo
// error met, or success. PDF pages take each their own size.
cairo_status_t drawall(cairo_surface_t* surface, Format format, double scale,
                       const std::vector<Page>& pages) {
    Context cr(cairo_create(surface));
    for (const Page& page : pages) {
        if (format == Format::pdf) cairo_pdf_surface_set_size(surface, page.width, page.height);
        cairo_save(cr.get());
        cairo_scale(cr.get(), scale, scale);
        page.draw(cr.get(), page.width, page.height);
        cairo_restore(cr.get());
        if (format != Format::png) cairo_show_page(cr.get());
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

std::optional<std::string> writepages(const std::string& path, Format format,
                                      const std::vector<Page>& pages, double dpi) {
    if (pages.empty() || (format != Format::pdf && pages.size() != 1))
        return "cannot write " + path + ": a PNG or SVG file holds exactly one page";
    const double scale = format == Format::png ? dpi / 72.0 : 1.0;
    for (const Page& page : pages) {
        const double w = page.width * scale, h = page.height * scale;
        if (!std::isfinite(w) || !std::isfinite(h) || w < 1.0 || h < 1.0 || w > 32767.0 ||
            h > 32767.0)
            return "cannot write " + path + ": page size out of range";
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return "cannot write " + path + ": it exists and is not a regular file";

    foundation::AtomicFile file(path);
    if (file.error()) return "cannot write " + *file.error();

    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    const double width = pages.front().width, height = pages.front().height;
    if (format == Format::png) {
        const int w = int(std::lround(width * scale)), h = int(std::lround(height * scale));
        Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
        status = cairo_surface_status(surface.get());
        if (status == CAIRO_STATUS_SUCCESS) status = drawall(surface.get(), format, scale, pages);
        if (status == CAIRO_STATUS_SUCCESS)
            status = cairo_surface_write_to_png_stream(surface.get(), &writeto, &file);
    } else {
        Surface surface(format == Format::svg
                            ? cairo_svg_surface_create_for_stream(&writeto, &file, width, height)
                            : cairo_pdf_surface_create_for_stream(&writeto, &file, width, height));
        status = cairo_surface_status(surface.get());
        if (status == CAIRO_STATUS_SUCCESS) status = drawall(surface.get(), format, 1.0, pages);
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
