/*
 * Gives elapsed seconds through the timenow slot, which picks its own source on first use.
 * timecalibrate stores the reciprocal frequency, puts timecounter or timeticks into the slot and
 * returns a reading from it, so later calls skip the choice.
 */
#include "foundation/timer.h"

#include <chrono>

namespace foundation {

namespace {
// Stays 0 until timecalibrate finds a counter, so timecounter called directly before that returns
// 0.
double reciprocalfrequency = 0.0;

using Steady = std::chrono::steady_clock;

bool steadyfrequency(std::int64_t* frequency) {
    *frequency = std::int64_t(Steady::period::den / Steady::period::num);
    return true;
}
std::int64_t steadycounter() {
    return Steady::now().time_since_epoch().count();
}
std::uint32_t steadyticks() {
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch());
    // The cast keeps the low 32 bits, which is where the tick count wraps.
    return static_cast<std::uint32_t>(ms.count());
}
}  // namespace

namespace clocksource {
bool (*queryfrequency)(std::int64_t*) = steadyfrequency;
std::int64_t (*querycounter)() = steadycounter;
std::uint32_t (*tickcount)() = steadyticks;
}  // namespace clocksource

ClockFn timenow = timecalibrate;

double int64todouble(std::int64_t v) {
    auto low = static_cast<std::uint32_t>(std::uint64_t(v) & 0xffffffffu);
    auto high = static_cast<std::int32_t>(std::uint32_t(std::uint64_t(v) >> 32));
    // For -1, low is 4294967295 and high is -1, giving 4294967295 - 4294967296 = -1.
    return double(low) + double(high) * 4294967296.0;
}

double timecalibrate() {
    std::int64_t frequency = 0;
    if (clocksource::queryfrequency(&frequency) && frequency > 0) {
        reciprocalfrequency = 1.0 / int64todouble(frequency);
        timenow = timecounter;
    } else {
        timenow = timeticks;
    }
    return timenow();
}

double timecounter() {
    return int64todouble(clocksource::querycounter()) * reciprocalfrequency;
}

double timeticks() {
    return double(clocksource::tickcount()) * 0.001;
}

}  // namespace foundation
