#include "plot/propagate.h"

#include <cmath>
#include <limits>

namespace plot {

using datafiles::ModelParams;
using datafiles::nmodelparams;

ModelParams gradient(const std::function<double(const ModelParams&)>& f, const ModelParams& c,
                     const Covariance& cov) {
    ModelParams g{};
    for (int i = 0; i < nmodelparams; ++i) {
        const double variance = cov[std::size_t(i * nmodelparams + i)];
        if (!(variance > 0.0) || !std::isfinite(variance)) continue;
        const double h = 1e-3 * std::sqrt(variance);
        ModelParams up = c, down = c;
        up[std::size_t(i)] += h;
        down[std::size_t(i)] -= h;
        g[std::size_t(i)] = (f(up) - f(down)) / (2.0 * h);
    }
    return g;
}

double propagatedsigma(const std::function<double(const ModelParams&)>& f, const ModelParams& c,
                       const Covariance& cov) {
    const ModelParams g = gradient(f, c, cov);
    double q = 0.0;
    for (int i = 0; i < nmodelparams; ++i)
        for (int j = 0; j < nmodelparams; ++j)
            q += g[std::size_t(i)] * cov[std::size_t(i * nmodelparams + j)] * g[std::size_t(j)];
    if (!(q >= 0.0) || !std::isfinite(q)) return std::numeric_limits<double>::quiet_NaN();
    return std::sqrt(q);
}

}  // namespace plot
