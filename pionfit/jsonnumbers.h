// How pionfit writes numbers into JSON: the library's conventions
// (analysis/jsonnumbers.h), under the names pionfit's formatters use.
#pragma once

#include "analysis/jsonnumbers.h"

namespace pionfit {

using analysis::Json;
using analysis::number;
using analysis::paramnamesjson;
using analysis::paramsjson;
using analysis::paramunitsjson;

}  // namespace pionfit
