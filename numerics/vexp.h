// Exponentials of whole arrays that are identical bit for bit to the C library's
// scalar std::exp on the machine the program runs on, four (or two) at a time.
//
// The C library computes exp(x) as 2^(k/128) * exp(r) with k = round(x * 128 / ln 2),
// a 128-entry table of 2^(i/128) and a short polynomial in r; which of its builds runs
// (with fused multiply-add or without) is chosen by the library when the program
// starts. vexp repeats that computation lane by lane, in the same operation order and
// with the same roundings, in each of those two forms; arguments the library treats
// specially (|x| >= 512, |x| < 2^-54, infinities, NaN) are handed to std::exp itself.
//
// The form to use is chosen once per run: every form the processor can execute is
// compared with std::exp on a few thousand arguments (the whole range, both ends, the
// special values); the first that agrees on all of them goes into the slot. If none
// agrees, std::exp is called element by element for the whole run.
#pragma once

#include <cstddef>

namespace numerics {

// out[k] = std::exp(in[k]) for k in [0, n), bit for bit. in and out may be the same
// array but must not overlap otherwise. Chooses the form on first use (vexpsetup).
using VexpFn = void (*)(const double* in, double* out, std::size_t n);
void vexp(const double* in, double* out, std::size_t n);

// The forms, in the order they are tried.
enum class VexpForm { avx2fma, avx2, sse2, scalar };
const char* vexpformname(VexpForm f);

// True when this processor can execute form f.
bool vexpformavailable(VexpForm f);

// The routine of form f (std::exp element by element for scalar); only call it when
// vexpformavailable(f).
VexpFn vexpformroutine(VexpForm f);

// Number of arguments of the start-up comparison on which f differs from std::exp.
std::size_t vexpselfcheck(VexpForm f);

// The first form of the list above that this processor executes and for which check
// reports no difference; scalar if there is none, and then, if some vectorised form
// was executable, one line to log (if not null).
VexpForm vexpchoose(std::size_t (*check)(VexpForm f), void (*log)(const char* line));

// Chooses the form once, with vexpchoose(vexpselfcheck, log); later calls return at
// once. Call it at program start so that a line about the scalar path reaches the
// program's log; otherwise the first vexp call chooses, logging to stderr.
void vexpsetup(void (*log)(const char* line));

// The form in use (after vexpsetup).
VexpForm vexpform();

// Forces a form for the rest of the run, e.g. scalar for comparisons with the
// element-by-element path; f must be available.
void vexpforce(VexpForm f);

}  // namespace numerics
