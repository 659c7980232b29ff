/*
 * Finds the list word closest to a mistyped one in two passes. nearestword first compares by
 * editdistance, keeping the best word within the allowance, and only if none is that near looks
 * for a single word that begins with what was typed. Both passes ignore case and leading dashes.
 */
#include "foundation/suggest.h"

#include <algorithm>
#include <cctype>

namespace foundation {

namespace {

char folded(char c) {
    return char(std::tolower(static_cast<unsigned char>(c)));
}

std::string_view undashed(std::string_view s) {
    while (!s.empty() && s.front() == '-') s.remove_prefix(1);
    return s;
}

bool startswith(std::string_view whole, std::string_view start) {
    if (start.size() > whole.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (folded(whole[i]) != folded(start[i])) return false;
    return true;
}

}  // namespace

int editdistance(std::string_view a, std::string_view b) {
    // The optimal-string-alignment distance, row by row; three rows suffice.
    const std::size_t n = b.size();
    // before, previous and row stand for i - 2, i - 1 and i letters of a; the swap case needs the
    // oldest.
    std::vector<int> before(n + 1), previous(n + 1), row(n + 1);
    for (std::size_t j = 0; j <= n; ++j) previous[j] = int(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = int(i);
        for (std::size_t j = 1; j <= n; ++j) {
            const int cost = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
                folded(a[i - 2]) == folded(b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Moves each row back by one; the oldest buffer becomes row and is overwritten next time
        // round.
        before.swap(previous);
        previous.swap(row);
    }
    return previous[n];
}

std::optional<std::string> nearestword(std::string_view typed,
                                       const std::vector<std::string>& words) {
    const std::string_view core = undashed(typed);
    if (core.empty()) return std::nullopt;
    const int allowed = int(core.size()) / 3;
    // Starting one above the allowance makes d < best reject words too far off: "newtn" has 5
    // letters, so 1 edit is allowed and best starts at 2.
    int best = allowed + 1;
    const std::string* nearest = nullptr;
    bool tie = false;
    for (const std::string& w : words) {
        const int d = editdistance(core, undashed(w));
        if (d < best) {
            best = d;
            nearest = &w;
            tie = false;
        } else if (d == best) {
            tie = true;
        }
    }
    if (nearest && !tie) return *nearest;
    // A tie ends the search here, without trying beginnings.
    if (nearest) return std::nullopt;
    // Nothing near enough letter by letter: the one word that typed begins.
    if (core.size() < 2) return std::nullopt;
    std::optional<std::string> begun;
    for (const std::string& w : words) {
        if (!startswith(undashed(w), core)) continue;
        // A second match, even a repeated word, makes the beginning ambiguous.
        if (begun) return std::nullopt;
        begun = w;
    }
    return begun;
}

}  // namespace foundation
