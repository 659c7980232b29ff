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
    const auto read = [](const std::string& t, double& x) {
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
        return !t.empty() && ec == std::errc() && end == t.data() + t.size() && std::isfinite(x);
    };
    if (colon == std::string::npos || !read(text.substr(0, colon), lo) ||
        !read(text.substr(colon + 1), hi) || !(lo < hi))
        usage("--range " + text + ": expected LOW:HIGH, two numbers with LOW below HIGH");
    return {lo, hi};
}

}  // namespace

ProfileRun runprofile(const ProfileRequest& q, DataDir& d) {
    if (q.range.empty() && q.param.empty()) usage("profile needs --param");
    std::optional<std::pair<double, double>> range;
    if (!q.range.empty()) range = readrange(q.range);
    ProfileRun r;
    r.delta = q.intervals.rise();
    r.fit = selectfit(q.fit, d);
    r.k = parameterindex(r.fit, q.param, "--param");
    const std::size_t k = std::size_t(r.k);
    const numerics::FitResult& f = r.fit.fit;
    const std::string& name = r.fit.names[k];
    if (!f.states.empty() && f.states[k] == numerics::ParamState::fixed)
        usage("--param " + q.param + ": the parameter is fixed in this fit");
    // A range given that cannot be profiled is the command line's fault; the range
    // of the fit's own errors is not.
    const auto refuse = [&](const std::string& why) {
        if (range)
            usage("--range " + q.range + ": " + why +
                  "; give a narrower range, nearer the fitted value");
        fail("the profile of " + name + ": " + why);
    };
    // The values for a minimum: the range given, or that minimum's -/+ 3 errors, cut to
    // the parameter's limits (the note of the last minimum asked is kept).
    std::string cutnote;
    const auto valuesfor = [&](const numerics::FitResult& m) {
        std::pair<double, double> span;
        if (range) {
            span = *range;
        } else {
            if (!(m.haserrors && m.errors[k] > 0.0))
                usage("--param " + q.param + " sits on its limit in this fit: give --range");
            span = {m.params[k] - 3.0 * m.errors[k], m.params[k] + 3.0 * m.errors[k]};
        }
        cutnote.clear();
        if (!r.fit.options.limits.empty()) {
            const numerics::ParamLimit& l = r.fit.options.limits[k];
            const auto cut = span;
            span.first = std::max(span.first, l.lower);
            span.second = std::min(span.second, l.upper);
            if (span != cut)
                cutnote = format("the range of %s is cut to its limits: %.6g to %.6g", name.c_str(),
                                 span.first, span.second);
            if (!(span.first < span.second))
                usage("--range: nothing of it lies within the limits of " + name);
        }
        std::vector<double> values;
        for (int i = 0; i < q.points; ++i)
            values.push_back(span.first + (span.second - span.first) * i / (q.points - 1));
        // The width of a range near the largest numbers, or a point of it, can overflow.
        for (double v : values)
            if (!std::isfinite(v))
                refuse(format("the points from %.6g to %.6g are not all finite numbers", span.first,
                              span.second));
        return values;
    };
    numerics::Scan scan = numerics::profilescanned(*r.fit.problem, r.fit.options, r.fit.fit, r.k,
                                                   r.delta, valuesfor, r.fit.refit);
    // The model can overflow far from the minimum: a chi-square that is not a number
    // has no place in a profile, its interval or its picture.
    for (std::size_t j = 0; j < scan.points.size(); ++j)
        if (!std::isfinite(scan.points[j].chisquare))
            refuse(
                format("at %s = %.6g the chi-square is not a finite number (the model "
                       "overflows there)",
                       name.c_str(), scan.values[j]));
    takerestarted(r.fit, std::move(scan.minimum), scan.restartchisquares, "the profile");
    r.values = std::move(scan.values);
    r.points = std::move(scan.points);
    r.interval = std::move(scan.interval);
    r.restarts = scan.restarts;
    if (!cutnote.empty()) r.notes.push_back(cutnote);
    numerics::Profiler profiler(*r.fit.problem, r.fit.options, r.fit.fit);
    for (std::size_t j = 0; j < r.points.size(); ++j) {
        const numerics::ProfilePoint& p = r.points[j];
        if (p.status != numerics::FitStatus::converged &&
            p.status != numerics::FitStatus::convergedatlimit)
            r.notes.push_back(format("at %s = %.6g the re-minimisation did not converge (%s)",
                                     name.c_str(), r.values[j], numerics::fitstatustext(p.status)));
        else if (p.chisquare - f.chisquare < profiler.newminimumbelow())
            r.notes.push_back(
                format("at %s = %.6g the chi-square %.10g lies below the fit's: the fit did not "
                       "find the lowest minimum, and the restarts ran out",
                       name.c_str(), r.values[j], p.chisquare));
    }
    for (const std::string& n : minosnotes({r.delta, {r.interval}, 0, {}}, r.fit.names))
        r.notes.push_back(n);
    return r;
}

std::string profiletext(const ProfileRun& r) {
    const std::string& name = r.fit.names[std::size_t(r.k)];
    const numerics::FitResult& f = r.fit.fit;
    std::string out = format(
        "profile of %s in %s: minimum chi-square %.10g at %.10g "
        "+- %.6g\n",
        name.c_str(), r.fit.what.c_str(), f.chisquare, r.value(), r.error());
    const numerics::ProfileErrors e{r.delta, {r.interval}, 0, {}};
    out += format("profile interval (%s): %s\n", levelname(r.delta).c_str(),
                  minoscolumn(e, 0, std::nullopt).c_str());
    out += format("%24s %20s %14s %14s  %s\n", name.c_str(), "chi-square", "rise", "parabola",
                  "status");
    for (std::size_t j = 0; j < r.points.size(); ++j) {
        const double u = (r.values[j] - r.value()) / r.error();
        out += format("%24.10g %20.10g %14.6g %14.6g  %s\n", r.values[j], r.points[j].chisquare,
                      r.points[j].chisquare - f.chisquare, u * u,
                      numerics::fitstatustext(r.points[j].status));
    }
    for (const std::string& n : r.notes) out += n + "\n";
    return out;
}

Json profilejson(const ProfileRun& r) {
    const numerics::FitResult& f = r.fit.fit;
    Json points = Json::array();
    for (std::size_t j = 0; j < r.points.size(); ++j) {
        const double u = (r.values[j] - r.value()) / r.error();
        points.push_back(Json{{"value", number(r.values[j])},
                              {"chisquare", number(r.points[j].chisquare)},
                              {"rise", number(r.points[j].chisquare - f.chisquare)},
                              {"parabola", number(u * u)},
                              {"status", numerics::fitstatustext(r.points[j].status)}});
    }
    Json o;
    o["fit"] = r.fit.what;
    o["param"] = r.fit.keys[std::size_t(r.k)];
    o["value"] = number(r.value());
    o["error"] = number(r.error());
    o["chisquare"] = number(f.chisquare);
    o["delta"] = r.delta;
    o["interval"] =
        Json::array({number(sideoffset(r.interval.lower)), number(sideoffset(r.interval.upper))});
    o["intervalstatus"] = Json::array({numerics::sidestatustext(r.interval.lower.status),
                                       numerics::sidestatustext(r.interval.upper.status)});
    o["restarts"] = r.restarts;
    o["points"] = std::move(points);
    o["notes"] = r.notes;
    return o;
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
    q->figure.size.width = plot::columnwidth * 1.5;
    addpageoptions(*cmd, q->figure, "5.1 in wide", output);
    addfitselection(*cmd, q->fit);
    return {cmd, [&common, q, draw]() -> int {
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
