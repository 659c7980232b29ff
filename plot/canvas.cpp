#include "plot/canvas.h"

#include <algorithm>
#include <cmath>

namespace plot {

namespace {

// Keeps page coordinates within cairo's fixed-point range.
double bounded(double v) {
    if (std::isnan(v)) return -1e5;
    return std::clamp(v, -1e5, 1e5);
}

}  // namespace

double mapx(const Rect& r, const Axis& x, double v) {
    if (x.log && !(v > 0.0)) return -1e5;
    return bounded(r.x + axisfraction(x, v) * r.w);
}

double mapy(const Rect& r, const Axis& y, double v) {
    if (y.log && !(v > 0.0)) return 1e5;
    return bounded(r.y + r.h - axisfraction(y, v) * r.h);
}

std::string escapemarkup(const std::string& text) {
    gchar* escaped = g_markup_escape_text(text.c_str(), gssize(text.size()));
    std::string out = escaped ? escaped : "";
    g_free(escaped);
    return out;
}

namespace {

// Unhinted metrics: the same layout on every surface, at every size.
void unhinted(PangoLayout* layout) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    pango_layout_context_changed(layout);
}

}  // namespace

Canvas::Canvas(cairo_t* cr) : cr_(cr), layout_(pango_cairo_create_layout(cr)) {
    unhinted(layout_.get());
}

Canvas::Canvas(PangoLayout* layout) : cr_(nullptr), layout_(layout) {
    unhinted(layout_.get());
}

TextSize Canvas::measure(const std::string& markup, double size, bool bold, double wrap) {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    Canvas c(pango_layout_new(context));
    g_object_unref(context);
    c.setup(markup, size, bold, wrap, 0.0);
    PangoRectangle logical;
    pango_layout_get_extents(c.layout_.get(), nullptr, &logical);
    return {double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
}

void Canvas::setup(const std::string& markup, double size, bool bold, double wrap, double align) {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, fontfamily);
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout_.get(), font);
    pango_font_description_free(font);
    pango_layout_set_width(layout_.get(), wrap > 0.0 ? int(wrap * PANGO_SCALE) : -1);
    pango_layout_set_wrap(layout_.get(), PANGO_WRAP_WORD);
    pango_layout_set_alignment(layout_.get(), align == 0.5   ? PANGO_ALIGN_CENTER
                                              : align == 1.0 ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_LEFT);
    pango_layout_set_markup(layout_.get(), markup.c_str(), -1);
}

double Canvas::devicescale() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
}

TextSize Canvas::textsize(const std::string& markup, double size, bool bold, double wrap) {
    const double scale = devicescale();
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    pango_cairo_update_layout(cr_, layout_.get());
    setup(markup, size * scale, bold, wrap * scale, 0.0);
    PangoRectangle logical;
    pango_layout_get_extents(layout_.get(), nullptr, &logical);
    cairo_restore(cr_);
    return {double(logical.width) / PANGO_SCALE / scale,
            double(logical.height) / PANGO_SCALE / scale};
}

void Canvas::text(double x, double y, const std::string& markup, double size, double ax, double ay,
                  Colour c, bool bold, double angle, double wrap) {
    // Text is set in device space at the device size: Pango places sub- and
    // superscripts wrongly under a scaled matrix.
    const double scale = devicescale();
    cairo_user_to_device(cr_, &x, &y);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_translate(cr_, x, y);
    cairo_rotate(cr_, -angle);
    pango_cairo_update_layout(cr_, layout_.get());
    setup(markup, size * scale, bold, wrap * scale, ax);
    PangoRectangle logical;
    pango_layout_get_extents(layout_.get(), nullptr, &logical);
    const double w = double(logical.width) / PANGO_SCALE, h = double(logical.height) / PANGO_SCALE;
    cairo_move_to(cr_, -ax * w - double(logical.x) / PANGO_SCALE,
                  -ay * h - double(logical.y) / PANGO_SCALE);
    colour(c);
    pango_cairo_show_layout(cr_, layout_.get());
    cairo_restore(cr_);
}

void Canvas::colour(Colour c, double alpha) {
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha);
}

void Canvas::rect(const Rect& r) {
    cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
}

void Canvas::cliprect(const Rect& r) {
    rect(r);
    cairo_clip(cr_);
}

}  // namespace plot
