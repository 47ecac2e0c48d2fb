// Work split over the machine's cores.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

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

// Work on a list of items done in batches by helper threads ahead of one thread that uses
// the results in order, item by item (a walk that meets them one after the other). That
// thread awaits the batch of each item; while it is not done, it does the next batch nobody
// has started itself, and only when none is left does it wait.
class WorkAhead {
  public:
    using Work = std::function<void(std::size_t from, std::size_t to)>;

    // `ends`: where each batch ends, ascending; the last is the number of items. `work` does
    // the items [from, to) of one batch, on whichever thread claims it. Starts `helpers`
    // threads (none for fewer than two batches), each asking for huge pages for its heap
    // first (preferLargePagesForThisThread). The object stops and joins its helpers when it
    // goes; what `work` refers to must outlive it.
    WorkAhead(std::vector<std::size_t> ends, Work work, unsigned helpers);
    ~WorkAhead();
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

    // Returns once the batch that holds `item` is done; an exception its work threw (out of
    // memory) is thrown here. From the one thread that uses the results only.
    void await(std::size_t item);

  private:
    struct Batch {
        std::size_t from = 0, to = 0;
        std::atomic<bool> done{false};
        std::exception_ptr failure;  // written before `done`
    };
    bool doNextBatch();  // claims the next batch nobody has started; false when none is left

    Work work_;
    std::unique_ptr<Batch[]> batches_;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};  // batches below it are claimed
    std::vector<std::jthread> helpers_;
};

}  // namespace qv::sys
