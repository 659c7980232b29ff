// pionfit profile (profilerun.h).
#include <charconv>
#include <cmath>
#include <memory>

#include "foundation/commandline.h"
#include "pionfit/console.h"
#include "pionfit/failure.h"
#include "pionfit/figureoptions.h"
#include "pionfit/handover.h"
#include "pionfit/minosformat.h"
#include "pionfit/profilerun.h"

namespace pionfit {

namespace {

// "LOW:HIGH" as two finite numbers with LOW below HIGH, or usage().
std::pair<double, double> readrange(const std::string& text) {
    const std::size_t colon = text.find(':');
    double lo = 0.0, hi = 0.0;
    // from_chars stops at the first character that does not fit and still reports success, so the
    // end must be compared as well: "1.5x" is refused. It also accepts "inf" and "nan", which
    // isfinite turns away.
    const auto read = [](const std::string& t, double& x) {
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
        return !t.empty() && ec == std::errc() && end == t.data() + t.size() && std::isfinite(x);
    };
    // The text is split at the first colon, so "-1:2.5" gives -1 and 2.5, while "1:2:3" fails
    // because "2:3" is not read to its end. The order test comes last, when both numbers are set.
    if (colon == std::string::npos || !read(text.substr(0, colon), lo) ||
        !read(text.substr(colon + 1), hi) || !(lo < hi))
        usage("--range " + text + ": expected LOW:HIGH, two numbers with LOW below HIGH");
    return {lo, hi};
}

}  // namespace

// Turns the request into the layer's question first and selects the fit afterwards, so a malformed
// range or level ends the command before selectfit is called.
ProfileRun runprofile(const ProfileRequest& q, DataDir& d) {
    if (q.range.empty() && q.param.empty()) usage("profile needs --param");
    analysis::ProfileAsk ask;
    ask.param = q.param;
    ask.points = q.points;
    if (!q.range.empty()) ask.range = readrange(q.range);
    ask.rangetext = q.range;
    ask.delta = q.intervals.rise();
    SelectedFit f = selectfit(q.fit, d);
    return onlayer([&] { return analysis::runprofile(std::move(f), ask, warn); });
}

std::string profiletext(const ProfileRun& r) {
    const std::string& name = r.fit.names[std::size_t(r.k)];
    const numerics::FitResult& f = r.fit.fit;
    std::string out = format(
        "profile of %s in %s: minimum chi-square %.10g at %.10g "
        "+- %.6g\n",
        name.c_str(), r.fit.what.c_str(), f.chisquare, r.value(), r.error());
    // minoscolumn formats one entry of a list of intervals, so the single interval is wrapped in a
    // list of one and asked for at index 0.
    const numerics::ProfileErrors e{r.delta, {r.interval}, 0, {}};
    out += format("profile interval (%s): %s\n", levelname(r.delta).c_str(),
                  minoscolumn(e, 0, std::nullopt).c_str());
    out += format("%24s %20s %14s %14s  %s\n", name.c_str(), "chi-square", "rise", "parabola",
                  "status");
    for (std::size_t j = 0; j < r.points.size(); ++j) {
        // The distance from the fitted value in parabolic errors. Its square is the rise a purely
        // quadratic chi-square would have: 4 at two errors, to be compared with the true rise in
        // the column before it.
        const double u = (r.values[j] - r.value()) / r.error();
        out += format("%24.10g %20.10g %14.6g %14.6g  %s\n", r.values[j], r.points[j].chisquare,
                      r.points[j].chisquare - f.chisquare, u * u,
                      numerics::fitstatustext(r.points[j].status));
    }
    for (const std::string& n : r.notes) out += n + "\n";
    return out;
}

Command profilecommand(CLI::App& app, const Common& common, ProfileDrawer draw) {
    auto q = std::make_shared<ProfileRequest>();
    CLI::App* cmd = addsubcommand(
        app, "profile", "the chi-square of a fit profiled in one parameter (others re-minimised)");
    cmd->add_option("--param", q->param, "the parameter: c1 ... c8, or s3 ... a factor of --global")
        ->required();
    // Each point is a fit: a bound keeps a mistyped count from running for days.
    foundation::numberin(
        cmd->add_option("--points", q->points, "number of points, 2 to 10000 (default 21)"), 2,
        10000, true);
    cmd->add_option("--range", q->range,
                    "LOW:HIGH, the values profiled (default: the value -/+ 3 errors)");
    addintervaloptions(*cmd, q->intervals, false);
    cmd->add_flag("--json", q->json, "print JSON");
    CLI::Option* output = foundation::outputname(
        cmd->add_option("--output", q->output, "draw the profile as .png, .svg or .pdf")
            ->type_name("FILE"));
    // The default width, set before the options are added so that one given on the command line
    // replaces it. The help text in the next call states the same size in words; change both
    // together.
    q->figure.size.width = plot::columnwidth * 1.5;
    addpageoptions(*cmd, q->figure, "5.1 in wide", output);
    addfitselection(*cmd, q->fit);
    // The command runs after this function has returned: the shared pointer keeps the request that
    // the options write into alive, while common is held by reference and must outlive the
    // command.
    return {cmd, [&common, q, draw]() -> int {
                // Comes before the data directory is opened, so that pionfit does not fit what
                // pionfit-plot will fit again. The call of draw below has no test for null and
                // counts on handover not coming back.
                if (!q->output.empty() && !draw) handover("profile", "pionfit-plot", common.argv);
                DataDir d = selecteddatadir(common.data, common.strict, q->fit);
                const ProfileRun r = runprofile(*q, d);
                Output out;
                out.put(q->json ? profilejson(r).dump() + "\n" : profiletext(r));
                if (!q->output.empty()) draw(r, q->output, q->figure);
                out.check();
                return 0;
            }};
}

Command addprofile(CLI::App& app, const Common& common) {
    return profilecommand(app, common, nullptr);
}

}  // namespace pionfit
