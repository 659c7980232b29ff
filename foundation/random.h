// Uniform random numbers from an unseeded 15-bit pseudo-random source: every run
// draws the same sequence.
#pragma once

namespace foundation {

// Next value of the 15-bit source, 0 .. 32767 (a linear congruential generator
// with multiplier 214013, increment 2531011, bits 16..30 of the state, seed 1).
int rand15();
// Restarts the source at its initial state (for tests).
void rand15reset();

// Uniform in [0, x): ((a / 32768) + b) / 32768 x x from two draws a, then b.
double randreal(double x);
// Uniform integer in 0 .. n-1; 0 when n <= 0.
int randint(int n);

}  // namespace foundation
