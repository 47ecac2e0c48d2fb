// Work split over the machine's cores.
#pragma once

#include <cstddef>
#include <functional>

namespace qv::sys {

// The threads worth starting for work that keeps each busy: the machine's cores, at least 1.
unsigned coreCount();

// Splits the items [0, count) into at most `threads` runs of consecutive items of about
// equal weight (`weight(i)` of item i) and calls `work(from, to)` once for each run: the
// first on the calling thread, the others on threads of their own. Returns when every run
// is done; an exception thrown by a run is thrown again here (the first run's first).
void splitWork(std::size_t count, unsigned threads,
               const std::function<std::size_t(std::size_t)>& weight,
               const std::function<void(std::size_t from, std::size_t to)>& work);

}  // namespace qv::sys
