// The basic suite, handed to every message: acquire and release suites, compare strings.
#pragma once

#include "slots.h"
#include "types.h"

typedef struct QvBasicSuite {
    // Acquire suite `name` at `version`; *suite receives its table. 'S!Fd' when unknown.
    QvErr(QV_API* AcquireSuite)(const char* name, int32_t version, const void** suite);
    // Release one acquisition of suite `name` at `version`.
    QvErr(QV_API* ReleaseSuite)(const char* name, int32_t version);
    // Non-zero when the two zero-terminated strings are equal.
    QvBool8(QV_API* IsEqual)(const char* a, const char* b);
} QvBasicSuite;

QV_SLOT_CHECK(QvBasicSuite, AcquireSuite, 0);
QV_SLOT_CHECK(QvBasicSuite, ReleaseSuite, 4);
QV_SLOT_CHECK(QvBasicSuite, IsEqual, 8);
