#pragma once

#include "slots.h"
#include "style.h"
#include "types.h"

#define kQvPathStyleSuite "AI Path Style Suite"
#define kQvPathStyleSuiteVersion 5

typedef struct QvPathStyleSuite {
    // Style of a path or compound path.
    QvErr(QV_API* GetPathStyle)(QvArtHandle art, QvPathStyle* style);
    // Non-finite widths fail.
    QvErr(QV_API* SetPathStyle)(QvArtHandle art, const QvPathStyle* style);
} QvPathStyleSuite;

QV_SLOT_CHECK(QvPathStyleSuite, GetPathStyle, 0);
QV_SLOT_CHECK(QvPathStyleSuite, SetPathStyle, 4);
