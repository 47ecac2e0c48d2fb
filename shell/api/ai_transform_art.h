#pragma once

#include "slots.h"
#include "types.h"

#define kQvTransformArtSuite "AI Transform Art Suite"
#define kQvTransformArtSuiteVersion 1

enum {
    kQvTransformObjects = 1,
    kQvTransformFillGradients = 2,
    kQvTransformFillPatterns = 4,
    kQvTransformStrokePatterns = 8,
    kQvScaleLines = 16,  // also scale stroke widths by `lineScale`
};

typedef struct QvTransformArtSuite {
    // Transform art (and its children) by `matrix`.
    QvErr(QV_API* TransformArt)(QvArtHandle art, const QvRealMatrix* matrix, QvReal lineScale,
                                int32_t flags);
} QvTransformArtSuite;

QV_SLOT_CHECK(QvTransformArtSuite, TransformArt, 0);
