#include "analysis/objective.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "tests/analysis/support.h"
#include "tests/analysis/synthetic.h"

namespace {

using namespace support;
using analysis::FitContext;
using datafiles::Bin;
using datafiles::BinList;

void clearcounters() {
    analysis::histlas.fill(0);
    analysis::histfwd.fill(0);
}

double call(FitContext& ctx, const double* c) {
    numerics::Minimiser m;
    numerics::minimiserinit(m, 7, analysis::chisquare, nullptr, nullptr, &ctx, nullptr, nullptr);
    return analysis::chisquare(c, m);
}

TEST(PullCounter, HalfUnitsClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double r;
        int k;
    } cases[] = {{0.0, 10}, {0.49, 10}, {0.5, 11},  {-0.01, 9}, {4.49, 18}, {4.5, 19}, {1e9, 19},
                 {inf, 19}, {-4.5, 1},  {-4.51, 0}, {-1e9, 0},  {-inf, 0},  {nan, -1}};
    for (const auto& c : cases) EXPECT_EQ(analysis::pullcounter(c.r), c.k) << c.r;
}

// With a model of constant 1 every bin average is exactly 1, so the pulls are w - 1.
TEST(ChiSquare, SelectionPullsAndCounters) {
    const BinList list = makelist({
        {0.1, 0.2, 0.35, 0.55, 1.0, 1.0, 5, 1},   // LAS, pull 0
        {0.1, 0.2, 0.55, 0.75, 0.99, 1.0, 5, 1},  // LAS, pull -0.01
        {0.2, 0.3, 0.35, 0.55, 5.49, 1.0, 5, 1},  // LAS, pull 4.49
        {0.5, 0.9, 0.03, 0.07, 5.5, 1.0, 5, 1},   // forward, pull 4.5
        {0.5, 0.9, 0.07, 0.11, -4.0, 2.0, 5, 1},  // forward, pull -2.5
        {0.5, 0.9, 0.3, 0.34, 3.0, 1.0, 5, 1},    // thmin 0.3: total only, pull 2
        {0.5, 0.9, 0.07, 0.11, 9.0, 1.0, 5, 0},   // other charge
        {0.5, 0.9, 0.07, 0.11, 9.0, 1.0, 8, 1},   // other momentum
    });
    FitContext ctx;
    ctx.bins = &list;
    ctx.gevc = 5;
    ctx.sign = 1;
    ctx.model = one;
    const double c[7] = {};
    const double r1 = 0.99 - 1.0, r2 = 5.49 - 1.0;

    clearcounters();
    ctx.selector = 1;
    EXPECT_EQ(call(ctx, c), r2 * r2 + r1 * r1 + 0.0);  // summed from the last bin to the first
    EXPECT_EQ(ctx.nbins, 3);
    analysis::PullCounts las{};
    las[10] = 1;
    las[9] = 1;
    las[18] = 1;
    EXPECT_EQ(analysis::histlas, las);
    EXPECT_EQ(analysis::histfwd, analysis::PullCounts{});

    ctx.selector = 2;
    EXPECT_EQ(call(ctx, c), 2.5 * 2.5 + 4.5 * 4.5);
    EXPECT_EQ(ctx.nbins, 2);
    analysis::PullCounts fwd{};
    fwd[19] = 1;
    fwd[5] = 1;
    EXPECT_EQ(analysis::histfwd, fwd);
    EXPECT_EQ(analysis::histlas, las);

    ctx.selector = 0;
    EXPECT_EQ(call(ctx, c), ((((4.0 + 6.25) + 20.25) + r2 * r2) + r1 * r1) + 0.0);
    EXPECT_EQ(ctx.nbins, 6);
    EXPECT_EQ(analysis::histlas, las);  // selector 0 touches no counter
    EXPECT_EQ(analysis::histfwd, fwd);

    EXPECT_EQ(analysis::countselected(list, 5, 1, 0), 6);
    EXPECT_EQ(analysis::countselected(list, 5, 1, 1), 3);
    EXPECT_EQ(analysis::countselected(list, 5, 1, 2), 2);

    // The counters add up over calls: a second LAS call doubles them.
    ctx.selector = 1;
    call(ctx, c);
    analysis::PullCounts twice{};
    for (std::size_t k = 0; k < twice.size(); ++k) twice[k] = 2 * las[k];
    EXPECT_EQ(analysis::histlas, twice);
    EXPECT_EQ(analysis::histfwd, fwd);
}

// The same evaluations as values: each selection's sum, bins and pulls (those of
// the total too), with the counters, the context's selector and nbins untouched.
TEST(ChiSquare, ValuesOfEachSelection) {
    const BinList list = makelist({
        {0.1, 0.2, 0.35, 0.55, 1.0, 1.0, 5, 1},   // LAS, pull 0
        {0.2, 0.3, 0.35, 0.55, 5.49, 1.0, 5, 1},  // LAS, pull 4.49
        {0.5, 0.9, 0.07, 0.11, -4.0, 2.0, 5, 1},  // forward, pull -2.5
        {0.5, 0.9, 0.3, 0.34, 3.0, 1.0, 5, 1},    // thmin 0.3: total only, pull 2
        {0.5, 0.9, 0.07, 0.11, 9.0, 1.0, 5, 0},   // other charge
    });
    const double c[7] = {};
    const double r = 5.49 - 1.0;
    const struct {
        int selector;
        double sum;
        int nbins;
        std::vector<int> counters;  // counter of each pull
    } cases[] = {{1, r * r + 0.0, 2, {10, 18}},
                 {2, 6.25, 1, {5}},
                 {0, ((4.0 + 6.25) + r * r) + 0.0, 4, {14, 5, 18, 10}}};
    for (analysis::ModelFn model : {one, analysis::swmodel}) {
        FitContext ctx;
        ctx.bins = &list;
        ctx.gevc = 5;
        ctx.sign = 1;
        ctx.model = model;
        ctx.selector = 2;
        ctx.nbins = 99;
        for (const auto& k : cases) {
            SCOPED_TRACE(k.selector);
            clearcounters();
            const analysis::ChiSquare got = analysis::chisquareof(ctx, k.selector, c);
            if (model == one) {
                EXPECT_EQ(got.sum, k.sum);
                EXPECT_EQ(got.nbins, k.nbins);
                analysis::PullCounts pulls{};
                for (int counter : k.counters) pulls[std::size_t(counter)] += 1;
                EXPECT_EQ(got.pulls, pulls);
            } else {
                // The model itself: the value is the objective's, bit for bit.
                ctx.selector = k.selector;
                const double sum = call(ctx, c);
                EXPECT_TRUE(samebits(got.sum, sum));
                EXPECT_EQ(got.nbins, ctx.nbins);
                ctx.selector = 2;
                ctx.nbins = 99;
                clearcounters();
            }
            EXPECT_EQ(analysis::histlas, analysis::PullCounts{});
            EXPECT_EQ(analysis::histfwd, analysis::PullCounts{});
            EXPECT_EQ(ctx.selector, 2);
            EXPECT_EQ(ctx.nbins, 99);
        }
    }
}

TEST(ChiSquare, EmptySelectionAndMissingContext) {
    const BinList list = makelist({{0.1, 0.2, 0.35, 0.55, 1.0, 1.0, 5, 1}});
    const double c[7] = {1, 1, 1, 1, 1, 1, 1};
    for (analysis::ModelFn model : {one, analysis::swmodel}) {
        FitContext ctx;
        ctx.bins = &list;
        ctx.gevc = 12;
        ctx.model = model;
        ctx.nbins = 99;
        EXPECT_EQ(call(ctx, c), 0.0);
        EXPECT_EQ(ctx.nbins, 0);
    }
    numerics::Minimiser m;
    numerics::minimiserinit(m, 7, analysis::chisquare, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(analysis::chisquare(c, m), 0.0);
}

// The prepared evaluation for swmodel against the bin-by-bin one through another
// address of the same model, on the synthetic data plus awkward bins: ranges across
// and beyond the beam momentum, a zero-width range, thmin exactly 0.3, bins sharing
// ranges, and parameters that overflow the exponentials.
TEST(ChiSquare, PreparedPathMatchesBinByBin) {
    BinList list;
    foundation::arrayinit(list);
    synthetic::fill(list);
    std::mt19937_64 rng(7);
    for (int gevc : datafiles::momenta)
        for (int sign = 0; sign < 2; ++sign) {
            const double P = gevc;
            const Bin extra[] = {
                {P - 0.2, P + 0.3, 0.05, 0.09, 0.3, 0.05, gevc, std::int8_t(sign)},
                {P, P + 1.0, 0.05, 0.09, 0.3, 0.05, gevc, std::int8_t(sign)},
                {0.0, 0.4, 0.3, 0.5, 0.7, 0.1, gevc, std::int8_t(sign)},
                {0.4, 0.4, 0.0, 0.02, 0.7, 0.1, gevc, std::int8_t(sign)},
                {0.1, 0.15, 0.35, 0.55, 2.0, 0.3, gevc, std::int8_t(sign)},
            };
            for (const Bin& b : extra) foundation::arrayadd(list, b);
        }

    FitContext fast, direct;
    fast.bins = direct.bins = &list;
    fast.model = analysis::swmodel;
    direct.model = swcopy;
    int compared = 0;
    for (int trial = 0; trial < 240; ++trial) {
        double c[7] = {uniform(rng, 0.01, 5.0),  uniform(rng, -2.0, 3.0), uniform(rng, -2.0, 10.0),
                       uniform(rng, -1.0, 3.0),  uniform(rng, -5.0, 5.0), uniform(rng, -1.0, 2.0),
                       uniform(rng, -10.0, 20.0)};
        if (trial % 40 == 0) c[6] = 900.0;   // exp overflows to infinity
        if (trial % 40 == 1) c[0] = 1e308;   // infinite values and pulls
        if (trial % 40 == 2) c[4] = -1e300;  // infinity times zero: not a number
        fast.gevc = direct.gevc = datafiles::momenta[std::size_t(trial % 4)];
        fast.sign = direct.sign = std::int8_t((trial / 4) % 2);
        fast.selector = direct.selector = (trial / 8) % 3;

        clearcounters();
        const double a = call(fast, c);
        const analysis::PullCounts lasa = analysis::histlas, fwda = analysis::histfwd;
        clearcounters();
        const double b = call(direct, c);
        EXPECT_TRUE(samebits(a, b)) << "trial " << trial << ": " << a << " vs " << b;
        EXPECT_EQ(fast.nbins, direct.nbins);
        EXPECT_EQ(lasa, analysis::histlas) << trial;
        EXPECT_EQ(fwda, analysis::histfwd) << trial;
        const analysis::ChiSquare fastvalue = analysis::chisquareof(fast, fast.selector, c);
        const analysis::ChiSquare directvalue =
            analysis::chisquaredirect(direct, direct.selector, c);
        EXPECT_TRUE(samebits(fastvalue.sum, a)) << trial;
        EXPECT_TRUE(samebits(directvalue.sum, b)) << trial;
        EXPECT_EQ(fastvalue.pulls, directvalue.pulls) << trial;
        ++compared;
    }
    EXPECT_EQ(compared, 240);

    // Bins changed in place are seen at once, with the same parameters as before: a
    // value alone, a range, and a bin that moves into the data set.
    fast.gevc = direct.gevc = 8;
    fast.sign = direct.sign = 0;
    fast.selector = direct.selector = 1;
    const double c[7] = {1.1, 0.8, 3.0, 1.2, 1.0, 0.7, 4.0};
    double before = call(fast, c);
    std::uint32_t first = 0;
    while (!(list[first].gevc == 8 && list[first].sign == 0 && list[first].thmin > 0.3)) ++first;
    const std::function<void()> changes[] = {
        [&] { list[first].w *= 2; },
        [&] { list[first].pmax += 0.01; },
        [&] {
            list[first + 1].gevc = 8;  // the 12 GeV/c bin of the same LAS cell
            list[first + 1].sign = 0;
        },
    };
    for (const auto& change : changes) {
        change();
        const double after = call(fast, c);
        EXPECT_NE(before, after);
        EXPECT_TRUE(samebits(after, call(direct, c)));
        before = after;
    }
}

// A fit changes one parameter at a time; the prepared path keeps the grid's
// exponentials while only c_1 or c_2 change. Changing each parameter in turn, and
// back, must give the point-by-point value every time.
TEST(ChiSquare, OneParameterAtATime) {
    BinList list;
    foundation::arrayinit(list);
    synthetic::fill(list);
    FitContext fast, direct;
    fast.bins = direct.bins = &list;
    fast.model = analysis::swmodel;
    direct.model = swcopy;
    fast.gevc = direct.gevc = 8;
    double c[7];
    std::copy(synthetic::truth.begin(), synthetic::truth.end(), c);
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < 7; ++i)
            for (double factor : {1.001, 1.0 / 1.001}) {
                c[i] *= factor;
                EXPECT_TRUE(samebits(call(fast, c), call(direct, c))) << round << " c" << i;
            }
}

// A bin with error 0 has an infinite pull (counter 0 or 19), or none that is a number
// when it matches its model average (counted nowhere); the sum shows it.
TEST(ChiSquare, ZeroError) {
    const BinList list = makelist({
        {0.1, 0.2, 0.35, 0.55, 3.0, 0.0, 5, 0},
        {0.1, 0.2, 0.55, 0.75, -1.0, 0.0, 5, 0},
        {0.1, 0.2, 0.75, 0.95, 1.0, 0.0, 5, 0},
    });
    FitContext ctx;
    ctx.bins = &list;
    ctx.gevc = 5;
    ctx.model = one;
    ctx.selector = 1;
    const double c[7] = {};
    clearcounters();
    EXPECT_TRUE(std::isnan(call(ctx, c)));  // inf + inf + nan
    EXPECT_EQ(ctx.nbins, 3);
    analysis::PullCounts las{};
    las[0] = 1;
    las[19] = 1;
    EXPECT_EQ(analysis::histlas, las);
}

TEST(ChiSquare, FitSetUpAndDescent) {
    BinList list;
    foundation::arrayinit(list);
    synthetic::fill(list);
    FitContext ctx;
    ctx.bins = &list;
    ctx.model = analysis::swmodel;
    ctx.gevc = 8;
    ctx.sign = 1;
    numerics::Minimiser fit;
    analysis::fitsetup(fit, ctx);
    EXPECT_EQ(fit.n, 7);
    EXPECT_EQ(fit.objective, &analysis::chisquare);
    EXPECT_EQ(fit.gradient, &numerics::numgradient);
    EXPECT_EQ(fit.hessian, nullptr);
    EXPECT_EQ(fit.userdata, &ctx);
    EXPECT_EQ(fit.aux, nullptr);
    EXPECT_EQ(fit.directionfn, &numerics::steepestdirection);

    datafiles::ModelParams params = synthetic::truth;
    params[0] *= 1.5;
    params[6] *= 0.8;
    fit.x = params.data();
    double last = call(ctx, params.data());
    const double start = last;
    for (int k = 0; k < 10; ++k) {
        const int r = numerics::minimiserstep(fit);
        const double now = call(ctx, params.data());
        if (r == 0) {
            EXPECT_LT(now, last);
        } else {
            EXPECT_EQ(now, last);
        }
        last = now;
    }
    EXPECT_LT(last, 0.5 * start);
}

}  // namespace

namespace {

// A bin exactly at the cut between the LAS and forward parts lies in neither part,
// only in both together; selectors other than 1 and 2 take both parts.
TEST(Region, CutAndSelectors) {
    const auto at = [](double thmin) { return Bin{0.1, 0.2, thmin, 1.0, 1.0, 1.0, 3, 0}; };
    using analysis::Region;
    EXPECT_EQ(analysis::lasforwardcut, 0.3);
    for (const auto& [thmin, las, forward] :
         {std::tuple{0.3, false, false}, std::tuple{std::nextafter(0.3, 1.0), true, false},
          std::tuple{std::nextafter(0.3, 0.0), false, true}}) {
        EXPECT_EQ(analysis::inregion(at(thmin), Region::las), las) << thmin;
        EXPECT_EQ(analysis::inregion(at(thmin), Region::forward), forward) << thmin;
        EXPECT_TRUE(analysis::inregion(at(thmin), Region::both));
    }
    for (int selector : {0, 3, -1}) EXPECT_EQ(analysis::regionof(selector), Region::both);
    for (Region r : {Region::both, Region::las, Region::forward})
        EXPECT_EQ(analysis::regionof(analysis::selectorof(r)), r);
}

}  // namespace
