#include "analysis/globalhepdata.h"

#include <charconv>

#include "analysis/paraminfo.h"
#include "datafiles/modelparams.h"

namespace analysis {

namespace {

using datafiles::HepQualifier;
using datafiles::HepTable;
using datafiles::HepValue;
using datafiles::HepVariable;

// A number for a qualifier: the shortest text that reads back the same.
std::string text(double x) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

HepValue number(double x, std::optional<double> error = {}) {
    HepValue v;
    v.value = x;
    v.symerror = error;
    return v;
}

HepValue label(const std::string& s) {
    HepValue v;
    v.text = s;
    return v;
}

struct Charge {
    std::string file, name, reaction;
};

Charge chargeof(const GlobalFit& fit) {
    const bool plus = fit.sets.empty() || fit.sets.front().set.sign == 0;
    return {plus ? "piplus" : "piminus", plus ? "pi+" : "pi-",
            std::string("P TA --> ") + (plus ? "PI+" : "PI-") + " X"};
}

std::vector<datafiles::HepKeyword> keywords(const Charge& c, const std::string& observable) {
    return {{"reactions", {c.reaction}}, {"observables", {observable}}};
}

std::string momenta(const GlobalFit& fit) {
    std::string s;
    for (const GlobalSetResult& r : fit.sets)
        s += (s.empty() ? "" : ", ") + std::to_string(r.set.gevc);
    return s + " GeV/c";
}

// Without an error: fixed, on a bound, or without effect on the chi-square.
bool held(const GlobalFit& fit, std::size_t i) {
    return fit.solver.noerror(int(i));
}

HepTable parameters(const GlobalFit& fit, const Charge& c) {
    const std::vector<std::string> names = globalparamnames(fit);
    HepTable t;
    t.name = "Global fit parameters, " + c.name;
    t.file = "parameters-" + c.file + ".yaml";
    t.description = "The production model's parameters fitted to every beam momentum of " + c.name +
                    " at once (" + momenta(fit) +
                    "), and the normalisation factor of each data set that has one. c1 in "
                    "barn/(GeV/c sr), the others pure numbers.";
    std::string none, noeffect;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Without an error while free in the fit: without effect.
        const bool free =
            i >= fit.solver.states.size() || fit.solver.states[i] == numerics::ParamState::free;
        std::string& list = free ? noeffect : none;
        if (held(fit, i)) list += (list.empty() ? "" : ", ") + names[i];
    }
    if (!none.empty())
        t.description += " Held fixed or on a bound, without an error: " + none + ".";
    if (!noeffect.empty())
        t.description +=
            " Without effect on the chi-square at the result, so without an "
            "error: " +
            noeffect + ".";
    if (fit.errorscale != 1.0)
        t.description += " Errors multiplied by sqrt(chi2/ndf) = " + text(fit.errorscale) + ".";
    t.keywords = keywords(c, "PARAMETERS");
    HepVariable name{"PARAMETER", "", {}, {}};
    HepVariable value{"VALUE", "", {}, {}};
    value.qualifiers = {
        {"RE", c.reaction, ""},
        {"CHI2/NDF", text(fit.solver.chisquare) + "/" + std::to_string(fit.solver.ndf), ""}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        name.values.push_back(label(names[i]));
        const bool error = fit.solver.haserrors && !held(fit, i);
        value.values.push_back(number(fit.solver.params[i],
                                      error ? std::optional(fit.solver.errors[i]) : std::nullopt));
    }
    t.independent = {name};
    t.dependent = {value};
    return t;
}

HepTable correlation(const GlobalFit& fit, const Charge& c) {
    const std::vector<std::string> names = globalparamnames(fit);
    HepTable t;
    t.name = "Global fit correlations, " + c.name;
    t.file = "correlation-" + c.file + ".yaml";
    t.description = "Correlation coefficients of the free parameters of the global fit of " +
                    c.name + ", row parameter by column parameter.";
    t.keywords = keywords(c, "CORR");
    HepVariable row{"PARAMETER", "", {}, {}}, column{"PARAMETER", "", {}, {}};
    HepVariable corr{"CORRELATION", "", {{"RE", c.reaction, ""}}, {}};
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = 0; j < names.size(); ++j) {
            if (held(fit, i) || held(fit, j)) continue;
            row.values.push_back(label(names[i]));
            column.values.push_back(label(names[j]));
            corr.values.push_back(number(fit.solver.correlation[int(i)][int(j)]));
        }
    t.independent = {row, column};
    t.dependent = {corr};
    return t;
}

HepVariable beamvariable(const std::vector<double>& beams) {
    HepVariable v{"PLAB", "GEV/C", {}, {}};
    for (double b : beams) v.values.push_back(number(b));
    return v;
}

HepTable chisquares(const GlobalFit& fit, const Charge& c) {
    HepTable t;
    t.name = "Global fit chi-square per data set, " + c.name;
    t.file = "chisquare-" + c.file + ".yaml";
    t.description = "Each data set's part of the chi-square of the global fit of " + c.name +
                    " (without the normalisation penalties), its number of bins and their ratio. "
                    "Whole fit: chi2 = " +
                    text(fit.solver.chisquare) + ", ndf = " + std::to_string(fit.solver.ndf) + ".";
    t.keywords = keywords(c, "CHI2");
    std::vector<double> beams;
    HepVariable chi{"CHI2", "", {{"RE", c.reaction, ""}}, {}};
    HepVariable bins{"BINS", "", {{"RE", c.reaction, ""}}, {}};
    HepVariable ratio{"CHI2/BINS", "", {{"RE", c.reaction, ""}}, {}};
    for (const GlobalSetResult& r : fit.sets) {
        beams.push_back(r.set.gevc);
        chi.values.push_back(number(r.chisquare));
        bins.values.push_back(number(r.bins));
        ratio.values.push_back(number(r.chisquare / r.bins));
    }
    t.independent = {beamvariable(beams)};
    t.dependent = {chi, bins, ratio};
    return t;
}

HepTable yields(const ChargeResults& r, const Charge& c) {
    HepTable t;
    t.name = "Useful pion yield against beam momentum, " + c.name;
    t.file = "yields-" + c.file + ".yaml";
    t.description = "Useful " + c.name +
                    " per proton and GeV of beam kinetic energy from the globally fitted model, "
                    "weighted by the probability map, with the error propagated from the fit's "
                    "covariance.";
    t.keywords = keywords(c, "YIELD");
    std::vector<double> beams;
    HepVariable y{"YIELD", "GEV**-1", {{"RE", c.reaction, ""}}, {}};
    for (const BeamYield& b : r.yields) {
        beams.push_back(b.beam);
        y.values.push_back(number(b.value, b.error));
    }
    t.independent = {beamvariable(beams)};
    t.dependent = {y};
    return t;
}

}  // namespace

std::vector<std::string> globalparamnames(const GlobalFit& fit) {
    std::vector<std::string> names;
    for (int i = 0; i < datafiles::nmodelparams; ++i) names.push_back(paramkey(i));
    names.resize(fit.solver.params.size());
    for (const GlobalSetResult& r : fit.sets)
        if (r.factorindex >= 0)
            names[std::size_t(r.factorindex)] = "s(" + std::to_string(r.set.gevc) + " GeV/c)";
    return names;
}

datafiles::HepSubmission globalhepdata(const std::vector<ChargeResults>& results,
                                       const std::string& comment) {
    datafiles::HepSubmission s;
    s.comment = comment;
    for (const ChargeResults& r : results) {
        const Charge c = chargeof(*r.fit);
        s.tables.push_back(parameters(*r.fit, c));
        s.tables.push_back(correlation(*r.fit, c));
        s.tables.push_back(chisquares(*r.fit, c));
        if (!r.yields.empty()) s.tables.push_back(yields(r, c));
    }
    return s;
}

}  // namespace analysis
