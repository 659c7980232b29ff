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
    if (side.status == SideStatus::found) {
        const double offset = std::fabs(side.t);
        if (error && *error > 0.0 && std::isfinite(*error))
            return sign + foundation::roundtoerror(offset, *error).value;
        return format("%c%.4g", sign, offset);
    }
    return format("%c[%s]", sign, numerics::sidestatustext(side.status));
}

// Why a side has no value, as a note.
std::string sidenote(const numerics::Crossing& side, const std::string& name, const char* which,
                     double delta) {
    switch (side.status) {
        case SideStatus::atlimit:
            return format("%s %s: the profile reaches its limit before rising by %g", name.c_str(),
                          which, delta);
        case SideStatus::norise:
            return format("%s %s: the profile never rises by %g (searched to %.4g from the value)",
                          name.c_str(), which, delta, side.t);
        case SideStatus::newminimum:
            return format("%s %s: a lower chi-square %.10g was found, and the restarts ran out",
                          name.c_str(), which, side.chisquare);
        case SideStatus::failed:
            return format("%s %s: a re-minimisation did not converge at %.4g from the value",
                          name.c_str(), which, side.t);
        default:
            return "";
    }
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
    if (iv.upper.status == SideStatus::held) return "held";
    return sidetext(iv.upper, '+', error) + " " + sidetext(iv.lower, '-', error);
}

std::vector<std::string> minosnotes(const numerics::ProfileErrors& e,
                                    const std::vector<std::string>& names) {
    std::vector<std::string> notes;
    for (double before : e.restartchisquares) notes.push_back(restartnote("profiling", before));
    for (const numerics::ProfileInterval& iv : e.intervals) {
        const std::size_t k = std::size_t(iv.parameter);
        const std::string name = k < names.size() ? names[k] : std::to_string(k + 1);
        for (auto [side, which] : {std::pair{&iv.upper, "upper side"}, {&iv.lower, "lower side"}})
            if (const std::string n = sidenote(*side, name, which, e.delta); !n.empty())
                notes.push_back(n);
    }
    return notes;
}

std::string restartnote(const std::string& finder, double before) {
    return finder +
           format(" found a chi-square below the fit's %.10g: the fit was restarted from there",
                  before);
}

}  // namespace pionfit
