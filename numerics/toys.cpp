#include "numerics/toys.h"

#include <Random123/philox.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <boost/math/special_functions/erf.hpp>

#include "numerics/profile.h"

namespace numerics {

namespace {

// The uniform number in (0, 1) of the top 53 bits of (high, low).
double uniform(std::uint32_t high, std::uint32_t low) {
    const std::uint64_t bits = ((std::uint64_t(high) << 32) | low) >> 11;
    return (double(bits) + 0.5) * 0x1p-53;
}

// One toy's outcome, kept until it is added up.
struct Toy {
    bool converged = false;
    std::vector<double> params, errors;
    // Per parameter: the profile interval holds the truth (-1: not known).
    std::vector<signed char> profilecovers;
};

Toy onetoy(ResidualProblem& base, const std::vector<double>& rtruth, const FitOptions& options,
           const FitResult& truth, const ToySettings& s, std::uint64_t k) {
    ShiftedProblem problem(base, toyoffsets(rtruth, s.seed, k));
    FitResult f = lmfit(problem, truth.params, options, {});
    Toy t;
    t.converged = f.converged();
    if (!t.converged) return t;
    fiterrors(problem, f);
    t.params = f.params;
    if (f.haserrors) t.errors = f.errors;
    if (!s.profile || !f.haserrors) return t;
    const Intervals iv = profileintervals(problem, options, f, s.delta);
    t.profilecovers.assign(truth.params.size(), -1);
    for (const ProfileInterval& p : iv.intervals) {
        const std::size_t i = std::size_t(p.parameter);
        // A side at a limit reaches the limit; one without a rise, without end.
        const auto reach = [](const Crossing& c) -> std::optional<double> {
            if (c.status == SideStatus::found || c.status == SideStatus::atlimit) return c.t;
            if (c.status == SideStatus::norise) return c.t > 0 ? INFINITY : -INFINITY;
            return std::nullopt;
        };
        const std::optional<double> lo = reach(p.lower), hi = reach(p.upper);
        if (!lo || !hi) continue;
        const double offset = truth.params[i] - iv.minimum.params[i];
        t.profilecovers[i] = offset >= *lo && offset <= *hi ? 1 : 0;
    }
    return t;
}

// The sums over the toys of one parameter, taken in toy order.
struct Sums {
    int covered = 0, profilecovered = 0;
    double mean = 0.0, squares = 0.0;  // of the pulls so far; squares about the mean
};

void add(ToyParameter& p, Sums& sums, const Toy& t, std::size_t i) {
    if (!t.converged || t.errors.empty() || !(t.errors[i] > 0.0)) return;
    const double pull = (t.params[i] - p.truth) / t.errors[i];
    ++p.used;
    // Welford's update: no sum of squares of large numbers to cancel.
    const double step = pull - sums.mean;
    sums.mean += step / p.used;
    sums.squares += step * (pull - sums.mean);
    sums.covered += std::fabs(pull) <= 1.0 ? 1 : 0;
    const double lo = -ToyParameter::pullrange,
                 width = 2.0 * ToyParameter::pullrange / ToyParameter::pullbins;
    if (!std::isfinite(pull))
        ++p.pullsnotnumbers;
    else if (pull < lo)
        ++p.pullsbelow;
    else if (pull >= -lo)
        ++p.pullsabove;
    else  // rounding can put a pull just below the top into the bin past the last
        p.pullcounts[std::size_t(
            std::min(ToyParameter::pullbins - 1, int(std::floor((pull - lo) / width))))] += 1.0;
    if (i < t.profilecovers.size() && t.profilecovers[i] >= 0) {
        ++p.profileused;
        sums.profilecovered += t.profilecovers[i];
    }
}

void finish(ToyParameter& p, const Sums& sums) {
    if (p.used > 0) {
        p.pullmean = sums.mean;
        p.coverage = double(sums.covered) / p.used;
        p.coverageerror = std::sqrt(p.coverage * (1.0 - p.coverage) / p.used);
    }
    if (p.used > 1) {
        p.pullwidth = std::sqrt(sums.squares / (p.used - 1));
        p.pullmeanerror = p.pullwidth / std::sqrt(double(p.used));
        p.pullwidtherror = p.pullwidth / std::sqrt(2.0 * (p.used - 1));
    }
    if (p.profileused > 0) {
        p.profilecoverage = double(sums.profilecovered) / p.profileused;
        p.profilecoverageerror =
            std::sqrt(p.profilecoverage * (1.0 - p.profilecoverage) / p.profileused);
    }
}

}  // namespace

double toydeviate(std::uint64_t seed, std::uint64_t toy, std::uint64_t i) {
    const r123::Philox4x32 philox;
    const std::uint64_t pair = i / 2;
    const r123::Philox4x32::ctr_type counter = {{std::uint32_t(pair), std::uint32_t(pair >> 32),
                                                 std::uint32_t(toy), std::uint32_t(toy >> 32)}};
    const r123::Philox4x32::key_type key = {{std::uint32_t(seed), std::uint32_t(seed >> 32)}};
    const r123::Philox4x32::ctr_type out = philox(counter, key);
    const double u = i % 2 == 0 ? uniform(out.v[0], out.v[1]) : uniform(out.v[2], out.v[3]);
    return -std::sqrt(2.0) * boost::math::erfc_inv(2.0 * u);
}

std::vector<double> toyoffsets(const std::vector<double>& rtruth, std::uint64_t seed,
                               std::uint64_t toy) {
    std::vector<double> offsets(rtruth.size());
    for (std::size_t i = 0; i < offsets.size(); ++i)
        offsets[i] = rtruth[i] - toydeviate(seed, toy, i);
    return offsets;
}

ShiftedProblem::ShiftedProblem(ResidualProblem& base, std::vector<double> offsets)
    : base_(base), offsets_(std::move(offsets)), work_(offsets_.size()) {}

double ShiftedProblem::chisquare(const double* x) {
    residualsat(x, work_.data());
    double sum = 0.0;
    for (double r : work_) sum += r * r;
    return sum;
}

void ShiftedProblem::jacobian(const double* x, double* r, double* J) {
    base_.jacobian(x, r, J);
    for (std::size_t i = 0; i < offsets_.size(); ++i) r[i] -= offsets_[i];
}

void ShiftedProblem::residualsat(const double* x, double* r) {
    base_.residualsat(x, r);
    for (std::size_t i = 0; i < offsets_.size(); ++i) r[i] -= offsets_[i];
}

ToyRun runtoys(std::vector<std::unique_ptr<ResidualProblem>>& problems, const FitOptions& options,
               const FitResult& truth, const ToySettings& settings,
               const std::function<void(int done)>& progress, const std::function<bool()>& stop) {
    ToyRun run;
    run.requested = settings.toys;
    std::vector<double> rtruth(std::size_t(problems.front()->residuals()));
    problems.front()->residualsat(truth.params.data(), rtruth.data());
    const std::size_t n = truth.params.size();
    run.params.assign(n, ToyParameter{});
    for (std::size_t i = 0; i < n; ++i) run.params[i].truth = truth.params[i];
    std::vector<Sums> sums(n);

    // Toy k waits in slot k % window until the calling thread takes it; a thread
    // that is a window ahead of the first toy not taken yet waits before it starts.
    const int window = 16 * int(problems.size());
    std::vector<std::optional<Toy>> slots(static_cast<std::size_t>(window));
    std::mutex m;
    std::condition_variable filled, freed;
    int taken = 0, active = int(problems.size());
    std::exception_ptr failure;
    std::atomic<int> next{0};
    std::atomic<bool> stopped{false};
    const auto work = [&](ResidualProblem& problem) {
        try {
            for (;;) {
                if (stop && stop()) stopped = true;
                if (stopped) break;
                const int k = next.fetch_add(1);
                if (k >= settings.toys) break;
                {
                    std::unique_lock<std::mutex> lock(m);
                    freed.wait(lock, [&] { return k < taken + window || failure; });
                    if (failure) break;
                }
                Toy t = onetoy(problem, rtruth, options, truth, settings, std::uint64_t(k));
                std::lock_guard<std::mutex> lock(m);
                slots[std::size_t(k % window)] = std::move(t);
                filled.notify_one();
            }
        } catch (...) {
            stopped = true;
            std::lock_guard<std::mutex> lock(m);
            if (!failure) failure = std::current_exception();
            freed.notify_all();
        }
        std::lock_guard<std::mutex> lock(m);
        --active;
        filled.notify_one();
    };
    std::vector<std::thread> threads;
    try {
        for (std::unique_ptr<ResidualProblem>& p : problems)
            threads.emplace_back(work, std::ref(*p));
    } catch (const std::system_error& e) {
        // A thread that cannot be started ends the run: those that run stop at their
        // next toy, or at once when they wait for room in the window.
        stopped = true;
        std::lock_guard<std::mutex> lock(m);
        failure = std::make_exception_ptr(
            std::system_error(e.code(), "cannot start the threads of the toys"));
        freed.notify_all();
    }
    // The calling thread adds the toys up in order, and reports every tenth of a second.
    auto report = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
        std::optional<Toy>& slot = slots[std::size_t(taken % window)];
        if (slot) {
            const Toy t = std::move(*slot);
            slot.reset();
            ++taken;
            lock.unlock();
            freed.notify_all();
            run.failed += t.converged ? 0 : 1;
            for (std::size_t i = 0; i < n; ++i) add(run.params[i], sums[i], t, i);
            lock.lock();
            continue;
        }
        if (active == 0 || failure) break;
        filled.wait_for(lock, std::chrono::milliseconds(100));
        if (progress && std::chrono::steady_clock::now() > report) {
            const int done = taken;
            lock.unlock();
            progress(done);
            report = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            lock.lock();
        }
    }
    lock.unlock();
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
    run.done = taken;
    run.stopped = run.done < settings.toys;
    if (progress) progress(run.done);
    for (std::size_t i = 0; i < n; ++i) finish(run.params[i], sums[i]);
    return run;
}

}  // namespace numerics
