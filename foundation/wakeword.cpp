#include "foundation/wakeword.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace foundation {

namespace {

std::atomic<std::uint64_t> lost{0};

inline void cpurelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The kernel puts the thread to sleep only if the word still holds old when it looks,
// under its own lock, so a wake-up after the store cannot slip in between. False when
// the time ran out.
bool futexsleep(const std::atomic<std::uint32_t>& word, std::uint32_t old,
                std::chrono::nanoseconds limit) {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
    timespec t{};
    t.tv_sec = seconds.count();
    t.tv_nsec = long((limit - seconds).count());
    const long r = syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word),
                           FUTEX_WAIT_PRIVATE, old, &t, nullptr, 0);
    return !(r == -1 && errno == ETIMEDOUT);
}

void futexwakeall(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX,
            nullptr, nullptr, 0);
}

std::int64_t nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void WakeWord::store(std::uint32_t value) {
    storedat_.store(nanoseconds(), std::memory_order_relaxed);
    word_.store(value, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) != 0) futexwakeall(word_);
}

std::uint32_t WakeWord::awaitchange(std::uint32_t old, std::chrono::microseconds spinfor) const {
    const auto until = std::chrono::steady_clock::now() + spinfor;
    for (unsigned n = 1;; ++n) {
        const std::uint32_t now = word_.load(std::memory_order_acquire);
        if (now != old) return now;
        if ((n & 63u) == 0 && std::chrono::steady_clock::now() > until) break;
        cpurelax();
    }
    for (;;) {
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        std::uint32_t now = word_.load(std::memory_order_seq_cst);
        const bool woken = now != old || futexsleep(word_, old, timeslice);
        sleepers_.fetch_sub(1, std::memory_order_seq_cst);
        now = word_.load(std::memory_order_acquire);
        if (now != old) {
            // A timeout that came as the word changed is no missed wake-up.
            constexpr std::int64_t margin = 1000000;
            if (!woken && nanoseconds() - storedat_.load(std::memory_order_relaxed) > margin)
                lost.fetch_add(1, std::memory_order_relaxed);
            return now;
        }
    }
}

std::uint64_t lostwakeups() {
    return lost.load(std::memory_order_relaxed);
}

}  // namespace foundation
