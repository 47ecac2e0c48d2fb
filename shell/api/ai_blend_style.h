/*
 * Function table of the blend style suite, found by the name and version below; it sets an art's
 * blending mode and reads or sets its opacity, with slot 0 left unused.
 */
#pragma once

#include "slots.h"
#include "types.h"

#define kQvBlendStyleSuite "AI Blend Style Suite"
#define kQvBlendStyleSuiteVersion 2

// Blend modes 0 (normal) .. 15.
enum { kQvNormalBlend = 0, kQvLastBlendMode = 15 };

typedef struct QvBlendStyleSuite {
    QvUnusedSlot unused0;
    QvErr(QV_API* SetBlendingMode)(QvArtHandle art, int32_t mode);
    // Opacity 0 .. 1; 1 for a dead handle.
    QvReal(QV_API* GetOpacity)(QvArtHandle art);
    QvErr(QV_API* SetOpacity)(QvArtHandle art, QvReal opacity);
} QvBlendStyleSuite;

QV_SLOT_CHECK(QvBlendStyleSuite, SetBlendingMode, 4);
QV_SLOT_CHECK(QvBlendStyleSuite, GetOpacity, 8);
QV_SLOT_CHECK(QvBlendStyleSuite, SetOpacity, 12);
