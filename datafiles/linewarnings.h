// The warnings of one reader about the lines of one data file: where a file that was
// read does not match its format. Each says "<path>:<line>: <what>", so that the user
// can open the file at that line; the caller adds them to the Problems it shows.
//
// A file that matches nothing (say, a binary file read as a table) could give a
// warning on every line: only the first `listed` are kept as texts, the rest are
// counted and summed up in one closing line, so the list stays small.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "datafiles/textio.h"

namespace datafiles {

class LineWarnings {
  public:
    static constexpr int listed = 100;

    explicit LineWarnings(std::string path) : path_(std::move(path)) {}

    // Adds "<path>:<line>: <text>" (line counted from 1, as readline counts lines),
    // or only counts it once `listed` warnings are kept.
    void add(std::uint64_t line, const std::string& text);
    // Every warning added, listed or not.
    int count() const { return count_; }
    // Appends the listed warnings to problems (when not null), followed by
    // "<path>: N more warnings not listed (lines A to B)" when there were more.
    void appendto(Problems* problems) const;

  private:
    std::string path_;
    Problems texts_;
    int count_ = 0;
    std::uint64_t firstunlisted_ = 0, lastunlisted_ = 0;
};

}  // namespace datafiles
