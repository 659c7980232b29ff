/*
 * Draws pseudo-random numbers from one shared state, which each draw advances.
 */
#include "foundation/random.h"

#include <cmath>
#include <cstdint>

namespace foundation {

namespace {
std::uint32_t state = 1;
}

int rand15() {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7fff);
}

void rand15reset() {
    state = 1;
}

double randreal(double x) {
    double a = rand15();
    double b = rand15();
    return ((a / 32768.0) + b) / 32768.0 * x;
}

int randint(int n) {
    int v = int(std::floor(randreal(n)));
    // For n of 0 or less, v is not below n, so the last line gives 0.
    if (v < n) return v;
    return n - 1 > 0 ? n - 1 : 0;
}

}  // namespace foundation
