#include "viewer/objective.h"

#include <cmath>

namespace viewer {

PullCounts histlas{};
PullCounts histfwd{};

int pullcounter(double r) {
    const double k = std::floor(2.0 * r + 10.0);
    if (std::isnan(k)) return -1;
    if (k < 0.0) return 0;
    if (k > 19.0) return 19;
    return int(k);
}

bool binselected(const datafiles::Bin& b, int gevc, int sign, int selector) {
    if (b.gevc != gevc || b.sign != sign) return false;
    if (selector == 1) return 0.3 < b.thmin;
    if (selector == 2) return b.thmin < 0.3;
    return true;
}

int countselected(const datafiles::BinList& bins, int gevc, int sign, int selector) {
    int n = 0;
    for (const datafiles::Bin& b : bins.items()) n += binselected(b, gevc, sign, selector) ? 1 : 0;
    return n;
}

namespace {

void countpull(int selector, double r) {
    if (selector != 1 && selector != 2) return;
    const int k = pullcounter(r);
    if (k < 0) return;
    (selector == 1 ? histlas : histfwd)[std::size_t(k)] += 1;
}

// Makes ctx.cache describe the current selection: kept when the same bins, in the
// same order and with the same ranges, are selected as last time, rebuilt otherwise.
void refreshcache(FitContext& ctx) {
    FitContext::Cache& cache = ctx.cache;
    const datafiles::BinList& bins = *ctx.bins;
    bool valid = cache.bins == ctx.bins && cache.selector == ctx.selector && cache.gevc == ctx.gevc &&
                 cache.sign == ctx.sign;
    if (valid) {
        std::size_t k = 0;
        for (std::uint32_t i = bins.count; i-- > 0;) {
            const datafiles::Bin& b = bins[i];
            if (!binselected(b, ctx.gevc, ctx.sign, ctx.selector)) continue;
            if (k >= cache.index.size() || cache.index[k] != i || !swgridmatches(cache.grid, k, b)) {
                valid = false;
                break;
            }
            ++k;
        }
        if (k != cache.index.size()) valid = false;
    }
    if (valid) return;

    cache.index.clear();
    std::vector<const datafiles::Bin*> selected;
    for (std::uint32_t i = bins.count; i-- > 0;) {
        if (!binselected(bins[i], ctx.gevc, ctx.sign, ctx.selector)) continue;
        cache.index.push_back(i);
        selected.push_back(&bins[i]);
    }
    swgridbuild(cache.grid, selected, ctx.gevc);
    cache.averages.assign(selected.size(), 0.0);
    cache.bins = ctx.bins;
    cache.selector = ctx.selector;
    cache.gevc = ctx.gevc;
    cache.sign = ctx.sign;
}

}  // namespace

double chisquaredirect(FitContext& ctx, const double* c) {
    double sum = 0.0;
    int n = 0;
    if (ctx.bins && ctx.model) {
        const datafiles::BinList& bins = *ctx.bins;
        for (std::uint32_t i = bins.count; i-- > 0;) {
            const datafiles::Bin& b = bins[i];
            if (!binselected(b, ctx.gevc, ctx.sign, ctx.selector)) continue;
            const double t = binaverage(b, ctx.model, c, ctx.gevc);
            const double r = (b.w - t) / b.e;
            countpull(ctx.selector, r);
            sum += r * r;
            ++n;
        }
    }
    ctx.nbins = n;
    return sum;
}

double chisquare(const double* c, numerics::Minimiser& m) {
    auto* ctx = static_cast<FitContext*>(m.userdata);
    if (!ctx) return 0.0;
    if (!ctx->bins || !ctx->model || ctx->model != swmodel) return chisquaredirect(*ctx, c);

    refreshcache(*ctx);
    FitContext::Cache& cache = ctx->cache;
    swgridaverages(cache.grid, c, cache.averages.data());
    const datafiles::BinList& bins = *ctx->bins;
    double sum = 0.0;
    int n = 0;
    for (std::size_t k = 0; k < cache.index.size(); ++k) {
        const datafiles::Bin& b = bins[cache.index[k]];
        const double r = (b.w - cache.averages[k]) / b.e;
        countpull(ctx->selector, r);
        sum += r * r;
        ++n;
    }
    ctx->nbins = n;
    return sum;
}

void fitsetup(numerics::Minimiser& fit, FitContext& ctx) {
    numerics::minimiserinit(fit, datafiles::nmodelparams, chisquare, numerics::numgradient, nullptr, &ctx,
                            nullptr, nullptr);
}

}  // namespace viewer
