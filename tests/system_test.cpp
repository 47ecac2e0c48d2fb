#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "system/large_pages.h"
#include "system/parallel.h"

namespace qv::sys {
namespace {

// Every item is worked on exactly once, in runs of consecutive items, no more runs than
// threads asked for, and the runs share the weight about evenly.
TEST(SplitWork, EachItemOnceInBalancedRuns) {
    const struct {
        std::size_t count;
        unsigned threads;
        std::vector<std::size_t> weights;  // repeated over the items; empty: all 1
    } cases[] = {
        {0, 4, {}}, {1, 4, {}},          {5, 1, {}},   {1000, 2, {}}, {1000, 3, {1, 9}},
        {7, 8, {}}, {3, 2, {100, 1, 1}}, {64, 4, {0}},  // weightless items still get done
    };
    for (const auto& c : cases) {
        const auto weight = [&](std::size_t i) {
            return c.weights.empty() ? std::size_t{1} : c.weights[i % c.weights.size()];
        };
        std::vector<std::atomic<int>> seen(c.count);
        std::mutex m;
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        splitWork(c.count, c.threads, weight, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) ++seen[i];
            std::lock_guard lock(m);
            runs.emplace_back(from, to);
        });
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(seen[i], 1) << c.count << ": " << i;
        EXPECT_GE(runs.size(), 1u);
        EXPECT_LE(runs.size(), std::max(1u, c.threads));
        std::size_t total = 0, heaviest = 0, largest = 0;
        for (std::size_t i = 0; i < c.count; ++i) largest = std::max(largest, weight(i));
        for (auto [from, to] : runs) {
            std::size_t w = 0;
            for (std::size_t i = from; i < to; ++i) w += weight(i);
            total += w;
            heaviest = std::max(heaviest, w);
        }
        // No run is heavier than its share plus one item.
        if (!runs.empty() && c.count > 0) {
            EXPECT_LE(heaviest, (total + c.threads - 1) / c.threads + largest) << c.count;
        }
    }
}

TEST(SplitWork, AFailedRunIsThrownAfterAllRunsEnd) {
    std::atomic<int> done{0};
    EXPECT_THROW(splitWork(
                     100, 4, [](std::size_t) { return std::size_t{1}; },
                     [&](std::size_t from, std::size_t to) {
                         if (from > 0) throw std::runtime_error("run failed");
                         done += static_cast<int>(to - from);
                     }),
                 std::runtime_error);
    EXPECT_EQ(done, 25);
}

// Whatever the helpers and the order the results are awaited in, each item is worked on
// exactly once, and an awaited item's work is done (and visible) when await returns.
TEST(WorkAhead, EachItemOnceAndDoneWhenAwaited) {
    const struct {
        std::vector<std::size_t> ends;
        unsigned helpers;
    } cases[] = {
        {{}, 1},
        {{1}, 3},
        {{5, 6, 40}, 0},
        {{5, 6, 40}, 1},
        {{10, 20, 30, 40, 50, 60}, 3},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 8},
    };
    for (const auto& c : cases) {
        const std::size_t count = c.ends.empty() ? 0 : c.ends.back();
        std::vector<std::size_t> orders[3];
        for (std::size_t i = 0; i < count; ++i) {
            orders[0].push_back(i);                   // in order
            orders[1].push_back(count - 1 - i);       // backwards
            orders[2].push_back((i * 7919) % count);  // scattered (7919 is prime)
        }
        for (const auto& order : orders) {
            std::vector<std::atomic<int>> seen(count);
            std::vector<int> value(count, 0);
            {
                WorkAhead ahead(
                    c.ends,
                    [&](std::size_t from, std::size_t to) {
                        for (std::size_t i = from; i < to; ++i) {
                            ++seen[i];
                            value[i] = static_cast<int>(i) + 1;
                        }
                    },
                    c.helpers);
                for (std::size_t i : order) {
                    ahead.await(i);
                    EXPECT_EQ(value[i], static_cast<int>(i) + 1) << i;
                }
            }
            for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], 1) << count << ": " << i;
        }
    }
}

// A batch that failed throws its exception at each await of one of its items; the other
// batches' items are fine.
TEST(WorkAhead, AFailedBatchThrowsWhereItsItemsAreAwaited) {
    for (unsigned helpers : {0u, 2u}) {
        WorkAhead ahead(
            {10, 20, 30},
            [](std::size_t from, std::size_t) {
                if (from == 10) throw std::runtime_error("batch failed");
            },
            helpers);
        EXPECT_NO_THROW(ahead.await(9));
        EXPECT_THROW(ahead.await(10), std::runtime_error);
        EXPECT_THROW(ahead.await(19), std::runtime_error);
        EXPECT_NO_THROW(ahead.await(29));
    }
}

}  // namespace
}  // namespace qv::sys

// ---------------------------------------------------------------------------------------
// The heap's room for a large drawing under a memory limit

#if !defined(__SANITIZE_ADDRESS__)
// Runs `body` in a child process with its address space limited to `limitBytes`; the
// child's exit status (255 when it did not end normally).
int underMemoryLimit(unsigned long long limitBytes, int (*body)()) {
    const pid_t child = ::fork();
    if (child == 0) {
        struct rlimit limit {
            limitBytes, limitBytes
        };
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(254);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 255;
    return WEXITSTATUS(status);
}
#endif

TEST(LargePages, ARoomBeyondTheMemoryLimitLeavesTheHeapUsable) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator maps its own shadow memory";
#else
    // A 20 MB drawing under ulimit -v 150000: eight times the drawing is beyond the limit.
    const int status = underMemoryLimit(150000ull * 1024, [] {
        qv::sys::tuneHeapForLargeDocuments();
        qv::sys::preferLargePages(20ull << 20);
        // The run's own allocations, some 40 MB in small and large blocks, must succeed.
        std::vector<void*> blocks;
        for (int i = 0; i < 160; ++i) {
            void* block = std::malloc(i % 2 ? 4096 : (std::size_t{1} << 19));
            if (!block) return 1;
            std::memset(block, 1, 64);
            blocks.push_back(block);
        }
        for (void* block : blocks) std::free(block);
        return 0;
    });
    EXPECT_EQ(status, 0) << "allocations failed after the heap's room was asked for";
#endif
}
