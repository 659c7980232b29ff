// A thin drawing layer over a cairo context: the plot colours, text through Pango
// (markup, so Greek letters, sub- and superscripts render with the font's own
// glyphs), and the mapping of data values into a rectangle of the page.
//
// Page coordinates are cairo user units: pixels for PNG, points for SVG and PDF.
#pragma once

#include <memory>
#include <string>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "plot/ticks.h"

namespace plot {

struct Colour {
    double r = 0.0, g = 0.0, b = 0.0;
};

// A palette that stays distinguishable with the common colour-vision deficiencies
// (Okabe and Ito's eight colours), and the greys of frames and grid lines.
namespace colours {
inline constexpr Colour black{0.0, 0.0, 0.0};  // data, and nothing else that is stroked
inline constexpr Colour blue{0.0, 0.447, 0.698};
inline constexpr Colour vermillion{0.835, 0.369, 0.0};
inline constexpr Colour orange{0.902, 0.624, 0.0};
inline constexpr Colour skyblue{0.337, 0.706, 0.914};
inline constexpr Colour green{0.0, 0.62, 0.451};
inline constexpr Colour purple{0.8, 0.475, 0.655};
inline constexpr Colour frame{0.25, 0.25, 0.25};
inline constexpr Colour grid{0.88, 0.88, 0.88};
inline constexpr Colour note{0.45, 0.2, 0.0};
}  // namespace colours

inline constexpr const char* fontfamily = "DejaVu Sans";

struct Rect {
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
};

// Page position of data coordinates (vx, vy) in r with the two axes. Values off the
// axis (or not positive on a log axis) land far outside r, where clipping removes
// them; the result stays within a bounded distance of the page.
double mapx(const Rect& r, const Axis& x, double v);
double mapy(const Rect& r, const Axis& y, double v);

// Escapes text for use inside Pango markup.
std::string escapemarkup(const std::string& text);

// The size of a piece of text in page units.
struct TextSize {
    double w = 0.0, h = 0.0;
};

class Canvas {
  public:
    // Draws on cr, which the caller keeps.
    explicit Canvas(cairo_t* cr);

    cairo_t* cr() const { return cr_; }

    // Pango markup at (x, y); anchor (ax, ay) picks the point of the text's box that
    // lands there: 0 left/top, 0.5 centre, 1 right/bottom. size is in page units
    // (points); angle in radians, counter-clockwise positive on the page. A wrap width
    // above 0 breaks the text into lines at most that wide, aligned as ax says.
    void text(double x, double y, const std::string& markup, double size, double ax, double ay,
              Colour c, bool bold = false, double angle = 0.0, double wrap = 0.0);
    // The box the same text takes, in page units.
    TextSize textsize(const std::string& markup, double size, bool bold = false, double wrap = 0.0);
    // The same box measured without a surface (at the identity matrix, so in points):
    // for sizing a page before any surface exists, leaving the surfaces a program
    // makes numbered as they would be without it.
    static TextSize measure(const std::string& markup, double size, bool bold = false,
                            double wrap = 0.0);
    // Width of the markup's box in page units.
    double textwidth(const std::string& markup, double size, bool bold = false) {
        return textsize(markup, size, bold).w;
    }

    void colour(Colour c, double alpha = 1.0);
    void rect(const Rect& r);      // adds the rectangle to the path
    void cliprect(const Rect& r);  // pushes a clip; undo with cairo_restore after cairo_save

  private:
    // Device units per page unit (the context's scale, taken as the same both ways).
    double devicescale() const;
    // A canvas that only measures, owning layout (no context to draw on).
    explicit Canvas(PangoLayout* layout);
    void setup(const std::string& markup, double size, bool bold, double wrap, double align);

    struct LayoutFree {
        void operator()(PangoLayout* l) const { g_object_unref(l); }
    };
    cairo_t* cr_;
    std::unique_ptr<PangoLayout, LayoutFree> layout_;
};

}  // namespace plot
