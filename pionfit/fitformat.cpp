#include "pionfit/fitformat.h"

#include <cmath>

#include "analysis/paraminfo.h"
#include "datafiles/bin.h"
#include "datafiles/modelparams.h"
#include "foundation/roundtoerror.h"
#include "pionfit/console.h"
#include "pionfit/fitcontrol.h"
#include "pionfit/globalformat.h"
#include "pionfit/minosformat.h"
#include "pionfit/texttable.h"

namespace pionfit {

namespace {

constexpr int n = datafiles::nmodelparams;
using analysis::FitMethod;

// Parameter i's name with its unit when it has one: "c1 [b/(GeV/c sr)]".
std::string namewithunit(int i) {
    const char* unit = analysis::paraminfo[std::size_t(i)].unit;
    return *unit ? paramkey(i) + " [" + unit + "]" : paramkey(i);
}

std::optional<double> errorof(const numerics::FitResult& r, int i) {
    if (!r.haserrors) return std::nullopt;
    return r.errors[std::size_t(i)];
}

// What an iteration did, as one word: the step moved the parameters; none lowered the
// chi-square (stalled); the gradient was zero, so there was no way to go (flat).
const char* stepword(int result) {
    return result == 0 ? "moved" : result == 1 ? "stalled" : "flat";
}

// How a fit of a table's line ended: the Newton fit's status, or the method.
const char* fitstatus(const analysis::DataSetFit& f) {
    return f.method == FitMethod::newton ? numerics::fitstatustext(f.solver.status)
                                         : "steepest descent";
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
    if (f.method == FitMethod::newton && f.minima.starts > 1) out += minimatext(f.minima) + "\n";
    if (f.method == FitMethod::steepest)
        out +=
            format("chi-square %.10g over %d bins, edm %.3g\n", r.chisquare, r.nresiduals, r.edm);
    out += format("ndf %d, chi-square/ndf %s, p-value %s\n", r.ndf,
                  orminus(r.ndf > 0 ? r.chisquare / r.ndf : NAN, "%.5g").c_str(),
                  orminus(r.pvalue, "%.4g").c_str());
    std::vector<std::string> labels;
    for (int i = 0; i < n; ++i) labels.push_back(paramkey(i));
    for (const std::string& note : limitnotes(r, labels)) out += note + "\n";
    for (const std::string& note : errornotes(r, labels)) out += note + "\n";
    TextColumn names{"parameter", {}, false}, values{"value", {}, true}, errors{"error", {}, true},
        units{"unit", {}, false}, profile{f.minos ? minosheading(f.minos->delta) : "", {}, false};
    for (int i = 0; i < n; ++i) {
        const std::size_t k = std::size_t(i);
        const bool held = r.noerror(i);
        const std::optional<double> error = held ? std::nullopt : errorof(r, i);
        const foundation::RoundedValue v = shownvalue(r.params[k], error);
        names.cells.push_back(paramkey(i));
        values.cells.push_back(v.value);
        errors.cells.push_back(held ? "held" : v.error.empty() ? "-" : v.error);
        units.cells.push_back(analysis::paraminfo[k].unit);
        if (f.minos) profile.cells.push_back(minoscolumn(*f.minos, k, error));
    }
    std::vector<TextColumn> columns{values, errors};
    if (f.minos) columns.push_back(profile);
    columns.push_back(units);
    out += blocktable(names, columns);
    if (f.minos)
        for (const std::string& note : minosnotes(*f.minos, labels)) out += note + "\n";
    if (r.haserrors) {
        out += "correlation:\n" + format("%-5s", "");
        for (int j = 0; j < n; ++j) out += format(" %7s", paramkey(j).c_str());
        out += "\n";
        for (int i = 0; i < n; ++i) {
            out += format("%-5s", paramkey(i).c_str());
            for (int j = 0; j < n; ++j) out += format(" %7.3f", r.correlation[i][j]);
            out += "\n";
        }
    } else {
        out += "no errors: " + r.warning + "\n";
    }
    if (f.yield) {
        const foundation::RoundedValue y = shownvalue(f.yield->value, f.yield->error);
        out += "fit yield " + y.value + " +- " + (y.error.empty() ? "-" : y.error) + "\n";
    }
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
        out += format("%9s  %-7s  %17s  %9s\n", "iteration", "step", "chisquare", "edm");
    } else {
        out = format("fit of %s, %d iteration%s from %s\n", label.c_str(), most,
                     most == 1 ? "" : "s", source.c_str());
        out += format("start: total chi-square %.10g over %d bins\n", f.startchisquare,
                      f.solver.nresiduals);
        out += format("%9s  %-7s  %13s  %17s\n", "iteration", "step", "laststep", "chisquare");
    }
    return out;
}

std::string fitsteptext(FitMethod method, const analysis::FitStep& s) {
    if (method == FitMethod::newton)
        return format("%9d  %-7s  %17.10g  %9.3g\n", s.iteration, stepword(s.result), s.chisquare,
                      s.edm);
    return format("%9d  %-7s  %13.6g  %17.10g\n", s.iteration, stepword(s.result), s.laststep,
                  s.chisquare);
}

std::string fitresulttext(const analysis::DataSetFit& f) {
    std::string out;
    // Without the assessment's table, the parameters of a steepest fit on one line.
    if (f.method == FitMethod::steepest && !f.assessed) {
        out = format("parameters (%s):", namewithunit(0).c_str());
        const datafiles::ModelParams c = f.params();
        for (int i = 0; i < n; ++i)
            out += format(" %s=%s", paramkey(i).c_str(),
                          shownvalue(c[std::size_t(i)], std::nullopt).value.c_str());
        out += "\n";
    }
    if (f.assessed) out += assessmenttext(f);
    return out;
}

std::string fitwideheader() {
    std::string out = format("%-13s", "data set");
    for (int i = 0; i < n; ++i)
        out += format(" %*s %-9s", i == 0 ? 18 : 12,
                      (i == 0 ? namewithunit(i) : paramkey(i)).c_str(), "error");
    out +=
        format(" %17s %10s %12s %-9s %s\n", "chi2/ndf", "p-value", "fit yield", "error", "status");
    return out;
}

std::string fitwideline(const analysis::DataSetFit& f) {
    const numerics::FitResult& r = f.solver;
    std::string out = format("%-13s", datafiles::datasetlabel(f.set).c_str());
    for (int i = 0; i < n; ++i) {
        const foundation::RoundedValue v = shownvalue(r.params[std::size_t(i)], errorof(r, i));
        out += format(" %*s %-9s", i == 0 ? 18 : 12, v.value.c_str(),
                      v.error.empty() ? "-" : v.error.c_str());
    }
    const std::optional<foundation::RoundedValue> y =
        f.yield ? std::optional(shownvalue(f.yield->value, f.yield->error)) : std::nullopt;
    out += format(" %17s %10s %12s %-9s %s\n", format("%.2f/%d", r.chisquare, r.ndf).c_str(),
                  orminus(r.pvalue, "%.4g").c_str(), y ? y->value.c_str() : "-",
                  y && !y->error.empty() ? y->error.c_str() : "-", fitstatus(f));
    return out;
}

std::string fittable(const std::vector<analysis::DataSetFit>& fits) {
    TextColumn sets{"data set", {}, false}, quality{"chi2/ndf", {}, true},
        pvalue{"p-value", {}, true}, status{"status", {}, false}, minima{"minima", {}, false};
    std::vector<std::vector<std::string>> values(n), errors(n);
    bool searched = false;
    std::vector<std::string> yields, yielderrors;
    for (const analysis::DataSetFit& f : fits) {
        const numerics::FitResult& r = f.solver;
        sets.cells.push_back(datafiles::datasetlabel(f.set));
        for (int i = 0; i < n; ++i) {
            const foundation::RoundedValue v = shownvalue(r.params[std::size_t(i)], errorof(r, i));
            values[std::size_t(i)].push_back(v.value);
            errors[std::size_t(i)].push_back(v.error);
        }
        quality.cells.push_back(format("%.2f/%d", r.chisquare, r.ndf));
        pvalue.cells.push_back(orminus(r.pvalue, "%.4g"));
        const foundation::RoundedValue y = f.yield ? shownvalue(f.yield->value, f.yield->error)
                                                   : foundation::RoundedValue{"-", ""};
        yields.push_back(y.value);
        yielderrors.push_back(y.error);
        status.cells.push_back(fitstatus(f));
        // The distinct minima found, and how far above the kept one the next lies.
        const numerics::MinimaFound& m = f.minima;
        searched = searched || (f.method == FitMethod::newton && m.starts > 1);
        if (f.method != FitMethod::newton || m.starts <= 1)
            minima.cells.push_back("-");
        else if (m.chisquares.size() < 2)
            minima.cells.push_back(std::to_string(m.chisquares.size()));
        else
            minima.cells.push_back(
                format("%zu, next +%.2f", m.chisquares.size(), m.chisquares[1] - m.chisquares[0]));
    }
    std::vector<TextColumn> columns;
    for (int i = 0; i < n; ++i)
        columns.push_back(
            witherrors(namewithunit(i), values[std::size_t(i)], errors[std::size_t(i)]));
    columns.push_back(quality);
    columns.push_back(pvalue);
    columns.push_back(witherrors("fit yield", yields, yielderrors));
    columns.push_back(status);
    if (searched) columns.push_back(minima);
    return blocktable(sets, columns, tablewidth);
}

std::string minimatext(const numerics::MinimaFound& m) {
    if (m.starts <= 1) return "";
    std::string out = format("%d starts: ", m.starts);
    const std::size_t others = m.chisquares.empty() ? 0 : m.chisquares.size() - 1;
    if (m.chisquares.empty())
        return out + "none converged";
    else if (others == 0)
        out += "no other minimum";
    else
        out += format(others == 1 ? "%zu other minimum, %.2f above"
                                  : "%zu other minima, the nearest %.2f above",
                      others, m.chisquares[1] - m.chisquares[0]);
    if (m.beststart > 0) out += format("; the lowest from spread start %d", m.beststart);
    return out;
}

foundation::RoundedValue shownvalue(double value, std::optional<double> error) {
    if (error && *error > 0.0 && std::isfinite(*error))
        return foundation::roundtoerror(value, *error);
    return {format("%.6g", value), ""};
}

}  // namespace pionfit
