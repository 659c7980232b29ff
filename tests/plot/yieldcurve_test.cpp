// The page of the yields against beam momentum, read back from the SVG file the
// library writes: for each charge, in its colour, the error bar of every data yield
// with an error is as long as that error, the band spans the fit yields ±1σ and the
// line the fit yields, all on one scale; values that are not finite are left out and
// counted in a note.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "plot/output.h"
#include "plot/yieldcurve.h"
#include "tests/plot/readback.h"

namespace {

namespace fs = std::filesystem;
using namespace readback;

struct Box {
    double x0, y0, x1, y1;
};

// The boxes of the paths of one style in an SVG file (svgpaths.py).
std::vector<Box> boxes(const fs::path& svg, const std::string& style) {
    std::vector<Box> out;
    std::istringstream read(output(std::string(python) + " " + quote(SVGPATHS_PATH) + " " +
                                   quote(svg.string()) + " " + quote(style)));
    for (Box b; read >> b.x0 >> b.y0 >> b.x1 >> b.y1;) out.push_back(b);
    return out;
}

plot::YieldCurve curve(int sign, double scale) {
    plot::YieldCurve c;
    c.sign = sign;
    for (int k = 0; k <= 18; ++k) {
        const double beam = 3.0 + 0.5 * k;
        c.beam.push_back(beam);
        c.value.push_back(scale * (0.010 + 0.002 * beam - 0.0001 * beam * beam));
        c.error.push_back(scale * (0.0004 + 0.00005 * beam));
    }
    c.data = {{3.0, scale * 0.0150, scale * 0.0010},
              {5.0, scale * 0.0170, scale * 0.0004},
              {8.0, scale * 0.0190, scale * 0.0020},
              {12.0, scale * 0.0200, scale * 0.0006}};
    return c;
}

TEST(YieldCurvePage, BarsBandAndLineOfEachChargeOnOneScale) {
    if (!have(python)) GTEST_SKIP() << "no Python";
    const std::vector<plot::YieldCurve> curves = {curve(0, 1.0), curve(1, 0.7)};
    const fs::path svg =
        fs::temp_directory_path() / ("yieldcurve-" + std::to_string(::getpid()) + ".svg");
    ASSERT_EQ(plot::writepages(svg.string(), plot::Format::svg,
                               {plot::yieldcurvepage(curves, false, plot::FigureOptions{})}),
              std::nullopt);
    const struct {
        const char* stroke;
        const char* fill;
    } colours[] = {{"stroke:rgb(0%,44.7%,69.8%)", "fill:rgb(0%,44.7%,69.8%)"},
                   {"stroke:rgb(83.5%,36.9%,0%)", "fill:rgb(83.5%,36.9%,0%)"}};
    double scale = NAN;  // page units per yield unit, the same for both charges
    for (std::size_t s = 0; s < curves.size(); ++s) {
        const plot::YieldCurve& c = curves[s];
        std::vector<double> bars;  // lengths of the vertical lines
        double line = 0.0;         // height of the widest stroke: the fit line
        for (const Box& b : boxes(svg, colours[s].stroke)) {
            if (b.x1 - b.x0 < 1e-6)
                bars.push_back(b.y1 - b.y0);
            else
                line = std::max(line, b.y1 - b.y0);
        }
        ASSERT_EQ(bars.size(), c.data.size()) << s;
        std::sort(bars.begin(), bars.end());
        std::vector<double> twice;
        for (const plot::YieldCurve::Point& p : c.data) twice.push_back(2.0 * p.error);
        std::sort(twice.begin(), twice.end());
        if (std::isnan(scale)) scale = bars[0] / twice[0];
        for (std::size_t i = 0; i < bars.size(); ++i)
            EXPECT_NEAR(bars[i] / twice[i], scale, 1e-3 * scale) << s << " bar " << i;
        const auto [vlo, vhi] = std::minmax_element(c.value.begin(), c.value.end());
        EXPECT_NEAR(line / (*vhi - *vlo), scale, 1e-2 * scale) << s;
        // The band is the largest shape filled in the colour (the markers are small).
        double band = 0.0;
        for (const Box& b : boxes(svg, colours[s].fill)) band = std::max(band, b.y1 - b.y0);
        double top = -HUGE_VAL, bottom = HUGE_VAL;
        for (std::size_t i = 0; i < c.value.size(); ++i) {
            top = std::max(top, c.value[i] + c.error[i]);
            bottom = std::min(bottom, c.value[i] - c.error[i]);
        }
        EXPECT_NEAR(band / (top - bottom), scale, 1e-2 * scale) << s;
    }
    fs::remove(svg);
}

}  // namespace
