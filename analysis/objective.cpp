#include "analysis/objective.h"

#include <bit>
#include <cmath>

namespace analysis {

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
    return datafiles::inset(b, {gevc, sign}) && inregion(b, regionof(selector));
}

int countselected(const datafiles::BinList& bins, int gevc, int sign, int selector) {
    int n = 0;
    for (const datafiles::Bin& b : bins.items()) n += binselected(b, gevc, sign, selector) ? 1 : 0;
    return n;
}

int countselected(const datafiles::BinList& bins, datafiles::DataSetId set, Region region) {
    return countselected(bins, set.gevc, set.sign, selectorof(region));
}

namespace {

// Adds pull r to the result, in the order the bins are walked.
void addpull(ChiSquare& result, double r) {
    const int k = pullcounter(r);
    if (k >= 0) result.pulls[std::size_t(k)] += 1;
    result.sum += r * r;
    ++result.nbins;
}

// The part of a bin: 1 LAS, 2 forward, 0 neither (a bin exactly at the cut).
std::uint8_t partof(const datafiles::Bin& b) {
    return inregion(b, Region::las) ? 1 : inregion(b, Region::forward) ? 2 : 0;
}

bool inpart(std::uint8_t part, int selector) {
    const Region region = regionof(selector);
    return region == Region::both || part == std::uint8_t(selectorof(region));
}

// Makes ctx.cache describe the current data set: kept when the same bins, in the same
// order and with the same ranges, belong to it as last time, rebuilt otherwise.
void refreshcache(FitContext& ctx) {
    FitContext::Cache& cache = ctx.cache;
    const datafiles::BinList& bins = *ctx.bins;
    const std::vector<std::uint32_t> index = datafiles::datasetbins(bins, {ctx.gevc, ctx.sign});
    bool valid = cache.built && cache.bins == ctx.bins && cache.gevc == ctx.gevc &&
                 cache.sign == ctx.sign && cache.index == index;
    for (std::size_t k = 0; valid && k < index.size(); ++k)
        valid = swgridmatches(cache.grid, k, bins[index[k]]);
    if (valid) return;

    cache.index = index;
    cache.part.clear();
    std::vector<const datafiles::Bin*> selected;
    for (std::uint32_t i : index) {
        cache.part.push_back(partof(bins[i]));
        selected.push_back(&bins[i]);
    }
    swgridbuild(cache.grid, selected, ctx.gevc);
    cache.averages.assign(selected.size(), 0.0);
    cache.averagesvalid = false;
    cache.bins = ctx.bins;
    cache.gevc = ctx.gevc;
    cache.sign = ctx.sign;
    cache.built = true;
}

// The model averages of the data set's bins for parameters c, reused when c is the
// same bit for bit as in the last call.
void refreshaverages(FitContext::Cache& cache, const double* c) {
    std::array<std::uint64_t, datafiles::nmodelparams> bits;
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = std::bit_cast<std::uint64_t>(c[i]);
    if (cache.averagesvalid && bits == cache.averagesfor) return;
    swgridaverages(cache.grid, c, cache.averages.data());
    cache.averagesfor = bits;
    cache.averagesvalid = true;
}

}  // namespace

ChiSquare chisquaredirect(const FitContext& ctx, int selector, const double* c) {
    ChiSquare result;
    if (!ctx.bins || !ctx.model) return result;
    const datafiles::BinList& bins = *ctx.bins;
    for (std::uint32_t i : datafiles::datasetbins(bins, {ctx.gevc, ctx.sign})) {
        const datafiles::Bin& b = bins[i];
        if (!inregion(b, regionof(selector))) continue;
        const double t = binaverage(b, ctx.model, c, ctx.gevc);
        addpull(result, (b.w - t) / b.e);
    }
    return result;
}

ChiSquare chisquareof(FitContext& ctx, int selector, const double* c) {
    if (!ctx.bins || !ctx.model || ctx.model != swmodel) return chisquaredirect(ctx, selector, c);

    refreshcache(ctx);
    FitContext::Cache& cache = ctx.cache;
    refreshaverages(cache, c);
    const datafiles::BinList& bins = *ctx.bins;
    ChiSquare result;
    for (std::size_t k = 0; k < cache.index.size(); ++k) {
        if (!inpart(cache.part[k], selector)) continue;
        const datafiles::Bin& b = bins[cache.index[k]];
        addpull(result, (b.w - cache.averages[k]) / b.e);
    }
    return result;
}

double chisquare(const double* c, numerics::Minimiser& m) {
    auto* ctx = static_cast<FitContext*>(m.userdata);
    if (!ctx) return 0.0;
    const ChiSquare result = chisquareof(*ctx, ctx->selector, c);
    ctx->nbins = result.nbins;
    if (ctx->selector == 1 || ctx->selector == 2) {
        PullCounts& counters = ctx->selector == 1 ? histlas : histfwd;
        for (std::size_t k = 0; k < counters.size(); ++k) counters[k] += result.pulls[k];
    }
    return result.sum;
}

void fitsetup(numerics::Minimiser& fit, FitContext& ctx) {
    numerics::minimiserinit(fit, datafiles::nmodelparams, chisquare, numerics::numgradient, nullptr,
                            &ctx, nullptr, nullptr);
}

}  // namespace analysis
