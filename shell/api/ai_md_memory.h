#pragma once

#include "slots.h"
#include "types.h"

#define kQvMdMemorySuite "AI MdMemory Suite"
#define kQvMdMemorySuiteVersion 1

typedef struct QvMdMemorySuite {
    // New zero-filled block of `size` bytes; the caller (or the host, for parameter
    // blocks handed back in a message) disposes of it.
    QvErr(QV_API* NewHandle)(int32_t size, QvMemHandle* handle);
    // Dispose of a handle; a second dispose of the same handle is an error, not a crash.
    QvErr(QV_API* DisposeHandle)(QvMemHandle handle);
} QvMdMemorySuite;

QV_SLOT_CHECK(QvMdMemorySuite, NewHandle, 0);
QV_SLOT_CHECK(QvMdMemorySuite, DisposeHandle, 4);
