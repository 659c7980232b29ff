/*
 * Turns finished fits, yields, profiles, contours and toy runs into Json values, reading the
 * records and running no fit. The larger forms are built from the smaller: fitjson goes into
 * fitsjson and fullfitjson, globalfitjson into chargeyieldsjson and fullglobaljson, and the full
 * forms only add keys to what they get back. Helpers shared by these forms decide where a null
 * stands for a result that does not exist, so a missing error, interval side or matrix is told
 * apart from a zero. No state is kept between calls; addminosjson alone writes into an object its
 * caller owns.
 */
#include "analysis/resultjson.h"

#include <cmath>

#include "datafiles/modelparams.h"

namespace analysis {

namespace {

// Bounds the key list in fitjson, so it covers the model's parameters of a single data set and not
// the factors of a global fit.
constexpr int n = datafiles::nmodelparams;
using numerics::ParamState;

// One inner array per matrix row, in index order. An empty matrix would come out as [], not null,
// so the two wrappers below make that choice before calling it.
Json rowsjson(const numerics::Matrix& m) {
    Json rows = Json::array();
    for (int i = 0; i < m.rows(); ++i) {
        Json row = Json::array();
        for (int j = 0; j < m.columns(); ++j) row.push_back(number(m[i][j]));
        rows.push_back(std::move(row));
    }
    return rows;
}

// A matrix of the result, null when the fit has no errors.
Json resultmatrix(const numerics::FitResult& r, const numerics::Matrix& m) {
    // The flag of the fit decides here, not the size of the matrix: whatever m holds is left out
    // once haserrors is false.
    return r.haserrors ? rowsjson(m) : Json(nullptr);
}

// A global fit's matrix, null when it was not formed.
Json matrixjson(const numerics::Matrix& m) {
    // Unlike resultmatrix this looks at the matrix itself and not at haserrors, so a matrix that
    // was formed is written whatever that flag says.
    return m.empty() ? Json(nullptr) : rowsjson(m);
}

// Null as a whole without errors; otherwise one entry per parameter, with null in the place of
// each one held by the fit. Keeping the place matters because readers match errors to params by
// index: with the second of three held the result is [e0, null, e2], not [e0, e2].
Json errorsjson(const numerics::FitResult& r) {
    if (!r.haserrors) return nullptr;
    Json a = Json::array();
    for (std::size_t i = 0; i < r.errors.size(); ++i)
        a.push_back(r.heldbyfit(int(i)) ? Json(nullptr) : number(r.errors[i]));
    return a;
}

}  // namespace

// The offset t is handed on only for a crossing that was found; for every other status the caller
// gets an empty optional, which ends up as null in the JSON, and the status text beside it tells
// why.
std::optional<double> sideoffset(const numerics::Crossing& side) {
    if (side.status != numerics::SideStatus::found) return std::nullopt;
    return side.t;
}

// The two lists are filled in one pass, so entry i of "minos" and of "minosstatus" belong to the
// same interval. A side found at -0.4 with the other not found gives [-0.4, null], and the pair of
// status texts explains the null.
void addminosjson(Json& o, const numerics::ProfileErrors& e) {
    Json minos = Json::array(), status = Json::array();
    for (const numerics::ProfileInterval& iv : e.intervals) {
        minos.push_back(Json::array({number(sideoffset(iv.lower)), number(sideoffset(iv.upper))}));
        status.push_back(Json::array({numerics::sidestatustext(iv.lower.status),
                                      numerics::sidestatustext(iv.upper.status)}));
    }
    o["delta"] = e.delta;
    o["minos"] = std::move(minos);
    o["minosstatus"] = std::move(status);
    o["minosrestarts"] = e.restarts;
}

// Walks keys and parameters together and stops at the shorter, so surplus keys are ignored. The
// result lists names in parameter order and is an empty array, not null, when nothing matches.
Json heldjson(const numerics::FitResult& r, const std::vector<std::string>& keys, HeldKind kind) {
    Json list = Json::array();
    for (std::size_t i = 0; i < keys.size() && i < r.params.size(); ++i) {
        // A result may carry fewer states than parameters; one without a state counts as free and
        // so appears in neither the atlimit nor the fixed list.
        const ParamState s = i < r.states.size() ? r.states[i] : ParamState::free;
        const bool fixed = s == ParamState::fixed;
        const bool atlimit = s == ParamState::atlower || s == ParamState::atupper;
        // The first two kinds are read from the state, but noerror asks heldbyfit, the same test
        // errorsjson uses. That keeps the "held" list in step with the nulls in "errors"; changing
        // one test alone would break the match.
        if (kind == HeldKind::atlimit ? atlimit
            : kind == HeldKind::fixed ? fixed
                                      : r.heldbyfit(int(i)))
            list.push_back(keys[i]);
    }
    return list;
}

// Zero or one start counts as no search. The callers here test starts themselves before adding the
// key, so this null guards direct calls.
Json minimajson(const numerics::MinimaFound& m) {
    if (m.starts <= 1) return Json(nullptr);
    Json chisquares = Json::array();
    for (double c : m.chisquares) chisquares.push_back(number(c));
    return Json{
        {"starts", m.starts}, {"chisquares", std::move(chisquares)}, {"beststart", m.beststart}};
}

// Written in two stages: the steps and parameters that every fit has, then the figures that need
// an assessed fit.
Json fitjson(const DataSetFit& f) {
    const bool newton = f.method == FitMethod::newton;
    Json steps = Json::array();
    for (const FitStep& s : f.steps) {
        // The step records differ by method: newton steps carry "edm", the others "laststep", so a
        // reader has to know the method before picking the key.
        if (newton)
            steps.push_back(Json{{"iteration", s.iteration},
                                 {"result", s.result},
                                 {"chisquare", number(s.chisquare)},
                                 {"edm", number(s.edm)}});
        else
            steps.push_back(Json{{"iteration", s.iteration},
                                 {"result", s.result},
                                 {"laststep", number(s.laststep)},
                                 {"chisquare", number(s.chisquare)}});
    }
    const numerics::FitResult& r = f.solver;
    Json o;
    o["momentum"] = f.set.gevc;
    o["charge"] = datafiles::chargeword(f.set.sign);
    o["iterations"] = r.iterations;
    o["steps"] = std::move(steps);
    o["params"] = paramsjson(f.params());
    o["names"] = paramnamesjson();
    o["units"] = paramunitsjson();
    // An unassessed fit ends here with its warnings. The keys below, "method" and "chisquare"
    // among them, are then absent rather than null.
    if (!f.assessed) {
        o["warnings"] = f.warnings;
        return o;
    }
    o["method"] = fitmethodname(f.method);
    if (newton) {
        o["converged"] = r.converged();
        o["status"] = numerics::fitstatustext(r.status);
    }
    o["edm"] = number(r.edm);
    o["chisquare"] = number(r.chisquare);
    o["bins"] = r.nresiduals;
    o["ndf"] = r.ndf;
    o["pvalue"] = number(r.pvalue);
    o["errors"] = errorsjson(r);
    o["correlation"] = resultmatrix(r, r.correlation);
    // The object is there even without a yield, with null in both members, so readers can look up
    // "fit" and "error" without testing for "yield" first.
    o["yield"] = Json{{"fit", f.yield ? number(f.yield->value) : Json(nullptr)},
                      {"error", f.yield ? number(f.yield->error) : Json(nullptr)}};
    o["correlated"] = f.correlated;
    if (f.minos) addminosjson(o, *f.minos);
    if (newton && f.minima.starts > 1) o["minima"] = minimajson(f.minima);
    if (f.limited) {
        // Which parameters the fit held: on a bound, fixed; and which have no error.
        std::vector<std::string> keys;
        // heldjson pairs keys with parameters by index, so the keys must be made in the model's
        // parameter order.
        for (int i = 0; i < n; ++i) keys.push_back(paramkey(i));
        // The three lists are not exclusive: each call tests all parameters afresh, so a name can
        // stand both under "atlimit" and under "held".
        o["atlimit"] = heldjson(r, keys, HeldKind::atlimit);
        o["fixed"] = heldjson(r, keys, HeldKind::fixed);
        o["held"] = heldjson(r, keys, HeldKind::noerror);
    }
    o["warnings"] = f.warnings;
    return o;
}

Json fitsjson(const std::vector<DataSetFit>& fits) {
    Json list = Json::array();
    for (const DataSetFit& f : fits) list.push_back(fitjson(f));
    Json root;
    root["fits"] = std::move(list);
    return root;
}

Json fullfitjson(const DataSetFit& f) {
    Json o = fitjson(f);
    const numerics::FitResult& r = f.solver;
    // fitjson writes these two keys only for newton, so they are filled in here; null means that
    // convergence does not apply, as opposed to false for a newton fit that failed to converge.
    if (f.method == FitMethod::steepest) {
        o["converged"] = nullptr;
        o["status"] = "steepest descent";
    }
    o["covariance"] = resultmatrix(r, r.covariance);
    o["start"] = paramsjson(f.start);
    o["startchisquare"] = number(f.startchisquare);
    o["warning"] = r.warning.empty() ? Json(nullptr) : Json(r.warning);
    if (!f.minos) o["minos"] = nullptr;
    // Tests the key and not the record, because fitjson adds it only under several conditions
    // (assessed, newton, more than one start) that would otherwise have to be repeated here.
    if (!o.contains("minima")) o["minima"] = nullptr;
    o["norms"] = nullptr;
    return o;
}

Json globalfitjson(const GlobalRun& run) {
    const GlobalFit& f = run.fit;
    const numerics::FitResult& r = f.solver;
    // One list of names serves "names" and the three held lists, so a name found under "held" can
    // be looked up in "names" to get its index in "params" and "errors".
    const std::vector<std::string> keys = globalkeys(f);
    Json o;
    o["global"] = true;
    o["charge"] = datafiles::chargeword(run.sign);
    Json sets = Json::array(), norms = Json::array();
    for (const GlobalSetResult& s : f.sets) {
        sets.push_back(Json{{"momentum", s.set.gevc},
                            {"bins", s.bins},
                            {"chisquare", number(s.chisquare)},
                            {"ndf", s.bins}});
        // Only sets with a factor of their own among the parameters get an entry, so "norms" can
        // be shorter than "sets" and has to be matched by momentum, not by position. "sigma" is of
        // mixed type: a finite width such as 0.05 is written as a number, while a missing or
        // infinite one becomes the word "free".
        if (s.factorindex >= 0)
            norms.push_back(
                Json{{"momentum", s.set.gevc},
                     {"sigma", s.normsigma && std::isfinite(*s.normsigma) ? Json(*s.normsigma)
                                                                          : Json("free")},
                     {"factor", number(s.factor)},
                     {"error", number(s.factorerror)},
                     {"pull", number(s.pull)}});
    }
    o["sets"] = std::move(sets);
    o["names"] = keys;
    Json params = Json::array();
    for (double x : r.params) params.push_back(number(x));
    o["params"] = std::move(params);
    o["errors"] = errorsjson(r);
    o["norms"] = std::move(norms);
    o["covariance"] = matrixjson(r.covariance);
    o["correlation"] = matrixjson(r.correlation);
    o["chisquare"] = number(r.chisquare);
    o["ndf"] = r.ndf;
    o["pvalue"] = number(r.pvalue);
    o["status"] = numerics::fitstatustext(r.status);
    o["converged"] = r.converged();
    o["atlimit"] = heldjson(r, keys, HeldKind::atlimit);
    o["fixed"] = heldjson(r, keys, HeldKind::fixed);
    o["held"] = heldjson(r, keys, HeldKind::noerror);
    o["iterations"] = r.iterations;
    o["edm"] = number(r.edm);
    o["start"] = Json{{"source", run.source},
                      {"params", paramsjson(f.start)},
                      {"chisquare", number(f.startchisquare)}};
    o["errorscale"] = number(f.errorscale);
    o["correlated"] = run.correlated;
    o["warnings"] = run.warnings;
    // Present only when there are no errors, to say why; "warnings" above is the list of the run
    // and is always written.
    if (!r.haserrors) o["warning"] = r.warning;
    if (f.minos) addminosjson(o, *f.minos);
    if (f.minima.starts > 1) o["minima"] = minimajson(f.minima);
    return o;
}

Json yieldjson(int sign, const std::vector<BeamYield>& yields, const std::vector<DataYield>& data) {
    Json list = Json::array(), points = Json::array();
    for (const BeamYield& y : yields)
        list.push_back(Json{{"momentum", number(y.beam)},
                            {"yield", number(y.value)},
                            {"error", number(y.error)},
                            {"extrapolated", y.extrapolated}});
    for (const DataYield& y : data)
        points.push_back(
            Json{{"momentum", y.gevc}, {"yield", number(y.value)}, {"error", number(y.error)}});
    return Json{{"charge", datafiles::chargeword(sign)},
                {"yields", std::move(list)},
                {"datayields", std::move(points)}};
}

// The charge is taken from the run, so it agrees with the one inside "fit". The outer "warnings"
// are those of the yields, while the fit nested below keeps its own list.
Json chargeyieldsjson(const ChargeYields& c) {
    Json o = yieldjson(c.run.sign, c.yields, c.data);
    o["warnings"] = c.warnings;
    o["fit"] = globalfitjson(c.run);
    return o;
}

// The key "yields" occurs at two depths: here it lists the charges, and inside each charge it
// lists that charge's yields by momentum.
Json yieldsjson(const std::vector<ChargeYields>& charges) {
    Json list = Json::array();
    for (const ChargeYields& c : charges) list.push_back(chargeyieldsjson(c));
    return Json{{"yields", std::move(list)}};
}

Json profilejson(const ProfileRun& r) {
    const numerics::FitResult& f = r.fit.fit;
    Json points = Json::array();
    for (std::size_t j = 0; j < r.points.size(); ++j) {
        // Distance from the fitted value in standard errors; its square is the rise an exactly
        // parabolic chi-square would show. With value 2.0 and error 0.5, the point at 3.0 has u =
        // 2 and "parabola" 4, to be set against the actual "rise" there. The error must not be
        // zero.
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
    // Offsets from "value", not positions on the axis: with value 2.0, a lower end of -0.4 means
    // 1.6.
    o["interval"] =
        Json::array({number(sideoffset(r.interval.lower)), number(sideoffset(r.interval.upper))});
    o["intervalstatus"] = Json::array({numerics::sidestatustext(r.interval.lower.status),
                                       numerics::sidestatustext(r.interval.upper.status)});
    o["restarts"] = r.restarts;
    o["points"] = std::move(points);
    o["notes"] = r.notes;
    return o;
}

Json contourjson(const ContourRun& r) {
    const numerics::FitResult& f = r.fit.fit;
    const std::size_t a = std::size_t(r.a), b = std::size_t(r.b);
    Json contours = Json::array();
    for (std::size_t l = 0; l < r.contours.contours.size(); ++l) {
        const numerics::Contour& c = r.contours.contours[l];
        Json points = Json::array(), status = Json::array(), missing = Json::array(),
             ellipse = Json::array();
        for (const numerics::ContourPoint& p : c.points) {
            // Points on the curve, including those stopped at a limit, go to "points" with their
            // status at the same index. A ray that gave none leaves only its angle and the reason
            // in "missing", so with one ray of four lost there are three points, and an index no
            // longer tells the ray.
            if (p.crossing.status == numerics::SideStatus::found ||
                p.crossing.status == numerics::SideStatus::atlimit) {
                points.push_back(Json::array({number(p.x), number(p.y)}));
                status.push_back(numerics::sidestatustext(p.crossing.status));
            } else {
                missing.push_back(Json{{"angle", number(p.angle)},
                                       {"status", numerics::sidestatustext(p.crossing.status)}});
            }
        }
        // Drawn from the fit's errors and correlation at the same delta as the traced contour, so
        // the two can be laid over each other to see how far the chi-square is from parabolic.
        for (const auto& [x, y] :
             numerics::hessianellipse(f, r.a, r.b, c.delta, contourellipsepoints))
            ellipse.push_back(Json::array({number(x), number(y)}));
        contours.push_back(Json{{"level", r.levels[l]},
                                {"delta", number(c.delta)},
                                {"points", std::move(points)},
                                {"status", std::move(status)},
                                {"missing", std::move(missing)},
                                {"ellipse", std::move(ellipse)}});
    }
    Json o;
    o["fit"] = r.fit.what;
    o["params"] = Json::array({r.fit.keys[a], r.fit.keys[b]});
    o["values"] = Json::array({number(f.params[a]), number(f.params[b])});
    o["errors"] = Json::array({number(f.errors[a]), number(f.errors[b])});
    o["correlation"] = number(f.correlation[r.a][r.b]);
    o["chisquare"] = number(f.chisquare);
    o["restarts"] = r.contours.restarts;
    o["contours"] = std::move(contours);
    return o;
}

Json toysjson(const ToysRun& r) {
    const numerics::ToyRun& t = r.run;
    Json params = Json::array();
    for (std::size_t i = 0; i < t.params.size(); ++i) {
        const numerics::ToyParameter& p = t.params[i];
        // Pull figures and profile coverage are counted over separate numbers of toys, so each has
        // its own guard. With no toy used, the statistics are null, since a 0 would read as a
        // measured mean or coverage.
        const bool any = p.used > 0, profile = p.profileused > 0;
        Json o{{"name", r.fit.keys[i]},
               {"truth", number(p.truth)},
               {"toys", p.used},
               {"pullmean", any ? number(p.pullmean) : Json(nullptr)},
               {"pullmeanerror", any ? number(p.pullmeanerror) : Json(nullptr)},
               {"pullwidth", any ? number(p.pullwidth) : Json(nullptr)},
               {"pullwidtherror", any ? number(p.pullwidtherror) : Json(nullptr)},
               {"coverage", any ? number(p.coverage) : Json(nullptr)},
               {"coverageerror", any ? number(p.coverageerror) : Json(nullptr)}};
        // These keys depend on what was asked, not on what succeeded: with profiling on and no
        // usable toy they appear as a count of 0 and two nulls.
        if (r.settings.profile) {
            o["profiletoys"] = p.profileused;
            o["profilecoverage"] = profile ? number(p.profilecoverage) : Json(nullptr);
            o["profilecoverageerror"] = profile ? number(p.profilecoverageerror) : Json(nullptr);
        }
        params.push_back(std::move(o));
    }
    Json o;
    o["fit"] = r.fit.what;
    // The number asked for; "done" can be smaller when the run was stopped early. The "toys"
    // inside each parameter is another count, that of the toys used for its pulls.
    o["toys"] = t.requested;
    o["done"] = t.done;
    o["failed"] = t.failed;
    o["seed"] = r.settings.seed;
    o["profile"] = r.settings.profile;
    if (r.settings.profile) o["delta"] = r.settings.delta;
    o["params"] = std::move(params);
    o["seconds"] = r.seconds;
    o["threads"] = r.settings.threads;
    return o;
}

// Only "minos" itself gets a null without intervals; "delta", "minosstatus" and "minosrestarts"
// stay absent then.
Json fullglobaljson(const GlobalRun& run) {
    Json o = globalfitjson(run);
    if (!run.fit.minos) o["minos"] = nullptr;
    if (!o.contains("minima")) o["minima"] = nullptr;
    return o;
}

}  // namespace analysis
