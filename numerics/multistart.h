// A search for the lowest minimum of a least-squares problem: lmfit from the usual
// start and from a fixed set of further starts spread over the parameter box, the
// fits running side by side on the machine's cores, the lowest minimum kept.
//
// A damped Gauss-Newton fit ends in whichever minimum its start leads to; in a box a
// parameter pushed onto a bound can hold the fit in a local minimum there (the
// chi-square falls outward from the box, but the others could go elsewhere). Starts
// from elsewhere in the box find such minima's neighbours.
//
// The further starts are the points of a Sobol sequence (Boost.Random's sobol, a
// low-discrepancy sequence: each prefix covers the box evenly, unlike random points,
// and is the same on every run) in the parameters the fit moves, scaled onto each
// parameter's range: its bounds, or where a side is open the caller's plausible
// range for it (cut by the bound that is given). A parameter that is fixed, or open
// with no plausible range, keeps its start value. The sequence begins at the centre of
// the ranges (Boost leaves out the point 0, their lowest corner).
//
// Every start runs on a problem of its own (the calling problem for the usual start,
// copies for the others, each made on the thread that uses it), each fit a pure function of its
// start, and the choice below looks at the starts in their order: the answer is the
// same bit for bit on any number of threads.
//
// Which fit is kept: the lowest converged chi-square, the lowest start index of equal
// ones, except that the usual start's fit is kept when it lies within the tolerance
// of minimumtolerance of the lowest: a search that finds nothing lower leaves the
// fit as it was. When no start converges, the usual start's fit is kept.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "numerics/lmfit.h"

namespace numerics {

// The most starts a search runs (a larger number asks for this many): far beyond any
// use, and the spread starts of so many still fit into a few megabytes.
inline constexpr int maxstarts = 100000;

struct MultiStartSettings {
    int starts = 1;  // the usual start and starts - 1 spread ones; 1 ... maxstarts
    // Probes: a spread fit first runs at most this many steps, Gauss-Newton ones only
    // (FitOptions::fullnewton off); of those it leaves unfinished, the one lowest (if
    // below every converged fit) runs on with options, and so does the fit kept when it
    // is a probe. Far starts spend most of their time creeping, with costly full second
    // derivatives, into a minimum that is clearly not the lowest long before; this
    // keeps the search's time near that of its shortest fits. 0: every spread fit runs
    // with options.
    int probe = 0;
    int threads = 0;  // at most this many fits at once; 0: the machine's cores
    // Per parameter, where its spread starts lie when a side of its bounds is open:
    // empty, or one entry per parameter (an open side of an entry: the parameter
    // keeps its start value unless its bounds close that side).
    std::vector<ParamLimit> ranges;
};

// Two minima whose chi-squares differ by less than this are taken for one:
// max(0.01, 1e-6 chi-square). Repeated fits into the same minimum agree to about its
// edm (below 1e-7 x chi-square at the default tolerance, and the final undamped step
// takes it far lower), and a hundredth is a hundredth of the rise of one standard
// error: two minima closer than that are one answer, whichever is called the lowest.
double minimumtolerance(double chisquare);

// What a search found.
struct MinimaFound {
    int starts = 1;     // starts run (the usual one included)
    int beststart = 0;  // the start the kept fit came from (0: the usual one)
    // The chi-square of each distinct minimum reached by a converged fit, ascending;
    // the first is the kept fit's when it converged. Empty when none converged.
    std::vector<double> chisquares;
};

// The spread starts (count of them, each of start's size) under options.limits
// (empty: every parameter open) and settings.ranges; fewer (none) when no parameter
// can be moved.
std::vector<std::vector<double>> spreadstarts(std::span<const double> start,
                                              const FitOptions& options,
                                              std::span<const ParamLimit> ranges, int count);

// A copy of the problem for another thread: the same chi-square. Each thread of the
// search makes its own as it begins, several at once and while the calling problem is
// being fitted, so the maker must not read that problem: it copies one that nothing
// changes (a copy taken before the search, say).
using ProblemMaker = std::function<std::unique_ptr<ResidualProblem>()>;

// The maker of copies of problem (a ResidualProblem that can be copied) for a search of
// starts starts: it copies a copy taken here, which nothing changes; none is taken for
// a search of one start, which makes no copies.
template <class Problem>
ProblemMaker copiesof(const Problem& problem, int starts) {
    std::shared_ptr<const Problem> pristine;
    if (starts > 1) pristine = std::make_shared<const Problem>(problem);
    return [pristine] { return std::make_unique<Problem>(*pristine); };
}

// Fits from start and from settings.starts - 1 spread starts; returns the fit kept
// (above) and fills found. The usual start runs on problem, on the calling thread,
// with onstep (may be empty) seeing its steps; the others on problems from another.
// A start outside the limits, or not finite, fails as lmfit fails on it (the search is
// then not run). An exception of a fit or of a copy (no memory) leaves once every thread
// has stopped.
FitResult multistart(ResidualProblem& problem, const ProblemMaker& another,
                     std::span<const double> start, const FitOptions& options,
                     const MultiStartSettings& settings, const FitObserver& onstep,
                     MinimaFound& found);

}  // namespace numerics
