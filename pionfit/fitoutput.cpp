#include "pionfit/fitoutput.h"

#include <cmath>

#include "datafiles/bin.h"
#include "pionfit/jsonnumbers.h"
#include "pionfit/output.h"

namespace pionfit {

namespace {

constexpr int n = datafiles::nmodelparams;

std::string paramname(int i) { return "c_" + std::to_string(datafiles::paramlabel(i)); }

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
        for (int j = 0; j < r.correlation.columns(); ++j) row.push_back(number(r.correlation[i][j]));
        m.push_back(std::move(row));
    }
    return m;
}

// The fields every fit gains: goodness of fit, errors and the fit yield.
void addresults(Json& o, const SetFit& s) {
    const numerics::FitResult& r = s.result;
    o["edm"] = number(r.edm);
    o["chisquare"] = number(r.chisquare);
    o["bins"] = r.nresiduals;
    o["ndf"] = r.ndf;
    o["pvalue"] = number(r.pvalue);
    o["errors"] = errorsjson(r);
    o["correlation"] = correlationjson(r);
    o["yield"] = Json{{"fit", number(s.yield)}, {"error", number(s.yielderror)}};
    o["correlated"] = s.correlated;
}

std::string withsign(double x, const char* fmt) { return std::isfinite(x) ? format(fmt, x) : "-"; }

}  // namespace

std::string newtonheadertext(const SetFit& s, const std::string& source, const FitRequest& q) {
    const int most = q.iterations.value_or(100);
    std::string out = format("newton fit of %s, at most %d iteration%s to edm below %g of the "
                             "chi-square, from %s%s\n",
                             datasetlabel(s.gevc, s.sign).c_str(), most, most == 1 ? "" : "s",
                             q.tolerance, source.c_str(),
                             s.correlated ? ", correlated forward errors" : "");
    out += format("start: total chi-square %.10g over %d bins\n", s.startchisquare, s.result.nresiduals);
    out += format("%9s %6s %24s %24s\n", "iteration", "result", "chisquare", "edm");
    return out;
}

std::string newtonsteptext(const numerics::FitIteration& step) {
    return format("%9d %6d %24.17g %24.17g\n", step.iteration, step.result, step.chisquare, step.edm);
}

std::string setfootertext(const SetFit& s) {
    const numerics::FitResult& r = s.result;
    std::string out;
    if (s.newton)
        out += format("%s after %d iteration%s: chi-square %.10g over %d bins, edm %.3g\n",
                      r.converged() ? "converged" : (std::string("NOT CONVERGED (") +
                                                     numerics::fitstatustext(r.status) + ")").c_str(),
                      r.iterations, r.iterations == 1 ? "" : "s", r.chisquare, r.nresiduals, r.edm);
    else
        out += format("chi-square %.10g over %d bins, edm %.3g\n", r.chisquare, r.nresiduals, r.edm);
    out += format("ndf %d, chi-square/ndf %s, p-value %s\n", r.ndf,
                  withsign(r.ndf > 0 ? r.chisquare / r.ndf : NAN, "%.5g").c_str(),
                  r.pvalue ? format("%.4g", *r.pvalue).c_str() : "-");
    out += format("%-9s %24s %24s\n", "parameter", "value", "error");
    for (int i = 0; i < n; ++i)
        out += format("%-9s %24.17g %24s\n", paramname(i).c_str(), r.params[std::size_t(i)],
                      r.haserrors ? format("%.6g", r.errors[std::size_t(i)]).c_str() : "-");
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
    if (s.yield)
        out += format("fit yield %.6g +- %s\n", *s.yield,
                      s.yielderror ? format("%.3g", *s.yielderror).c_str() : "-");
    return out;
}

std::string setjson(const SetFit& s) {
    if (s.steepest) {
        Json o = Json::parse(fitjson(*s.steepest));
        o["method"] = "steepest";
        addresults(o, s);
        return o.dump();
    }
    Json steps = Json::array();
    for (const numerics::FitIteration& it : s.steps)
        steps.push_back(Json{{"iteration", it.iteration},
                             {"result", it.result},
                             {"chisquare", number(it.chisquare)},
                             {"edm", number(it.edm)}});
    Json o;
    o["momentum"] = s.gevc;
    o["charge"] = datafiles::chargeword(s.sign);
    o["iterations"] = s.result.iterations;
    o["steps"] = std::move(steps);
    o["params"] = paramsjson(s.params());
    o["method"] = "newton";
    o["converged"] = s.result.converged();
    o["status"] = numerics::fitstatustext(s.result.status);
    addresults(o, s);
    return o.dump();
}

std::string alltableheader() {
    std::string out = format("%-13s", "data set");
    for (int i = 0; i < n; ++i) out += format(" %12s %-9s", paramname(i).c_str(), "error");
    out += format(" %17s %10s %12s %-9s %s\n", "chi2/ndf", "p-value", "fit yield", "error", "status");
    return out;
}

std::string alltableline(const SetFit& s) {
    const numerics::FitResult& r = s.result;
    std::string out = format("%-13s", datasetlabel(s.gevc, s.sign).c_str());
    for (int i = 0; i < n; ++i)
        out += format(" %12.6g %-9s", r.params[std::size_t(i)],
                      r.haserrors ? format("%.3g", r.errors[std::size_t(i)]).c_str() : "-");
    out += format(" %17s %10s %12s %-9s %s\n",
                  format("%.2f/%d", r.chisquare, r.ndf).c_str(),
                  r.pvalue ? format("%.4g", *r.pvalue).c_str() : "-",
                  s.yield ? format("%.6g", *s.yield).c_str() : "-",
                  s.yielderror ? format("%.3g", *s.yielderror).c_str() : "-",
                  s.newton ? numerics::fitstatustext(r.status) : "steepest descent");
    return out;
}

std::string alljson(const std::vector<SetFit>& fits) {
    Json list = Json::array();
    for (const SetFit& s : fits) list.push_back(Json::parse(setjson(s)));
    Json root;
    root["fits"] = std::move(list);
    return root.dump() + "\n";
}

std::array<std::string, 4> setfileheader(const SetFit& s, const std::string& datadir,
                                         const std::string& source) {
    if (s.steepest) return fitfileheader(*s.steepest, datadir, source);
    const numerics::FitResult& r = s.result;
    return {
        "Sanford-Wang parameters of " + datasetlabel(s.gevc, s.sign) + " fitted by pionfit",
        "data directory " + datadir + ", started from " + source,
        format("damped Gauss-Newton fit, %s after %d iterations on the LAS and forward bins%s: "
               "total chi-square %.10g over %d bins, edm %.3g",
               r.converged() ? "converged" : numerics::fitstatustext(r.status), r.iterations,
               s.correlated ? " (correlated forward errors)" : "", r.chisquare, r.nresiduals, r.edm),
        "c_1 [mb/(GeV/c sr)]  c_2  c_3  c_4  c_6  c_7  c_8",
    };
}

}  // namespace pionfit
