// Large memory pages for the host's heap.
//
// A document is many small allocations (a few hundred bytes per path) that together reach
// hundreds of megabytes, and on a kernel whose transparent huge pages are given only to
// memory that asks for them ("madvise" mode) every 4 KiB of it costs a page fault: on a
// large drawing the faults take more time than reading and writing the SVG. The C library's
// allocator asks for huge pages when its tunable glibc.malloc.hugetlb is 1, a setting it
// reads only when the process starts; so the first call sets it and runs the program again.
// Starting again costs about as much as a few megabytes of page faults, so it is done only
// for drawings large enough to gain from it.
#pragma once

namespace qv::sys {

// Drawings of at least this many bytes in all are worth starting again for.
inline constexpr unsigned long long kLargePagesFrom = 1 << 20;

// Runs the program again (same arguments, same process id) with the C library's allocator
// asking for huge pages, when that helps: `inputBytes` (the size of the drawings the run
// will read) of at least kLargePagesFrom, glibc on Linux, the kernel's transparent huge pages
// in "madvise" mode, no setting of that tunable in GLIBC_TUNABLES already, and not a
// sanitizer build (whose allocator is its own). Returns when it does not, or when the new run
// cannot start; the program then goes on as it is. Call early in main, before any thread
// starts or any file opens.
void preferLargePages(char** argv, unsigned long long inputBytes);

// Settles how the C library's allocator serves a large document, so that most of the memory
// comes from the main heap, which the setting above puts on huge pages:
// - blocks of up to 32 MB (a file's text, the output) come from the heap too, instead of
//   mappings of their own on small pages (a quarter of the faults of an 11 MB drawing);
// - up to 64 MB of freed memory stays in the heap instead of going back to the system and
//   being faulted in again by the next step of the run.
// Threads other than the main one keep a heap of their own (an arena, on small pages): the
// import reads path data on them while the main thread builds the document, and two threads
// allocating from one heap at once wait for each other at every step.
// Does nothing where the allocator is not glibc's (sanitizer builds). Call early in main,
// before any thread starts.
void tuneHeapForLargeDocuments();

}  // namespace qv::sys
