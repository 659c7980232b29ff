// The pictures pionfit plot writes, read back by independent programs: Python's
// imaging library for PNG, Python's XML parser for SVG, poppler's pdfinfo and
// pdftotext for PDF. Runs on a generated copy of the sample data.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/datasetfit.h"
#include "analysis/objective.h"
#include "datafiles/forward.h"
#include "datafiles/las.h"
#include "datafiles/paths.h"
#include "datafiles/swpar.h"
#include "numerics/lmfit.h"
#include "plot/dataset.h"
#include "plot/layout.h"
#include "plot/output.h"
#include "plot/render.h"
#include "tests/plot/plotfixture.h"
#include "tests/plot/readback.h"

namespace {

using namespace plottest;

// The pictures of profile, contour and toys take the page options of plot, and at
// every size their pixels are whole: the last row and column are background, not the
// grey of a page edge half a pixel short, and no text (the global toys' long title)
// reaches into the right-hand margin or off the page.
TEST_F(PlotFiles, ScanPicturesFitTheirPageInWholePixels) {
    if (std::system((std::string(python) + " -c 'import PIL' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no Python imaging library";
    const std::vector<std::string> profile = {"profile",  "--momentum", "8",
                                              "--charge", "plus",       "--param",
                                              "c2",       "--points",   "5"},
                                   contour = {"contour",  "--momentum", "8",
                                              "--charge", "plus",       "--params",
                                              "c1,c2",    "--levels",   "1"},
                                   toys = {"toys", "--global", "--charge", "plus",   "--norm",
                                           "0.05", "--n",      "10",       "--quiet"};
    struct Case {
        std::vector<std::string> command, page;
        int width, height;  // pixels; 0: the height the charts need
        double fontsize;
    };
    const Case cases[] = {
        {profile, {}, 1530, 0, 9.0},
        {contour, {}, 1530, 0, 9.0},
        {toys, {}, 2100, 0, 9.0},
        {profile, {"--size", "8cmx6cm", "--dpi", "100"}, 315, 236, 9.0},
        {contour, {"--size", "column", "--font-size", "7", "--dpi", "150"}, 510, 0, 7.0},
        {toys, {"--size", "page", "--font-size", "12"}, 2100, 0, 12.0},
        {toys, {"--size", "5x4.1in", "--dpi", "97"}, 485, 398, 9.0},
    };
    for (const Case& c : cases) {
        const fs::path png = scratch / "scan.png";
        std::vector<std::string> args = c.command;
        args.insert(args.end(), c.page.begin(), c.page.end());
        args.insert(args.end(), {"--output", png.string()});
        ASSERT_EQ(pionfit(args), 0) << err;
        double dpi = 300.0;
        for (std::size_t i = 0; i + 1 < c.page.size(); ++i)
            if (c.page[i] == "--dpi") dpi = std::stod(c.page[i + 1]);
        // Half the margin of the page, in pixels, on the right.
        const int strip = int(0.4 * c.fontsize * dpi / 72.0);
        std::ofstream(scratch / "edges.py")
            << "from PIL import Image\n"
            << "im = Image.open('" << png.string() << "').convert('RGB')\n"
            << "w, h = im.size\n"
            << "px = im.load()\n"
            << "print(w, h, sum(px[x, h - 1] != (255, 255, 255) for x in range(w)),\n"
            << "      sum(px[w - 1, y] != (255, 255, 255) for y in range(h)),\n"
            << "      sum(min(px[x, y]) < 200 for x in range(w - " << strip
            << ", w) for y in range(h)))\n";
        ASSERT_EQ(sh(std::string(python) + " " + quote((scratch / "edges.py").string())), 0) << err;
        std::istringstream read(out);
        int w = 0, h = 0, bottom = -1, right = -1, inked = -1;
        read >> w >> h >> bottom >> right >> inked;
        const std::string what = c.command[0] + " " + (c.page.empty() ? "" : c.page[1]);
        EXPECT_EQ(w, c.width) << what;
        if (c.height > 0) {
            EXPECT_EQ(h, c.height) << what;
        }
        EXPECT_EQ(bottom, 0) << what << ": pixels not background in the last row";
        EXPECT_EQ(right, 0) << what << ": pixels not background in the last column";
        EXPECT_EQ(inked, 0) << what << ": ink in the right-hand margin";
    }
}

TEST_F(PlotFiles, PngHasTheSizeAskedForAndInkInEveryPanel) {
    if (std::system((std::string(python) + " -c 'import PIL' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no Python imaging library";
    const fs::path png = scratch / "set.png";
    ASSERT_EQ(pionfit({"plot", "--momentum", "8", "--charge", "plus", "--output", png.string(),
                       "--size", "1200x900pt", "--dpi", "72"}),
              0)
        << err;
    // The page as the program lays it out: the set's parameters with their quality
    // (two lines under the title) and the note of the synthetic sample.
    plot::DataSetInput in = input(8, 0);
    in.params = datafiles::loadswpar(data + "/FW_TaResults", 8, 0);
    in.source = "the data set's parameter file";
    in.quality = plot::Quality{1.0, 1, 0.5};
    in.synthetic = true;
    plot::FigureOptions o;
    o.size = {1200.0, 900.0};
    const plot::DataSetPage page = plot::makedatasetpage(in, false, o);
    ASSERT_EQ(page.panels.size(), 17u);  // nine LAS rows, eight forward angle bins
    const plot::PageLayout layout = plot::datasetlayout(in, page, o, false);
    // Inside each data area, away from the frame and its ticks: pixels darker than
    // the grid lines, in the cross-section and in the pull strip.
    std::ostringstream rects;
    for (const plot::PanelRects& p : layout.panels)
        for (const plot::Rect& r : {p.main, p.pulls})
            rects << '(' << int(r.x) + 7 << ',' << int(r.y) + 7 << ',' << int(r.x + r.w) - 7 << ','
                  << int(r.y + r.h) - 7 << "),";
    std::ofstream(scratch / "ink.py")
        << "from PIL import Image\n"
        << "im = Image.open('" << png.string() << "').convert('RGB')\n"
        << "print(im.size[0], im.size[1])\n"
        << "for box in [" << rects.str() << "]:\n"
        << "    px = im.crop(box).getdata()\n"
        << "    print(sum(1 for p in px if min(p) < 170), end=' ')\n";
    ASSERT_EQ(sh(std::string(python) + " " + quote((scratch / "ink.py").string())), 0) << err;
    std::istringstream counts(out);
    int w = 0, h = 0;
    counts >> w >> h;
    EXPECT_EQ(w, 1200);
    EXPECT_EQ(h, 900);
    for (std::size_t i = 0; i < 2 * layout.panels.size(); ++i) {
        int ink = 0;
        ASSERT_TRUE(counts >> ink) << out;
        EXPECT_GT(ink, 50) << (i % 2 ? "pull strip " : "panel ") << i / 2;
    }
}

TEST_F(PlotFiles, SvgHoldsOneErrorBarPerBin) {
    if (!have(python)) GTEST_SKIP() << "no Python";
    const fs::path svg = scratch / "set.svg";
    ASSERT_EQ(pionfit({"plot", "--momentum", "3", "--charge", "plus", "--output", svg.string()}), 0)
        << err;
    // Each data point's bars are one path, stroked in the black nothing else uses;
    // the legend shows one more.
    const std::size_t bins = input(3, 0).bins.size();
    EXPECT_EQ(bins, 246u);
    EXPECT_EQ(svgpaths(svg, errorbar), int(bins) + 1);
    EXPECT_EQ(svgpaths(svg, band), 0);  // no covariance, no band
}

TEST_F(PlotFiles, FitDrawsItsBandInEveryPanelAndItsChiSquareInTheTitle) {
    if (!have(python) || !have("pdftotext")) GTEST_SKIP() << "no Python or poppler-utils";
    const fs::path svg = scratch / "fit.svg", pdf = scratch / "fit.pdf";
    ASSERT_EQ(
        pionfit({"plot", "--momentum", "8", "--charge", "plus", "--fit", "--output", svg.string()}),
        0)
        << err;
    const std::size_t panels = plot::makedatasetpage(input(8, 0), false).panels.size();
    EXPECT_EQ(svgpaths(svg, band), int(panels) + 1);  // and the legend's sample

    // The same fit in this process gives the numbers of the title.
    datafiles::BinList bins;
    foundation::arrayinit(bins);
    ASSERT_TRUE(datafiles::loadlas(data + "/VeskTaLASdata.csv", bins));
    ASSERT_TRUE(datafiles::loadforward(data + "/FW_TaResults", bins).complete);
    const auto start = datafiles::loadswpar(data + "/FW_TaResults", 8, 0);
    ASSERT_TRUE(start);
    analysis::DataSetProblem problem(bins, {8, 0});
    const numerics::FitResult fit = numerics::lmfit(problem, *start, numerics::FitOptions{}, {});
    ASSERT_TRUE(fit.converged());
    char expected[64];
    std::snprintf(expected, sizeof expected, "= %.1f/%d", fit.chisquare, fit.ndf);
    ASSERT_EQ(
        pionfit({"plot", "--momentum", "8", "--charge", "plus", "--fit", "--output", pdf.string()}),
        0)
        << err;
    ASSERT_EQ(sh("pdftotext " + quote(pdf.string()) + " -"), 0);
    EXPECT_NE(out.find("least-squares fit (converged"), std::string::npos) << out;
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

// A page of many charts and open height, as toys draw on a column-wide page, leaves
// every chart the room to draw itself: each parameter's panel shows its pull
// statistics (a row of too little height drew none of them).
TEST_F(PlotFiles, ToysOnAColumnPageDrawEveryChart) {
    if (!have("pdftotext")) GTEST_SKIP() << "no poppler-utils";
    const fs::path pdf = scratch / "toys.pdf";
    for (const char* size : {"column", "page"}) {
        ASSERT_EQ(pionfit({"toys", "--momentum", "8", "--charge", "plus", "--n", "10", "--quiet",
                           "--size", size, "--output", pdf.string()}),
                  0)
            << err;
        ASSERT_EQ(sh("pdftotext " + quote(pdf.string()) + " -"), 0);
        std::size_t panels = 0;
        for (std::size_t at = out.find("mean "); at != std::string::npos;
             at = out.find("mean ", at + 1))
            ++panels;
        EXPECT_EQ(panels, 7u) << size << ":\n" << out;
    }
}

TEST_F(PlotFiles, PdfPagesAndTheirTexts) {
    if (!have("pdfinfo") || !have("pdftotext")) GTEST_SKIP() << "no poppler-utils";
    const fs::path all = scratch / "all.pdf", one = scratch / "one.pdf";
    ASSERT_EQ(pionfit({"plot", "--all", "--log", "--output", all.string()}), 0) << err;
    ASSERT_EQ(sh("pdfinfo " + quote(all.string())), 0);
    EXPECT_NE(out.find("Pages:           9\n"), std::string::npos) << out;
    ASSERT_EQ(sh("pdftotext -f 1 -l 1 " + quote(all.string()) + " -"), 0);
    EXPECT_NE(out.find("Useful pion yield"), std::string::npos) << out;
    // The set pages follow in the order of the report: 3 GeV/c pi+ and pi- first.
    ASSERT_EQ(sh("pdftotext -f 3 -l 3 " + quote(all.string()) + " -"), 0);
    EXPECT_NE(out.find("from 3 GeV/c protons"), std::string::npos) << out;
    EXPECT_NE(out.find("p-value"), std::string::npos) << out;

    // A set without a parameter file: data only, and the title says so.
    data = (scratch / "data").string();
    fs::copy(base() / "sample", data, fs::copy_options::recursive);
    for (auto binning : {datafiles::Binning::fine, datafiles::Binning::coarse})
        fs::remove(datafiles::swparpath(data + "/FW_TaResults", 5, 1, binning));
    ASSERT_EQ(pionfit({"plot", "--momentum", "5", "--charge", "minus", "--output", one.string()}),
              0)
        << err;
    ASSERT_EQ(sh("pdfinfo " + quote(one.string())), 0);
    EXPECT_NE(out.find("Pages:           1\n"), std::string::npos) << out;
    ASSERT_EQ(sh("pdftotext " + quote(one.string()) + " -"), 0);
    EXPECT_NE(out.find("no parameters for this data set"), std::string::npos) << out;
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Pages drawn through the library: a set without bins, and values a log axis
// cannot show, both announced on the page.
TEST_F(PlotFiles, EmptySetsAndLeftOutValuesAreSaidOnThePage) {
    if (!have("pdftotext")) GTEST_SKIP() << "no poppler-utils";
    plot::DataSetInput empty;
    empty.gevc = 5;
    empty.sign = 1;
    plot::DataSetInput some = input(5, 0);
    some.bins[3].w = 0.0;
    some.bins[40].w = -1e-3;
    const fs::path pdf = scratch / "pages.pdf";
    const auto page = [](const plot::DataSetInput& in) {
        return plot::datasetpage(in, plot::makedatasetpage(in, true), {}, true);
    };
    ASSERT_EQ(plot::writepages(pdf.string(), plot::Format::pdf, {page(empty), page(some)}),
              std::nullopt);
    ASSERT_EQ(sh("pdftotext -f 1 -l 1 " + quote(pdf.string()) + " -"), 0);
    EXPECT_NE(out.find("no bins"), std::string::npos) << out;
    ASSERT_EQ(sh("pdftotext -f 2 -l 2 " + quote(pdf.string()) + " -"), 0);
    EXPECT_NE(out.find("2 values not positive or not finite, left out"), std::string::npos) << out;
}

TEST_F(PlotFiles, UnwritableOutputsAndBadOptions) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    fs::create_directories(scratch / "taken.png");
    fs::create_directories(scratch / "locked");
    fs::create_symlink("/dev/null", scratch / "null.png");
    fs::permissions(scratch / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string s = scratch.string();
    const std::vector<Case> cases = {
        {"no such folder",
         {"--momentum", "3", "--charge", "plus", "--output", s + "/no/such.png"},
         1,
         "cannot write"},
        {"a directory",
         {"--momentum", "3", "--charge", "plus", "--output", s + "/taken.png"},
         1,
         "not a regular file"},
        {"a device",
         {"--momentum", "3", "--charge", "plus", "--output", s + "/null.png"},
         1,
         "not a regular file"},
        {"unknown format",
         {"--momentum", "3", "--charge", "plus", "--output", s + "/x.gif"},
         2,
         ".png, .svg or .pdf"},
        {"all as png", {"--all", "--output", s + "/x.png"}, 2, "needs a .pdf"},
        {"no data set", {"--output", s + "/x.png"}, 2, "--momentum and --charge"},
        {"all and a set", {"--all", "--momentum", "3", "--output", s + "/x.pdf"}, 2, "excludes"},
        {"tiny page",
         {"--momentum", "3", "--charge", "plus", "--size", "10x10pt", "--output", s + "/x.png"},
         2,
         "1 in to 40 in"},
        {"bad parameter file",
         {"--momentum", "3", "--charge", "plus", "--params", s + "/none.dat", "--output",
          s + "/x.png"},
         1,
         "none.dat"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"plot"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(pionfit(args), c.status) << c.name << "\n" << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    }
    EXPECT_TRUE(fs::is_directory(scratch / "taken.png"));
    EXPECT_FALSE(fs::exists(scratch / "x.png"));
    EXPECT_FALSE(fs::exists(scratch / "x.pdf"));
    // Root may write anywhere; for others a read-only folder takes no file.
    if (::geteuid() != 0) {
        EXPECT_EQ(pionfit({"plot", "--momentum", "3", "--charge", "plus", "--output",
                           s + "/locked/x.svg"}),
                  1);
        EXPECT_NE(err.find("Permission denied"), std::string::npos) << err;
    }
    fs::permissions(scratch / "locked", fs::perms::owner_all);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    // A write that fails part way (the file size limit of the shell) leaves neither a
    // file nor a fragment, and an existing picture keeps its old content.
    std::ofstream(scratch / "keep.png") << "old";
    EXPECT_EQ(
        sh("ulimit -f 8; trap '' XFSZ; exec " + quote(PIONFIT_PATH) + " --data " + quote(data) +
           " plot --momentum 3 --charge plus --output " + quote(s + "/keep.png")),
        1);
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    EXPECT_EQ(slurp(scratch / "keep.png"), "old");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    // Once it can be written, it is replaced as a whole.
    EXPECT_EQ(pionfit({"plot", "--momentum", "3", "--charge", "plus", "--output", s + "/keep.png"}),
              0)
        << err;
    EXPECT_EQ(slurp(scratch / "keep.png").substr(1, 3), "PNG");
}

}  // namespace
