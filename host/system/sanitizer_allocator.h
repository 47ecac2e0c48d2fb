// Whether a sanitizer brings its own allocator into this build (address, thread or memory
// sanitizer): glibc's allocator settings then do not apply, and the address sanitizer's
// leak check at exit needs the program to free what it holds.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define QV_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_OWN_ALLOCATOR 1
#endif
