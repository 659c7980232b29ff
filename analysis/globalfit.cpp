#include "analysis/globalfit.h"

#include <algorithm>
#include <cmath>

#include "analysis/model.h"
#include "analysis/paramlimits.h"
#include "analysis/profilefit.h"
#include "analysis/yield.h"
#include "foundation/workshare.h"

namespace analysis {

namespace {

constexpr int nc = datafiles::nmodelparams;

bool haspenalty(const GlobalSet& s) {
    return s.normsigma && std::isfinite(*s.normsigma);
}

}  // namespace

// One call's job, read by the ranges on both threads; each range writes the entries
// of its own sets only.
struct GlobalProblem::Job {
    GlobalProblem* problem;
    const double* x;
    double* r;  // jacobian: the residuals and Jacobian of the whole problem
    double* J;
};

GlobalProblem::GlobalProblem(std::vector<GlobalSet> sets) : sets_(std::move(sets)) {
    for (const GlobalSet& s : sets_) {
        factorindex_.push_back(s.normsigma ? nc + nfactors_++ : -1);
        firstrow_.push_back(residuals_);
        residuals_ += s.problem.residuals();
        work_.J.emplace_back(std::size_t(s.problem.residuals()) * nc);
    }
    for (const GlobalSet& s : sets_) npenalties_ += haspenalty(s) ? 1 : 0;
    residuals_ += npenalties_;
    work_.c.resize(sets_.size());
    work_.chisquare.resize(sets_.size());
}

void GlobalProblem::setparams(std::size_t k, const double* x) {
    datafiles::ModelParams& c = work_.c[k];
    std::copy_n(x, nc, c.begin());
    const int f = factorindex_[k];
    if (f >= 0) c[0] = x[0] * x[f];
}

void GlobalProblem::chisquarerange(const void* arg, std::size_t begin, std::size_t end) {
    const Job& job = *static_cast<const Job*>(arg);
    GlobalProblem& p = *job.problem;
    for (std::size_t k = begin; k < end; ++k) {
        p.setparams(k, job.x);
        p.work_.chisquare[k] = p.sets_[k].problem.chisquare(p.work_.c[k].data());
    }
}

void GlobalProblem::jacobianrange(const void* arg, std::size_t begin, std::size_t end) {
    const Job& job = *static_cast<const Job*>(arg);
    GlobalProblem& p = *job.problem;
    const std::size_t m = std::size_t(p.residuals_);
    for (std::size_t k = begin; k < end; ++k) {
        p.setparams(k, job.x);
        DataSetProblem& set = p.sets_[k].problem;
        const std::size_t mk = std::size_t(set.residuals());
        const std::size_t row = std::size_t(p.firstrow_[k]);
        double* Jk = p.work_.J[k].data();
        set.jacobian(p.work_.c[k].data(), job.r + row, Jk);
        double* out = job.J + row;
        for (std::size_t j = 1; j < std::size_t(nc); ++j) std::copy_n(Jk + j * mk, mk, out + j * m);
        const int f = p.factorindex_[k];
        if (f < 0) {
            std::copy_n(Jk, mk, out);
            continue;
        }
        const double c1 = job.x[0], s = job.x[f];
        for (std::size_t i = 0; i < mk; ++i) {
            out[i] = s * Jk[i];
            out[i + std::size_t(f) * m] = c1 * Jk[i];
        }
    }
}

double GlobalProblem::chisquare(const double* x) {
    const Job job{this, x, nullptr, nullptr};
    foundation::workshare(chisquarerange, &job, sets_.size(), 1);
    double sum = 0.0;
    for (double s : work_.chisquare) sum += s;
    for (std::size_t k = 0; k < sets_.size(); ++k) {
        if (!haspenalty(sets_[k])) continue;
        const double pull = (x[factorindex_[k]] - 1.0) / *sets_[k].normsigma;
        sum += pull * pull;
    }
    return sum;
}

void GlobalProblem::residualsrange(const void* arg, std::size_t begin, std::size_t end) {
    const Job& job = *static_cast<const Job*>(arg);
    GlobalProblem& p = *job.problem;
    for (std::size_t k = begin; k < end; ++k) {
        p.setparams(k, job.x);
        p.sets_[k].problem.residualsat(p.work_.c[k].data(), job.r + p.firstrow_[k]);
    }
}

void GlobalProblem::penalties(const double* x, double* r, double* J) const {
    const std::size_t m = std::size_t(residuals_);
    std::size_t row = m - std::size_t(npenalties_);
    for (std::size_t k = 0; k < sets_.size(); ++k) {
        if (!haspenalty(sets_[k])) continue;
        const int f = factorindex_[k];
        const double sigma = *sets_[k].normsigma;
        r[row] = (x[f] - 1.0) / sigma;
        if (J) J[row + std::size_t(f) * m] = 1.0 / sigma;
        ++row;
    }
}

void GlobalProblem::jacobian(const double* x, double* r, double* J) {
    const std::size_t m = std::size_t(residuals_);
    std::fill(J, J + m * std::size_t(parameters()), 0.0);
    const Job job{this, x, r, J};
    foundation::workshare(jacobianrange, &job, sets_.size(), 1);
    penalties(x, r, J);
}

void GlobalProblem::residualsat(const double* x, double* r) {
    const Job job{this, x, r, nullptr};
    foundation::workshare(residualsrange, &job, sets_.size(), 1);
    penalties(x, r, nullptr);
}

std::vector<double> GlobalProblem::setchisquares(const double* x) {
    chisquare(x);
    return work_.chisquare;
}

std::vector<double> GlobalProblem::startvector(const datafiles::ModelParams& c) const {
    std::vector<double> x(c.begin(), c.end());
    x.resize(std::size_t(parameters()), 1.0);
    return x;
}

std::optional<std::string> globalproblemcheck(const std::vector<GlobalSet>& sets) {
    if (sets.empty()) return "a global fit needs at least one data set";
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const GlobalSet& s = sets[k];
        const std::string name = datafiles::datasetlabel(s.problem.set());
        if (s.problem.residuals() == 0) return "the data set " + name + " has no bins";
        if (s.normsigma && !(*s.normsigma > 0.0))
            return "the normalisation error of " + name + " is not a positive number";
        for (std::size_t j = 0; j < k; ++j)
            if (sets[j].problem.set() == s.problem.set())
                return "the data set " + name + " is given twice";
    }
    const bool allfree = std::all_of(
        sets.begin(), sets.end(), [](const GlobalSet& s) { return s.normsigma && !haspenalty(s); });
    if (allfree)
        return "every data set has a free normalisation factor, so c1 and the factors "
               "cannot be told apart: give one set a normalisation error, or none";
    return std::nullopt;
}

datafiles::ModelParams GlobalFit::params() const {
    datafiles::ModelParams c{};
    std::copy_n(solver.params.begin(), std::min(c.size(), solver.params.size()), c.begin());
    return c;
}

std::optional<std::size_t> beststart(GlobalProblem& problem,
                                     const std::vector<datafiles::ModelParams>& starts) {
    std::optional<std::size_t> best;
    double lowest = 0.0;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::vector<double> x = problem.startvector(starts[k]);
        const double chisquare = problem.chisquare(x.data());
        if (std::isfinite(chisquare) && (!best || chisquare < lowest)) {
            best = k;
            lowest = chisquare;
        }
    }
    return best;
}

GlobalFit fitglobal(GlobalProblem& problem, const datafiles::ModelParams& start,
                    const GlobalSettings& settings, const numerics::FitObserver& onstep) {
    return fitglobal(problem, problem.startvector(start), settings, onstep);
}

GlobalFit fitglobal(GlobalProblem& problem, std::span<const double> x0,
                    const GlobalSettings& settings, const numerics::FitObserver& onstep) {
    GlobalFit fit;
    std::copy_n(x0.begin(), fit.start.size(), fit.start.begin());
    fit.startchisquare = problem.chisquare(x0.data());
    const numerics::FitOptions options = globaloptions(problem, settings);
    numerics::MultiStartSettings search;
    search.starts = settings.starts;
    search.threads = settings.threads;
    search.probe = settings.probe;
    search.ranges = plausibleranges();
    search.ranges.resize(std::size_t(problem.parameters()));  // the factors: from 1
    const numerics::ProblemMaker another = numerics::copiesof(problem, settings.starts);
    fit.solver = numerics::multistart(problem, another, x0, options, search, onstep, fit.minima);
    if (fit.solver.converged())
        numerics::fiterrors(problem, fit.solver);
    else if (fit.solver.warning.empty())  // errors away from the minimum would mislead
        fit.solver.warning = std::string("the fit did not converge (") +
                             numerics::fitstatustext(fit.solver.status) + ")";
    numerics::FitResult& s = fit.solver;
    // The penalties are constraints, not bins: ndf = bins - fitted parameters.
    s.ndf -= problem.penalties();
    s.pvalue = numerics::chisquarepvalue(s.chisquare, s.ndf);
    if (settings.scaleerrors && s.haserrors && s.ndf > 0 && s.chisquare > s.ndf) {
        fit.errorscale = std::sqrt(s.chisquare / s.ndf);
        for (double& e : s.errors) e *= fit.errorscale;
        const double variance = fit.errorscale * fit.errorscale;
        for (int i = 0; i < s.covariance.rows(); ++i)
            for (int j = 0; j < s.covariance.columns(); ++j) s.covariance[i][j] *= variance;
    }
    const std::vector<double> chisquares = problem.setchisquares(s.params.data());
    for (std::size_t k = 0; k < problem.sets().size(); ++k) {
        const GlobalSet& set = problem.sets()[k];
        GlobalSetResult r;
        r.set = set.problem.set();
        r.bins = set.problem.residuals();
        r.chisquare = chisquares[k];
        r.normsigma = set.normsigma;
        const int f = problem.factorindex(k);
        r.factorindex = f;
        if (f >= 0) {
            r.factor = s.params[std::size_t(f)];
            if (haspenalty(set)) r.pull = (r.factor - 1.0) / *set.normsigma;
            if (s.haserrors) r.factorerror = s.errors[std::size_t(f)];
        }
        fit.sets.push_back(r);
    }
    return fit;
}

BeamYield globalyield(const GlobalFit& fit, double beam, const numerics::Matrix& probmap, double dz,
                      double dt, double length) {
    BeamYield y;
    y.beam = beam;
    const datafiles::ModelParams c = fit.params();
    y.value = fityieldat(swmodel, c.data(), beam, probmap, dz, dt, length);
    std::vector<double> gradient(fit.solver.params.size(), 0.0);
    fityieldgradientat(c.data(), beam, probmap, dz, dt, length, gradient.data());
    y.error = numerics::propagatederror(gradient, fit.solver);
    const auto [low, high] = fittedmomenta(fit);
    y.extrapolated = beam < double(low) || beam > double(high);
    return y;
}

std::pair<int, int> fittedmomenta(const GlobalFit& fit) {
    std::pair<int, int> range{0, 0};
    for (std::size_t k = 0; k < fit.sets.size(); ++k) {
        const int gevc = fit.sets[k].set.gevc;
        if (k == 0 || gevc < range.first) range.first = gevc;
        if (k == 0 || gevc > range.second) range.second = gevc;
    }
    return range;
}

}  // namespace analysis
