#include "system/parallel.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace qv::sys {

unsigned coreCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void splitWork(std::size_t count, unsigned threads,
               const std::function<std::size_t(std::size_t)>& weight,
               const std::function<void(std::size_t, std::size_t)>& work) {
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

}  // namespace qv::sys
