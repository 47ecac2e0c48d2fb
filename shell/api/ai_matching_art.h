#pragma once

#include "slots.h"
#include "types.h"

#define kQvMatchingArtSuite "AI Matching Art Suite"
#define kQvMatchingArtSuiteVersion 4

enum { kQvArtSelected = 1 };

// Art of type `type` whose attributes masked by `whichAttr` equal `attr`.
typedef struct QvMatchSpec {
    int16_t type;
    int32_t whichAttr;
    int32_t attr;
} QvMatchSpec;

typedef struct QvMatchingArtSuite {
    QvUnusedSlot unused0;
    // Every art that matches any of the records, once, parents before children, front to back.
    // *list receives a new memory handle to an array of *count QvArtHandle, or null when
    // nothing matches; the caller disposes of it through "AI MdMemory Suite".
    QvErr(QV_API* GetMatchingArt)(const QvMatchSpec* criteria, int16_t numSpecs, QvMemHandle* list,
                                  int32_t* count);
} QvMatchingArtSuite;

QV_SLOT_CHECK(QvMatchingArtSuite, GetMatchingArt, 4);
