#include "pionfit/minosformat.h"

#include <cmath>

#include "foundation/roundtoerror.h"
#include "pionfit/console.h"

namespace pionfit {

namespace {

using numerics::SideStatus;

// A found side to the decimal place of the parameter's value beside it (rounded to its
// parabolic error), so that value + offset reads at one precision; four significant
// digits when the parameter has no error.
std::string sidetext(const numerics::Crossing& side, char sign, std::optional<double> error) {
    // The sign printed is the caller's, so the offset's own sign is dropped first. Without a
    // usable error, an offset of -0.123456 with sign '-' becomes "-0.1235".
    if (side.status == SideStatus::found) {
        const double offset = std::fabs(side.t);
        if (error && *error > 0.0 && std::isfinite(*error))
            return sign + foundation::roundtoerror(offset, *error).value;
        return format("%c%.4g", sign, offset);
    }
    return format("%c[%s]", sign, numerics::sidestatustext(side.status));
}

}  // namespace

std::string levelname(double delta) {
    return format("%.4g %%, Δχ² = %.3g", 100.0 * numerics::levelfordelta(delta), delta);
}

std::string minosheading(double delta) {
    return "profile " + levelname(delta) + " (+up -down)";
}

std::string minoscolumn(const numerics::ProfileErrors& e, std::size_t i,
                        std::optional<double> error) {
    if (i >= e.intervals.size()) return "";
    const numerics::ProfileInterval& iv = e.intervals[i];
    // Only the upper side is tested, and one word then stands for both.
    if (iv.upper.status == SideStatus::held) return "held";
    return sidetext(iv.upper, '+', error) + " " + sidetext(iv.lower, '-', error);
}

}  // namespace pionfit
