/*
 * Forms the warnings of a usable fit from its parameters, the limits it ran with and, for a global
 * fit, the pulls of its factors. Both fitwarnings overloads return an empty list for a fit that
 * failed or did not converge, and share capwarnings for the model parameters.
 */
#include "analysis/fitwarnings.h"

#include <cmath>
#include <cstdio>
#include <span>

#include "analysis/fitcontrol.h"
#include "analysis/paramlimits.h"

namespace analysis {

namespace {

std::string shortnumber(double x, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, x);
    return buffer;
}

// Each shared parameter of x that ends on a cap of the physical limits it ran with.
void capwarnings(std::span<const double> x, const std::vector<numerics::ParamLimit>& limits,
                 std::vector<std::string>& out) {
    // A fit without limits has an empty list and gets no cap warning. x may be longer than limits,
    // as a global fit's factors follow the shared parameters.
    if (limits.size() != std::size_t(datafiles::nmodelparams) || x.size() < limits.size()) return;
    const std::vector<numerics::ParamLimit> physical = physicallimits();
    for (int i = 0; i < datafiles::nmodelparams; ++i) {
        const std::size_t k = std::size_t(i);
        const numerics::ParamLimit& l = limits[k];
        // The exact comparison with the physical cap leaves out a tighter or wider range asked by
        // the user. The negated test also skips a parameter that is NaN.
        if (!physicalcap(i) || l.fixed || l.upper != physical[k].upper || !(x[k] >= l.upper))
            continue;
        out.push_back(paramkey(i) + " ends on " + shortnumber(l.upper, 6) +
                      (i == 0 ? " b/(GeV/c sr)" : "") +
                      ", a cap of its physical range and no physical boundary: the data do "
                      "not bound it");
    }
}

}  // namespace

std::vector<std::string> fitwarnings(const DataSetFit& fit,
                                     const std::vector<numerics::ParamLimit>& limits) {
    std::vector<std::string> out;
    if (fit.failed()) return out;
    capwarnings(fit.solver.params, limits, out);
    return out;
}

std::vector<std::string> fitwarnings(const GlobalFit& fit,
                                     const std::vector<numerics::ParamLimit>& limits,
                                     double pulllimit) {
    std::vector<std::string> out;
    if (!fit.solver.converged()) return out;
    capwarnings(fit.solver.params, limits, out);
    for (const GlobalSetResult& s : fit.sets) {
        // A pull equal to the limit, or NaN, is not warned. With factor 0.8 and error 0.05 the
        // pull is (0.8 - 1) / 0.05 = -4, which passes a limit of 3 and reads "4 standard
        // deviations below 1".
        if (!s.pull || !s.normsigma || !(std::fabs(*s.pull) > pulllimit)) continue;
        out.push_back("the normalisation factor s(" + std::to_string(s.set.gevc) + " GeV/c) = " +
                      shortnumber(s.factor, 4) + " lies " + shortnumber(std::fabs(*s.pull), 3) +
                      " standard deviations " + (*s.pull < 0.0 ? "below" : "above") +
                      " 1 (its error " + shortnumber(*s.normsigma, 4) + ", warned beyond " +
                      shortnumber(pulllimit, 4) +
                      "): the scale of these data disagrees with the other sets' under the "
                      "shared model");
    }
    return out;
}

}  // namespace analysis
