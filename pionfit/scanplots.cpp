// The pictures of pionfit profile, contour and toys, drawn in pionfit-plot (plot/chart.h):
// the same commands as in pionfit, with a drawer for --output.
#include <cmath>

#include "pionfit/command.h"
#include "pionfit/failure.h"
#include "pionfit/minosformat.h"
#include "pionfit/profilerun.h"
#include "plot/chart.h"

namespace pionfit {

namespace {

void writepage(const plot::Page& page, const std::string& output) {
    const std::optional<plot::Format> format = plot::formatof(output);
    if (!format) usage("--output must end in .png, .svg or .pdf: " + output);
    if (auto error = plot::writepages(output, *format, {page}, 300.0)) fail(*error);
}

// The rise of the profile at each point, the parabola of the parabolic error over the
// whole range, the rise of the interval and the interval's ends.
void drawprofile(const ProfileRun& r, const std::string& output) {
    const std::string name = plot::escapemarkup(r.fit.names[std::size_t(r.k)]);
    plot::Chart chart;
    chart.xlabel = name;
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
    const double lo = r.values.front(), hi = r.values.back();
    for (int i = 0; i <= 200; ++i) {
        const double v = lo + (hi - lo) * i / 200.0, u = (v - r.value()) / r.error();
        parabola.x.push_back(v);
        parabola.y.push_back(u * u);
    }
    chart.series = {parabola, points};
    chart.ymarks = {r.delta};
    for (const numerics::Crossing* side : {&r.interval.lower, &r.interval.upper})
        if (std::optional<double> t = sideoffset(*side)) chart.xmarks.push_back(r.value() + *t);
    chart.xrange = std::pair{lo, hi};
    plot::FigureOptions o;
    o.size.width = plot::columnwidth * 1.5;
    writepage(plot::chartpage("Profile of " + name + ", " + plot::escapemarkup(r.fit.what), {chart},
                              1, o),
              output);
}

}  // namespace

Command plotprofile(CLI::App& app, const Common& common) {
    return profilecommand(app, common, drawprofile);
}

}  // namespace pionfit
