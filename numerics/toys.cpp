#include "numerics/toys.h"

#include <Random123/philox.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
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

// One toy's outcome, kept at its index.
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

void summarise(ToyRun& run, const std::vector<Toy>& toys, const FitResult& truth) {
    const std::size_t n = truth.params.size();
    run.params.assign(n, ToyParameter{});
    for (std::size_t i = 0; i < n; ++i) {
        ToyParameter& p = run.params[i];
        p.truth = truth.params[i];
        int covered = 0, profilecovered = 0;
        for (int k = 0; k < run.done; ++k) {
            const Toy& t = toys[std::size_t(k)];
            if (!t.converged || t.errors.empty() || !(t.errors[i] > 0.0)) continue;
            const double pull = (t.params[i] - p.truth) / t.errors[i];
            p.pulls.push_back(pull);
            covered += std::fabs(pull) <= 1.0 ? 1 : 0;
            if (i < t.profilecovers.size() && t.profilecovers[i] >= 0) {
                ++p.profileused;
                profilecovered += t.profilecovers[i];
            }
        }
        p.used = int(p.pulls.size());
        if (p.used > 0) {
            double sum = 0.0;
            for (double x : p.pulls) sum += x;
            p.pullmean = sum / p.used;
            p.coverage = double(covered) / p.used;
            p.coverageerror = std::sqrt(p.coverage * (1.0 - p.coverage) / p.used);
        }
        if (p.used > 1) {
            double squares = 0.0;
            for (double x : p.pulls) squares += (x - p.pullmean) * (x - p.pullmean);
            p.pullwidth = std::sqrt(squares / (p.used - 1));
            p.pullmeanerror = p.pullwidth / std::sqrt(double(p.used));
            p.pullwidtherror = p.pullwidth / std::sqrt(2.0 * (p.used - 1));
        }
        if (p.profileused > 0) {
            p.profilecoverage = double(profilecovered) / p.profileused;
            p.profilecoverageerror =
                std::sqrt(p.profilecoverage * (1.0 - p.profilecoverage) / p.profileused);
        }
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
    std::vector<Toy> toys(std::size_t(std::max(settings.toys, 0)));
    std::atomic<int> next{0}, finished{0}, active{int(problems.size())};
    std::atomic<bool> stopped{false};
    const auto work = [&](ResidualProblem& problem) {
        for (;;) {
            if (stop && stop()) stopped = true;
            if (stopped) break;
            const int k = next.fetch_add(1);
            if (k >= settings.toys) break;
            toys[std::size_t(k)] =
                onetoy(problem, rtruth, options, truth, settings, std::uint64_t(k));
            ++finished;
        }
        --active;
    };
    std::vector<std::thread> threads;
    for (std::unique_ptr<ResidualProblem>& p : problems) threads.emplace_back(work, std::ref(*p));
    // The calling thread only watches, and reports every tenth of a second.
    for (int tick = 0; active > 0; ++tick) {
        if (progress && tick % 10 == 0) progress(finished);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (std::thread& t : threads) t.join();
    run.done = std::min(next.load(), settings.toys);
    run.stopped = run.done < settings.toys;
    if (progress) progress(run.done);
    for (int k = 0; k < run.done; ++k) run.failed += toys[std::size_t(k)].converged ? 0 : 1;
    summarise(run, toys, truth);
    return run;
}

}  // namespace numerics
