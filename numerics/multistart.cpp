#include "numerics/multistart.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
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
    sobol.discard(moved.size());  // the lowest corner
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

FitResult multistart(ResidualProblem& problem, const ProblemMaker& another,
                     std::span<const double> start, const FitOptions& options,
                     const MultiStartSettings& settings, const FitObserver& onstep,
                     MinimaFound& found) {
    found = MinimaFound{};
    FitResult usual;
    std::vector<std::vector<double>> spread;
    if (settings.starts > 1 && !checklimits(options.limits, start))
        spread =
            spreadstarts(start, options, settings.ranges, std::min(settings.starts, maxstarts) - 1);
    std::vector<FitResult> results(spread.size());

    // The calling thread fits the usual start first, then joins the workers on the
    // spread ones, taken in turn from a shared counter.
    int threads = settings.threads > 0 ? settings.threads
                                       : int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min(threads, int(spread.size()) + 1);
    std::vector<std::unique_ptr<ResidualProblem>> copies;
    for (int t = 1; t < threads; ++t) copies.push_back(another());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex m;
    const auto work = [&](ResidualProblem& p) {
        try {
            for (;;) {
                if (failed) return;
                const std::size_t k = next.fetch_add(1);
                if (k >= spread.size()) return;
                results[k] = lmfit(p, spread[k], options, {});
            }
        } catch (...) {
            failed = true;
            std::lock_guard<std::mutex> lock(m);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    try {
        for (std::unique_ptr<ResidualProblem>& p : copies) pool.emplace_back(work, std::ref(*p));
    } catch (const std::system_error&) {
        // Fewer threads than asked: the others take the starts, with the same results.
    }
    try {
        usual = lmfit(problem, start, options, onstep);
    } catch (...) {
        failed = true;
        std::lock_guard<std::mutex> lock(m);
        if (!failure) failure = std::current_exception();
    }
    work(problem);
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);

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
