#include "datafiles/unittext.h"

#include <array>
#include <numbers>
#include <string>

namespace datafiles {

namespace {

struct Named {
    const char* name;
    double factor;
};

// GeV/c per unit.
constexpr std::array<Named, 4> momentumunits{
    {{"GEV/C", 1.0}, {"GEV", 1.0}, {"MEV/C", 1e-3}, {"MEV", 1e-3}}};
// Radians per unit.
constexpr std::array<Named, 3> angleunits{
    {{"RAD", 1.0}, {"MRAD", 1e-3}, {"DEG", std::numbers::pi / 180.0}}};
// Barn per unit.
constexpr std::array<Named, 4> areaunits{{{"B", 1.0}, {"MB", 1e-3}, {"UB", 1e-6}, {"NB", 1e-9}}};

// Upper case without spaces, every way of writing micro made "U".
std::string normalised(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') continue;
        // U+00B5 micro sign and U+03BC Greek small mu, as UTF-8.
        if (i + 1 < text.size() &&
            ((c == '\xC2' && text[i + 1] == '\xB5') || (c == '\xCE' && text[i + 1] == '\xBC'))) {
            out += 'U';
            ++i;
            continue;
        }
        out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    // "MUB" is the field's old spelling of microbarn.
    if (out.rfind("MUB", 0) == 0) out.replace(0, 3, "UB");
    return out;
}

template <std::size_t N>
std::optional<double> lookup(const std::array<Named, N>& units, std::string_view text) {
    for (const Named& u : units)
        if (text == u.name) return u.factor;
    return std::nullopt;
}

}  // namespace

std::optional<double> momentumfactor(std::string_view units) {
    return lookup(momentumunits, normalised(units));
}

std::optional<double> anglefactor(std::string_view units) {
    return lookup(angleunits, normalised(units));
}

std::optional<XsUnit> parsexsunit(std::string_view units) {
    const std::string text = normalised(units);
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::optional<double> area = lookup(areaunits, std::string_view(text).substr(0, slash));
    if (!area) return std::nullopt;
    const std::string rest = text.substr(slash + 1);
    for (const Named& m : momentumunits) {
        const std::string p = m.name;
        // The solid angle first, then the units of polar angle.
        for (const Named& a :
             std::array<Named, 4>{{{"SR", 1.0}, angleunits[0], angleunits[1], angleunits[2]}}) {
            const std::string q = a.name;
            if (rest != "(" + p + "*" + q + ")" && rest != "(" + q + "*" + p + ")" &&
                rest != p + "/" + q)
                continue;
            XsUnit unit;
            unit.persr = q == "SR";
            // Per MeV/c is a thousand times per GeV/c; per mrad or per degree likewise to per rad.
            unit.tobarn = *area / m.factor / a.factor;
            unit.text = std::string(units);
            return unit;
        }
    }
    return std::nullopt;
}

std::optional<UnitOverride> parseunitoption(std::string_view text) {
    const std::string t = normalised(text);
    const std::size_t slash = t.find('/');
    const std::optional<double> area = lookup(areaunits, std::string_view(t).substr(0, slash));
    if (!area) return std::nullopt;
    UnitOverride unit;
    unit.tobarn = *area;
    unit.text = std::string(text);
    if (slash == std::string::npos) return unit;
    const std::string per = t.substr(slash + 1);
    if (per == "SR") {
        unit.persr = true;
    } else if (per == "RAD") {
        unit.persr = false;
    } else {
        return std::nullopt;
    }
    return unit;
}

}  // namespace datafiles
