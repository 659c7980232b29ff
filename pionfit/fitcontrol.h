// The options that say what a fit moves, within which bounds and from where, for every
// method and every fit mode:
//
//   --fix cN=VALUE        hold parameter c_N at VALUE (repeatable; c_1 in barn/(GeV/c sr))
//   --limit cN=LOW:HIGH   keep c_N within [LOW, HIGH]; either side may be left empty for
//                         an open side (repeatable)
//   --limits physical     the physical ranges of every parameter (analysis/paramlimits.h);
//                         a --limit or --fix of a parameter replaces its range
//   --params FILE         start from this parameter file instead of the data set's
//   --starts N            fit from N starts (the usual one and N - 1 spread over the
//                         bounds and plausible ranges) and keep the lowest minimum;
//                         1: the usual start alone (analysis::FitSettings::starts)
//
// A start outside its bounds is moved onto the nearer bound, and each move is said.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "analysis/fitcontrol.h"
#include "analysis/fitrequest.h"
#include "datafiles/modelparams.h"
#include "numerics/lmfit.h"

namespace pionfit {

struct FitControlOptions {
    std::vector<std::string> fix;    // "cN=VALUE"
    std::vector<std::string> limit;  // "cN=LOW:HIGH"
    std::string limits;              // "" or "physical"
    std::string params;              // a parameter file to start from; "" for the data set's
    int starts = 0;                  // --starts; 0: the fit mode's default

    bool any() const { return !fix.empty() || !limit.empty() || !limits.empty(); }

    // Filled once by finishcontrol: the texts read (analysis/fitrequest.h) and the
    // control they make.
    analysis::ControlRequest asked;
    analysis::ParamControl control;
    bool finished = false;
};

// Adds the options above to cmd, storing into o (which must outlive cmd); the start
// file's option under another name where the command's own --params names something
// else.
void addfitcontroloptions(CLI::App& cmd, FitControlOptions& o,
                          const std::string& paramsoption = "--params");

// The number of starts of a fit whose mode's default is fallback.
inline int startsof(const FitControlOptions& o, int fallback) {
    return o.starts > 0 ? o.starts : fallback;
}

// What the options ask of the seven model parameters.
using analysis::ParamControl;

// Reads and checks the options once, into o.asked and o.control (the library's
// finishing step, analysis::finishcontrol); a text that is no parameter, no number or
// no range, a lower bound above the upper one, or a parameter named twice ends the
// command with status 2 (usage) naming the option. Options finished before are left
// as they are.
void finishcontrol(FitControlOptions& o);

// The control of options finished by finishcontrol (std::logic_error before that:
// nothing reads the texts a second time).
const ParamControl& paramcontrol(const FitControlOptions& o);

// What the options ask, for an output: "physical limits, --fix c3=5, --limit c7=0:1";
// empty when they ask nothing.
std::string controltext(const FitControlOptions& o);

// The start of a fit under the control (analysis::controlledstart), each move told on
// standard error ("c7 of <what> starts at 1.2, outside its limits 0:1; the fit starts
// from 1").
datafiles::ModelParams controlledstart(const ParamControl& c, datafiles::ModelParams start,
                                       const std::string& what);

// The whole text as a finite decimal number, or none: the numbers of the options.
using analysis::optionnumber;

using analysis::paramkey;
using analysis::rangetext;

}  // namespace pionfit
