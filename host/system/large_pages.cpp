#include "system/large_pages.h"

#include <algorithm>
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
    madvise(reinterpret_cast<void*>(from), after - from, MADV_HUGEPAGE);
#else
    (void)inputBytes;
#endif
}

void tuneHeapForLargeDocuments() {
#if defined(QV_LARGE_PAGES)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the allocator takes
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace qv::sys
