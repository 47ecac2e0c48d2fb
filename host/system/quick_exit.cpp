/*
 * Flushes both iostreams and every C stream, then _Exit skips destructors and atexit handlers;
 * sanitizer builds return.
 */
#include "system/quick_exit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "system/sanitizer_allocator.h"

namespace qv::sys {

void endProcessNow(int code) {
#if defined(QV_OWN_ALLOCATOR)
    (void)code;
#else
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
#endif
}

}  // namespace qv::sys
