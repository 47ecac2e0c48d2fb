// Large memory pages for the host's heap.
//
// A document is many small allocations (a few hundred bytes per path) that together reach
// hundreds of megabytes, and on a kernel whose transparent huge pages are given only to
// memory that asks for them ("madvise" mode) every 4 KiB of it costs a page fault: on a
// large drawing the faults take more time than reading and writing the SVG. So before a
// large drawing is read, the heap is grown once by room for the whole run, and that room
// asks for huge pages. Memory not yet touched costs nothing; each 2 MB the run touches is
// one fault instead of 512.
#pragma once

namespace qv::sys {

// Drawings of at least this many bytes in all get the heap on huge pages.
inline constexpr unsigned long long kLargePagesFrom = 1 << 20;

// Room the heap is grown by, per byte of the drawings: a run's peak is about four to five
// times the size of its file.
inline constexpr unsigned long long kHeapRoomPerInputByte = 8;

// Grows the heap by room for a run that reads `inputBytes` of drawings and asks the kernel
// for huge pages there, when that helps: `inputBytes` of at least kLargePagesFrom, glibc on
// Linux, the kernel's transparent huge pages in "madvise" mode, no setting of the allocator's
// own huge page tunable (glibc.malloc.hugetlb) in GLIBC_TUNABLES, which is then left to do
// as it says, and not a sanitizer build (whose allocator is its own). Does nothing
// otherwise, or when the kernel refuses. Call early in main, after
// tuneHeapForLargeDocuments and before any thread starts.
void preferLargePages(unsigned long long inputBytes);

// Puts the calling thread's own heap on huge pages too, when preferLargePages did so for the
// main heap. The allocator gives a thread other than the main one a heap of its own and,
// with the room above asked for, makes the whole of it (64 MB) usable at once, so that one
// request covers it. Call at the start of a thread that allocates much.
void preferLargePagesForThisThread();

// Settles how the C library's allocator serves a large document, so that most of the memory
// comes from the main heap, which the call above puts on huge pages:
// - blocks of up to 32 MB (a file's text, the output) come from the heap too, instead of
//   mappings of their own on small pages (a quarter of the faults of an 11 MB drawing);
// - up to 64 MB of freed memory stays in the heap instead of going back to the system and
//   being faulted in again by the next step of the run.
// Threads other than the main one keep a heap of their own (an arena, on small pages unless
// the thread calls preferLargePagesForThisThread): the import reads path data on them while
// the main thread builds the document, and two threads allocating from one heap at once wait
// for each other at every step.
// Does nothing where the allocator is not glibc's (sanitizer builds). Call early in main,
// before any thread starts.
void tuneHeapForLargeDocuments();

}  // namespace qv::sys
