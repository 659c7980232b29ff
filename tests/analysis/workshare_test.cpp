#include "analysis/workshare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Marks {
    std::vector<int> hits;
    std::atomic<int> calls{0};
};

void mark(const void* arg, std::size_t begin, std::size_t end) {
    auto& m = *static_cast<Marks*>(const_cast<void*>(arg));
    EXPECT_LT(begin, end);
    for (std::size_t k = begin; k < end; ++k) m.hits[k] += 1;
    m.calls.fetch_add(1);
}

// Every item is covered exactly once, with and without the helper, for sizes around
// the range size and many jobs in a row (the helper spinning between them).
TEST(WorkShare, CoversEveryItemOnce) {
    for (bool share : {true, false}) {
        analysis::workshareenable(share);
        for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 64u, 1000u})
            for (std::size_t chunk : {1u, 8u, 1000u}) {
                for (int round = 0; round < 50; ++round) {
                    Marks m;
                    m.hits.assign(n, 0);
                    analysis::workshare(mark, &m, n, chunk);
                    for (std::size_t k = 0; k < n; ++k)
                        ASSERT_EQ(m.hits[k], 1) << n << " " << chunk << " " << k;
                    ASSERT_EQ(std::size_t(m.calls.load()), (n + chunk - 1) / chunk);
                }
            }
    }
    analysis::workshareenable(true);
}

// Two callers at once: one of them gets the helper, the other runs alone.
TEST(WorkShare, ConcurrentCallers) {
    auto job = [] {
        for (int round = 0; round < 200; ++round) {
            Marks m;
            m.hits.assign(500, 0);
            analysis::workshare(mark, &m, 500, 7);
            for (int h : m.hits) ASSERT_EQ(h, 1);
        }
    };
    std::thread other(job);
    job();
    other.join();
}

}  // namespace
