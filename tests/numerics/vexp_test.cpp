/*
 * Checks that the vectorised exponentials give the same bits as std::exp, and that the form in use
 * is chosen by that agreement. The self-check counts differences for a form, vexpchoose takes a
 * form whose count is zero, and the last test calls each available routine directly. Forms the
 * processor cannot run are skipped, so coverage depends on the machine.
 */
#include "numerics/vexp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using numerics::VexpForm;

// Compares bit patterns because == takes 0.0 and -0.0 as equal and a NaN as different from itself.
bool samebits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

constexpr VexpForm vectorforms[] = {VexpForm::avx2fma, VexpForm::avx2, VexpForm::sse2};

TEST(Vexp, ChosenFormPassesItsCheck) {
    const VexpForm f = numerics::vexpform();
    EXPECT_EQ(numerics::vexpselfcheck(f), 0u) << numerics::vexpformname(f);
#if defined(__x86_64__)
    EXPECT_NE(f, VexpForm::scalar) << "no vectorised form agrees with this C library";
#endif
}

// The library has two builds whose results differ in the last bit now and then; the
// check must tell which one runs, or a wrong form would slip through.
TEST(Vexp, CheckTellsTheFusedAndPlainBuildsApart) {
    if (!numerics::vexpformavailable(VexpForm::avx2fma)) GTEST_SKIP() << "no AVX2 and FMA";
    const std::size_t fused = numerics::vexpselfcheck(VexpForm::avx2fma);
    const std::size_t plain = numerics::vexpselfcheck(VexpForm::avx2);
    // Exactly one build may agree: counts of 0 and 7 pass, while 0 and 0 would mean the check
    // cannot separate them, and 3 and 7 that neither matches the library.
    EXPECT_TRUE((fused == 0) != (plain == 0)) << fused << " and " << plain << " differences";
    EXPECT_EQ(plain, numerics::vexpselfcheck(VexpForm::sse2));
}

std::vector<std::string> logged;
// A plain function has no captures, so the lines go to the vector above, which the test clears
// before each case.
void logline(const char* line) {
    logged.emplace_back(line);
}

TEST(Vexp, ChoosesTheFirstAgreeingFormAndLogsOnlyTheFallback) {
    struct Case {
        std::size_t (*check)(VexpForm);
        VexpForm expected;
        std::size_t lines;
    };
    // The stubs stand in for the self-check and return a made-up count of differences. In the
    // first case every form disagrees, which leaves scalar and one logged line; in the second only
    // sse2 agrees, and settling for it logs nothing.
    const Case cases[] = {
        {[](VexpForm) -> std::size_t { return 3; }, VexpForm::scalar, 1},
        {[](VexpForm f) -> std::size_t { return f == VexpForm::sse2 ? 0 : 1; }, VexpForm::sse2, 0},
        {[](VexpForm) -> std::size_t { return 0; },
         numerics::vexpformavailable(VexpForm::avx2fma) ? VexpForm::avx2fma : VexpForm::sse2, 0},
    };
    for (const Case& c : cases) {
        if (!numerics::vexpformavailable(VexpForm::sse2)) GTEST_SKIP() << "no vectorised form";
        logged.clear();
        EXPECT_EQ(numerics::vexpchoose(c.check, logline), c.expected);
        EXPECT_EQ(logged.size(), c.lines);
    }
}

// Every length and alignment, in place and not, with the special arguments in the
// lanes of a full vector and in the leftover ones.
TEST(Vexp, EveryLengthAndSpecialLane) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // 710 overflows to infinity, -746 underflows to zero, and -709.5 and -740 give subnormal
    // results. As start and n vary, these values move between full vectors and the leftover
    // elements.
    const double pattern[] = {-3.5,   0.0,  710.0, -0.0,  -746.0, 2.0, -709.5, std::nan(""),
                              1e-300, -inf, 0.125, 600.0, -1.0,   inf, -740.0};
    for (VexpForm f : vectorforms) {
        if (!numerics::vexpformavailable(f)) continue;
        const numerics::VexpFn fn = numerics::vexpformroutine(f);
        // Four starts one double apart cover every offset of a double within a 32-byte vector.
        for (std::size_t start = 0; start < 4; ++start)
            for (std::size_t n = 0; start + n <= std::size(pattern); ++n) {
                // out has one element more than n; its 42 must survive, even for n = 0, where
                // nothing may be written.
                std::vector<double> out(n + 1, 42.0), inplace(pattern + start, pattern + start + n);
                fn(pattern + start, out.data(), n);
                fn(inplace.data(), inplace.data(), n);
                for (std::size_t k = 0; k < n; ++k) {
                    EXPECT_TRUE(samebits(out[k], std::exp(pattern[start + k])))
                        << numerics::vexpformname(f) << " x = " << pattern[start + k];
                    EXPECT_TRUE(samebits(inplace[k], out[k]));
                }
                EXPECT_EQ(out[n], 42.0) << "wrote past the end";
            }
    }
}

}  // namespace
