#pragma once

#include "slots.h"
#include "types.h"

#define kQvAccessSuite "SP Access Suite"
#define kQvAccessSuiteVersion 3

// Acquired by every deliverable, never called.
typedef struct QvAccessSuite {
    QvUnusedSlot unused0;
} QvAccessSuite;
