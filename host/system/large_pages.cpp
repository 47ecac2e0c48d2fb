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
    const unsigned long long room = std::min<unsigned long long>(
        inputBytes * kHeapRoomPerInputByte, std::numeric_limits<int>::max() / 2);
    if (!mallopt(M_TOP_PAD, static_cast<int>(room))) return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* volatile grow = std::malloc(std::size_t{4} << 20);  // volatile: not left out
    std::free(grow);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Not grown (the heap is not where the program break is): nothing to ask for.
    const std::uintptr_t from = (before + page - 1) / page * page;
    if (after <= from) return;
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
