#pragma once

#include "slots.h"
#include "types.h"

#define kQvPathSuite "AI Path Suite"
#define kQvPathSuiteVersion 4

typedef struct QvPathSuite {
    QvErr(QV_API* GetPathSegmentCount)(QvArtHandle path, int16_t* count);
    // Shrinks or grows the path; new segments are zero.
    QvErr(QV_API* SetPathSegmentCount)(QvArtHandle path, int16_t count);
    // Read `count` segments from index `first`; outside 0 .. count − 1 is an error.
    QvErr(QV_API* GetPathSegments)(QvArtHandle path, int16_t first, int16_t count,
                                   QvPathSegment* segments);
    // Write segments; writing at or past the end grows the path. Non-finite values fail.
    QvErr(QV_API* SetPathSegments)(QvArtHandle path, int16_t first, int16_t count,
                                   const QvPathSegment* segments);
    QvUnusedSlot unused4_6[3];
    QvErr(QV_API* SetPathClosed)(QvArtHandle path, QvBool8 closed);
} QvPathSuite;

QV_SLOT_CHECK(QvPathSuite, GetPathSegmentCount, 0);
QV_SLOT_CHECK(QvPathSuite, SetPathSegmentCount, 4);
QV_SLOT_CHECK(QvPathSuite, GetPathSegments, 8);
QV_SLOT_CHECK(QvPathSuite, SetPathSegments, 12);
QV_SLOT_CHECK(QvPathSuite, SetPathClosed, 28);
