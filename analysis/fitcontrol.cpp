#include "analysis/fitcontrol.h"

#include <charconv>
#include <cmath>

namespace analysis {

namespace {

std::string shortest(double x) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return ec == std::errc() ? std::string(buffer, end) : "?";
}

// The candidate under the control, in silence.
datafiles::ModelParams intocontrol(const ParamControl& c, datafiles::ModelParams start) {
    std::vector<double> x(start.begin(), start.end());
    numerics::intolimits(c.limits, x);
    for (std::size_t i = 0; i < start.size(); ++i)
        start[i] = i < c.fixed.size() && c.fixed[i] ? *c.fixed[i] : x[i];
    return start;
}

}  // namespace

std::vector<std::string> globalkeys(const GlobalFit& fit) {
    std::vector<std::string> keys;
    for (int i = 0; i < datafiles::nmodelparams; ++i) keys.push_back(paramkey(i));
    keys.resize(fit.solver.params.size());
    for (const GlobalSetResult& r : fit.sets)
        if (r.factorindex >= 0)
            keys[std::size_t(r.factorindex)] = std::string("s").append(std::to_string(r.set.gevc));
    return keys;
}

std::string rangetext(const numerics::ParamLimit& l) {
    return (std::isfinite(l.lower) ? shortest(l.lower) : std::string()) + ":" +
           (std::isfinite(l.upper) ? shortest(l.upper) : std::string());
}

datafiles::ModelParams controlledstart(const ParamControl& c, datafiles::ModelParams start,
                                       const std::string& what,
                                       const std::function<void(const std::string&)>& tell) {
    if (c.limits.empty()) return start;
    for (int i = 0; i < datafiles::nmodelparams; ++i) {
        const std::size_t k = std::size_t(i);
        if (k < c.fixed.size() && c.fixed[k]) {
            start[k] = *c.fixed[k];
            continue;
        }
        const numerics::ParamLimit& l = c.limits[k];
        const double was = start[k];
        if (was < l.lower) start[k] = l.lower;
        if (was > l.upper) start[k] = l.upper;
        if (start[k] != was && tell)
            tell(paramkey(i) + " of " + what + " starts at " + shortest(was) +
                 ", outside its limits " + rangetext(l) + "; the fit starts from " +
                 shortest(start[k]));
    }
    return start;
}

std::optional<std::size_t> bestcontrolledstart(GlobalProblem& problem, const ParamControl& c,
                                               const std::vector<datafiles::ModelParams>& starts) {
    std::vector<datafiles::ModelParams> moved;
    for (const datafiles::ModelParams& s : starts) moved.push_back(intocontrol(c, s));
    return beststart(problem, moved);
}

}  // namespace analysis
