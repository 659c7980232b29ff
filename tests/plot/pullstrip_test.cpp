// Where the pull strip draws each pull, read back from the SVG file the library
// writes: on a data set with known pulls of both signs, some beyond the strip's
// range and one without an error, every bar starts at the zero line, points to its
// pull's side, has its pull's height, and stops at the strip's edge, where an
// arrowhead marks a pull beyond it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/model.h"
#include "plot/canvas.h"
#include "plot/dataset.h"
#include "plot/layout.h"
#include "plot/output.h"
#include "plot/render.h"
#include "tests/plot/readback.h"

namespace {

namespace fs = std::filesystem;

const datafiles::ModelParams params{1.6, 0.9, 3.6, 1.4, 4.2, 0.08, 9.0};

// A bin and the pull its value is made to have; NaN: a zero error, so no pull.
struct Designed {
    double pmin, pmax, thmin, thmax, pull;
};

const std::vector<Designed> designed = {
    // forward angles
    {0.5, 1.0, 0.03, 0.06, 2.0},
    {1.0, 1.5, 0.03, 0.06, -1.5},
    {1.5, 2.0, 0.03, 0.06, 7.0},
    {2.0, 2.5, 0.03, 0.06, -8.0},
    {2.5, 3.0, 0.03, 0.06, 0.4},
    {3.0, 3.5, 0.03, 0.06, -4.9},
    {3.5, 4.0, 0.03, 0.06, NAN},
    // large angles
    {0.10, 0.15, 0.35, 0.55, -2.5},
    {0.15, 0.20, 0.35, 0.55, 3.5},
    {0.20, 0.25, 0.35, 0.55, 5.5},
};

plot::DataSetInput fixture() {
    plot::DataSetInput in;
    in.gevc = 5;
    in.sign = 0;
    in.params = params;
    for (const Designed& d : designed) {
        datafiles::Bin b{d.pmin, d.pmax, d.thmin, d.thmax, 0.0, 0.0, 5, 0};
        const double average = analysis::binaverage(b, analysis::swmodel, params.data(), 5);
        b.e = std::isnan(d.pull) ? 0.0 : 0.1 * average;
        b.w = std::isnan(d.pull) ? 1.3 * average : average + d.pull * b.e;
        in.bins.push_back(b);
    }
    return in;
}

struct Box {
    double x0, y0, x1, y1;
};

TEST(PullStrip, EachBarOnItsSideWithItsHeightCutAtTheEdge) {
    if (!readback::have(readback::python)) GTEST_SKIP() << "no Python";
    const fs::path svg =
        fs::temp_directory_path() / ("pullstrip-test-" + std::to_string(::getpid()) + ".svg");
    plot::FigureOptions o;
    o.size = {600.0, 400.0};
    const plot::DataSetInput in = fixture();
    const plot::DataSetPage page = plot::makedatasetpage(in, false, o);
    ASSERT_EQ(
        plot::writepages(svg.string(), plot::Format::svg, {plot::datasetpage(in, page, o, false)}),
        std::nullopt);
    const auto boxes = [&](const std::string& fill) {
        std::istringstream read(
            readback::output(std::string(readback::python) + " " + readback::quote(SVGPATHS_PATH) +
                             " " + readback::quote(svg.string()) + " " + readback::quote(fill)));
        std::vector<Box> found;
        for (Box b; read >> b.x0 >> b.y0 >> b.x1 >> b.y1;) found.push_back(b);
        return found;
    };
    const std::vector<Box> bars = boxes("fill:rgb(33.7%,70.6%,91.4%)");
    const std::vector<Box> arrows = boxes("fill:rgb(25%,25%,25%)");
    fs::remove(svg);

    const plot::PageLayout layout = plot::datasetlayout(in, page, o, false);
    ASSERT_EQ(page.panels.size(), 2u);
    const double tolerance = 0.01;  // cairo writes coordinates in 1/256 of a unit
    std::size_t pulls = 0, instrips = 0, beyond = 0;
    for (std::size_t i = 0; i < page.panels.size(); ++i) {
        const plot::Panel& panel = page.panels[i];
        const plot::Rect& r = layout.panels[i].pulls;
        const double zero = r.y + r.h / 2, unit = r.h / (2 * plot::pullrange);
        const auto instrip = [&](const Box& b) {
            return b.x0 >= r.x - tolerance && b.x1 <= r.x + r.w + tolerance &&
                   b.y0 >= r.y - tolerance && b.y1 <= r.y + r.h + tolerance;
        };
        for (const Box& b : bars) instrips += instrip(b);
        for (const plot::PanelPoint& q : panel.points) {
            const double x0 = plot::mapx(r, panel.x, q.pmin), x1 = plot::mapx(r, panel.x, q.pmax);
            std::vector<Box> found;
            for (const Box& b : bars)
                if (instrip(b) && b.x0 >= x0 - tolerance && b.x1 <= x1 + tolerance)
                    found.push_back(b);
            const std::string where =
                "bin from " + std::to_string(q.pmin) + " GeV/c, pull " + std::to_string(q.pull);
            if (std::isnan(q.pull)) {
                EXPECT_TRUE(found.empty()) << where;
                continue;
            }
            ++pulls;
            ASSERT_EQ(found.size(), 1u) << where;
            const Box& b = found[0];
            const double reach = std::min(std::fabs(q.pull), plot::pullrange) * unit;
            if (q.pull > 0) {
                EXPECT_NEAR(b.y1, zero, tolerance) << where;
                EXPECT_NEAR(b.y0, zero - reach, tolerance) << where;
            } else {
                EXPECT_NEAR(b.y0, zero, tolerance) << where;
                EXPECT_NEAR(b.y1, zero + reach, tolerance) << where;
            }
            // Beyond the strip an arrowhead sits on the bar, its tip on the edge the pull
            // goes past; within it there is none.
            std::vector<Box> heads;
            for (const Box& a : arrows)
                if (instrip(a) && a.x0 >= b.x0 - tolerance && a.x1 <= b.x1 + tolerance)
                    heads.push_back(a);
            if (std::fabs(q.pull) <= plot::pullrange) {
                EXPECT_TRUE(heads.empty()) << where;
                continue;
            }
            ++beyond;
            ASSERT_EQ(heads.size(), 1u) << where;
            if (q.pull > 0)
                EXPECT_NEAR(heads[0].y0, r.y, tolerance) << where;
            else
                EXPECT_NEAR(heads[0].y1, r.y + r.h, tolerance) << where;
            EXPECT_LT(heads[0].y1 - heads[0].y0, 0.5 * r.h) << where;
        }
    }
    // The pulls computed are the ones the fixture was made with, and no bar is
    // drawn that is not one of them.
    std::size_t k = 0;
    for (const plot::Panel& panel : page.panels)
        for (const plot::PanelPoint& q : panel.points) {
            const auto it = std::find_if(designed.begin(), designed.end(), [&](const Designed& d) {
                return d.pmin == q.pmin && d.thmin == panel.thmin;
            });
            ASSERT_NE(it, designed.end());
            if (std::isnan(it->pull))
                EXPECT_TRUE(std::isnan(q.pull));
            else
                EXPECT_NEAR(q.pull, it->pull, 1e-9);
            ++k;
        }
    EXPECT_EQ(k, designed.size());
    EXPECT_EQ(pulls, designed.size() - 1);
    EXPECT_EQ(instrips, pulls);
    EXPECT_EQ(beyond, 3u);
}

}  // namespace
