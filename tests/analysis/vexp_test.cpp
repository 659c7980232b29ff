#include "analysis/vexp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/objective.h"
#include "tests/analysis/support.h"
#include "tests/analysis/synthetic.h"

namespace {

using analysis::VexpForm;
using support::samebits;

constexpr VexpForm vectorforms[] = {VexpForm::avx2fma, VexpForm::avx2, VexpForm::sse2};

TEST(Vexp, ChosenFormPassesItsCheck) {
    const VexpForm f = analysis::vexpform();
    EXPECT_EQ(analysis::vexpselfcheck(f), 0u) << analysis::vexpformname(f);
#if defined(__x86_64__)
    EXPECT_NE(f, VexpForm::scalar) << "no vectorised form agrees with this C library";
#endif
}

// The library has two builds whose results differ in the last bit now and then; the
// check must tell which one runs, or a wrong form would slip through.
TEST(Vexp, CheckTellsTheFusedAndPlainBuildsApart) {
    if (!analysis::vexpformavailable(VexpForm::avx2fma)) GTEST_SKIP() << "no AVX2 and FMA";
    const std::size_t fused = analysis::vexpselfcheck(VexpForm::avx2fma);
    const std::size_t plain = analysis::vexpselfcheck(VexpForm::avx2);
    EXPECT_TRUE((fused == 0) != (plain == 0)) << fused << " and " << plain << " differences";
    EXPECT_EQ(plain, analysis::vexpselfcheck(VexpForm::sse2));
}

std::vector<std::string> logged;
void logline(const char* line) {
    logged.emplace_back(line);
}

TEST(Vexp, ChoosesTheFirstAgreeingFormAndLogsOnlyTheFallback) {
    struct Case {
        std::size_t (*check)(VexpForm);
        VexpForm expected;
        std::size_t lines;
    };
    const Case cases[] = {
        {[](VexpForm) -> std::size_t { return 3; }, VexpForm::scalar, 1},
        {[](VexpForm f) -> std::size_t { return f == VexpForm::sse2 ? 0 : 1; }, VexpForm::sse2, 0},
        {[](VexpForm) -> std::size_t { return 0; },
         analysis::vexpformavailable(VexpForm::avx2fma) ? VexpForm::avx2fma : VexpForm::sse2, 0},
    };
    for (const Case& c : cases) {
        if (!analysis::vexpformavailable(VexpForm::sse2)) GTEST_SKIP() << "no vectorised form";
        logged.clear();
        EXPECT_EQ(analysis::vexpchoose(c.check, logline), c.expected);
        EXPECT_EQ(logged.size(), c.lines);
    }
}

// Every length and alignment, in place and not, with the special arguments in the
// lanes of a full vector and in the leftover ones.
TEST(Vexp, EveryLengthAndSpecialLane) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double pattern[] = {-3.5,   0.0,  710.0, -0.0,  -746.0, 2.0, -709.5, std::nan(""),
                              1e-300, -inf, 0.125, 600.0, -1.0,   inf, -740.0};
    for (VexpForm f : vectorforms) {
        if (!analysis::vexpformavailable(f)) continue;
        const analysis::VexpFn fn = analysis::vexpformroutine(f);
        for (std::size_t start = 0; start < 4; ++start)
            for (std::size_t n = 0; start + n <= std::size(pattern); ++n) {
                std::vector<double> out(n + 1, 42.0), inplace(pattern + start, pattern + start + n);
                fn(pattern + start, out.data(), n);
                fn(inplace.data(), inplace.data(), n);
                for (std::size_t k = 0; k < n; ++k) {
                    EXPECT_TRUE(samebits(out[k], std::exp(pattern[start + k])))
                        << analysis::vexpformname(f) << " x = " << pattern[start + k];
                    EXPECT_TRUE(samebits(inplace[k], out[k]));
                }
                EXPECT_EQ(out[n], 42.0) << "wrote past the end";
            }
    }
}

// The chi-square with each form that agrees with the library, std::exp forced
// included, equals the point-by-point reference bit for bit on random parameters
// around those the data were made with.
TEST(Vexp, ChiSquareOfEveryAgreeingFormMatchesTheReference) {
    datafiles::BinList list;
    foundation::arrayinit(list);
    synthetic::fill(list);
    const VexpForm chosen = analysis::vexpform();
    std::mt19937_64 rng(11);
    int compared = 0;
    for (VexpForm f : {VexpForm::avx2fma, VexpForm::avx2, VexpForm::sse2, VexpForm::scalar}) {
        if (!analysis::vexpformavailable(f) || analysis::vexpselfcheck(f) != 0) continue;
        analysis::vexpforce(f);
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
            EXPECT_TRUE(samebits(a, b)) << analysis::vexpformname(f) << ": " << a << " vs " << b;
            ++compared;
        }
    }
    analysis::vexpforce(chosen);
#if defined(__x86_64__)
    EXPECT_GE(compared, 80);  // the scalar path and at least one vectorised form
#endif
}

}  // namespace
