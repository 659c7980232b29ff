// The pictures of pionfit profile, contour and toys, drawn in pionfit-plot (plot/chart.h):
// the same commands as in pionfit, with a drawer for --output.
#include <cmath>

#include "analysis/paraminfo.h"
#include "pionfit/command.h"
#include "pionfit/console.h"
#include "pionfit/contourrun.h"
#include "pionfit/failure.h"
#include "pionfit/minosformat.h"
#include "pionfit/profilerun.h"
#include "pionfit/toysrun.h"
#include "plot/chart.h"

namespace pionfit {

namespace {

// A parameter's name with its unit in brackets, for an axis.
std::string axistitle(const SelectedFit& f, int k) {
    // The parameter table covers the model's own parameters; an index beyond it, or a parameter
    // with an empty unit, gets its name without brackets. Name and unit are escaped because the
    // chart reads its text as markup, where a bare & or < has a meaning.
    const std::size_t i = std::size_t(k);
    std::string t = plot::escapemarkup(f.names[i]);
    if (i < analysis::paraminfo.size() && *analysis::paraminfo[i].unit)
        t += " [" + plot::escapemarkup(analysis::paraminfo[i].unit) + "]";
    return t;
}

// The extension of the output chooses the format. Both ways to fail leave through usage or fail,
// so a caller need not look at a result; the format is dereferenced on the strength of usage not
// returning.
void writepage(const plot::Page& page, const std::string& output, double dpi) {
    const std::optional<plot::Format> format = plot::formatof(output);
    if (!format) usage("--output must end in .png, .svg or .pdf: " + output);
    if (auto error = plot::writepages(output, *format, {page}, dpi)) fail(*error);
}

// The rise of the profile at each point, the parabola of the parabolic error over the
// whole range, the rise of the interval and the interval's ends.
void drawprofile(const ProfileRun& r, const std::string& output, const plot::FigureOptions& o) {
    const std::string name = plot::escapemarkup(r.fit.names[std::size_t(r.k)]);
    plot::Chart chart;
    chart.xlabel = axistitle(r.fit, r.k);
    chart.ylabel = "Δχ²";
    plot::Series points{{},
                        {},
                        plot::colours::blue,
                        plot::SeriesStyle::linemarkers,
                        "profile (others re-minimised)"};
    for (std::size_t j = 0; j < r.points.size(); ++j) {
        points.x.push_back(r.values[j]);
        points.y.push_back(r.points[j].chisquare - r.fit.fit.chisquare);
    }
    plot::Series parabola{{},
                          {},
                          plot::colours::vermillion,
                          plot::SeriesStyle::dashed,
                          "parabola of the parabolic error"};
    // Needs at least one profiled point, and the values in ascending order, since the first and
    // last are taken as the ends of the axis.
    const double lo = r.values.front(), hi = r.values.back();
    // 201 evenly spaced points keep the parabola smooth however few points were profiled. Over a
    // range of -/+ 3 errors, u runs from -3 to 3 in steps of 0.03 and the curve ends at a rise of
    // 9 on both sides.
    for (int i = 0; i <= 200; ++i) {
        const double v = lo + (hi - lo) * i / 200.0, u = (v - r.value()) / r.error();
        parabola.x.push_back(v);
        parabola.y.push_back(u * u);
    }
    chart.series = {parabola, points};
    chart.ymarks = {r.delta};
    // The ends of the interval are offsets from the fitted value, hence the sum. A side for which
    // sideoffset gives nothing gets no mark.
    for (const numerics::Crossing* side : {&r.interval.lower, &r.interval.upper})
        if (std::optional<double> t = sideoffset(*side)) chart.xmarks.push_back(r.value() + *t);
    chart.xrange = std::pair{lo, hi};
    // From 0 (a rise below it only when the profile found a lower chi-square) to the
    // highest point of either curve.
    double bottom = 0.0, top = r.delta;
    // The top starts at delta, so the line marking the interval's rise lies within the frame even
    // if both curves stay below it. A y that is not a number fails both comparisons and moves
    // neither end.
    for (const plot::Series* c : {&points, &parabola})
        for (double y : c->y) {
            top = std::max(top, y);
            // Dips smaller than a thousandth of delta leave the axis starting at 0. With delta 1,
            // a rise of -0.0005 changes nothing, while -0.02 lowers the bottom to -0.02.
            if (y < -1e-3 * r.delta) bottom = std::min(bottom, y);
        }
    // Five per cent of room above the highest value: a top of 9 gives an axis up to 9.45.
    chart.yrange = std::pair{bottom, 1.05 * top};
    writepage(plot::chartpage("Profile of " + name + " in " + plot::escapemarkup(r.fit.what),
                              {chart}, 1, o),
              output, o.dpi);
}

// Each contour as a closed line, the Hessian ellipse of each level dashed beside it,
// and the minimum.
void drawcontour(const ContourRun& r, const std::string& output, const plot::FigureOptions& o) {
    const numerics::FitResult& f = r.fit.fit;
    const std::string na = plot::escapemarkup(r.fit.names[std::size_t(r.a)]);
    const std::string nb = plot::escapemarkup(r.fit.names[std::size_t(r.b)]);
    plot::Chart chart;
    chart.xlabel = axistitle(r.fit, r.a);
    chart.ylabel = axistitle(r.fit, r.b);
    const plot::Colour colours[] = {plot::colours::blue, plot::colours::green,
                                    plot::colours::purple, plot::colours::orange};
    // The levels and the contours run in parallel: entry l of r.levels is the number of sigmas of
    // contour l, and c.delta its rise in chi-square.
    for (std::size_t l = 0; l < r.contours.contours.size(); ++l) {
        const numerics::Contour& c = r.contours.contours[l];
        // Four colours in turn, so a fifth contour is blue again like the first.
        const plot::Colour colour = colours[l % 4];
        // Only the first ellipse carries a label, which stands for them all in the legend; the
        // others share its colour and dashes.
        plot::Series ellipse{{},
                             {},
                             plot::colours::vermillion,
                             plot::SeriesStyle::dashed,
                             l == 0 ? "Hessian ellipses" : ""};
        ellipse.closed = true;
        // The ellipse is taken at the same rise as the contour, so the gap between the two shows
        // how far the chi-square is from quadratic at that level.
        for (const auto& [x, y] : numerics::hessianellipse(f, r.a, r.b, c.delta, 192)) {
            ellipse.x.push_back(x);
            ellipse.y.push_back(y);
        }
        plot::Series curve{
            {},
            {},
            colour,
            plot::SeriesStyle::line,
            format("%gσ (Δχ² = %.2f), %zu points", r.levels[l], c.delta, contourcurve(c).size())};
        curve.closed = true;
        for (const auto& [x, y] : contourcurve(c)) {
            curve.x.push_back(x);
            curve.y.push_back(y);
        }
        chart.series.push_back(std::move(ellipse));
        chart.series.push_back(std::move(curve));
    }
    // A series of a single point at the fitted values of the two parameters, in the order of the
    // axes: a along x, b along y.
    chart.series.push_back(plot::Series{{f.params[std::size_t(r.a)]},
                                        {f.params[std::size_t(r.b)]},
                                        plot::colours::black,
                                        plot::SeriesStyle::markers,
                                        "minimum"});
    writepage(plot::chartpage(
                  "Contours of " + na + " and " + nb + " in " + plot::escapemarkup(r.fit.what),
                  {chart}, 1, o),
              output, o.dpi);
}

// A histogram of the pulls of each parameter beside the standard normal distribution
// scaled to the toys, one chart per parameter.
void drawtoys(const ToysRun& r, const std::string& output, const plot::FigureOptions& o) {
    // The bins are those in which the pulls were already counted, so their number and range must
    // come from ToyParameter; other values here would put the counts at the wrong pulls.
    constexpr int bins = numerics::ToyParameter::pullbins;
    constexpr double range = numerics::ToyParameter::pullrange, width = 2.0 * range / bins;
    std::vector<plot::Chart> charts;
    for (std::size_t i = 0; i < r.run.params.size(); ++i) {
        const numerics::ToyParameter& p = r.run.params[i];
        // A parameter without a usable pull has nothing to show. The page may thus hold fewer
        // charts than there are parameters, and the index i belongs to the parameter, not to the
        // chart.
        if (p.used == 0) continue;
        plot::Chart chart;
        chart.title = plot::escapemarkup(r.fit.names[i]) +
                      format("\nmean %.3f ± %.3f\nwidth %.3f ± %.3f", p.pullmean, p.pullmeanerror,
                             p.pullwidth, p.pullwidtherror);
        chart.xlabel = "pull";
        chart.ylabel = "toys";
        plot::Histogram counted;
        // Runs up to and including bins, because n bins have n + 1 edges. The steps series below
        // likewise has one x more than it has y.
        for (int b = 0; b <= bins; ++b) counted.edges.push_back(-range + b * width);
        counted.counts = p.pullcounts;
        counted.below = p.pullsbelow;
        counted.above = p.pullsabove;
        counted.nonfinite = p.pullsnotnumbers;
        // Pulls that fall into no bin would vanish from the picture without a trace, so the title
        // gives their number.
        if (counted.outside() > 0)
            chart.title += format("\n%d beyond ±%g, not drawn", counted.outside(), range);
        plot::Series histogram{counted.edges, counted.counts, plot::colours::blue,
                               plot::SeriesStyle::steps, ""};
        plot::Series normal{{}, {}, plot::colours::vermillion, plot::SeriesStyle::dashed, ""};
        for (int j = 0; j <= 160; ++j) {
            const double x = -range + j * 2.0 * range / 160.0;
            normal.x.push_back(x);
            // The normal density times the bin width and the number of pulls used is the count
            // expected per bin, on the same scale as the bars. With 1000 pulls and bins 0.5 wide,
            // the peak is about 199.
            normal.y.push_back(p.used * width * std::exp(-0.5 * x * x) / std::sqrt(2.0 * M_PI));
        }
        // A tenth above the tallest bar or curve, so that neither meets the frame.
        double top = 1.0;
        // Starting from 1 keeps the axis from collapsing when the counts are tiny. The loop reads
        // both series, so it has to stay before the moves below, which empty them.
        for (const plot::Series* c : {&normal, &histogram})
            for (double y : c->y) top = std::max(top, y);
        chart.series = {std::move(normal), std::move(histogram)};
        chart.xrange = std::pair{-range, range};
        chart.yrange = std::pair{0.0, 1.1 * top};
        chart.xmarks = {0.0};
        charts.push_back(std::move(chart));
    }
    // The title counts the toys done, whereas each curve is scaled to the pulls used for its own
    // parameter, so the two numbers need not agree.
    writepage(plot::chartpage(format("Pulls of %d toys of ", r.run.done) +
                                  plot::escapemarkup(r.fit.what) +
                                  " (dashed: the standard normal distribution)",
                              charts, 3, o),
              output, o.dpi);
}

}  // namespace

Command plottoys(CLI::App& app, const Common& common) {
    return toyscommand(app, common, drawtoys);
}

Command plotcontour(CLI::App& app, const Common& common) {
    return contourcommand(app, common, drawcontour);
}

// Passing a drawer is what makes profilecommand draw --output in this process after printing the
// table, where a null one makes it hand the command line over.
Command plotprofile(CLI::App& app, const Common& common) {
    return profilecommand(app, common, drawprofile);
}

}  // namespace pionfit
