// A 32-bit word that threads wait on until another thread changes it: a short spin,
// then sleep in the kernel (a Linux futex) until woken.
//
// Why not std::atomic<>::wait: the C++ library of GCC 12 skips the kernel's wake-up
// when its count of sleepers reads zero, but reads that count after a store that is
// only a release store. On x86 that load may be served before the store is visible to
// the other processors, so a waiter that counted itself in and saw the old value just
// then is never woken. Here every store that wakes is sequentially consistent and so
// is the count of sleepers on both sides: either the storer sees the sleeper counted,
// or the sleeper sees the new value before it sleeps.
//
// A sleep is also cut every timeslice (second line of defence: a lost wake-up costs
// that long, no hang); a sleep that its timeout ended more than a millisecond after
// the word changed is counted in lostwakeups(), which should stay zero.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace foundation {

class WakeWord {
  public:
    explicit WakeWord(std::uint32_t value) : word_(value) {}

    std::uint32_t load() const { return word_.load(std::memory_order_acquire); }
    // Sets the word and wakes every thread waiting for it to change.
    void store(std::uint32_t value);
    // Compare and exchange without a wake-up: for changes that nobody waits for.
    bool exchangeif(std::uint32_t& expected, std::uint32_t value) {
        return word_.compare_exchange_strong(expected, value, std::memory_order_seq_cst);
    }
    // Waits until the word differs from old, spinning for up to spinfor before it
    // sleeps; returns the new value.
    std::uint32_t awaitchange(std::uint32_t old, std::chrono::microseconds spinfor) const;

    // The longest single sleep before the word is looked at again.
    static constexpr std::chrono::milliseconds timeslice{200};

  private:
    std::atomic<std::uint32_t> word_;
    mutable std::atomic<std::uint32_t> sleepers_{0};
    std::atomic<std::int64_t> storedat_{0};  // steady_clock time of the last store, ns
};

// Sleeps ended by their timeout long after the word changed (missed wake-ups), in this
// process so far.
std::uint64_t lostwakeups();

}  // namespace foundation
