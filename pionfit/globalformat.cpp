/*
 * Turns the record of a finished global fit, and the yields computed from it, into the plain text
 * a command prints. The main report is built top to bottom in one string: heading, start and
 * convergence lines, notes on held parameters, the parameter table, one row per data set, then the
 * correlation matrix or the reason there are no errors. Parameters are matched by index
 * throughout, so the name list, values, errors and correlation matrix must share one order, the
 * model's parameters first and the normalisation factors after them. Nothing here changes the fit.
 */
#include "pionfit/globalformat.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "analysis/globalhepdata.h"
#include "analysis/paraminfo.h"
#include "datafiles/bin.h"
#include "pionfit/console.h"
#include "pionfit/fitformat.h"
#include "pionfit/minosformat.h"
#include "pionfit/texttable.h"
#include "pvversion.h"

namespace pionfit {

namespace {

using numerics::ParamState;

std::string chargelabel(int sign) {
    return sign == 0 ? "pi+" : "pi-";
}

std::string momenta(const analysis::GlobalFit& fit) {
    std::string s;
    for (const analysis::GlobalSetResult& r : fit.sets)
        s += (s.empty() ? "" : ", ") + std::to_string(r.set.gevc);
    return s + " GeV/c";
}

// Up to ten significant digits with trailing zeros dropped: 100.0 gives "100" and 1.5 gives "1.5".
// The text also goes into the suggested --fix options, so it has to stay a plain number.
std::string shortest(double x) {
    return format("%.10g", x);
}

// A parameter's name short enough for a column of the correlation table: a
// factor's "s(12 GeV/c)" becomes "s12".
std::string columnlabel(std::string name) {
    // The 6 is the length of " GeV/c", so "s(12 GeV/c)" becomes "s(12)" before the brackets go. A
    // name without the unit, such as "c1", passes through unchanged.
    if (const std::size_t unit = name.find(" GeV/c"); unit != std::string::npos)
        name.erase(unit, 6);
    std::erase(name, '(');
    std::erase(name, ')');
    return name;
}

}  // namespace

std::vector<std::string> limitnotes(const numerics::FitResult& r,
                                    const std::vector<std::string>& names) {
    std::vector<std::string> notes;
    // Stops at the shorter of the two lists. A parameter in none of the three states below gets no
    // note, so a fit with all parameters free returns an empty list.
    for (std::size_t i = 0; i < r.states.size() && i < names.size(); ++i) {
        const std::string value = shortest(r.params[i]);
        if (r.states[i] == ParamState::atlower)
            notes.push_back(names[i] + " at its lower limit " + value);
        else if (r.states[i] == ParamState::atupper)
            notes.push_back(names[i] + " at its upper limit " + value);
        else if (r.states[i] == ParamState::fixed)
            notes.push_back(names[i] + " fixed at " + value);
    }
    return notes;
}

std::vector<std::string> errornotes(const numerics::FitResult& r,
                                    const std::vector<std::string>& names) {
    std::vector<std::string> notes;
    // These notes come before the test for errors, because a parameter without effect is worth
    // reporting even when the fit has no errors at all.
    for (int i : r.withouteffect)
        if (std::size_t(i) < names.size())
            notes.push_back(names[std::size_t(i)] +
                            " has no effect on the chi-square at the result");
    if (!r.haserrors) return notes;
    std::vector<std::string> held;
    std::string fixes;
    // One pass collects both the names for the sentence and the --fix options for its end. A held
    // factor is named but gets no option, so the two lists can differ in length.
    for (std::size_t i = 0; i < names.size() && i < r.params.size(); ++i) {
        if (!r.heldbyfit(int(i))) continue;
        held.push_back(names[i]);
        // Only the model's parameters, which come first, can be fixed on the command line.
        if (i < analysis::paraminfo.size())
            fixes += " --fix " + names[i] + "=" + shortest(r.params[i]);
    }
    if (held.empty()) return notes;
    // Joins with commas and a final "and": c3, c7 and s(5 GeV/c) become "c3, c7 and s(5 GeV/c)",
    // since only the last index satisfies k + 1 == held.size(). A single name skips the loop and
    // takes "has" below.
    std::string list = held.front();
    for (std::size_t k = 1; k < held.size(); ++k)
        list += (k + 1 == held.size() ? " and " : ", ") + held[k];
    std::string note = list + (held.size() == 1 ? " has" : " have") +
                       " no error; the errors of the others are from the free parameters";
    // Each entry of fixes starts with a space, so "with" needs none after it: "; say so with --fix
    // c3=100 --fix c7=0". When only factors are held the ending is dropped.
    if (!fixes.empty()) note += "; say so with" + fixes;
    notes.push_back(std::move(note));
    return notes;
}

std::string globalfitheading(const GlobalRun& run) {
    const analysis::GlobalFit& f = run.fit;
    int bins = 0;
    for (const analysis::GlobalSetResult& s : f.sets) bins += s.bins;
    std::string out = format("global fit of %s at %s (%d bins)", chargelabel(run.sign).c_str(),
                             momenta(f).c_str(), bins);
    if (run.norm) out += format(", normalisation error %.4g per set", *run.norm);
    if (!run.normfile.empty()) out += ", normalisation errors from " + run.normfile;
    if (run.correlated) out += ", correlated forward errors";
    if (!run.controltext.empty()) out += ", " + run.controltext;
    return out;
}

std::string globalfittext(const GlobalRun& run) {
    const analysis::GlobalFit& f = run.fit;
    const numerics::FitResult& r = f.solver;
    const std::vector<std::string> names = analysis::globalparamnames(f);
    std::string out = globalfitheading(run);
    out += "\nstart: " + run.source + format(", chi-square %.10g\n", f.startchisquare);
    // The temporary string behind c_str() lives until this whole statement ends, which covers the
    // call. Taking the pointer into a variable beforehand would leave it dangling.
    out += format(
        "%s after %d iteration%s: chi-square %.10g, edm %.3g\n",
        r.converged()
            ? numerics::fitstatustext(r.status)
            : ("NOT CONVERGED (" + std::string(numerics::fitstatustext(r.status)) + ")").c_str(),
        r.iterations, r.iterations == 1 ? "" : "s", r.chisquare, r.edm);
    if (f.minima.starts > 1) out += minimatext(f.minima) + "\n";
    // With ndf zero or negative the ratio is printed as not-a-number instead of dividing, and a
    // missing p-value shows as "-".
    out += format("ndf %d, chi-square/ndf %.5g, p-value %s\n", r.ndf,
                  r.ndf > 0 ? r.chisquare / r.ndf : NAN,
                  r.pvalue ? format("%.4g", *r.pvalue).c_str() : "-");
    for (const std::string& note : limitnotes(r, names)) out += note + "\n";
    for (const std::string& note : errornotes(r, names)) out += note + "\n";
    // A scale of exactly 1 stands for unscaled errors, so the line appears just when the errors
    // were changed.
    if (f.errorscale != 1.0)
        out += format("errors multiplied by sqrt(chi2/ndf) = %.5g\n", f.errorscale);
    TextColumn pnames{"parameter", {}, false}, values{"value", {}, true}, errors{"error", {}, true},
        units{"unit", {}, false}, profile{f.minos ? minosheading(f.minos->delta) : "", {}, false};
    // Each pass adds one cell to every column in use, which keeps the rows aligned; a new column
    // needs a cell for each name too.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool held = r.noerror(int(i));
        // The error is passed on only for a parameter that has one, since the value is formatted
        // together with its error. Without it the error cell reads "held" for a held parameter and
        // "-" for a fit without errors.
        const std::optional<double> error =
            !held && r.haserrors ? std::optional(r.errors[i]) : std::nullopt;
        const foundation::RoundedValue v = shownvalue(r.params[i], error);
        pnames.cells.push_back(names[i]);
        values.cells.push_back(v.value);
        errors.cells.push_back(held ? "held" : v.error.empty() ? "-" : v.error);
        // The shared parameters come first, in the model's order; the factors have no unit.
        units.cells.push_back(i < analysis::paraminfo.size() ? analysis::paraminfo[i].unit : "");
        if (f.minos) profile.cells.push_back(minoscolumn(*f.minos, i, error));
    }
    // The columns are copied here, so their cells must be complete before this line. The profile
    // column goes between error and unit, and only when profile intervals were computed.
    std::vector<TextColumn> columns{values, errors};
    if (f.minos) columns.push_back(profile);
    columns.push_back(units);
    out += blocktable(pnames, columns) + "\n";
    if (f.minos)
        for (const std::string& note : minosnotes(*f.minos, names)) out += note + "\n";
    // The field widths repeat those of the row format in the loop below; change both together or
    // the headings drift off their columns.
    out += format("%-14s %6s %14s %10s %10s %10s %8s\n", "data set", "bins", "chi-square",
                  "chi2/bins", "factor", "error", "pull");
    for (const analysis::GlobalSetResult& s : f.sets) {
        // The factor is formatted even for a set that has none; a negative factorindex then makes
        // both cells "-". A chi-square of 246 over 123 bins shows as 2.0000.
        const foundation::RoundedValue factor =
            shownvalue(s.factor, s.factorerror ? std::optional(*s.factorerror) : std::nullopt);
        out += format("%-14s %6d %14.6f %10.4f %10s %10s %8s\n",
                      datafiles::datasetlabel(s.set).c_str(), s.bins, s.chisquare,
                      s.chisquare / s.bins, s.factorindex >= 0 ? factor.value.c_str() : "-",
                      s.factorindex >= 0 && !factor.error.empty() ? factor.error.c_str() : "-",
                      s.pull ? format("%.2f", *s.pull).c_str() : "-");
    }
    // The matrix is read only when the fit has errors. Row names keep their full form in 12
    // characters, while column heads use the short label to fit the 7 characters of each number.
    if (r.haserrors) {
        out += "correlation:\n" + format("%-12s", "");
        for (const std::string& n : names) out += format(" %7s", columnlabel(n).c_str());
        out += "\n";
        for (std::size_t i = 0; i < names.size(); ++i) {
            out += format("%-12s", names[i].c_str());
            for (std::size_t j = 0; j < names.size(); ++j)
                out += format(" %7.3f", r.correlation[int(i)][int(j)]);
            out += "\n";
        }
    } else {
        out += "no errors: " + r.warning + "\n";
    }
    return out;
}

// Prints two blocks of the same widths, the model's yields and then those from each set's data. An
// empty error text becomes "-" so that the column is never blank.
std::string yieldtext(int sign, const std::vector<analysis::BeamYield>& yields,
                      const std::vector<DataYield>& data) {
    std::string out = format("useful %s per proton and GeV of beam kinetic energy, global model\n",
                             chargelabel(sign).c_str());
    out += format("%14s %14s %12s\n", "momentum GeV/c", "yield", "error");
    for (const analysis::BeamYield& y : yields) {
        const foundation::RoundedValue v = shownvalue(y.value, y.error);
        out += format("%14.6g %14s %12s\n", y.beam, v.value.c_str(),
                      v.error.empty() ? "-" : v.error.c_str());
    }
    out += "from the data of each set:\n";
    for (const DataYield& y : data) {
        const foundation::RoundedValue v = shownvalue(y.value, y.error);
        out += format("%14d %14s %12s\n", y.gevc, v.value.c_str(),
                      v.error.empty() ? "-" : v.error.c_str());
    }
    return out;
}

// The same call supplies the comment in writesubmission (globalrun.cpp), so a change of wording or
// version belongs in both.
std::string hepdatacomment(const std::string& datadir) {
    return analysis::hepdatacomment(datadir, pv::version);
}

}  // namespace pionfit
