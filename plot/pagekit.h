// The pieces every page of plot/ is made of: text and line sizes, a scratch context
// for measuring text, the frame, ticks and grid of a data area, markers, the legend,
// and the title, subtitle and notes around the grid. render.cpp draws the data set and
// yield pages with them, yieldcurve.cpp the yields against beam momentum.
#pragma once

#include <string>
#include <vector>

#include <cairo.h>

#include "plot/canvas.h"
#include "plot/layout.h"
#include "plot/ticks.h"

namespace plot::kit {

// Text and line sizes of a page, from the figure's font size: lines are designed for
// 9 pt text and scale with it.
struct Style {
    explicit Style(double fontsize)
        : font(fontsize), small(smallsize(fontsize)), k(fontsize / 9.0) {}
    double font, small, k;
    double frame() const { return 0.5 * k; }
    double grid() const { return 0.35 * k; }
    double data() const { return 0.7 * k; }
    double model() const { return 1.0 * k; }
    double marker() const { return 1.3 * k; }
    double tick() const { return 2.5 * k; }
};

// The model band's fill: light enough to show the curve, dark enough to see at
// any size (its contrast with the page is pinned by a test).
constexpr double bandalpha = 0.35;

// A context on a one-pixel surface, for measuring text before a page exists. Text
// metrics are unhinted, so they are the same on every surface.
class Scratch {
  public:
    Scratch()
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1)),
          cr_(cairo_create(surface_)) {}
    ~Scratch() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    cairo_t* cr() const { return cr_; }

  private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// What a legend entry shows beside its text.
// hollowtriangle: the fit yield of a fit that did not converge.
enum class Sample {
    data,
    steps,
    curve,
    band,
    pulls,
    charge0,
    charge1,
    circle,
    square,
    triangle,
    hollowtriangle
};

struct LegendItem {
    Sample sample;
    std::string label;
};

// Where each legend entry goes: its top-left corner, and the width its text is wrapped
// to (0: one line).
struct LegendSpot {
    double x = 0.0, y = 0.0, wrap = 0.0;
};
struct LegendFlow {
    std::vector<LegendSpot> at;
    double height = 0.0;
};

// "π<sup>+</sup>" or "π<sup>−</sup>" for sign 0 or 1.
const char* pionmarkup(int sign);

// Paints the whole page white.
void whitepage(cairo_t* cr);

// Frame and ticks of a data area; labels on the left always (unless ylabels is
// false), below when asked.
void drawframe(Canvas& c, const Style& st, const Rect& r, const Axis& x, const Axis& y,
               bool xlabels, const std::vector<double>& yticks, bool ylabels = true);

// Light horizontal lines at the y ticks.
void gridlines(Canvas& c, const Style& st, const Rect& r, const Axis& y);

// A filled marker of the shape (circle, square or triangle) at (x, y).
void marker(Canvas& c, const Style& st, double x, double y, Sample shape, Colour col);

// The sample of a legend entry in the box b.
void drawsample(Canvas& c, const Style& st, const Rect& b, Sample sample);

// Width of a legend sample, and where its text starts.
double samplewidth(const Style& st);
double sampletext(const Style& st);

// Legend entries placed left to right in rows no wider than width; an entry wider than
// a row has its text wrapped.
LegendFlow flowlegend(Canvas& c, const Style& st, const std::vector<LegendItem>& items,
                      double width);
// Draws the entries where flowlegend placed them, from (x0, y0).
void drawlegendat(Canvas& c, const Style& st, const std::vector<LegendItem>& items,
                  const LegendFlow& f, double x0, double y0);

// The footnote of pages drawn from the synthetic sample.
std::string synthetictext();

// Heights of the parts of a page around its grid.
PageParts measureparts(Canvas& c, const Style& st, double width, const std::string& title,
                       const std::string& label, const std::string& subtitle,
                       const std::vector<std::string>& notes, double legend);

// Title, label and subtitle at the top of the page, and the notes under the x label.
void drawheader(Canvas& c, const Style& st, const PageLayout& l, const std::string& title,
                const std::string& label, const std::string& subtitle, Colour subtitlecolour);
void drawnotes(Canvas& c, const Style& st, const PageLayout& l,
               const std::vector<std::string>& notes);

}  // namespace plot::kit
