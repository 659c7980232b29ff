// "Did you mean ...?": the word of a list that a mistyped word was most likely meant
// to be, for the hints of the programs' command-line errors.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// Edits that turn a into b, ignoring case: single letters inserted, removed or
// replaced, and two neighbouring letters swapped (each counts one).
int editdistance(std::string_view a, std::string_view b);

// The one word of words nearest to typed, or none. Leading dashes are not counted.
// A word is near when typed is at most one edit per three whole letters of typed
// away from it ("--dat" for "--data", "newtn" for "newton"; none for two letters),
// or else when typed is the start of it and of no other word, two letters at least
// ("--mom" for "--momentum"). When two words are equally near, none is suggested.
std::optional<std::string> nearestword(std::string_view typed,
                                       const std::vector<std::string>& words);

}  // namespace foundation
