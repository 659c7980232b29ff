#include "analysis/summary.h"

#include "analysis/model.h"
#include "analysis/objective.h"
#include "numerics/minimiser.h"

namespace analysis {

SetSummary nodatasummary(const datafiles::BinList& bins, datafiles::DataSetId set,
                         const std::optional<datafiles::ModelParams>& params) {
    SetSummary r;
    r.set = set;
    r.nlas = countselected(bins, set, Region::las);
    r.nforward = countselected(bins, set, Region::forward);
    r.ntotal = countselected(bins, set, Region::both);
    r.params = params;
    r.nodata = true;
    return r;
}

SetSummary summarise(const datafiles::BinList& bins, datafiles::DataSetId set,
                     const std::optional<datafiles::ModelParams>& params,
                     const numerics::Matrix* probmap, const YieldGeometry& geometry) {
    SetSummary r = nodatasummary(bins, set, params);
    // Without a bin, a chi-square of 0 and yields of 0 would read as numbers.
    r.nodata = r.ntotal == 0;
    if (r.nodata) return r;
    if (probmap) r.data = datayields(bins, set, *probmap, geometry);
    if (!params) return r;

    // The viewer's objective, so that the numbers are the ones it shows.
    FitContext ctx;
    ctx.bins = &bins;
    ctx.model = swmodel;
    ctx.gevc = set.gevc;
    ctx.sign = std::int8_t(set.sign);
    numerics::Minimiser fit;
    fitsetup(fit, ctx);
    const double* c = params->data();
    const auto part = [&](Region region, int& n) {
        ctx.selector = selectorof(region);
        const double chisquare = analysis::chisquare(c, fit);
        n = ctx.nbins;
        return chisquare;
    };
    r.chilas = part(Region::las, r.nlas);
    r.chiforward = part(Region::forward, r.nforward);
    r.chitotal = part(Region::both, r.ntotal);
    if (probmap) r.yieldfit = fityield(swmodel, c, set.gevc, *probmap, geometry);
    return r;
}

}  // namespace analysis
