#include "datafiles/importoptions.h"

#include <utility>

#include "datafiles/numbertext.h"
#include "datafiles/unittext.h"

namespace datafiles {

namespace {

// The options as given, for the record.
std::string optionstext(const ImportOptions& o) {
    std::string text;
    const auto add = [&](const std::string& option) { text += (text.empty() ? "" : " ") + option; };
    if (o.force) add("--force");
    if (o.strict) add("--strict");
    if (o.assumelostzero) add("--assume-lost-zero");
    if (o.momentum) add("--momentum " + shortesttext(*o.momentum));
    if (!o.charge.empty()) add("--charge " + o.charge);
    if (!o.region.empty()) add("--region " + o.region);
    if (!o.unit.empty()) add("--unit " + o.unit);
    if (!o.probmap.empty()) add("--probmap " + o.probmap);
    return text;
}

}  // namespace

ImportRequest importrequest(const ImportOptions& o, std::vector<std::string> candidates,
                            std::string version) {
    ImportRequest q;
    q.inputs = o.files;
    q.out = o.out;
    q.replace = o.force;
    q.strict = o.strict;
    q.assumelostzero = o.assumelostzero;
    q.overrides.momentum = o.momentum;
    if (!o.charge.empty()) q.overrides.sign = o.charge == "plus" ? 0 : 1;
    if (!o.region.empty()) q.overrides.region = o.region == "las" ? Region::las : Region::forward;
    if (!o.unit.empty()) q.overrides.unit = parseunitoption(o.unit);
    // A map named by the user is the only candidate, so that a wrong name is an error.
    q.probmaps = o.probmap.empty() ? std::move(candidates) : std::vector<std::string>{o.probmap};
    q.version = std::move(version);
    q.options = optionstext(o);
    return q;
}

}  // namespace datafiles
