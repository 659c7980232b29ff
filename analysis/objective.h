// The chi-square of the production model against the data bins of one beam momentum
// and charge, the pull counters it fills, and the viewer's fit set-up.
//
// chisquare is the minimiser's objective: the sum over the selected bins of
// ((w - binaverage) / e)^2, walking the bin list from its last element to its first.
// Selection: the bins of ctx.gevc and ctx.sign; selector 1 keeps the LAS bins
// (thmin above lasforwardcut), selector 2 the forward bins (thmin below it), any other
// selector both (a bin with thmin exactly at the cut counts only then).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/model.h"
#include "analysis/swgrid.h"
#include "datafiles/bin.h"
#include "datafiles/datasetid.h"
#include "numerics/minimiser.h"

namespace analysis {

// The polar angle, in rad, that parts the large-angle (LAS) bins from the forward
// ones: a LAS bin starts above it, a forward bin below it.
inline constexpr double lasforwardcut = 0.3;

// The part of a data set a chi-square takes, as the FitContext's selector holds it.
enum class Region : int { both = 0, las = 1, forward = 2 };

// The selector value of a region, and the region of a selector (any value other
// than 1 or 2 takes both parts, as chisquare does).
inline constexpr int selectorof(Region region) {
    return int(region);
}
inline constexpr Region regionof(int selector) {
    return selector == 1 ? Region::las : selector == 2 ? Region::forward : Region::both;
}

// True when the bin lies in the region: LAS bins above the cut, forward bins below
// it; a bin exactly at the cut lies only in Region::both.
inline bool inregion(const datafiles::Bin& b, Region region) {
    if (region == Region::las) return lasforwardcut < b.thmin;
    if (region == Region::forward) return b.thmin < lasforwardcut;
    return true;
}

// Pull counters: counter k counts pulls r with floor(2r + 10) = k, the outer
// counters collecting everything below -4.5 (counter 0) and from 4.5 up (counter 19).
inline constexpr int npullcounters = 20;
using PullCounts = std::array<int, npullcounters>;
extern PullCounts histlas;  // pulls of chisquare calls with selector 1
extern PullCounts histfwd;  // pulls of chisquare calls with selector 2

// The counter of pull r, 0 ... 19; -1 for a pull that is not a number (a bin with
// e = 0 and w equal to its model average), which no counter takes.
int pullcounter(double r);

// One chi-square evaluation as values: the sum of squared pulls, the number of bins
// counted and how many of their pulls each counter takes.
struct ChiSquare {
    double sum = 0.0;
    int nbins = 0;
    PullCounts pulls{};
};

// What chisquare needs besides the parameters (the minimiser's userdata).
struct FitContext {
    const datafiles::BinList* bins = nullptr;  // the data, not owned
    int selector = 0;                          // 0 both data sets, 1 LAS only, 2 forward only
    int gevc = 0;                              // beam momentum of the bins that count, GeV/c
    std::int8_t sign = 0;                      // charge of the bins that count: 0 pi+, 1 pi-
    ModelFn model = nullptr;
    int nbins = 0;  // output: bins counted by the last chisquare call

    // Speed-up state of chisquare with model == swmodel: the bins of the data set
    // (ctx.gevc, ctx.sign) with their prepared grid, and the model averages of the
    // last parameters, which the LAS, forward and total sums of a frame share.
    // Checked against the bin list on every call (which bins, in which order, with
    // which ranges), so it never goes stale; w and e are always read from the list.
    // Results are identical to the bin-by-bin evaluation.
    struct Cache {
        const datafiles::BinList* bins = nullptr;
        int gevc = 0;
        std::int8_t sign = 0;
        bool built = false;
        std::vector<std::uint32_t> index;  // the data set's bins, last to first
        std::vector<std::uint8_t> part;    // per bin: 1 LAS, 2 forward, 0 neither (thmin 0.3)
        SwGrid grid;
        std::vector<double> averages;  // model average per bin, for the parameters below
        bool averagesvalid = false;
        std::array<std::uint64_t, datafiles::nmodelparams> averagesfor{};  // parameter bits
    } cache;
};

// True when bin b counts for chisquare with this momentum, charge and selector.
bool binselected(const datafiles::Bin& b, int gevc, int sign, int selector);

// Number of bins chisquare would count, without evaluating any model.
int countselected(const datafiles::BinList& bins, int gevc, int sign, int selector);
int countselected(const datafiles::BinList& bins, datafiles::DataSetId set, Region region);

// The chi-square of the bins that selector picks (as ctx.selector would) from
// ctx's data set, for parameters c (7 values), with the pulls of every bin counted.
// Touches neither ctx.selector, ctx.nbins nor the global counters; ctx.cache is
// brought up to date. A context without bins or model gives an empty result.
ChiSquare chisquareof(FitContext& ctx, int selector, const double* c);

// The minimiser's objective: chisquareof with ctx.selector, the FitContext taken
// from m.userdata; writes its nbins and, with selector 1 or 2, adds the pull counts
// to histlas or histfwd. Returns the sum; a record without context gives 0.
double chisquare(const double* c, numerics::Minimiser& m);

// chisquareof evaluated bin by bin through ctx.model, never through the cache; the
// reference that the cached evaluation must match bit for bit.
ChiSquare chisquaredirect(const FitContext& ctx, int selector, const double* c);

// The viewer's fit: 7 parameters, chisquare, numgradient, no Hessian, ctx as userdata,
// no aux and no direction routine (steepest descent). The caller then stores the
// address of its parameter array in fit.x.
void fitsetup(numerics::Minimiser& fit, FitContext& ctx);

}  // namespace analysis
