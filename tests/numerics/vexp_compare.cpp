// Compares vexp with std::exp, bit for bit, on a given number of random arguments
// and on every boundary where the exponent of the argument or of the result changes.
//
//   vexp_compare COUNT [FORM]
//
// FORM (avx2+fma, avx2, sse2 or scalar) compares that form instead of the one chosen
// at start.
// The random arguments are, in turn, uniform over the whole finite range of
// exponentials (-750 to 710), uniform over the range of the model's exponents (-60 to
// 10) and of random magnitude (2^-60 to 2^10, either sign). The boundaries are, for
// each of the 2048 exponents and both signs, the smallest argument with that exponent
// and its neighbours; and for every k from -128 * 1075 to 128 * 1024 the arguments
// around (k + 1/2) ln2 / 128, where the rounding of k and so the table entry and
// possibly the result's exponent change. Prints the counts and exits with 1 on any
// difference.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

#include "numerics/vexp.h"

namespace {

struct Tally {
    std::uint64_t compared = 0, differ = 0;
    std::vector<double> in, out;

    void add(double x) {
        in.push_back(x);
        if (in.size() == 4096) flush();
    }
    void flush() {
        out.resize(in.size());
        numerics::vexp(in.data(), out.data(), in.size());
        for (std::size_t k = 0; k < in.size(); ++k) {
            const double e = std::exp(in[k]);
            if (std::bit_cast<std::uint64_t>(e) != std::bit_cast<std::uint64_t>(out[k])) {
                if (differ < 10)
                    std::printf("differs at %a: std::exp %a, vexp %a\n", in[k], e, out[k]);
                ++differ;
            }
        }
        compared += in.size();
        in.clear();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: vexp_compare COUNT [FORM]\n");
        return 2;
    }
    const std::uint64_t count = std::strtoull(argv[1], nullptr, 10);
    numerics::vexpsetup(nullptr);
    if (argc == 3) {
        bool known = false;
        for (auto f : {numerics::VexpForm::avx2fma, numerics::VexpForm::avx2,
                       numerics::VexpForm::sse2, numerics::VexpForm::scalar})
            if (std::string_view(argv[2]) == numerics::vexpformname(f)) {
                if (!numerics::vexpformavailable(f)) {
                    std::printf("form %s: not executable here, nothing compared\n", argv[2]);
                    return 0;
                }
                numerics::vexpforce(f);
                known = true;
            }
        if (!known) {
            std::fprintf(stderr, "vexp_compare: unknown form %s\n", argv[2]);
            return 2;
        }
    }
    Tally t;
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (std::uint64_t e = 0; e < 2048; ++e)
        for (std::uint64_t sign : {0ull, 1ull}) {
            const double x = std::bit_cast<double>(sign << 63 | e << 52);
            t.add(x);
            t.add(std::nextafter(x, inf));
            t.add(std::nextafter(x, -inf));
        }
    const double ln2n = 0x1.62e42fefa39efp-1 / 128;
    for (std::int64_t k = -128 * 1075; k <= 128 * 1024; ++k) {
        const double x = (double(k) + 0.5) * ln2n;
        t.add(x);
        t.add(std::nextafter(x, inf));
        t.add(std::nextafter(x, -inf));
    }
    const std::uint64_t boundaries = t.compared + t.in.size();
    std::mt19937_64 rng(20261215);
    auto unit = [&rng] { return double(rng() >> 11) * 0x1.0p-53; };
    for (std::uint64_t i = 0; i < count; ++i) {
        switch (i % 3) {
            case 0:
                t.add(-750.0 + 1460.0 * unit());
                break;
            case 1:
                t.add(-60.0 + 70.0 * unit());
                break;
            default: {
                const std::uint64_t r = rng();
                t.add(std::ldexp(1.0 + unit(), int(r % 71) - 60) * (r >> 63 ? -1.0 : 1.0));
            }
        }
    }
    t.flush();
    std::printf("form %s: %llu arguments compared (%llu boundaries, %llu random), %llu differ\n",
                numerics::vexpformname(numerics::vexpform()),
                static_cast<unsigned long long>(t.compared),
                static_cast<unsigned long long>(boundaries), static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(t.differ));
    return t.differ == 0 ? 0 : 1;
}
