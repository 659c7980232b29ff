// Pages of plain x-y charts for the statistical outputs of pionfit (profiles of the
// chi-square, contours, histograms of pulls): a heading, then one or more charts in a
// grid, each with its axes, grid lines, series, dashed marks and a small legend.
//
// Everything is in the units of the data; the axes cover the series and marks (or the
// ranges given) with whole tick steps.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plot/canvas.h"
#include "plot/figure.h"
#include "plot/output.h"

namespace plot {

enum class SeriesStyle {
    line,         // a solid polyline
    dashed,       // a dashed polyline
    markers,      // a filled circle at each point
    linemarkers,  // both
    steps,        // a histogram: x holds the n + 1 bin edges, y the n heights
};

struct Series {
    std::vector<double> x, y;
    Colour colour = colours::black;
    SeriesStyle style = SeriesStyle::line;
    std::string label;    // the legend's text (Pango markup); "" for none
    bool closed = false;  // a polyline also joins its last point to its first
};

struct Chart {
    std::string title;           // above the chart (markup, lines split by \n); may be empty
    std::string xlabel, ylabel;  // markup
    std::vector<Series> series;
    std::vector<double> xmarks, ymarks;  // dashed grey lines across the chart
    // The axis ranges; from the series and marks when not given.
    std::optional<std::pair<double, double>> xrange, yrange;
};

// Where a chart's legend goes: the corner of the plotting area where a box of w by h
// (fractions of that area's width and height) covers the fewest points of the series
// (their lines followed in short steps); of equally good corners the first in this
// order.
enum class Corner { upperleft, upperright, lowerright, lowerleft };
Corner legendcorner(const Chart& chart, double w, double h);

// Values counted into bins of equal width over [lo, hi): a steps series's x (the
// bins + 1 edges) and y (the counts), with what falls outside said apart, so that a
// picture can say what it leaves out. The last edge counts as outside, like any value
// at or above hi.
struct Histogram {
    std::vector<double> edges, counts;
    int below = 0, above = 0;  // finite values below lo, and at or above hi
    int nonfinite = 0;         // not numbers and infinities
    int outside() const { return below + above + nonfinite; }
};
Histogram histogram(const std::vector<double>& values, double lo, double hi, int bins);

// One page: heading (markup, may be empty) over the charts, columns to a row. The page
// is o.size.width wide and o.size.height high, or as high as rows of charts of
// three-quarters their width need when the height is open; each side rounded to a
// whole number of pixels at o.dpi. A heading wider than the page is set in lines at
// most the page's width less its margins.
Page chartpage(const std::string& heading, const std::vector<Chart>& charts, int columns,
               const FigureOptions& o);

}  // namespace plot
