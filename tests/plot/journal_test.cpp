// Figures at journal size, read back from what pionfit plot and the plot library
// write: page sizes (pdfinfo) and text sizes (the PDF's text matrices), the texts the
// figure options put on the page (pdftotext), the model band's contrast with the page
// (the PNG's pixels), and the error bars of the yields page (the SVG's lines).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/datasetfit.h"
#include "datafiles/paths.h"
#include "datafiles/swpar.h"
#include "datafiles/synthetic.h"
#include "foundation/roundtoerror.h"
#include "numerics/lmfit.h"
#include "plot/canvas.h"
#include "plot/render.h"
#include "tests/plot/plotfixture.h"
#include "tests/plot/readback.h"

namespace {

using namespace plottest;

class Figures : public PlotFiles {
  protected:
    // Width and height in points of each page of a PDF file, from pdfinfo.
    std::vector<std::pair<double, double>> pagesizes(const fs::path& pdf) {
        std::vector<std::pair<double, double>> sizes;
        EXPECT_EQ(sh("pdfinfo -f 1 -l 99 " + quote(pdf.string())), 0) << err;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find(" size:");
            if (line.rfind("Page", 0) != 0 || at == std::string::npos) continue;
            double w = 0.0, h = 0.0;
            char x = 0;
            std::istringstream(line.substr(at + 6)) >> w >> x >> h;
            sizes.emplace_back(w, h);
        }
        return sizes;
    }
    // The size in points of every run of text in a PDF file.
    std::vector<double> textsizes(const fs::path& pdf) {
        EXPECT_EQ(
            sh(std::string(python) + " " + quote(PDFTEXTSIZES_PATH) + " " + quote(pdf.string())), 0)
            << err;
        std::vector<double> sizes;
        std::istringstream read(out);
        for (double s; read >> s;) sizes.push_back(s);
        return sizes;
    }
    // Top-left corner (points, y downwards) of the first word of a PDF that reads
    // exactly word, from pdftotext -bbox; {-1, -1} when there is none.
    std::pair<double, double> wordat(const fs::path& pdf, const std::string& word) {
        EXPECT_EQ(sh("pdftotext -bbox " + quote(pdf.string()) + " -"), 0) << err;
        const std::size_t at = out.find(">" + word + "</word>");
        if (at == std::string::npos) return {-1.0, -1.0};
        const std::size_t open = out.rfind("<word ", at);
        const auto attribute = [&](const std::string& name) {
            return std::stod(out.substr(out.find(name + "=\"", open) + name.size() + 2));
        };
        return {attribute("xMin"), attribute("yMin")};
    }
    std::string pdftext(const fs::path& pdf) {
        EXPECT_EQ(sh("pdftotext " + quote(pdf.string()) + " -"), 0) << err;
        return out;
    }
    // The fit pionfit plot --fit makes of a data set, made here the same way.
    numerics::FitResult fitof(int gevc, int sign) {
        datafiles::BinList bins;
        foundation::arrayinit(bins);
        EXPECT_TRUE(datafiles::loadlas(data + "/VeskTaLASdata.csv", bins));
        EXPECT_TRUE(datafiles::loadforward(data + "/FW_TaResults", bins).complete);
        const auto start = datafiles::loadswpar(data + "/FW_TaResults", gevc, sign);
        EXPECT_TRUE(start);
        analysis::DataSetProblem problem(bins, {gevc, sign});
        numerics::FitResult fit = numerics::lmfit(problem, *start, numerics::FitOptions{}, {});
        numerics::fiterrors(problem, fit);
        return fit;
    }
};

// At its natural size a figure's text is 8 to 9 pt by default, and follows
// --font-size; the page is a journal column or page wide, or the size asked for.
TEST_F(Figures, PageAndTextSizesReadBackFromThePdf) {
    if (!have(python) || !have("pdfinfo")) GTEST_SKIP() << "no Python or poppler-utils";
    const struct {
        const char* name;
        std::vector<std::string> args;
        double width, height;  // points; height 0: the panels' choice, at most 9 in
        double low, high;      // the range that holds the text
    } cases[] = {
        {"default: a page wide", {}, 504.0, 0.0, 8.0, 9.0},
        {"a column", {"--size", "column", "--panels", "4"}, 244.8, 0.0, 8.0, 9.0},
        {"in centimetres", {"--size", "8.6x6cm", "--theta", "0.03:0.1"}, 243.78, 170.08, 8.0, 9.0},
        {"larger text", {"--font-size", "12"}, 504.0, 0.0, 12.0 * 8 / 9, 12.0},
    };
    for (const auto& c : cases) {
        const fs::path pdf = scratch / "sizes.pdf";
        std::vector<std::string> args = {"plot", "--momentum", "8",        "--charge",
                                         "plus", "--fit",      "--output", pdf.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(pionfit(args), 0) << c.name << "\n" << err;
        const auto pages = pagesizes(pdf);
        ASSERT_EQ(pages.size(), 1u) << c.name;
        EXPECT_NEAR(pages[0].first, c.width, 0.01) << c.name;
        if (c.height > 0.0)
            EXPECT_NEAR(pages[0].second, c.height, 0.01) << c.name;
        else
            EXPECT_LE(pages[0].second, 9 * 72.0 + 0.01) << c.name;
        // Every run of text within the range, but for the superscript of the title's
        // π⁺, which is no smaller than 0.7 of it.
        const std::vector<double> sizes = textsizes(pdf);
        ASSERT_GT(sizes.size(), 10u) << c.name;
        const auto outside = std::count_if(sizes.begin(), sizes.end(), [&](double s) {
            return s < c.low - 0.01 || s > c.high + 0.01;
        });
        EXPECT_LE(outside, 1) << c.name;
        EXPECT_GE(*std::min_element(sizes.begin(), sizes.end()), 0.69 * c.low) << c.name;
        EXPECT_LE(*std::max_element(sizes.begin(), sizes.end()), c.high + 0.01) << c.name;
    }
}

// What the options put on the page, read back as text.
TEST_F(Figures, TitleLabelLegendSourceAndFootnote) {
    if (!have("pdftotext")) GTEST_SKIP() << "no poppler-utils";
    const fs::path pdf = scratch / "texts.pdf";
    const std::vector<std::string> set = {"plot",  "--momentum", "5",         "--charge",
                                          "minus", "--output",   pdf.string()};
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), set.begin(), set.end());
        EXPECT_EQ(pionfit(args), 0) << err;
        return pdftext(pdf);
    };
    std::string text = run({});
    EXPECT_NE(text.find("from 5 GeV/c protons on tantalum"), std::string::npos) << text;
    EXPECT_NE(text.find("data (bar: bin width)"), std::string::npos) << text;
    EXPECT_NE(text.find("strip ±5, dashes ±3, arrow beyond"), std::string::npos) << text;
    EXPECT_NE(text.find("synthetic sample data"), std::string::npos) << text;

    text = run({"--title", "Figure 3", "--label", "preliminary", "--legend", "none"});
    EXPECT_NE(text.find("Figure 3"), std::string::npos) << text;
    EXPECT_EQ(text.find("protons on tantalum"), std::string::npos) << text;
    EXPECT_NE(text.find("preliminary"), std::string::npos) << text;
    EXPECT_EQ(text.find("data (bar: bin width)"), std::string::npos) << text;

    // The legend across the top, above the panels' titles, or inside: in the free
    // cell right of the three panels, below their titles.
    for (const char* place : {"top", "inside"}) {
        run({"--theta", "0.03:0.12", "--legend", place});
        const auto legend = wordat(pdf, "width)"), title = wordat(pdf, "rad");
        ASSERT_GE(legend.first, 0.0) << place;
        ASSERT_GE(title.first, 0.0) << place;
        EXPECT_EQ(legend.second > title.second, std::string(place) == "inside") << place;
        if (std::string(place) == "inside") {
            EXPECT_GT(legend.first, 0.75 * 504.0);
        }
    }

    // A parameter file named by its full path is shown by its name alone.
    const fs::path own = scratch / "mine" / "start.dat";
    fs::create_directories(own.parent_path());
    for (auto binning : {datafiles::Binning::fine, datafiles::Binning::coarse})
        if (fs::exists(datafiles::swparpath(data + "/FW_TaResults", 5, 1, binning)))
            fs::copy_file(datafiles::swparpath(data + "/FW_TaResults", 5, 1, binning), own,
                          fs::copy_options::overwrite_existing);
    text = run({"--params", own.string()});
    EXPECT_NE(text.find("parameters: start.dat"), std::string::npos) << text;
    EXPECT_EQ(text.find(scratch.string()), std::string::npos) << text;

    // Real data (no mark of the sample) have no footnote.
    fs::remove(fs::path(data) / datafiles::syntheticmarker);
    text = run({});
    EXPECT_EQ(text.find("synthetic"), std::string::npos) << text;
    SetUpTestSuite();  // the sample as it was, for the tests after this one
}

// The parameter box gives each parameter to the precision of its error.
TEST_F(Figures, ParameterBoxToThePrecisionOfTheErrors) {
    if (!have("pdftotext")) GTEST_SKIP() << "no poppler-utils";
    const fs::path pdf = scratch / "params.pdf";
    ASSERT_EQ(pionfit({"plot", "--momentum", "12", "--charge", "plus", "--fit", "--show-params",
                       "--output", pdf.string()}),
              0)
        << err;
    const std::string text = pdftext(pdf);
    const numerics::FitResult fit = fitof(12, 0);
    ASSERT_TRUE(fit.haserrors);
    EXPECT_NE(text.find("c1 in b/(GeV/c sr)"), std::string::npos) << text;
    for (int i = 0; i < datafiles::nmodelparams; ++i) {
        const foundation::RoundedValue r =
            foundation::roundtoerror(fit.params[std::size_t(i)], fit.errors[std::size_t(i)], true);
        const std::string line =
            "c" + std::to_string(datafiles::paramlabel(i)) + " = " + r.value + " ± " + r.error;
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

// A selection that leaves no panel fails; one that leaves panels too small to read
// says what to do.
TEST_F(Figures, SelectionsThatLeaveNothingOrTooLittle) {
    const fs::path png = scratch / "x.png";
    EXPECT_EQ(pionfit({"plot", "--momentum", "8", "--charge", "plus", "--theta", "2.5:3",
                       "--output", png.string()}),
              1);
    EXPECT_NE(err.find("none of the 17 angle bins of 8 GeV/c"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(png));
    EXPECT_EQ(pionfit({"plot", "--momentum", "8", "--charge", "plus", "--size", "column", "--dpi",
                       "50", "--output", png.string()}),
              0)
        << err;
    EXPECT_NE(err.find("too small to read"), std::string::npos) << err;
    EXPECT_NE(err.find("--panels or --theta"), std::string::npos) << err;
    EXPECT_EQ(pionfit({"plot", "--momentum", "8", "--charge", "plus", "--size", "column",
                       "--panels", "2", "--dpi", "50", "--output", png.string()}),
              0)
        << err;
    EXPECT_EQ(err, "");
}

// The parameter box (nine lines) has room for them on any page that has room: in a
// free cell after the panels, or in a row under them when the cells are lower than
// the box; never over a panel, the axis label or the footnote. A page too low for
// it is said to be cramped (pionfit plot then says to choose fewer panels).
TEST_F(Figures, ParameterBoxFitsItsCell) {
    plot::DataSetInput in = input(8, 0);
    in.params = datafiles::loadswpar(data + "/FW_TaResults", 8, 0);
    ASSERT_TRUE(in.params);
    const struct {
        const char* name;
        double width, height;  // points; height 0: the panels' choice
        std::optional<std::pair<double, double>> theta;
        bool room;  // whether the page has room for the box
    } cases[] = {
        {"a column, all 17 panels", plot::columnwidth, 0.0, std::nullopt, true},
        {"a column, three panels", plot::columnwidth, 0.0, std::pair{0.03, 0.12}, true},
        {"a page, all 17 panels", plot::pagewidth, 0.0, std::nullopt, true},
        {"3.4 x 5 in, all 17 panels", plot::columnwidth, 360.0, std::nullopt, true},
        {"3.4 x 3 in, all 17 panels", plot::columnwidth, 216.0, std::nullopt, false},
    };
    for (const auto& c : cases) {
        plot::FigureOptions o;
        o.size = {c.width, c.height};
        o.theta = c.theta;
        o.showparams = true;
        const plot::DataSetPage page = plot::makedatasetpage(in, false, o);
        const plot::PageLayout l = plot::datasetlayout(in, page, o, false);
        ASSERT_EQ(l.info.size(), 1u) << c.name;
        if (!c.room) {
            EXPECT_TRUE(l.cramped) << c.name;
            continue;
        }
        const plot::Rect& box = l.info[0];
        EXPECT_GE(box.h, 9 * 1.1 * plot::smallsize(o.fontsize)) << c.name;
        EXPECT_GE(box.x, 0.0) << c.name;
        EXPECT_LE(box.x + box.w, l.width) << c.name;
        EXPECT_GE(box.y, l.grid.y) << c.name;
        EXPECT_LE(box.y + box.h, l.xlabely - o.fontsize) << c.name;  // above the axis label
        // Three panels leave a free cell beside the third, high enough for the box.
        if (c.theta) {
            EXPECT_LT(box.y, l.panels.back().cell.y + l.panels.back().cell.h) << c.name;
        }
        for (const plot::PanelRects& p : l.panels)
            EXPECT_TRUE(box.x >= p.cell.x + p.cell.w || box.x + box.w <= p.cell.x ||
                        box.y >= p.cell.y + p.cell.h || box.y + box.h <= p.cell.y)
                << c.name;
    }
}

// WCAG's relative luminance of an sRGB colour with channels 0 to 255.
double luminance(int r, int g, int b) {
    const auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// The model's band stands out from the page at a column's and a page's size, in
// print and on a screen: inside it, away from the curve, the median pixel's contrast
// with the white page (WCAG's ratio) is at least 1.5.
TEST_F(Figures, BandContrastAtAnySize) {
    if (std::system((std::string(python) + " -c 'import PIL' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no Python imaging library";
    // The fit's errors five times larger: a band wide enough to look inside at a
    // column's size (its colour is what is measured, not its width).
    numerics::FitResult fit = fitof(8, 0);
    ASSERT_TRUE(fit.haserrors);
    for (int i = 0; i < fit.covariance.rows(); ++i)
        for (int j = 0; j < fit.covariance.columns(); ++j) fit.covariance[i][j] *= 25.0;
    plot::DataSetInput in = input(8, 0);
    in.params.emplace();
    std::copy(fit.params.begin(), fit.params.end(), in.params->begin());
    in.fit = std::make_shared<const numerics::FitResult>(fit);
    const struct {
        const char* name;
        double width;  // points
        double dpi;
    } cases[] = {{"column, print", plot::columnwidth, 300.0},
                 {"page, screen", plot::pagewidth, 100.0}};
    for (const auto& c : cases) {
        plot::FigureOptions o;
        o.size.width = c.width;
        o.dpi = c.dpi;
        o.theta = std::pair{0.03, 0.06};  // one panel
        const plot::DataSetPage page = plot::makedatasetpage(in, false, o);
        ASSERT_EQ(page.panels.size(), 1u);
        ASSERT_TRUE(page.band);
        const fs::path png = scratch / "band.png";
        ASSERT_EQ(plot::writepages(png.string(), plot::Format::png,
                                   {plot::datasetpage(in, page, o, false)}, o.dpi),
                  std::nullopt);
        // Points 0.6 sigma above and below the curve, where that is 4 pixels or more
        // from it (the curve's own line is thinner).
        const plot::PageLayout layout = plot::datasetlayout(in, page, o, false);
        const plot::Rect& r = layout.panels[0].main;
        const plot::Panel& panel = page.panels[0];
        const double scale = o.dpi / 72.0;
        std::ostringstream points;
        int n = 0;
        for (const plot::CurvePoint& q : panel.curve)
            for (double side : {-0.6, 0.6}) {
                const double y = plot::mapy(r, panel.y, q.value + side * q.sigma) * scale;
                if (std::fabs(y - plot::mapy(r, panel.y, q.value) * scale) < 4.0) continue;
                points << '(' << int(plot::mapx(r, panel.x, q.p) * scale) << ',' << int(y) << "),";
                ++n;
            }
        ASSERT_GE(n, 20) << c.name << ": the band is too narrow to measure";
        std::ofstream(scratch / "band.py")
            << "from PIL import Image\n"
            << "im = Image.open('" << png.string() << "').convert('RGB')\n"
            << "for p in [" << points.str() << "]:\n"
            << "    print(*im.getpixel(p))\n";
        ASSERT_EQ(sh(std::string(python) + " " + quote((scratch / "band.py").string())), 0) << err;
        std::vector<double> l;
        std::istringstream read(out);
        for (int red, green, blue; read >> red >> green >> blue;)
            l.push_back(luminance(red, green, blue));
        ASSERT_EQ(int(l.size()), n);
        std::nth_element(l.begin(), l.begin() + l.size() / 2, l.end());
        const double contrast = (1.0 + 0.05) / (l[l.size() / 2] + 0.05);
        EXPECT_GE(contrast, 1.5) << c.name;
        std::printf("%s: band contrast %.2f over %d points\n", c.name, contrast, n);
    }
}

// Every yield with an error gets its bar, as long as the error: the bars' lengths
// against the errors are one ratio (the axis scale).
TEST_F(Figures, YieldErrorBars) {
    if (!have(python)) GTEST_SKIP() << "no Python";
    std::vector<plot::YieldEntry> yields;
    const double errors[][3] = {{0.0010, 0.0012, 0.0005},
                                {0.0004, 0.0007, NAN},
                                {0.0020, 0.0009, 0.0015},
                                {0.0006, NAN, 0.0008}};
    const int momenta[] = {3, 5, 8, 12};
    for (int k = 0; k < 4; ++k)
        for (int sign = 0; sign < 2; ++sign) {
            plot::YieldEntry e;
            e.gevc = momenta[k];
            e.sign = sign;
            e.data = 0.010 + 0.001 * k;
            e.extended = 0.013 + 0.001 * k;
            e.fit = 0.012;
            e.dataerror = errors[k][0];
            e.extendederror = errors[k][1];
            if (std::isfinite(errors[k][2])) e.fiterror = errors[k][2];
            yields.push_back(e);
        }
    const fs::path svg = scratch / "yields.svg";
    ASSERT_EQ(plot::writepages(svg.string(), plot::Format::svg,
                               {plot::yieldpage(yields, "", false, plot::FigureOptions{})}),
              std::nullopt);
    // The pi+ entries are blue; their bars are the only blue lines, in order of momentum
    // and then data, extended, fit.
    ASSERT_EQ(sh(std::string(python) + " " + quote(SVGPATHS_PATH) + " " + quote(svg.string()) +
                 " 'stroke:rgb(0%,44.7%,69.8%)'"),
              0)
        << err;
    std::vector<std::pair<double, double>> bars;  // x, length
    std::istringstream read(out);
    for (double x0, y0, x1, y1; read >> x0 >> y0 >> x1 >> y1;) bars.emplace_back(x0, y1 - y0);
    std::sort(bars.begin(), bars.end());
    std::vector<double> expected;
    for (const auto& e : errors)
        for (double v : e)
            if (std::isfinite(v)) expected.push_back(2.0 * v);
    ASSERT_EQ(bars.size(), expected.size()) << out;
    for (std::size_t i = 0; i < bars.size(); ++i)
        EXPECT_NEAR(bars[i].second / expected[i], bars[0].second / expected[0],
                    0.01 * bars[0].second / expected[0])
            << i;
}

// The fit yield of a fit that did not converge is an outline, not a filled marker:
// one blue filled path fewer and one blue outline more than the same page without
// the mark.
TEST_F(Figures, UnconvergedFitYieldIsHollow) {
    if (!have(python)) GTEST_SKIP() << "no Python";
    std::vector<plot::YieldEntry> yields(1);
    yields[0].gevc = 8;
    yields[0].data = 0.010;
    yields[0].extended = 0.013;
    yields[0].fit = 0.012;
    const std::vector<std::string> filled = {"fill:rgb(0%,44.7%,69.8%)"};
    const std::vector<std::string> outline = {"fill:none", "stroke:rgb(0%,44.7%,69.8%)"};
    int counts[2][2];
    for (int marked = 0; marked < 2; ++marked) {
        yields[0].unconverged = marked == 1;
        const fs::path svg = scratch / ("yields" + std::to_string(marked) + ".svg");
        ASSERT_EQ(plot::writepages(svg.string(), plot::Format::svg,
                                   {plot::yieldpage(yields, "", false, plot::FigureOptions{})}),
                  std::nullopt);
        counts[marked][0] = svgpaths(svg, filled);
        counts[marked][1] = svgpaths(svg, outline);
    }
    EXPECT_EQ(counts[1][0], counts[0][0] - 1);
    EXPECT_EQ(counts[1][1], counts[0][1] + 1);
}

}  // namespace
