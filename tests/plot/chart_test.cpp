// Where a chart puts its legend: the corner whose box hides the fewest points of the
// series, lines followed between their points, on a table of charts whose empty corner
// is known; and the counting of a histogram, with what falls outside it kept apart.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plot/chart.h"

namespace {

using plot::Corner;

// A series through the given points, in the unit square of a chart fixed to [0, 1]^2.
plot::Series through(std::vector<std::pair<double, double>> points, plot::SeriesStyle style,
                     bool closed = false) {
    plot::Series s;
    for (const auto& [x, y] : points) {
        s.x.push_back(x);
        s.y.push_back(y);
    }
    s.style = style;
    s.closed = closed;
    return s;
}

TEST(Chart, LegendGoesWhereItHidesTheLeast) {
    using Style = plot::SeriesStyle;
    struct Case {
        const char* what;
        std::vector<plot::Series> series;
        Corner expected;
    };
    // Legend boxes of 0.3 by 0.2, in from the edges by 0.025: upper left [0.025, 0.325]
    // x [0.775, 0.975], lower right [0.675, 0.975] x [0.025, 0.225], and so on.
    const std::vector<std::pair<double, double>> outline = {
        {0.5, 0.1}, {0.5, 0.9}, {0.1, 0.9}, {0.01, 0.1}};
    const plot::Series rightside = through({{0.8, 0.9}, {0.8, 0.1}}, Style::markers);
    const std::vector<Case> cases = {
        {"nothing drawn: the upper left", {}, Corner::upperleft},
        // From the upper left to the lower right: the first free corner in order.
        {"falling line", {through({{0.0, 1.0}, {1.0, 0.0}}, Style::line)}, Corner::upperright},
        // No point of the line lies in the upper right box, but the segment along
        // y = 0.9 crosses it, as the line's lower end crosses the lower left: only the
        // steps along the segments see that.
        {"segment across the upper right",
         {through({{0.0, 0.0}, {0.5, 0.9}, {1.0, 0.9}}, Style::line),
          through({{0.1, 0.9}}, Style::markers)},
         Corner::lowerright},
        // An outline whose closing segment runs along y = 0.1 through the lower left
        // box, beside single points in the two right boxes: open, the lower left is
        // free; closed, one point hides less than the segment.
        {"open outline", {through(outline, Style::line), rightside}, Corner::lowerleft},
        {"closed outline", {through(outline, Style::line, true), rightside}, Corner::upperright},
        // Markers alone: nothing between them, though as a line the last would cross
        // the lower left box.
        {"markers",
         {through({{0.05, 0.95}, {0.95, 0.95}, {0.95, 0.05}, {0.01, 0.1}}, Style::markers)},
         Corner::lowerleft},
    };
    for (const Case& c : cases) {
        plot::Chart chart;
        chart.series = c.series;
        chart.xrange = std::pair{0.0, 1.0};
        chart.yrange = std::pair{0.0, 1.0};
        EXPECT_EQ(int(plot::legendcorner(chart, 0.3, 0.2)), int(c.expected)) << c.what;
    }
}

// Four bins of width 1 over [-2, 2): edges, counts, and each way of falling outside
// counted once (the upper edge itself is outside, the lower one inside).
TEST(Chart, HistogramCountsAndSaysWhatFallsOutside) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const plot::Histogram h = plot::histogram(
        {-2.0, -1.5, -0.5, 0.0, 0.99, 1.999999, 2.0, 7.0, -2.000001, nan, inf, -inf}, -2.0, 2.0, 4);
    EXPECT_EQ(h.edges, (std::vector<double>{-2.0, -1.0, 0.0, 1.0, 2.0}));
    EXPECT_EQ(h.counts, (std::vector<double>{2.0, 1.0, 2.0, 1.0}));
    EXPECT_EQ(h.below, 1);      // -2.000001
    EXPECT_EQ(h.above, 2);      // 2 and 7
    EXPECT_EQ(h.nonfinite, 3);  // not a number, and both infinities
    EXPECT_EQ(h.outside(), 6);
}

}  // namespace
