/*
 * Keeps the first warnings as texts and the later ones as a count with a line range. The range
 * holds the first and last unlisted lines added, so callers should add in rising line order.
 */
#include "datafiles/linewarnings.h"

namespace datafiles {

void LineWarnings::add(std::uint64_t line, const std::string& text) {
    ++count_;
    if (count_ <= listed) {
        texts_.push_back(path_ + ":" + std::to_string(line) + ": " + text);
        return;
    }
    // Zero can mean "none yet" because lines count from 1.
    if (firstunlisted_ == 0) firstunlisted_ = line;
    lastunlisted_ = line;
}

void LineWarnings::appendto(Problems* problems) const {
    if (!problems) return;
    problems->insert(problems->end(), texts_.begin(), texts_.end());
    if (count_ > listed)
        problems->push_back(path_ + ": " + std::to_string(count_ - listed) +
                            " more warnings not listed (lines " + std::to_string(firstunlisted_) +
                            " to " + std::to_string(lastunlisted_) + ")");
}

}  // namespace datafiles
