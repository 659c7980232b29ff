// Text and JSON of the profile intervals a fit reports beside its parabolic errors
// (numerics::ProfileErrors), for every kind of fit.
//
// Text: a column "+a -b" per parameter (the upper offset first, at the decimal place
// of the rounded value), a side that was not
// found shown by what ended it ("+[at limit]"), then one note per such side and per
// restart from a new minimum. JSON: "delta", "minos": [[lower, upper], ...] the offsets
// from the fitted value (null for a side not found), "minosstatus": [[lower, upper],
// ...] in the words of numerics::sidestatustext, and "minosrestarts".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/profilerun.h"
#include "analysis/resultjson.h"
#include "numerics/profile.h"
#include "pionfit/jsonnumbers.h"

namespace pionfit {

// The column of parameter i ("" without intervals); heading its title. Each found
// offset is rounded to the decimal place of the parameter's value as the table shows
// it, to the precision of its parabolic error (foundation/roundtoerror.h); without a
// positive error, to four significant digits.
std::string minoscolumn(const numerics::ProfileErrors& e, std::size_t i,
                        std::optional<double> error);
// The heading of that column, naming the level of its intervals: "profile 68.27 %,
// Δχ² = 1 (+up -down)".
std::string minosheading(double delta);

// The level of a profile interval at a rise of delta (one parameter), as the text says
// it: "68.27 %, Δχ² = 1", "95 %, Δχ² = 3.84" (four and three significant digits).
std::string levelname(double delta);

// The notes under the table: sides not found, named by parameter, and restarts
// (analysis/profilerun.h).
using analysis::minosnotes;

// Adds the JSON fields above to o (analysis/resultjson.h).
using analysis::addminosjson;

// What a restart from a lower minimum says (analysis/profilerun.h).
using analysis::restartnote;

using analysis::sideoffset;

}  // namespace pionfit
