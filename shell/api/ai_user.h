#pragma once

#include "slots.h"
#include "types.h"

#define kQvUserSuite "AI User Suite"
#define kQvUserSuiteVersion 5

typedef struct QvUserSuite {
    QvUnusedSlot unused0_3[4];
    // `value` with `decimals` decimals as a length-prefixed string (buffer of 256 bytes).
    QvErr(QV_API* RealToString)(QvReal value, int16_t decimals, unsigned char* text);
    // Length-prefixed decimal text to a real; an error when it is not a number.
    QvErr(QV_API* StringToReal)(const unsigned char* text, QvReal* value);
} QvUserSuite;

QV_SLOT_CHECK(QvUserSuite, RealToString, 16);
QV_SLOT_CHECK(QvUserSuite, StringToReal, 20);
