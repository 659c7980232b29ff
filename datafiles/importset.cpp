/*
 * Small rules over the import records: how a place is printed, how a forced unit merges with a
 * table's own, and which published momenta and angle bins fit the data folder. The two lookups
 * return nothing when there is no match, and the refusal functions word that case for messages.
 */
#include "datafiles/importset.h"

#include <cmath>

#include "datafiles/bin.h"
#include "datafiles/concat.h"
#include "datafiles/numbertext.h"

namespace datafiles {

std::string placetext(const SourcePlace& place) {
    std::string text = place.file;
    if (place.line > 0) text += concat(":", std::to_string(place.line));
    if (place.lastline > place.line) text += concat("-", std::to_string(place.lastline));
    if (!place.path.empty()) text += concat(": ", place.path);
    return text;
}

XsUnit withoverride(const XsUnit& own, const ImportOverrides& overrides) {
    if (!overrides.unit) return own;
    XsUnit unit = own;
    unit.tobarn = overrides.unit->tobarn;
    // The text below reads the merged unit.persr, so this assignment comes first. An override
    // without persr on a per-steradian table ends in " (per sr) (--unit)"; one that sets persr
    // adds only " (--unit)".
    if (overrides.unit->persr) unit.persr = *overrides.unit->persr;
    unit.text = overrides.unit->text +
                (overrides.unit->persr ? ""
                 : unit.persr          ? " (per sr)"
                                       : " (per rad)") +
                " (--unit)";
    return unit;
}

// The tolerance grows with the momentum: 8e-12 GeV/c at 8. A NaN fails each comparison and gives
// nothing.
std::optional<int> foldermomentum(double gevc) {
    // Within a part in 10^12 of the value, so that 8000 MeV/c is 8 GeV/c.
    for (int m : momenta)
        if (std::fabs(gevc - m) <= 1e-12 * m) return m;
    return std::nullopt;
}

std::string momentumrefusal(double gevc) {
    return "the data folder holds beam momenta of 3, 5, 8 and 12 GeV/c only: " +
           shortesttext(gevc) + " GeV/c is not imported (never rounded to the nearest)";
}

const char* regionword(Region region) {
    return region == Region::las ? "large-angle" : "forward";
}

std::optional<int> lasrowof(double thmin, double thmax) {
    constexpr double tolerance = 1e-6;
    // Both edges must fit the same row: 0.35 to 0.75 meets row 0 at its lower edge only, so it
    // gives nothing.
    for (int r = 0; r < 9; ++r)
        if (std::fabs(thmin - (0.35 + 0.2 * r)) <= tolerance &&
            std::fabs(thmax - (0.55 + 0.2 * r)) <= tolerance)
            return r;
    return std::nullopt;
}

std::string lasrowrefusal(double thmin, double thmax) {
    return "angle bin " + shortesttext(thmin) + "-" + shortesttext(thmax) +
           " rad is not one of the nine large-angle rows (0.35 to 2.15 rad in steps of 0.2)";
}

}  // namespace datafiles
