#include "system/large_pages.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

#include "system/sanitizer_allocator.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Only glibc's allocator on Linux takes the setting.
#if defined(__linux__) && defined(__GLIBC__) && !defined(QV_OWN_ALLOCATOR)
#define QV_LARGE_PAGES 1
#endif

namespace qv::sys {

#if defined(QV_LARGE_PAGES)
namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb";

// The kernel's mode is one of "[always] madvise never", the chosen one in brackets.
bool kernelWantsAdvice() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    return std::getline(in, modes) && modes.find("[madvise]") != std::string::npos;
}

// Set once preferLargePages has put the main heap on huge pages.
std::atomic<bool> gLargePages{false};

// The allocator's own room at the top of the heap (mallopt's documented default).
constexpr int kDefaultTopPad = 128 * 1024;

// The bytes the process may still map under its address-space and data limits (ulimit -v,
// ulimit -d); the largest value when neither is set.
unsigned long long addressSpaceLeft() {
    unsigned long long left = std::numeric_limits<unsigned long long>::max();
    unsigned long long mapped = 0;
    if (std::ifstream statm("/proc/self/statm"); statm >> mapped)
        mapped *= static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limit {};
        if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
        const unsigned long long cap = limit.rlim_cur;
        left = std::min(left, cap > mapped ? cap - mapped : 0);
    }
    return left;
}

}  // namespace
#endif

void preferLargePages(unsigned long long inputBytes) {
#if defined(QV_LARGE_PAGES)
    if (inputBytes < kLargePagesFrom) return;
    // The allocator's own setting, either way, is the user's word.
    if (const char* set = std::getenv(kTunables);
        set && std::string_view(set).find(kHugePages) != std::string_view::npos) {
        return;
    }
    if (!kernelWantsAdvice()) return;
    // From now on the allocator keeps this much room free at the top of the heap, when it
    // grows and when it gives memory back; an allocation it cannot serve from what it has
    // grows the heap by it at once.
    // Under a memory limit (ulimit -v) the room takes at most half of what is left, and it
    // is asked for once only: a room kept for every growth would make each growth near the
    // limit fail, the mapping the allocator falls back on included.
    const unsigned long long left = addressSpaceLeft();
    const bool limited = left != std::numeric_limits<unsigned long long>::max();
    const unsigned long long room = std::min<unsigned long long>(
        {inputBytes * kHeapRoomPerInputByte, std::numeric_limits<int>::max() / 2, left / 2});
    if (room < (std::size_t{8} << 20)) return;
    if (!mallopt(M_TOP_PAD, static_cast<int>(room))) return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* volatile grow = std::malloc(std::size_t{4} << 20);  // volatile: not left out
    const bool served = grow != nullptr;
    std::free(grow);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Not grown (the kernel refused the room, or the heap is not where the program break
    // is): the allocator goes back to its usual room, and nothing is asked for.
    const std::uintptr_t from = (before + page - 1) / page * page;
    if (!served || after <= from) {
        mallopt(M_TOP_PAD, kDefaultTopPad);
        return;
    }
    if (limited) {
        // The room stays (it is never given back while it is below the trim threshold),
        // and later growths ask for what they need.
        mallopt(M_TOP_PAD, kDefaultTopPad);
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::max<unsigned long long>(
                                      room + (std::size_t{8} << 20), 64 << 20)));
    }
    if (madvise(reinterpret_cast<void*>(from), after - from, MADV_HUGEPAGE) == 0)
        gLargePages.store(true, std::memory_order_relaxed);
#else
    (void)inputBytes;
#endif
}

void preferLargePagesForThisThread() {
#if defined(QV_LARGE_PAGES)
    if (!gLargePages.load(std::memory_order_relaxed)) return;
    // The mapping that holds a block of this thread's heap: "start-end perms ..." in hex.
    void* volatile probe = std::malloc(64);
    const auto at = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t start = 0, end = 0;
        const char* p = line.data();
        const char* stop = p + line.size();
        auto r = std::from_chars(p, stop, start, 16);
        if (r.ec != std::errc() || r.ptr == stop || *r.ptr != '-') continue;
        r = std::from_chars(r.ptr + 1, stop, end, 16);
        if (r.ec != std::errc() || at < start || at >= end) continue;
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
        return;
    }
#endif
}

void tuneHeapForLargeDocuments() {
#if defined(QV_LARGE_PAGES)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the allocator takes
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace qv::sys
