#include "system/large_pages.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "system/sanitizer_allocator.h"

#if defined(__linux__)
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

void preferLargePages(char** argv, unsigned long long inputBytes) {
#if defined(QV_LARGE_PAGES)
    if (inputBytes < kLargePagesFrom) return;
    const char* set = std::getenv(kTunables);
    const std::string tunables = set ? set : "";
    // Already asked (by us in the first run, or by the user either way): nothing to do.
    if (tunables.find(kHugePages) != std::string::npos || !kernelWantsAdvice()) return;
    const std::string value =
        (tunables.empty() ? std::string() : tunables + ":") + kHugePages + "=1";
    if (setenv(kTunables, value.c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
    // Not started again (no /proc, say): go on as we are, and leave the children's setting
    // as it was.
    if (set)
        setenv(kTunables, set, 1);
    else
        unsetenv(kTunables);
#else
    (void)argv;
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
