#pragma once

#include "slots.h"
#include "types.h"

#define kQvEnvelopeSuite "AI Envelope Suite"
#define kQvEnvelopeSuiteVersion 1

typedef struct QvEnvelopeOptions {
    int32_t flags;
    int32_t fidelity;  // 0 .. 100
} QvEnvelopeOptions;

// Warp styles 1 .. 15.
enum { kQvFirstWarpStyle = 1, kQvLastWarpStyle = 15 };

typedef struct QvEnvelopeSuite {
    // Wrap `numArts` art objects in an envelope shaped by `envelopeObject`, which the
    // envelope takes over. The art keeps its handles inside the envelope.
    QvErr(QV_API* MakeEnvelope)(QvArtHandle* arts, int32_t numArts, QvArtHandle envelopeObject,
                                const QvEnvelopeOptions* options, QvArtHandle* envelope);
    // Warp the envelope: style 1 .. 15, bend and distortions in [−1, 1].
    QvErr(QV_API* SetEnvelopeWarp)(QvArtHandle envelope, int16_t style, QvReal bend,
                                   QvReal horizontal, QvReal vertical, QvBool8 rotate90);
} QvEnvelopeSuite;

QV_SLOT_CHECK(QvEnvelopeSuite, MakeEnvelope, 0);
QV_SLOT_CHECK(QvEnvelopeSuite, SetEnvelopeWarp, 4);
