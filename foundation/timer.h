// Elapsed-time clock and the sources it reads.
//
// timenow is a routine slot returning seconds from an arbitrary origin. It starts
// out holding timecalibrate, which picks the best source on its first call
// (a high-resolution counter with a known frequency, else a millisecond tick
// count), stores that routine in the slot and returns its first reading.
#pragma once

#include <cstdint>

namespace foundation {

using ClockFn = double (*)();

extern ClockFn timenow;

double timecalibrate();
double timecounter();  // counter value x (1 / frequency), seconds
double timeticks();    // millisecond tick count x 0.001, seconds; wraps after 2^32 ms

// The sources the clock reads, as replaceable slots so that tests can stand in a
// machine without a high-resolution counter. Defaults read the monotonic clock.
namespace clocksource {
// Writes the counter frequency in ticks per second; false when there is no counter.
extern bool (*queryfrequency)(std::int64_t* frequency);
extern std::int64_t (*querycounter)();
extern std::uint32_t (*tickcount)();
}  // namespace clocksource

// A 64-bit value as low 32 bits (unsigned) + high 32 bits (signed) x 2^32.
double int64todouble(std::int64_t v);

}  // namespace foundation
