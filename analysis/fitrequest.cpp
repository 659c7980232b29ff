/*
 * Turns option texts into ControlEntry records and a whole ControlRequest into the ParamControl a
 * fit takes. Each text is checked alone by parsecontrol, while finishcontrol checks what needs the
 * finished entries: a parameter named twice and a range in the wrong order. Any refusal is thrown
 * as a RequestError.
 */
#include "analysis/fitrequest.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "analysis/paraminfo.h"
#include "analysis/paramlimits.h"
#include "datafiles/modelparams.h"

namespace analysis {

namespace {

constexpr int n = datafiles::nmodelparams;

}  // namespace

std::string ControlRequest::text() const {
    std::string out = physical ? "physical limits" : "";
    for (const ControlEntry& e : entries) out += (out.empty() ? "" : ", ") + e.what;
    return out;
}

std::optional<double> optionnumber(const std::string& text) {
    double x = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, x, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so "5x" fails on stop != end; "inf"
    // and "nan" do parse and are refused by isfinite.
    if (text.empty() || ec != std::errc() || stop != end || !std::isfinite(x)) return std::nullopt;
    return x;
}

ControlEntry parsecontrol(ControlEntry::Kind kind, const std::string& option,
                          const std::string& text) {
    const bool fix = kind == ControlEntry::Kind::fix;
    const std::size_t eq = text.find('=');
    const int index = datafiles::paramofname(text.substr(0, eq));
    if (eq == std::string::npos || index < 0)
        throw RequestError(option + " " + text +
                           ": expected c1, c2, c3, c4, c6, c7 or c8, then '=' and " +
                           (fix ? "a value" : "a range LOW:HIGH"));
    const std::string rest = text.substr(eq + 1);
    // From here on the parameter goes by its one output name, "--fix c3=5" for "c_3=5".
    const std::string what = option + " " + paramkey(index) + "=" + rest;
    ControlEntry e{kind, index, std::nullopt, {}, what};
    if (fix) {
        e.value = optionnumber(rest);
        if (!e.value) throw RequestError(what + ": \"" + rest + "\" is not a finite number");
        return e;
    }
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos) throw RequestError(what + ": expected LOW:HIGH");
    const std::string low = rest.substr(0, colon), high = rest.substr(colon + 1);
    // An empty side keeps the default open bound, so "0:" sets only lower and ":" sets neither.
    // The text was split at the first colon: "0:1:2" gives the high side "1:2", which is refused
    // as no number.
    for (auto [side, bound] : {std::pair{&low, &e.range.lower}, std::pair{&high, &e.range.upper}}) {
        if (side->empty()) continue;
        const std::optional<double> v = optionnumber(*side);
        if (!v) throw RequestError(what + ": \"" + *side + "\" is not a finite number");
        *bound = *v;
    }
    return e;
}

// Returns true or throws, never false.
bool parsephysical(const std::string& word) {
    if (word != "physical") throw RequestError("--limits " + word + ": expected physical");
    return true;
}

ParamControl finishcontrol(const ControlRequest& request) {
    ParamControl c;
    c.fixed.assign(n, std::nullopt);
    // With nothing asked, limits stays empty, which controlledstart and runglobal read as no
    // control.
    if (!request.any()) return c;
    c.limits =
        request.physical ? physicallimits() : std::vector<numerics::ParamLimit>(std::size_t(n));
    std::vector<bool> named(n, false);
    for (const ControlEntry& e : request.entries) {
        const std::size_t k = std::size_t(e.param);
        // A second entry for a parameter is refused whatever its kind, so the order of the entries
        // cannot change the result.
        if (named[k])
            throw RequestError(e.what + ": " + paramkey(e.param) + " is already fixed or limited");
        named[k] = true;
        if (e.kind == ControlEntry::Kind::fix) {
            c.fixed[k] = e.value;
            // Replaces a physical range by the held flag alone, so a value outside that range
            // stands. Without a value, c.fixed[k] stays empty and the parameter is held where the
            // fit starts.
            c.limits[k] = numerics::ParamLimit{true};
            continue;
        }
        if (e.range.lower > e.range.upper)
            throw RequestError(e.what + ": the lower bound is above the upper one");
        c.limits[k] = e.range;
    }
    return c;
}

}  // namespace analysis
