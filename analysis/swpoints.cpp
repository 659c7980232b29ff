#include "analysis/swpoints.h"

#include <cmath>

#include "foundation/workshare.h"
#include "numerics/vexp.h"

namespace analysis {

namespace {

struct Job {
    const SwPoint* points;
    double beam, beampower;
    const double* c;
    double* out;
};

// The points [begin, end) in blocks: first exp(c_8 (cos theta - 1)) of a block in one
// vexp call, then the outer exponential's arguments and a second call. Points with
// P <= p take no exponential (their argument is a placeholder) and give 0.
void range(const void* arg, std::size_t begin, std::size_t end) {
    const Job& j = *static_cast<const Job*>(arg);
    const double* c = j.c;
    const double beam = j.beam;
    constexpr std::size_t block = 128;
    double e[block];
    for (std::size_t k0 = begin; k0 < end; k0 += block) {
        const std::size_t n = end - k0 < block ? end - k0 : block;
        const SwPoint* pts = j.points + k0;
        for (std::size_t i = 0; i < n; ++i) e[i] = c[6] * pts[i].cosminus1;
        numerics::vexp(e, e, n);
        for (std::size_t i = 0; i < n; ++i) {
            const double p = pts[i].p;
            e[i] = beam > p ? -c[2] * std::pow(p, c[3]) * j.beampower -
                                  pts[i].theta * c[4] * (p - beam * c[5] * e[i])
                            : 1.0;
        }
        numerics::vexp(e, e, n);
        for (std::size_t i = 0; i < n; ++i) {
            const double p = pts[i].p;
            j.out[k0 + i] = beam > p ? c[0] * std::pow(p, c[1]) * (1.0 - p / beam) * e[i] : 0.0;
        }
    }
}

}  // namespace

SwPoint swpoint(double p, double theta) {
    return {p, theta, std::cos(theta) - 1.0};
}

void swpointvalues(std::span<const SwPoint> points, double beam, const double* c, double* out) {
    const Job job{points.data(), beam, std::pow(beam, -c[3]), c, out};
    foundation::workshare(range, &job, points.size(), 256);
}

}  // namespace analysis
