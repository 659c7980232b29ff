#include "plot/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace plot {

namespace {

// The new file beside the target; removed unless moved into place.
class PartFile {
  public:
    explicit PartFile(const std::string& target)
        : target_(target), path_(target + ".part-" + std::to_string(::getpid())) {}
    ~PartFile() {
        if (fd_ >= 0) ::close(fd_);
        if (created_ && !committed_) ::unlink(path_.c_str());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool open() {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created_ = fd_ >= 0;
        if (!created_) error_ = errno;
        return created_;
    }

    // cairo's write callback: every byte or an error.
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<PartFile*>(closure);
        while (length > 0) {
            const ssize_t n = ::write(self->fd_, data, length);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (self->error_ == 0) self->error_ = n < 0 ? errno : EIO;
                return CAIRO_STATUS_WRITE_ERROR;
            }
            data += n;
            length -= unsigned(n);
        }
        return CAIRO_STATUS_SUCCESS;
    }

    bool commit() {
        if (error_ != 0) return false;
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            error_ = errno;
            return false;
        }
        if (::rename(path_.c_str(), target_.c_str()) != 0) {
            error_ = errno;
            return false;
        }
        committed_ = true;
        return true;
    }

    int error() const { return error_; }

  private:
    std::string target_, path_;
    int fd_ = -1;
    bool created_ = false, committed_ = false;
    int error_ = 0;
};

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

    PartFile part(path);
    if (!part.open()) return "cannot write " + path + ": " + std::strerror(part.error());

    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (format == Format::png) {
        const int w = int(std::lround(width)), h = int(std::lround(height));
        Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
        status = cairo_surface_status(surface.get());
        if (status == CAIRO_STATUS_SUCCESS) status = drawall(surface.get(), w, h, pages, false);
        if (status == CAIRO_STATUS_SUCCESS)
            status = cairo_surface_write_to_png_stream(surface.get(), &PartFile::write, &part);
    } else {
        Surface surface(
            format == Format::svg
                ? cairo_svg_surface_create_for_stream(&PartFile::write, &part, width, height)
                : cairo_pdf_surface_create_for_stream(&PartFile::write, &part, width, height));
        status = cairo_surface_status(surface.get());
        if (status == CAIRO_STATUS_SUCCESS)
            status = drawall(surface.get(), width, height, pages, true);
        cairo_surface_finish(surface.get());
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface.get());
    }
    if (status == CAIRO_STATUS_WRITE_ERROR && part.error() != 0)
        return "cannot write " + path + ": " + std::strerror(part.error());
    if (status != CAIRO_STATUS_SUCCESS)
        return "cannot write " + path + ": " + cairo_status_to_string(status);
    if (!part.commit()) return "cannot write " + path + ": " + std::strerror(part.error());
    return std::nullopt;
}

void releasefontcaches() {
    pango_cairo_font_map_set_default(nullptr);
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace plot
