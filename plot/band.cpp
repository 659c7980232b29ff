#include "plot/band.h"

#include "analysis/model.h"
#include "analysis/swjacobian.h"
#include "numerics/lmfit.h"

namespace plot {

std::vector<double> scaledgradient(std::span<const double> modelgradient, double model,
                                   const ModelScale& scale, int nparams) {
    std::vector<double> g(std::size_t(nparams), 0.0);
    for (std::size_t i = 0; i < modelgradient.size() && i < g.size(); ++i)
        g[i] = scale.factor * modelgradient[i];
    if (scale.index >= 0 && scale.index < nparams) g[std::size_t(scale.index)] = model;
    return g;
}

std::optional<double> bandsigma(double p, double theta, double beam,
                                const datafiles::ModelParams& c, const ModelScale& scale,
                                const numerics::FitResult& fit) {
    if (scale.index >= fit.covariance.rows()) return std::nullopt;
    datafiles::ModelParams g{};
    analysis::swmodelgradient(p, theta, beam, c.data(), g.data());
    const double model = analysis::swmodel(p, theta, beam, c.data());
    return numerics::propagatederror(scaledgradient(g, model, scale, fit.covariance.rows()), fit);
}

}  // namespace plot
