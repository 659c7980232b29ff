#include "pionfit/fitcontrol.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "analysis/fit.h"
#include "analysis/paramlimits.h"
#include "datafiles/modelparams.h"
#include "foundation/commandline.h"
#include "numerics/multistart.h"
#include "pionfit/console.h"
#include "pionfit/failure.h"

namespace pionfit {

namespace {

constexpr int n = datafiles::nmodelparams;

// "cN=REST" or "c_N=REST": the parameter's index and REST; usage() when the text is not of that
// form.
std::pair<int, std::string> split(const std::string& option, const std::string& text) {
    const std::size_t eq = text.find('=');
    const std::string name = text.substr(0, eq);
    const int index = datafiles::paramofname(name);
    if (eq == std::string::npos || index < 0)
        usage(option + " " + text + ": expected c1, c2, c3, c4, c6, c7 or c8, then '=' and " +
              (option == "--fix" ? "a value" : "a range LOW:HIGH"));
    return {index, text.substr(eq + 1)};
}

}  // namespace

std::optional<double> optionnumber(const std::string& text) {
    double x = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, x, std::chars_format::general);
    if (text.empty() || ec != std::errc() || stop != end || !std::isfinite(x)) return std::nullopt;
    return x;
}

void addfitcontroloptions(CLI::App& cmd, FitControlOptions& o, const std::string& paramsoption) {
    cmd.add_option("--fix", o.fix, "hold a parameter at a value: cN=VALUE (repeatable)")
        ->type_name("cN=VALUE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cmd.add_option("--limit", o.limit,
                   "keep a parameter in a range: cN=LOW:HIGH, a side may be empty (repeatable)")
        ->type_name("cN=LOW:HIGH")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    foundation::oneof(
        cmd.add_option("--limits", o.limits, "physical: every parameter in its physical range"),
        {"physical"});
    cmd.add_option(paramsoption, o.params, "start from this parameter file")->type_name("FILE");
    foundation::numberin(
        cmd.add_option("--starts", o.starts,
                       "fit from N starts and keep the lowest minimum; 1: the usual start "
                       "alone (default " +
                           std::to_string(analysis::FitSettings::defaultstarts) + ", --global " +
                           std::to_string(analysis::GlobalSettings::defaultstarts) + ")")
            ->type_name("N"),
        1, numerics::maxstarts, true);
}

ParamControl paramcontrol(const FitControlOptions& o) {
    ParamControl c;
    c.fixed.assign(n, std::nullopt);
    if (!o.any()) return c;
    c.limits = o.limits == "physical" ? analysis::physicallimits()
                                      : std::vector<numerics::ParamLimit>(std::size_t(n));
    std::vector<bool> named(n, false);
    const auto name = [&](const std::string& option, const std::string& text, int i) {
        if (named[std::size_t(i)])
            usage(option + " " + text + ": " + paramkey(i) + " is already fixed or limited");
        named[std::size_t(i)] = true;
    };
    for (const std::string& text : o.fix) {
        const auto [i, rest] = split("--fix", text);
        name("--fix", text, i);
        const std::optional<double> v = optionnumber(rest);
        if (!v) usage("--fix " + text + ": \"" + rest + "\" is not a finite number");
        c.fixed[std::size_t(i)] = *v;
        c.limits[std::size_t(i)] = numerics::ParamLimit{true};
    }
    for (const std::string& text : o.limit) {
        const auto [i, rest] = split("--limit", text);
        name("--limit", text, i);
        const std::size_t colon = rest.find(':');
        if (colon == std::string::npos) usage("--limit " + text + ": expected LOW:HIGH");
        const std::string low = rest.substr(0, colon), high = rest.substr(colon + 1);
        numerics::ParamLimit l;
        for (auto [side, bound] : {std::pair{&low, &l.lower}, std::pair{&high, &l.upper}}) {
            if (side->empty()) continue;
            const std::optional<double> v = optionnumber(*side);
            if (!v) usage("--limit " + text + ": \"" + *side + "\" is not a finite number");
            *bound = *v;
        }
        if (l.lower > l.upper)
            usage("--limit " + text + ": the lower bound is above the upper one");
        c.limits[std::size_t(i)] = l;
    }
    return c;
}

std::string controltext(const FitControlOptions& o) {
    std::string text = o.limits == "physical" ? "physical limits" : "";
    for (const auto& [option, texts] :
         {std::pair{"--fix ", &o.fix}, std::pair{"--limit ", &o.limit}})
        for (const std::string& t : *texts)
            text += (text.empty() ? "" : ", ") + std::string(option) + t;
    return text;
}

datafiles::ModelParams controlledstart(const ParamControl& c, datafiles::ModelParams start,
                                       const std::string& what) {
    return analysis::controlledstart(c, start, what, [](const std::string& line) { warn(line); });
}

}  // namespace pionfit
