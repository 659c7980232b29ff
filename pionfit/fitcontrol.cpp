#include "pionfit/fitcontrol.h"

#include <stdexcept>
#include <utility>

#include "analysis/fit.h"
#include "foundation/commandline.h"
#include "numerics/multistart.h"
#include "pionfit/console.h"
#include "pionfit/failure.h"

namespace pionfit {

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

void finishcontrol(FitControlOptions& o) {
    if (o.finished) return;
    using Kind = analysis::ControlEntry::Kind;
    try {
        analysis::ControlRequest r;
        if (!o.limits.empty()) r.physical = analysis::parsephysical(o.limits);
        for (const std::string& text : o.fix)
            r.entries.push_back(analysis::parsecontrol(Kind::fix, "--fix", text));
        for (const std::string& text : o.limit)
            r.entries.push_back(analysis::parsecontrol(Kind::limit, "--limit", text));
        o.control = analysis::finishcontrol(r);
        o.asked = std::move(r);
    } catch (const analysis::RequestError& e) {
        usage(e.what());
    }
    o.finished = true;
}

const ParamControl& paramcontrol(const FitControlOptions& o) {
    if (!o.finished) throw std::logic_error("the fit control options were not finished");
    return o.control;
}

std::string controltext(const FitControlOptions& o) {
    paramcontrol(o);  // only of finished options
    return o.asked.text();
}

datafiles::ModelParams controlledstart(const ParamControl& c, datafiles::ModelParams start,
                                       const std::string& what) {
    return analysis::controlledstart(c, start, what, [](const std::string& line) { warn(line); });
}

}  // namespace pionfit
