// How a figure looks and what it shows: page size, text size, the angle bins drawn and
// their order, title, label, legend and parameter box, as one plain record. The
// defaults make a figure one journal page wide whose text is 8 to 9 pt when it is
// printed at its natural size.
//
// Lengths are in points (1/72 in) everywhere; a PNG page is rasterised at dpi pixels
// per inch.
//
// The record alone, without a drawing library or a source file: pionfit fills it from
// its command line (pionfit/figureoptions.h) without linking the rest of plot/.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace plot {

// Widths of the named sizes: a journal column and a whole page.
inline constexpr double columnwidth = 3.4 * 72.0;
inline constexpr double pagewidth = 7.0 * 72.0;
// Accepted page sides, in points (1 in to 40 in).
inline constexpr double minside = 72.0;
inline constexpr double maxside = 2880.0;

// A page size in points. A height of 0 means: as high as the panels need for a
// good shape, up to maxautoheight.
struct PageSize {
    double width = pagewidth;
    double height = 0.0;
};
inline constexpr double maxautoheight = 9.0 * 72.0;

enum class PanelOrder {
    forwardfirst,     // forward angle bins, then the large-angle rows, each by angle
    largeanglefirst,  // the large-angle rows, then the forward angle bins, each by angle
    angle,            // all by angle
};

enum class LegendPlace { none, top, inside };

struct FigureOptions {
    PageSize size;
    double fontsize = 9.0;  // points: labels and legend; tick labels are 8/9 of it
    double dpi = 300.0;     // PNG only
    int panels = 0;         // draw the first this many angle bins in order; 0: all
    // Draw only the angle bins whose middle lies in [first, second] rad.
    std::optional<std::pair<double, double>> theta;
    PanelOrder order = PanelOrder::forwardfirst;
    std::optional<std::string> title;  // replaces the data set's title; empty: no title
    std::string label;                 // a text beside the title, e.g. "preliminary"
    LegendPlace legend = LegendPlace::top;
    bool showparams = false;  // a box with the parameters (± errors when known)
};

}  // namespace plot
