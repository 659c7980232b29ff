#include "plot/propagate.h"

#include <cmath>
#include <limits>

namespace plot {

double propagatedsigma(const datafiles::ModelParams& g, const Covariance& cov) {
    constexpr int n = datafiles::nmodelparams;
    double q = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            q += g[std::size_t(i)] * cov[std::size_t(i * n + j)] * g[std::size_t(j)];
    if (!(q >= 0.0) || !std::isfinite(q)) return std::numeric_limits<double>::quiet_NaN();
    return std::sqrt(q);
}

}  // namespace plot
