// The chi-square through each form of the vectorised exponential.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/objective.h"
#include "numerics/vexp.h"
#include "tests/analysis/support.h"
#include "tests/analysis/synthetic.h"

namespace {

using numerics::VexpForm;
using support::samebits;

// The chi-square with each form that agrees with the library, std::exp forced
// included, equals the point-by-point reference bit for bit on random parameters
// around those the data were made with.
TEST(VexpChiSquare, EveryAgreeingFormMatchesTheReference) {
    datafiles::BinList list;
    foundation::arrayinit(list);
    synthetic::fill(list);
    const VexpForm chosen = numerics::vexpform();
    std::mt19937_64 rng(11);
    int compared = 0;
    for (VexpForm f : {VexpForm::avx2fma, VexpForm::avx2, VexpForm::sse2, VexpForm::scalar}) {
        if (!numerics::vexpformavailable(f) || numerics::vexpselfcheck(f) != 0) continue;
        numerics::vexpforce(f);
        for (int trial = 0; trial < 40; ++trial) {
            double c[7];
            for (std::size_t i = 0; i < 7; ++i)
                c[i] = synthetic::truth[i] * support::uniform(rng, 0.5, 1.5);
            analysis::FitContext fast, direct;
            fast.bins = direct.bins = &list;
            fast.model = analysis::swmodel;
            direct.model = support::swcopy;
            fast.gevc = direct.gevc = datafiles::momenta[std::size_t(trial % 4)];
            fast.sign = direct.sign = std::int8_t(trial / 4 % 2);
            numerics::Minimiser mf, md;
            analysis::fitsetup(mf, fast);
            analysis::fitsetup(md, direct);
            const double a = analysis::chisquare(c, mf), b = analysis::chisquare(c, md);
            EXPECT_TRUE(samebits(a, b)) << numerics::vexpformname(f) << ": " << a << " vs " << b;
            ++compared;
        }
    }
    numerics::vexpforce(chosen);
#if defined(__x86_64__)
    EXPECT_GE(compared, 80);  // the scalar path and at least one vectorised form
#endif
}

}  // namespace
