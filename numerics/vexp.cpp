#include "numerics/vexp.h"

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <vector>

#include <boost/math/constants/constants.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>

#if defined(__x86_64__)
#include <immintrin.h>
#define PV_VEXP_X86 1
#endif

namespace numerics {

namespace {

// The reduction x = k ln2/128 + r: 128/ln2, ln2/128 split into a part with trailing
// zero bits (so that k times it is exact) and the rest, and the constant whose
// addition rounds to an integer and leaves it in the low bits of the mantissa.
constexpr double invln2n = 0x1.71547652b82fep0 * 128;
constexpr double negln2hin = -0x1.62e42fefa0000p-8;
constexpr double negln2lon = -0x1.cf79abc9e3b3ap-47;
constexpr double roundshift = 0x1.8p52;
// exp(r) - 1 - r on |r| <= ln2/256 as r^2 (c2 + r c3) + r^4 (c4 + r c5).
constexpr double c2 = 0x1.ffffffffffdbdp-2;
constexpr double c3 = 0x1.555555555543cp-3;
constexpr double c4 = 0x1.55555cf172b91p-5;
constexpr double c5 = 0x1.1111167a4d017p-7;

// Arguments outside [2^-54, 512) in magnitude (and NaN) go to std::exp.
constexpr double smallest = 0x1p-54;
constexpr double largest = 512.0;

// The double nearest to v (well inside the range of doubles), chosen by comparing the
// neighbours in full precision rather than trusting the conversion's rounding.
using Wide = boost::multiprecision::cpp_bin_float_50;
double nearest(const Wide& v) {
    const double d = v.convert_to<double>();
    double best = d;
    Wide error = abs(v - Wide(d));
    for (double n : {std::nextafter(d, -1e300), std::nextafter(d, 1e300)}) {
        const Wide e = abs(v - Wide(n));
        if (e < error) {
            error = e;
            best = n;
        }
    }
    return best;
}

// 2^(i/128) = scale_i (1 + tail_i) with scale_i the nearest double; scalebase_i is
// the bit pattern of scale_i with i << 45 taken off, so that adding k << 45 for
// k = 128 m + i gives the bits of 2^m scale_i. Computed with 166-bit floating point.
struct Table {
    alignas(64) std::array<double, 128> tail;
    alignas(64) std::array<std::int64_t, 128> scalebase;
    Table() {
        // Powers of 2^(1/128): 127 roundings of 2^-166 each stay far below the 2^-110
        // that the tails need.
        const Wide step = exp(boost::math::constants::ln_two<Wide>() / 128);
        Wide exact = 1;
        for (int i = 0; i < 128; ++i, exact *= step) {
            const double scale = nearest(exact);
            const Wide rest = (exact - Wide(scale)) / Wide(scale);
            tail[std::size_t(i)] = nearest(rest);
            scalebase[std::size_t(i)] =
                std::int64_t(std::bit_cast<std::uint64_t>(scale) - (std::uint64_t(i) << 45));
        }
    }
};
// Built on first use, so that callers in other files' static initialisation find it
// ready.
const Table& tables() {
    static const Table t;
    return t;
}

inline bool special(double x) {
    const double a = std::fabs(x);
    return !(a >= smallest && a < largest);
}

void scalarform(const double* in, double* out, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) out[k] = std::exp(in[k]);
}

#ifdef PV_VEXP_X86

// Four lanes; Fused selects the library's build with fused multiply-add (every
// multiply whose product feeds one addition is fused with it) or the plain one.
template <bool Fused>
__attribute__((target("avx2,fma"))) inline __m256d exp4(const Table& table, __m256d x) {
    const __m256d shift = _mm256_set1_pd(roundshift);
    __m256d kd;
    if constexpr (Fused)
        kd = _mm256_fmadd_pd(_mm256_set1_pd(invln2n), x, shift);
    else
        kd = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(invln2n), x), shift);
    const __m256i ki = _mm256_castpd_si256(kd);
    kd = _mm256_sub_pd(kd, shift);
    const __m256d hi = _mm256_set1_pd(negln2hin), lo = _mm256_set1_pd(negln2lon);
    __m256d r;
    if constexpr (Fused)
        r = _mm256_fmadd_pd(kd, lo, _mm256_fmadd_pd(kd, hi, x));
    else
        r = _mm256_add_pd(_mm256_add_pd(x, _mm256_mul_pd(kd, hi)), _mm256_mul_pd(kd, lo));
    // Four loads each measured faster than a gather here.
    const __m128i klo = _mm256_castsi256_si128(ki), khi = _mm256_extracti128_si256(ki, 1);
    const std::size_t i0 = std::size_t(_mm_cvtsi128_si64(klo)) & 127;
    const std::size_t i1 = std::size_t(_mm_extract_epi64(klo, 1)) & 127;
    const std::size_t i2 = std::size_t(_mm_cvtsi128_si64(khi)) & 127;
    const std::size_t i3 = std::size_t(_mm_extract_epi64(khi, 1)) & 127;
    const __m256d tail =
        _mm256_set_pd(table.tail[i3], table.tail[i2], table.tail[i1], table.tail[i0]);
    const __m256i base = _mm256_set_epi64x(table.scalebase[i3], table.scalebase[i2],
                                           table.scalebase[i1], table.scalebase[i0]);
    const __m256d scale = _mm256_castsi256_pd(_mm256_add_epi64(base, _mm256_slli_epi64(ki, 45)));
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    __m256d tmp;
    if constexpr (Fused) {
        const __m256d a = _mm256_fmadd_pd(r, _mm256_set1_pd(c3), _mm256_set1_pd(c2));
        const __m256d b = _mm256_fmadd_pd(r, _mm256_set1_pd(c5), _mm256_set1_pd(c4));
        tmp = _mm256_fmadd_pd(r4, b, _mm256_fmadd_pd(r2, a, _mm256_add_pd(tail, r)));
        return _mm256_fmadd_pd(scale, tmp, scale);
    } else {
        const __m256d a = _mm256_add_pd(_mm256_set1_pd(c2), _mm256_mul_pd(r, _mm256_set1_pd(c3)));
        const __m256d b = _mm256_add_pd(_mm256_set1_pd(c4), _mm256_mul_pd(r, _mm256_set1_pd(c5)));
        tmp = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(tail, r), _mm256_mul_pd(r2, a)),
                            _mm256_mul_pd(r4, b));
        return _mm256_add_pd(scale, _mm256_mul_pd(scale, tmp));
    }
}

// Lanes whose argument the library treats specially, as a 4-bit mask.
__attribute__((target("avx2,fma"))) inline int special4(__m256d x) {
    const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
    const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(smallest), _CMP_GE_OQ),
                                     _mm256_cmp_pd(a, _mm256_set1_pd(largest), _CMP_LT_OQ));
    return ~_mm256_movemask_pd(ok) & 15;
}

template <bool Fused>
__attribute__((target("avx2,fma"))) void avx2form(const double* in, double* out, std::size_t n) {
    const Table& table = tables();
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256d x = _mm256_loadu_pd(in + k);
        const int sp = special4(x);
        if (!sp) {
            _mm256_storeu_pd(out + k, exp4<Fused>(table, x));
            continue;
        }
        alignas(32) double arg[4];
        _mm256_store_pd(arg, x);
        _mm256_storeu_pd(out + k, exp4<Fused>(table, x));
        for (int lane = 0; lane < 4; ++lane)
            if (sp >> lane & 1) out[k + std::size_t(lane)] = std::exp(arg[lane]);
    }
    if (k == n) return;
    alignas(32) double rest[4] = {1.0, 1.0, 1.0, 1.0};
    for (std::size_t j = k; j < n; ++j) rest[j - k] = in[j];
    _mm256_store_pd(rest, exp4<Fused>(table, _mm256_load_pd(rest)));
    for (std::size_t j = k; j < n; ++j) out[j] = special(in[j]) ? std::exp(in[j]) : rest[j - k];
}

// Two lanes with the instructions every x86-64 processor has: the plain build only.
inline __m128d exp2lanes(const Table& table, __m128d x) {
    const __m128d shift = _mm_set1_pd(roundshift);
    __m128d kd = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(invln2n), x), shift);
    const __m128i ki = _mm_castpd_si128(kd);
    kd = _mm_sub_pd(kd, shift);
    const __m128d r = _mm_add_pd(_mm_add_pd(x, _mm_mul_pd(kd, _mm_set1_pd(negln2hin))),
                                 _mm_mul_pd(kd, _mm_set1_pd(negln2lon)));
    const std::uint64_t i0 = std::uint64_t(_mm_cvtsi128_si64(ki)) & 127;
    const std::uint64_t i1 = std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(ki, ki))) & 127;
    const __m128d tail = _mm_set_pd(table.tail[i1], table.tail[i0]);
    const __m128i base = _mm_set_epi64x(table.scalebase[i1], table.scalebase[i0]);
    const __m128d scale = _mm_castsi128_pd(_mm_add_epi64(base, _mm_slli_epi64(ki, 45)));
    const __m128d r2 = _mm_mul_pd(r, r);
    const __m128d a = _mm_add_pd(_mm_set1_pd(c2), _mm_mul_pd(r, _mm_set1_pd(c3)));
    const __m128d b = _mm_add_pd(_mm_set1_pd(c4), _mm_mul_pd(r, _mm_set1_pd(c5)));
    const __m128d tmp = _mm_add_pd(_mm_add_pd(_mm_add_pd(tail, r), _mm_mul_pd(r2, a)),
                                   _mm_mul_pd(_mm_mul_pd(r2, r2), b));
    return _mm_add_pd(scale, _mm_mul_pd(scale, tmp));
}

void sse2form(const double* in, double* out, std::size_t n) {
    const Table& table = tables();
    std::size_t k = 0;
    for (; k + 2 <= n; k += 2) {
        const __m128d x = _mm_loadu_pd(in + k);
        const double x0 = in[k], x1 = in[k + 1];
        _mm_storeu_pd(out + k, exp2lanes(table, x));
        if (special(x0)) out[k] = std::exp(x0);
        if (special(x1)) out[k + 1] = std::exp(x1);
    }
    if (k < n) out[k] = std::exp(in[k]);
}

#endif

// The arguments of the start-up comparison: the exponent range of every model
// argument, the edges of the library's special cases, values whose result underflows
// to a subnormal or to zero or overflows, signed zeros, infinities and NaN, and
// arguments on which the library's two builds give different results.
const std::vector<double>& checkarguments() {
    static const std::vector<double> args = [] {
        std::vector<double> a;
        std::uint64_t state = 0x9e3779b97f4a7c15u;
        auto next = [&state] {  // splitmix64
            std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
            return z ^ (z >> 31);
        };
        auto unit = [&] { return double(next() >> 11) * 0x1.0p-53; };
        for (int i = 0; i < 2000; ++i) a.push_back(-750.0 + 1460.0 * unit());
        for (int i = 0; i < 1000; ++i) a.push_back(-60.0 + 70.0 * unit());
        for (int i = 0; i < 1000; ++i)  // magnitudes 2^-60 ... 2^10, either sign
            a.push_back(std::ldexp(1.0 + unit(), int(next() % 71) - 60) * (next() & 1 ? -1 : 1));
        constexpr double inf = std::numeric_limits<double>::infinity();
        const double edges[] = {0.0,
                                -0.0,
                                smallest,
                                largest,
                                709.782712893384,
                                709.7827128933841,
                                -708.3964185322641,
                                -708.4,
                                -745.1332191019411,
                                -745.1332191019412,
                                -744.44,
                                -740.0,
                                1.0,
                                -1.0,
                                0x1p-1074,
                                0x1p-1022,
                                0x1.fffffffffffffp1023,
                                inf,
                                std::numeric_limits<double>::quiet_NaN(),
                                0x1.ee509c371515ap+7,
                                0x1.e8eb368ab15p+3,
                                0x1.9fae9b1b694a8p-5,
                                0x1.bfd2d247a708p+8,
                                0x1.87bcfe2275996p+8};
        for (double e : edges) {
            for (double s : {1.0, -1.0}) {
                const double x = s * e;
                a.push_back(x);
                a.push_back(std::nextafter(x, inf));
                a.push_back(std::nextafter(x, -inf));
            }
        }
        return a;
    }();
    return args;
}

VexpFn formroutine(VexpForm f) {
#ifdef PV_VEXP_X86
    switch (f) {
        case VexpForm::avx2fma:
            return avx2form<true>;
        case VexpForm::avx2:
            return avx2form<false>;
        case VexpForm::sse2:
            return sse2form;
        case VexpForm::scalar:
            break;
    }
#else
    (void)f;
#endif
    return scalarform;
}

void choosefirst(const double* in, double* out, std::size_t n);

std::atomic<VexpFn> slot{choosefirst};
std::atomic<VexpForm> chosen{VexpForm::scalar};
std::once_flag chooseonce;

void logstderr(const char* line) {
    std::fprintf(stderr, "%s\n", line);
}

void choosefirst(const double* in, double* out, std::size_t n) {
    vexpsetup(logstderr);
    slot.load(std::memory_order_acquire)(in, out, n);
}

}  // namespace

const char* vexpformname(VexpForm f) {
    switch (f) {
        case VexpForm::avx2fma:
            return "avx2+fma";
        case VexpForm::avx2:
            return "avx2";
        case VexpForm::sse2:
            return "sse2";
        case VexpForm::scalar:
            break;
    }
    return "scalar";
}

bool vexpformavailable(VexpForm f) {
#ifdef PV_VEXP_X86
    __builtin_cpu_init();
    switch (f) {
        case VexpForm::avx2fma:
        case VexpForm::avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case VexpForm::sse2:
            return true;
        case VexpForm::scalar:
            return true;
    }
    return false;
#else
    return f == VexpForm::scalar;
#endif
}

VexpFn vexpformroutine(VexpForm f) {
    return formroutine(f);
}

std::size_t vexpselfcheck(VexpForm f) {
    const std::vector<double>& args = checkarguments();
    std::vector<double> got(args.size());
    formroutine(f)(args.data(), got.data(), args.size());
    std::size_t differ = 0;
    for (std::size_t k = 0; k < args.size(); ++k)
        differ +=
            std::bit_cast<std::uint64_t>(got[k]) != std::bit_cast<std::uint64_t>(std::exp(args[k]));
    // Also one by one, for the code that handles lengths that are not a multiple of
    // the lane count.
    for (std::size_t k = 0; k < 16; ++k) {
        double one = 0.0;
        formroutine(f)(&args[k], &one, 1);
        differ += std::bit_cast<std::uint64_t>(one) != std::bit_cast<std::uint64_t>(got[k]);
    }
    return differ;
}

VexpForm vexpchoose(std::size_t (*check)(VexpForm f), void (*log)(const char* line)) {
    bool executable = false;
    for (VexpForm f : {VexpForm::avx2fma, VexpForm::avx2, VexpForm::sse2}) {
        if (!vexpformavailable(f)) continue;
        executable = true;
        if (check(f) == 0) return f;
    }
    if (executable && log)
        log("vectorised exp differs from the C library's exp; using the scalar exp");
    return VexpForm::scalar;
}

void vexpsetup(void (*log)(const char* line)) {
    std::call_once(chooseonce, [log] {
        const VexpForm use = vexpchoose(vexpselfcheck, log);
        chosen.store(use, std::memory_order_relaxed);
        slot.store(formroutine(use), std::memory_order_release);
    });
}

void vexp(const double* in, double* out, std::size_t n) {
    slot.load(std::memory_order_acquire)(in, out, n);
}

VexpForm vexpform() {
    vexpsetup(logstderr);
    return chosen.load(std::memory_order_relaxed);
}

void vexpforce(VexpForm f) {
    vexpsetup(logstderr);
    chosen.store(f, std::memory_order_relaxed);
    slot.store(formroutine(f), std::memory_order_release);
}

}  // namespace numerics
