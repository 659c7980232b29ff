// pionfit contour (contourrun.h).
#include <cmath>
#include <memory>

#include "foundation/commandline.h"
#include "pionfit/console.h"
#include "pionfit/contourrun.h"
#include "pionfit/failure.h"
#include "pionfit/figureoptions.h"
#include "pionfit/handover.h"

namespace pionfit {

ContourRun runcontour(const ContourRequest& q, DataDir& d) {
    if (q.params.size() != 2) usage("--params: name two parameters, e.g. c2,c3");
    if (q.levels.empty()) usage("--levels: give at least one level");
    SelectedFit f = selectfit(q.fit, d);
    return onlayer([&] {
        return analysis::runcontour(std::move(f), {q.params, q.levels, "--params"}, warn);
    });
}

std::string contourtext(const ContourRun& r) {
    const numerics::FitResult& f = r.fit.fit;
    const std::string &na = r.fit.names[std::size_t(r.a)], &nb = r.fit.names[std::size_t(r.b)];
    std::string out = format(
        "contours of %s and %s in %s: minimum chi-square %.10g at %.10g, %.10g, "
        "errors %.6g, %.6g, correlation %.4f\n",
        na.c_str(), nb.c_str(), r.fit.what.c_str(), f.chisquare, f.params[std::size_t(r.a)],
        f.params[std::size_t(r.b)], f.errors[std::size_t(r.a)], f.errors[std::size_t(r.b)],
        f.correlation[r.a][r.b]);
    for (std::size_t l = 0; l < r.contours.contours.size(); ++l) {
        const numerics::Contour& c = r.contours.contours[l];
        const std::size_t on = contourcurve(c).size();
        out += format(
            "level %g (rise %.4g): %zu points on the contour, %zu rays without one, %d "
            "re-minimisations\n",
            r.levels[l], c.delta, on, c.points.size() - on, c.fits);
        out += format("%10s %24s %24s  %s\n", "angle", na.c_str(), nb.c_str(), "status");
        for (const numerics::ContourPoint& p : c.points)
            out += format("%10.6f %24.12g %24.12g  %s\n", p.angle, p.x, p.y,
                          numerics::sidestatustext(p.crossing.status));
    }
    return out;
}

Command contourcommand(CLI::App& app, const Common& common, ContourDrawer draw) {
    auto q = std::make_shared<ContourRequest>();
    CLI::App* cmd = addsubcommand(app, "contour",
                                  "the contours of two parameters of a fit (others re-minimised)");
    cmd->add_option("--params", q->params, "the two parameters, e.g. c2,c3")
        ->delimiter(',')
        ->required();
    foundation::numberin(
        cmd->add_option("--levels", q->levels,
                        "the contours, in standard errors of one parameter (default 1,2)")
            ->delimiter(','),
        0.0, 5.0, false, true);
    cmd->add_flag("--json", q->json, "print JSON");
    CLI::Option* output = foundation::outputname(
        cmd->add_option("--output", q->output, "draw the contours as .png, .svg or .pdf")
            ->type_name("FILE"));
    q->figure.size.width = plot::columnwidth * 1.5;
    addpageoptions(*cmd, q->figure, "5.1 in wide", output);
    addfitselection(*cmd, q->fit, "--start");
    return {cmd, [&common, q, draw]() -> int {
                if (!q->output.empty() && !draw) handover("contour", "pionfit-plot", common.argv);
                DataDir d = selecteddatadir(common.data, common.strict, q->fit);
                const ContourRun r = runcontour(*q, d);
                Output out;
                out.put(q->json ? contourjson(r).dump() + "\n" : contourtext(r));
                if (!q->output.empty()) draw(r, q->output, q->figure);
                out.check();
                return 0;
            }};
}

Command addcontour(CLI::App& app, const Common& common) {
    return contourcommand(app, common, nullptr);
}

}  // namespace pionfit
