#include "analysis/swpoints.h"

#include <cmath>

#include "analysis/workshare.h"

namespace analysis {

namespace {

struct Job {
    const SwPoint* points;
    double beam, beampower;
    const double* c;
    double* out;
};

void range(const void* arg, std::size_t begin, std::size_t end) {
    const Job& j = *static_cast<const Job*>(arg);
    const double* c = j.c;
    const double beam = j.beam;
    for (std::size_t k = begin; k < end; ++k) {
        const double p = j.points[k].p;
        double v = 0.0;
        if (beam > p)
            v = c[0] * std::pow(p, c[1]) * (1.0 - p / beam) *
                std::exp(-c[2] * std::pow(p, c[3]) * j.beampower -
                         j.points[k].theta * c[4] *
                             (p - beam * c[5] * std::exp(c[6] * j.points[k].cosminus1)));
        j.out[k] = v;
    }
}

}  // namespace

SwPoint swpoint(double p, double theta) { return {p, theta, std::cos(theta) - 1.0}; }

void swpointvalues(std::span<const SwPoint> points, double beam, const double* c, double* out) {
    const Job job{points.data(), beam, std::pow(beam, -c[3]), c, out};
    workshare(range, &job, points.size(), 256);
}

}  // namespace analysis
