#include "pionfit/fitformat.h"

#include <cmath>

#include "datafiles/bin.h"
#include "datafiles/modelparams.h"
#include "pionfit/console.h"
#include "pionfit/fitcontrol.h"
#include "pionfit/globalformat.h"
#include "pionfit/minosformat.h"

namespace pionfit {

namespace {

constexpr int n = datafiles::nmodelparams;
using analysis::FitMethod;

std::string paramname(int i) {
    return "c_" + std::to_string(datafiles::paramlabel(i));
}

Json errorsjson(const numerics::FitResult& r) {
    if (!r.haserrors) return nullptr;
    Json a = Json::array();
    for (double e : r.errors) a.push_back(number(e));
    return a;
}

Json correlationjson(const numerics::FitResult& r) {
    if (!r.haserrors) return nullptr;
    Json m = Json::array();
    for (int i = 0; i < r.correlation.rows(); ++i) {
        Json row = Json::array();
        for (int j = 0; j < r.correlation.columns(); ++j)
            row.push_back(number(r.correlation[i][j]));
        m.push_back(std::move(row));
    }
    return m;
}

std::string orminus(double x, const char* fmt) {
    return std::isfinite(x) ? format(fmt, x) : "-";
}
std::string orminus(const std::optional<double>& x, const char* fmt) {
    return x ? format(fmt, *x) : "-";
}

// After an assessed fit of either method: outcome, goodness of fit, parameters with
// errors, the correlation matrix and the fit yield.
std::string assessmenttext(const analysis::DataSetFit& f) {
    const numerics::FitResult& r = f.solver;
    std::string out;
    if (f.method == FitMethod::newton)
        out +=
            format("%s after %d iteration%s: chi-square %.10g over %d bins, edm %.3g\n",
                   r.converged()
                       ? "converged"
                       : ("NOT CONVERGED (" + std::string(numerics::fitstatustext(r.status)) + ")")
                             .c_str(),
                   r.iterations, r.iterations == 1 ? "" : "s", r.chisquare, r.nresiduals, r.edm);
    else
        out +=
            format("chi-square %.10g over %d bins, edm %.3g\n", r.chisquare, r.nresiduals, r.edm);
    out += format("ndf %d, chi-square/ndf %s, p-value %s\n", r.ndf,
                  orminus(r.ndf > 0 ? r.chisquare / r.ndf : NAN, "%.5g").c_str(),
                  orminus(r.pvalue, "%.4g").c_str());
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(paramname(i));
    for (const std::string& note : limitnotes(r, names)) out += note + "\n";
    out += format("%-9s %24s %24s", "parameter", "value", "error");
    out += f.minos ? format("  %s\n", minosheading) : "\n";
    for (int i = 0; i < n; ++i) {
        const std::size_t k = std::size_t(i);
        const bool held = k < r.states.size() && r.states[k] != numerics::ParamState::free;
        out += format("%-9s %24.17g %24s", paramname(i).c_str(), r.params[k],
                      held          ? "held"
                      : r.haserrors ? format("%.6g", r.errors[k]).c_str()
                                    : "-");
        out += f.minos ? "  " + minoscolumn(*f.minos, k) + "\n" : "\n";
    }
    if (f.minos)
        for (const std::string& note : minosnotes(*f.minos, names)) out += note + "\n";
    if (r.haserrors) {
        out += "correlation:\n" + format("%-5s", "");
        for (int j = 0; j < n; ++j) out += format(" %7s", paramname(j).c_str());
        out += "\n";
        for (int i = 0; i < n; ++i) {
            out += format("%-5s", paramname(i).c_str());
            for (int j = 0; j < n; ++j) out += format(" %7.3f", r.correlation[i][j]);
            out += "\n";
        }
    } else {
        out += "no errors: " + r.warning + "\n";
    }
    if (f.yield)
        out += format("fit yield %.6g +- %s\n", f.yield->value,
                      orminus(f.yield->error, "%.3g").c_str());
    return out;
}

}  // namespace

std::string fitheadertext(const analysis::DataSetFit& f, const std::string& source) {
    const std::string label = datafiles::datasetlabel(f.set);
    const int most = f.maxiterations;
    std::string out;
    if (f.method == FitMethod::newton) {
        out = format(
            "newton fit of %s, at most %d iteration%s to edm below %g of the "
            "chi-square, from %s%s\n",
            label.c_str(), most, most == 1 ? "" : "s", f.tolerance, source.c_str(),
            f.correlated ? ", correlated forward errors" : "");
        out += format("start: total chi-square %.10g over %d bins\n", f.startchisquare,
                      f.solver.nresiduals);
        out += format("%9s %6s %24s %24s\n", "iteration", "result", "chisquare", "edm");
    } else {
        out = format("fit of %s, %d iteration%s from %s\n", label.c_str(), most,
                     most == 1 ? "" : "s", source.c_str());
        out += format("start: total chi-square %.10g over %d bins\n", f.startchisquare,
                      f.solver.nresiduals);
        out += format("%9s %6s %24s %24s\n", "iteration", "result", "laststep", "chisquare");
    }
    return out;
}

std::string fitsteptext(FitMethod method, const analysis::FitStep& s) {
    if (method == FitMethod::newton)
        return format("%9d %6d %24.17g %24.17g\n", s.iteration, s.result, s.chisquare, s.edm);
    return format("%9d %6d %24.17g %24.17g\n", s.iteration, s.result, s.laststep, s.chisquare);
}

std::string fitresulttext(const analysis::DataSetFit& f) {
    std::string out;
    if (f.method == FitMethod::steepest) {
        out = "parameters:";
        const datafiles::ModelParams c = f.params();
        for (int i = 0; i < n; ++i)
            out += format(" c_%d=%.17g", datafiles::paramlabel(i), c[std::size_t(i)]);
        out += "\n";
    }
    if (f.assessed) out += assessmenttext(f);
    return out;
}

Json fitjson(const analysis::DataSetFit& f) {
    const bool newton = f.method == FitMethod::newton;
    Json steps = Json::array();
    for (const analysis::FitStep& s : f.steps) {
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
    if (!f.assessed) return o;
    o["method"] = analysis::fitmethodname(f.method);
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
    o["correlation"] = correlationjson(r);
    o["yield"] = Json{{"fit", f.yield ? number(f.yield->value) : Json(nullptr)},
                      {"error", f.yield ? number(f.yield->error) : Json(nullptr)}};
    o["correlated"] = f.correlated;
    if (f.minos) addminosjson(o, *f.minos);
    if (f.limited) {
        // Which parameters the fit held: on a bound, or fixed.
        Json atlimit = Json::array(), fixed = Json::array();
        for (std::size_t i = 0; i < r.states.size(); ++i) {
            if (r.states[i] == numerics::ParamState::atlower ||
                r.states[i] == numerics::ParamState::atupper)
                atlimit.push_back(paramkey(int(i)));
            if (r.states[i] == numerics::ParamState::fixed) fixed.push_back(paramkey(int(i)));
        }
        o["atlimit"] = std::move(atlimit);
        o["fixed"] = std::move(fixed);
    }
    return o;
}

std::string fittableheader() {
    std::string out = format("%-13s", "data set");
    for (int i = 0; i < n; ++i) out += format(" %12s %-9s", paramname(i).c_str(), "error");
    out +=
        format(" %17s %10s %12s %-9s %s\n", "chi2/ndf", "p-value", "fit yield", "error", "status");
    return out;
}

std::string fittableline(const analysis::DataSetFit& f) {
    const numerics::FitResult& r = f.solver;
    std::string out = format("%-13s", datafiles::datasetlabel(f.set).c_str());
    for (int i = 0; i < n; ++i)
        out += format(" %12.6g %-9s", r.params[std::size_t(i)],
                      r.haserrors ? format("%.3g", r.errors[std::size_t(i)]).c_str() : "-");
    out += format(
        " %17s %10s %12s %-9s %s\n", format("%.2f/%d", r.chisquare, r.ndf).c_str(),
        orminus(r.pvalue, "%.4g").c_str(), f.yield ? format("%.6g", f.yield->value).c_str() : "-",
        f.yield ? orminus(f.yield->error, "%.3g").c_str() : "-",
        f.method == FitMethod::newton ? numerics::fitstatustext(r.status) : "steepest descent");
    return out;
}

Json fitsjson(const std::vector<analysis::DataSetFit>& fits) {
    Json list = Json::array();
    for (const analysis::DataSetFit& f : fits) list.push_back(fitjson(f));
    Json root;
    root["fits"] = std::move(list);
    return root;
}

}  // namespace pionfit
