// Text and JSON forms of the pionfit results.
//
// JSON numbers are written so that they read back as the same doubles (the shortest
// such form, at most 17 significant digits); a number that is not finite is written
// as null. The text forms are aligned tables for people.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pionfit/analysis.h"

namespace pionfit {

// printf-style formatting into a new string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// {"datasets":[{"momentum":3,"charge":"plus","bins":{...},"chisquare":{...},
// "yield":{...},"params":[...]}, ...]} and a line end.
std::string reportjson(const std::vector<DataSetReport>& sets);
std::string reporttext(const std::vector<DataSetReport>& sets);

// {"momentum":P,"charge":"plus","iterations":N,"steps":[...],"params":[...]} and a
// line end.
std::string fitjson(const FitRun& run);
// The text form, in three parts: before the first step, one line per step, after the
// last step.
std::string fitheadertext(const FitRun& run, const std::string& source);
std::string fitsteptext(const FitStep& step);
std::string fitfootertext(const FitRun& run);

// The four header lines of a parameter file written after a fit: what was fitted,
// from where, and how well.
std::array<std::string, 4> fitfileheader(const FitRun& run, const std::string& datadir,
                                         const std::string& source);

}  // namespace pionfit
