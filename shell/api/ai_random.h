#pragma once

#include "slots.h"
#include "types.h"

#define kQvRandomSuite "AI Random Suite"
#define kQvRandomSuiteVersion 3

typedef struct QvRandomSuite {
    // Next draw of the host session's generator, in [0, 1).
    QvReal(QV_API* FloatRnd)(void);
} QvRandomSuite;

QV_SLOT_CHECK(QvRandomSuite, FloatRnd, 0);
