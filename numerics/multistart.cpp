#include "numerics/multistart.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include <boost/random/sobol.hpp>

namespace numerics {

namespace {

// The range the spread starts of parameter i cover; none (lower > upper) when it keeps
// its start value.
ParamLimit spreadrange(const FitOptions& options, std::span<const ParamLimit> ranges,
                       std::size_t i) {
    ParamLimit box;  // open both sides
    if (!options.limits.empty()) box = options.limits[i];
    ParamLimit none;
    none.lower = 1.0;
    none.upper = 0.0;
    if (box.fixed || box.lower == box.upper) return none;
    ParamLimit r = box;
    if (!std::isfinite(r.lower) || !std::isfinite(r.upper)) {
        if (ranges.empty()) return none;
        const ParamLimit& p = ranges[i];
        if (!std::isfinite(r.lower)) r.lower = std::min(p.lower, r.upper);
        if (!std::isfinite(r.upper)) r.upper = std::max(p.upper, r.lower);
    }
    if (!std::isfinite(r.lower) || !std::isfinite(r.upper) || !(r.lower < r.upper)) return none;
    return r;
}

// Is the result a minimum to count: converged, with a finite chi-square.
bool counts(const FitResult& r) {
    return r.converged() && std::isfinite(r.chisquare);
}

}  // namespace

double minimumtolerance(double chisquare) {
    return std::max(0.01, 1e-6 * std::fabs(chisquare));
}

std::vector<std::vector<double>> spreadstarts(std::span<const double> start,
                                              const FitOptions& options,
                                              std::span<const ParamLimit> ranges, int count) {
    std::vector<std::size_t> moved;
    std::vector<ParamLimit> range;
    for (std::size_t i = 0; i < start.size(); ++i) {
        const ParamLimit r = spreadrange(options, ranges, i);
        if (r.lower > r.upper) continue;
        moved.push_back(i);
        range.push_back(r);
    }
    std::vector<std::vector<double>> out;
    if (moved.empty() || count < 1) return out;
    boost::random::sobol sobol(moved.size());
    constexpr double scale = 0x1p-64;
    for (int k = 0; k < count; ++k) {
        std::vector<double> x(start.begin(), start.end());
        for (std::size_t j = 0; j < moved.size(); ++j) {
            const double u = double(sobol()) * scale;  // [0, 1]
            const ParamLimit& r = range[j];
            x[moved[j]] = std::clamp(r.lower + u * (r.upper - r.lower), r.lower, r.upper);
        }
        out.push_back(std::move(x));
    }
    return out;
}

namespace {

// Runs task(problem, k) for every k of [0, n), taken in turn by the calling thread (on
// own, after first, which may be empty) and up to helpers further threads, each on a
// problem of its own that it makes with another as it begins: the copies are made
// side by side instead of one after another before the usual start can begin. An
// exception of a task or of a copy ends the loop and leaves once every thread has
// stopped.
void sharedloop(ResidualProblem& own, const ProblemMaker& another, int helpers, std::size_t n,
                const std::function<void(ResidualProblem&, std::size_t)>& task,
                const std::function<void()>& first) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex m;
    // fn is called as it is: wrapping it in a std::function could allocate, and fail,
    // outside the try block on a thread of its own, which ends the program.
    const auto guarded = [&](auto&& fn) {
        try {
            fn();
        } catch (...) {
            failed = true;
            std::lock_guard<std::mutex> lock(m);
            if (!failure) failure = std::current_exception();
        }
    };
    const auto work = [&](ResidualProblem& p) {
        for (;;) {
            if (failed) return;
            const std::size_t k = next.fetch_add(1);
            if (k >= n) return;
            task(p, k);
        }
    };
    const auto helper = [&] {
        guarded([&] {
            const std::unique_ptr<ResidualProblem> copy = another();
            work(*copy);
        });
    };
    std::vector<std::thread> pool;
    try {
        for (int t = 0; t < helpers && std::size_t(t) < n; ++t) pool.emplace_back(helper);
    } catch (const std::system_error&) {
        // Fewer threads than asked: the others take the tasks, with the same results.
    } catch (const std::bad_alloc&) {
        // The same when there is no memory for another thread or its place in the
        // pool; leaving here instead would destroy the threads started while they run.
    }
    if (first) guarded(first);
    guarded([&] { work(own); });
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

FitResult multistart(ResidualProblem& problem, const ProblemMaker& another,
                     std::span<const double> start, const FitOptions& options,
                     const MultiStartSettings& settings, const FitObserver& onstep,
                     MinimaFound& found) {
    found = MinimaFound{};
    FitResult usual;
    std::vector<std::vector<double>> spread;
    const int wanted = std::min(std::max(settings.starts, 1), maxstarts) - 1;
    // A start the fit refuses, or one that is not a finite number, is not searched
    // from either: its failure is the answer.
    const bool finite =
        std::all_of(start.begin(), start.end(), [](double x) { return std::isfinite(x); });
    if (wanted > 0 && finite && (options.limits.empty() || !checklimits(options.limits, start)))
        spread = spreadstarts(start, options, settings.ranges, wanted);

    int threads = settings.threads > 0 ? settings.threads
                                       : int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min(threads, int(spread.size()) + 1);

    // The calling thread fits the usual start first, then joins the others on the
    // spread ones, each of those probed: at most settings.probe steps.
    FitOptions probing = options;
    if (settings.probe > 0) {
        probing.iterations = std::min(options.iterations, settings.probe);
        probing.fullnewton = false;
    }
    std::vector<FitResult> results(spread.size());
    sharedloop(
        problem, another, threads - 1, spread.size(),
        [&](ResidualProblem& p, std::size_t k) { results[k] = lmfit(p, spread[k], probing, {}); },
        [&] { usual = lmfit(problem, start, options, onstep); });

    // The probe that ended lowest without converging goes on, with the steps left, when
    // it lies below every fit that converged: the only one that can still be lowest.
    double lowest = counts(usual) ? usual.chisquare : std::numeric_limits<double>::infinity();
    for (const FitResult& r : results)
        if (counts(r)) lowest = std::min(lowest, r.chisquare);
    std::optional<std::size_t> unfinished;
    for (std::size_t k = 0; k < results.size(); ++k) {
        const FitResult& r = results[k];
        if (r.status == FitStatus::iterationlimit && std::isfinite(r.chisquare) &&
            r.chisquare < lowest - minimumtolerance(lowest) &&
            (!unfinished || r.chisquare < results[*unfinished].chisquare))
            unfinished = k;
    }
    if (unfinished && options.iterations > probing.iterations) {
        FitResult& r = results[*unfinished];
        FitOptions rest = options;
        rest.iterations = options.iterations - r.iterations;
        rest.lambda = r.lambda;
        const int steps = r.iterations;
        r = lmfit(problem, r.params, rest, {});
        r.iterations += steps;
    }

    found.starts = 1 + int(spread.size());
    // The lowest converged fit, the first of equal ones; the usual start's when it is
    // as low within the tolerance.
    const FitResult* best = counts(usual) ? &usual : nullptr;
    int bestindex = 0;
    for (std::size_t k = 0; k < results.size(); ++k)
        if (counts(results[k]) && (!best || results[k].chisquare < best->chisquare)) {
            best = &results[k];
            bestindex = int(k) + 1;
        }
    if (best && bestindex != 0 && counts(usual) &&
        usual.chisquare - best->chisquare <= minimumtolerance(best->chisquare)) {
        best = &usual;
        bestindex = 0;
    }
    // A probe kept ends as a fit of the full options would: on from where it stopped.
    if (bestindex != 0 && settings.probe > 0) {
        FitResult& r = results[std::size_t(bestindex - 1)];
        FitOptions rest = options;
        rest.lambda = r.lambda;
        const int steps = r.iterations;
        if (FitResult on = lmfit(problem, r.params, rest, {}); counts(on)) {
            r = std::move(on);
            r.iterations += steps;
        }
    }
    std::vector<double> chisquares;
    if (counts(usual)) chisquares.push_back(usual.chisquare);
    for (const FitResult& r : results)
        if (counts(r)) chisquares.push_back(r.chisquare);
    std::sort(chisquares.begin(), chisquares.end());
    // Distinct minima: each a tolerance above the last one kept.
    if (best) found.chisquares.push_back(best->chisquare);
    for (double c : chisquares) {
        const double last = found.chisquares.back();
        if (c > last && c - last > minimumtolerance(last)) found.chisquares.push_back(c);
    }
    found.beststart = bestindex;
    return best ? *best : usual;
}

}  // namespace numerics
