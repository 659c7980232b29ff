#include "datafiles/importchecks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <numbers>
#include <tuple>

#include "datafiles/numbertext.h"

namespace datafiles {

namespace {

constexpr double tolerance = 1e-9;  // GeV/c or rad
constexpr double several = 4.0;     // "several times" the expected relative error
constexpr double ten = 10.0;

bool same(double a, double b) {
    return std::fabs(a - b) <= tolerance;
}

// Angle edges as whole nano-radians, so that bins within the tolerance group together.
long long nanorad(double theta) {
    return std::llround(theta * 1e9);
}

struct Ref {
    int set;
    int row;
};

// A momentum bin's edges in nano-GeV/c rounded to whole numbers, so that bins
// within the tolerance meet under neighbouring keys. Kept as doubles: an edge too
// large for a whole number of 64 bits still has a key (its neighbours are itself).
using BinKey = std::pair<double, double>;

// The rows of one angle bin of one data set, in the order of their momentum bins.
// usable holds, for each bin, the position in refs of its first kept row with value
// and error above 0: a row of the other charge finds its reference there in log n
// steps rather than by walking every row of the bin.
struct Group {
    std::vector<Ref> refs;
    std::map<BinKey, std::size_t> usable;
};

class Checker {
  public:
    Checker(std::vector<ImportSet>& sets, std::size_t keep)
        : sets_(sets), skip_(sets.size()), warned_(sets.size()), keep_(keep) {
        std::uint64_t rows = 0;
        for (std::size_t s = 0; s < sets.size(); ++s) {
            skip_[s].assign(sets[s].rows.size(), false);
            warned_[s].assign(sets[s].rows.size(), false);
            offset_.push_back(rows);
            rows += sets[s].rows.size();
        }
        makegroups();
    }

    void rowchecks();
    void anglechecks();
    std::vector<std::pair<Ref, std::string>> lostzeros();
    CheckOutcome finish(bool assumelostzero,
                        const std::vector<std::pair<Ref, std::string>>& flagged);

  private:
    ImportRow& row(Ref r) { return sets_[std::size_t(r.set)].rows[std::size_t(r.row)]; }
    const ImportSet& set(Ref r) const { return sets_[std::size_t(r.set)]; }
    bool skipped(Ref r) const { return skip_[std::size_t(r.set)][std::size_t(r.row)]; }
    void warn(Ref r, std::string text, int lastline = 0) {
        warned_[std::size_t(r.set)][std::size_t(r.row)] = true;
        const std::uint64_t position = offset_[std::size_t(r.set)] + std::uint64_t(r.row);
        if (position >= cutoff_) {
            ++dropped_;
            return;
        }
        SourcePlace place = row(r).place;
        place.lastline = lastline;
        messages_.push_back({position, {place, std::move(text)}});
        if (keep_ != allwarnings && messages_.size() >= 2 * keep_ + 16) prune();
    }
    void prune();
    std::string where(Ref r) { return placetext(row(r).place); }
    std::string pbin(Ref r) {
        return shortesttext(row(r).pmin) + "-" + shortesttext(row(r).pmax) + " GeV/c";
    }

    auto setkey(Ref r) const {
        return std::make_tuple(set(r).gevc, set(r).sign, int(set(r).region));
    }
    auto anglekey(Ref r) {
        return std::tuple_cat(setkey(r),
                              std::make_tuple(nanorad(row(r).thmin), nanorad(row(r).thmax)));
    }
    void makegroups();
    void paddingruns(const Group& g);
    // The value in barn per GeV/c per sr, so that rows of tables in other units compare.
    double persr(Ref r) {
        const ImportRow& x = row(r);
        const double solid = 2.0 * std::numbers::pi * (std::cos(x.thmin) - std::cos(x.thmax));
        return x.value * set(r).unit.tobarn *
               (set(r).unit.persr ? 1.0 : (x.thmax - x.thmin) / solid);
    }
    const Group* othercharge(const Group& g);
    BinKey binkey(Ref r) { return {std::round(row(r).pmin * 1e9), std::round(row(r).pmax * 1e9)}; }
    void indexusable(Group& g);
    std::optional<Ref> samebin(const Group& g, Ref r);

    std::vector<ImportSet>& sets_;
    // The messages kept, with the position of their row (rows counted through the
    // sets in order): at most about twice keep_ of them between prunes, so that a
    // table with a warning on every row costs no memory for the unlisted ones.
    std::vector<std::pair<std::uint64_t, ImportMessage>> messages_;
    std::vector<std::vector<bool>> skip_, warned_;
    std::vector<std::uint64_t> offset_;  // position of each set's first row
    std::size_t keep_;
    std::uint64_t cutoff_ = ~std::uint64_t(0);  // messages of rows from here on are dropped
    std::size_t dropped_ = 0;
    std::vector<Group> groups_;  // by data set, then angle bin
    int padding_ = 0, duplicates_ = 0;
};

void Checker::makegroups() {
    std::vector<Ref> all;
    for (std::size_t s = 0; s < sets_.size(); ++s)
        for (std::size_t i = 0; i < sets_[s].rows.size(); ++i) all.push_back({int(s), int(i)});
    std::stable_sort(all.begin(), all.end(), [&](Ref a, Ref b) {
        const ImportRow &x = row(a), &y = row(b);
        return std::tuple_cat(anglekey(a), std::make_tuple(x.pmin, x.pmax)) <
               std::tuple_cat(anglekey(b), std::make_tuple(y.pmin, y.pmax));
    });
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i == 0 || anglekey(all[i]) != anglekey(all[i - 1])) groups_.emplace_back();
        groups_.back().refs.push_back(all[i]);
    }
}

// Consecutive padding rows of one file (in file order) make one warning.
void Checker::paddingruns(const Group& g) {
    std::vector<Ref> pads;
    for (Ref r : g.refs)
        if (row(r).value == 0.0 && row(r).error == 0.0) pads.push_back(r);
    std::sort(pads.begin(), pads.end(),
              [](Ref a, Ref b) { return std::tie(a.set, a.row) < std::tie(b.set, b.row); });
    for (std::size_t i = 0; i < pads.size();) {
        std::size_t j = i + 1;
        while (j < pads.size() && pads[j].set == pads[i].set && pads[j].row == pads[j - 1].row + 1)
            ++j;
        const int count = int(j - i);
        warn(pads[i],
             count == 1 ? "padding row (value 0, error 0) skipped"
                        : std::to_string(count) + " padding rows (value 0, error 0) skipped",
             count > 1 ? row(pads[j - 1]).place.line : 0);
        for (std::size_t k = i; k < j; ++k)
            skip_[std::size_t(pads[k].set)][std::size_t(pads[k].row)] = true;
        padding_ += count;
        i = j;
    }
}

void Checker::rowchecks() {
    for (const Group& g : groups_) {
        paddingruns(g);
        std::optional<Ref> previous;  // the last kept row, in momentum order
        double reach = 0.0;           // the highest pmax of the kept rows so far
        for (Ref r : g.refs) {
            if (skipped(r)) continue;
            const ImportRow& x = row(r);
            if (previous) {
                const ImportRow& p = row(*previous);
                if (same(x.pmin, p.pmin) && same(x.pmax, p.pmax)) {
                    if (x.value == p.value && x.error == p.error) {
                        warn(r, "repeats the row at " + where(*previous) + " (" + pbin(r) +
                                    "); skipped");
                        skip_[std::size_t(r.set)][std::size_t(r.row)] = true;
                        ++duplicates_;
                        continue;
                    }
                    warn(r, "the bin " + pbin(r) + " was given already at " + where(*previous) +
                                " with other numbers; both kept");
                } else if (x.pmin < reach - tolerance) {
                    warn(r, "the bin " + pbin(r) + " overlaps the bins before it (up to " +
                                shortesttext(reach) + " GeV/c)");
                } else if (x.pmin > reach + tolerance) {
                    warn(r, "gap: no bin from " + shortesttext(reach) + " to " +
                                shortesttext(x.pmin) + " GeV/c");
                }
            }
            if (!(x.error > 0.0)) {
                warn(r, "non-positive error " + shortesttext(x.error));
            } else if (x.value == 0.0) {
                warn(r, "zero value with an error of " + shortesttext(x.error));
            }
            previous = r;
            reach = std::max(reach, x.pmax);
        }
    }
}

void Checker::anglechecks() {
    // Groups come sorted by data set, then angle bin; compare neighbours of one set.
    const Group* before = nullptr;
    double reach = 0.0;
    for (const Group& g : groups_) {
        const Ref first = g.refs.front();
        const ImportRow& x = row(first);
        if (before && setkey(before->refs.front()) == setkey(first)) {
            if (x.thmin < reach - tolerance) {
                warn(first, "the angle bin " + shortesttext(x.thmin) + "-" + shortesttext(x.thmax) +
                                " rad overlaps the angle bins before it (up to " +
                                shortesttext(reach) + " rad)");
            } else if (x.thmin > reach + tolerance) {
                warn(first, "gap: no angle bin from " + shortesttext(reach) + " to " +
                                shortesttext(x.thmin) + " rad");
            }
            reach = std::max(reach, x.thmax);
        } else {
            reach = x.thmax;
        }
        before = &g;
    }
}

const Group* Checker::othercharge(const Group& g) {
    const Ref r = g.refs.front();
    const auto key = std::make_tuple(set(r).gevc, 1 - set(r).sign, int(set(r).region),
                                     nanorad(row(r).thmin), nanorad(row(r).thmax));
    const auto found = std::lower_bound(
        groups_.begin(), groups_.end(), key,
        [&](const Group& h, const auto& k) { return anglekey(h.refs.front()) < k; });
    if (found == groups_.end() || anglekey(found->refs.front()) != key) return nullptr;
    return &*found;
}

// Fills g.usable once the padding and duplicates are known.
void Checker::indexusable(Group& g) {
    for (std::size_t i = 0; i < g.refs.size(); ++i) {
        const Ref r = g.refs[i];
        if (!skipped(r) && row(r).value > 0.0 && row(r).error > 0.0)
            g.usable.try_emplace(binkey(r), i);
    }
}

// The first kept row of the group on the same momentum bin with value and error above 0.
// Edges within the tolerance round to keys at most one apart, so the nine keys around
// the row's own hold every candidate.
std::optional<Ref> Checker::samebin(const Group& g, Ref r) {
    const ImportRow& x = row(r);
    const BinKey key = binkey(r);
    std::optional<std::size_t> first;
    for (double dlow = -1; dlow <= 1; ++dlow)
        for (double dhigh = -1; dhigh <= 1; ++dhigh) {
            const auto found = g.usable.find({key.first + dlow, key.second + dhigh});
            if (found == g.usable.end()) continue;
            const ImportRow& y = row(g.refs[found->second]);
            if (same(y.pmin, x.pmin) && same(y.pmax, x.pmax) && (!first || found->second < *first))
                first = found->second;
        }
    if (!first) return std::nullopt;
    return g.refs[*first];
}

std::vector<std::pair<Ref, std::string>> Checker::lostzeros() {
    std::vector<std::pair<Ref, std::string>> flagged;
    for (Group& g : groups_) indexusable(g);
    for (const Group& g : groups_) {
        const Group* other = othercharge(g);
        std::optional<Ref> neighbour;  // the nearest bin below that is not flagged
        for (Ref r : g.refs) {
            const ImportRow& x = row(r);
            if (skipped(r) || !(x.value > 0.0 && x.error > 0.0)) continue;
            const double v = persr(r), rel = x.error / x.value;
            // How many times the expected relative error the row's is, from reference j.
            const auto ratio = [&](Ref j) {
                const ImportRow& y = row(j);
                const double expected =
                    y.error / y.value *
                    std::sqrt(persr(j) * (y.pmax - y.pmin) / (v * (x.pmax - x.pmin)));
                return rel / expected;
            };
            std::string because;
            bool suspect = true;
            int references = 0;
            for (const std::optional<Ref>& j :
                 {neighbour, other ? samebin(*other, r) : std::nullopt}) {
                if (!j) continue;
                const double q = ratio(*j);
                suspect = suspect && q >= several && q < several * ten;
                ++references;
                because += std::string(because.empty() ? "" : " and ") +
                           shortesttext(std::round(q * 10) / 10) + " times that expected from " +
                           (set(*j).sign == set(r).sign ? "" : "the other charge at ") + where(*j);
            }
            if (suspect && references > 0) {
                flagged.push_back({r, "error " + shortesttext(x.error) +
                                          " looks ten times too large (a lost leading zero, " +
                                          decimaltext(x.error / ten) + " written " +
                                          shortesttext(x.error) + "?): its relative error is " +
                                          because});
            } else {
                neighbour = r;
            }
        }
    }
    return flagged;
}

// Keeps the first keep_ messages in the order of the rows (a row's own in the order
// given) and drops the rest; a message for a row past the first dropped one can
// only come after it, so it is dropped as it comes.
void Checker::prune() {
    std::stable_sort(messages_.begin(), messages_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (messages_.size() <= keep_) return;
    cutoff_ = messages_[keep_].first;
    dropped_ += messages_.size() - keep_;
    messages_.resize(keep_);
}

CheckOutcome Checker::finish(bool assumelostzero,
                             const std::vector<std::pair<Ref, std::string>>& flagged) {
    CheckOutcome out;
    for (const auto& [r, text] : flagged) {
        ImportRow& x = row(r);
        if (assumelostzero) {
            out.changes.push_back({x.place, x.error, x.error / ten});
            warn(r, text + "; divided by ten (--assume-lost-zero)");
            x.error /= ten;
        } else {
            warn(r, text);
        }
    }
    // The messages in the order of the sets and rows, and the kept rows moved up in
    // place: a large table may hold a warning on every row, so nothing is copied.
    prune();
    out.warnings.reserve(messages_.size());
    for (auto& [position, message] : messages_) out.warnings.push_back(std::move(message));
    std::vector<std::pair<std::uint64_t, ImportMessage>>().swap(messages_);
    out.unlisted = dropped_;
    for (std::size_t s = 0; s < sets_.size(); ++s) {
        std::vector<ImportRow>& rows = sets_[s].rows;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (skip_[s][i]) continue;
            if (warned_[s][i]) ++out.flagged;
            if (kept != i) rows[kept] = std::move(rows[i]);
            ++kept;
        }
        rows.resize(kept);
    }
    out.padding = padding_;
    out.duplicates = duplicates_;
    return out;
}

}  // namespace

CheckOutcome checkimport(std::vector<ImportSet>& sets, bool assumelostzero, std::size_t keep) {
    Checker checker(sets, keep);
    checker.rowchecks();
    checker.anglechecks();
    const std::vector<std::pair<Ref, std::string>> flagged = checker.lostzeros();
    return checker.finish(assumelostzero, flagged);
}

}  // namespace datafiles
