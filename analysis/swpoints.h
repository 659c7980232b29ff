// The production model swmodel at a fixed set of points (p, theta), with the parts
// that depend on the points only prepared once.
//
// The model map and the fit yield evaluate the model at the same points frame after
// frame while only the parameters change (a fit in progress). Keeping theta and
// cos(theta) - 1 per point and taking P^-c_4 once per call leaves two powers and two
// exponentials per point; every value is formed by the same double operations in the
// same order as swmodel, so it is identical bit for bit.
#pragma once

#include <cstddef>
#include <span>

namespace analysis {

struct SwPoint {
    double p;          // pion momentum, GeV/c
    double theta;      // angle from the beam axis, rad
    double cosminus1;  // cos(theta) - 1
};

// A point with its prepared part.
SwPoint swpoint(double p, double theta);

// out[k] = swmodel(points[k].p, points[k].theta, beam, c) for every point; large sets
// are shared with the helper thread (workshare.h). out holds points.size() values.
void swpointvalues(std::span<const SwPoint> points, double beam, const double* c, double* out);

}  // namespace analysis
