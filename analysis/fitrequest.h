// What a front end asks of a fit's parameters, read once into typed records and
// checked together in one finishing step, for pionfit's options and the Python
// module's keyword arguments alike.
//
// The option texts are read here and nowhere else: "c3=5" or "c_3=5" (hold c3 at 5,
// c1 in barn/(GeV/c sr)), "c7=0:1", "c7=:1", "c7=0:" (a range, an empty side open),
// and "physical" (every parameter's physical range, analysis/paramlimits.h, which a
// fix or range of a parameter replaces). The module fills the same records from its
// dicts. finishcontrol turns a request into the analysis::ParamControl every fit
// takes; what it refuses is a RequestError naming the entry (an option with its
// parameter by its output name, "--fix c3=5" for "--fix c_3=5").
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/fitcontrol.h"
#include "numerics/lmfit.h"

namespace analysis {

// A request that cannot be taken: the message names the option or argument. pionfit
// ends with status 2 on it, the module raises ValueError.
struct RequestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One fix or range of one parameter, as asked.
struct ControlEntry {
    enum class Kind { fix, limit };
    Kind kind = Kind::fix;
    int param = 0;                // the index in datafiles::ModelParams
    std::optional<double> value;  // fix: the value held; none: held at its start
    numerics::ParamLimit range;   // limit: the range (an open side infinite)
    std::string what;             // the option as the outputs show it: "--fix c3=5", "fix"
};

// Everything asked of the parameters, in the order given.
struct ControlRequest {
    bool physical = false;  // the physical range of every parameter first
    std::vector<ControlEntry> entries;

    bool any() const { return physical || !entries.empty(); }
    // "physical limits, --fix c3=5, --limit c7=0:1": what was asked, for the outputs.
    std::string text() const;
};

// The whole text as a finite decimal number, or none.
std::optional<double> optionnumber(const std::string& text);

// Reads "cN=VALUE" (kind fix) or "cN=LOW:HIGH" (kind limit) as the option option
// ("--fix", "--limit") gives it; RequestError when the text is no parameter, no number
// or no range.
ControlEntry parsecontrol(ControlEntry::Kind kind, const std::string& option,
                          const std::string& text);

// Reads the word of --limits: "physical" (RequestError otherwise).
bool parsephysical(const std::string& word);

// The finishing step: the control the request asks for (no limits at all when nothing
// is asked). A parameter named twice, or a range whose lower bound lies above its upper
// one, is a RequestError naming the entry.
ParamControl finishcontrol(const ControlRequest& request);

}  // namespace analysis
