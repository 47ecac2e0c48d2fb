/*
 * splitWork cuts the items into weighted runs and joins their threads before returning. WorkAhead
 * holds batches that helpers and the consuming thread claim through one shared counter, next_, so
 * each batch is taken by exactly one thread; a finished batch publishes its failure through its
 * done flag, which await waits on.
 */
#include "system/parallel.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

#include "system/large_pages.h"

namespace qv::sys {

unsigned coreCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void splitWork(std::size_t count, unsigned threads,
               const std::function<std::size_t(std::size_t)>& weight,
               const std::function<void(std::size_t, std::size_t)>& work) {
    // Never more runs than items, and at least one.
    threads = static_cast<unsigned>(std::clamp<std::size_t>(count, 1, std::max(threads, 1u)));
    if (threads == 1) {
        work(0, count);
        return;
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += weight(i);
    // Run k ends where the running weight first reaches k/threads of the total.
    std::vector<std::size_t> cuts{0};
    std::size_t sum = 0;
    for (std::size_t i = 0; i < count && cuts.size() < threads; ++i) {
        sum += weight(i);
        // Cross-multiplied to avoid division. Example: four items of weight 1, two threads, total
        // 4: at i = 1 the sum 2 gives 4 ≥ 4, a cut at 2, and count closes the last run: [0, 2),
        // [2, 4). With a total of 0, each of the first threads − 1 items gets a run of its own.
        if (sum * threads >= total * cuts.size()) cuts.push_back(i + 1);
    }
    if (cuts.back() != count) cuts.push_back(count);

    std::vector<std::exception_ptr> failures(cuts.size() - 1);
    const auto run = [&](std::size_t k) {
        try {
            work(cuts[k], cuts[k + 1]);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    std::vector<std::thread> others;
    others.reserve(cuts.size() - 2);
    for (std::size_t k = 1; k + 1 < cuts.size(); ++k) others.emplace_back(run, k);
    run(0);
    for (std::thread& t : others) t.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

WorkAhead::WorkAhead(std::vector<std::size_t> ends, Work work, unsigned helpers)
    : work_(std::move(work)),
      batches_(std::make_unique<Batch[]>(ends.size())),
      count_(ends.size()) {
    for (std::size_t b = 0; b < count_; ++b) {
        batches_[b].from = b == 0 ? 0 : ends[b - 1];
        batches_[b].to = ends[b];
    }
    // Helpers start only after every batch's range is set, since they read it at once.
    if (count_ < 2) return;
    helpers_.reserve(std::min<std::size_t>(helpers, count_ - 1));
    for (std::size_t k = 0; k < helpers && k + 1 < count_; ++k)
        helpers_.emplace_back([this] {
            preferLargePagesForThisThread();
            while (doNextBatch()) {
            }
        });
}

WorkAhead::~WorkAhead() {
    // No batch is claimed any more; the helpers finish the one they are doing and stop.
    next_.store(std::numeric_limits<std::size_t>::max() / 2);
    // Clearing joins each jthread.
    helpers_.clear();
}

bool WorkAhead::doNextBatch() {
    const std::size_t b = next_.fetch_add(1);
    if (b >= count_) return false;
    Batch& batch = batches_[b];
    try {
        work_(batch.from, batch.to);
    } catch (...) {
        batch.failure = std::current_exception();
    }
    // The release store makes `failure` visible to the acquire load in await.
    batch.done.store(true, std::memory_order_release);
    batch.done.notify_one();
    return true;
}

void WorkAhead::await(std::size_t item) {
    // The first batch that ends after the item.
    Batch* const end = batches_.get() + count_;
    // Example: ends 4, 8, 12 and item 5 find the batch [4, 8); an item at or past the last end
    // finds none.
    Batch* const found = std::upper_bound(batches_.get(), end, item,
                                          [](std::size_t i, const Batch& b) { return i < b.to; });
    if (found == end) return;
    Batch& batch = *found;
    while (!batch.done.load(std::memory_order_acquire)) {
        // Nothing left to claim means the awaited batch is in another thread's hands; wait returns
        // once done is no longer false.
        if (!doNextBatch()) {
            batch.done.wait(false, std::memory_order_acquire);
            break;
        }
    }
    if (batch.failure) std::rethrow_exception(batch.failure);
}

}  // namespace qv::sys
