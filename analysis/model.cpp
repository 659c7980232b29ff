#include "analysis/model.h"

#include <cmath>

namespace analysis {

double swmodel(double p, double theta, double beam, const double* c) {
    if (!(beam > p)) return 0.0;
    return c[0] * std::pow(p, c[1]) * (1.0 - p / beam) *
           std::exp(-c[2] * std::pow(p, c[3]) * std::pow(beam, -c[3]) -
                    theta * c[4] * (p - beam * c[5] * std::exp(c[6] * (std::cos(theta) - 1.0))));
}

const std::array<double, 10>& gridfractions() {
    static const std::array<double, 10> fractions = [] {
        std::array<double, 10> f{};
        int n = 0;
        for (double u = 0.05; u < 1.0 && n < 10; u += 0.1) f[n++] = u;
        return f;
    }();
    return fractions;
}

double binaverage(const datafiles::Bin& bin, ModelFn model, const double* c, int beam) {
    double sum = 0.0;
    const double P = double(beam);
    for (double u : gridfractions())
        for (double v : gridfractions())
            sum += model(bin.pmin + u * (bin.pmax - bin.pmin),
                         bin.thmin + v * (bin.thmax - bin.thmin), P, c);
    return 0.01 * sum;
}

double invintegral(double x) {
    return halfpionmass2 * (x * std::sqrt(1.0 + (x / pionmass) * (x / pionmass)) -
                            pionmass * std::asinh(x / pionmass));
}

double invfactor(double a, double b) {
    return (b - a) / (invintegral(b) - invintegral(a));
}

void boostpz(double* pz, double pt, double phi) {
    double e = std::sqrt(*pz * *pz + pionmass2 + pt * pt);
    *pz = std::cosh(phi) * *pz + std::sinh(phi) * e;
}

}  // namespace analysis
