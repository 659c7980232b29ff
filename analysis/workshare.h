// Shares a loop over independent items between the calling thread and one helper
// thread.
//
// workshare(fn, arg, n, chunk) calls fn(arg, begin, end) for consecutive ranges of at
// most chunk items that together cover [0, n) exactly once, and returns when all have
// run. Both threads take the next range in turn, so a helper that is slow to wake
// simply takes fewer (or none) and the caller never waits for one that has not
// started. fn must only read shared data and write the outputs of its own items: each
// output is then formed by the same operations whichever thread runs it, and results
// do not depend on the split.
//
// The helper starts on first use and runs until the program ends; after a job it spins
// briefly for the next one (a fit asks for a hundred in a row), then sleeps. When it is
// busy with another caller, cannot be started, or sharing is switched off, the caller
// runs every range itself. It does so as well for a second after it had to wait long
// for the helper to finish a range, which happens when other programs keep the
// processors busy.
#pragma once

#include <cstddef>

namespace analysis {

using RangeFn = void (*)(const void* arg, std::size_t begin, std::size_t end);

void workshare(RangeFn fn, const void* arg, std::size_t n, std::size_t chunk);

// Switches the helper on (the default) or off; off, every range runs on the caller.
void workshareenable(bool on);

}  // namespace analysis
