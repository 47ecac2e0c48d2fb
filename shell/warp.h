// The random warp envelope that every filter's "Warp [R]" switch puts around art.
#pragma once

#include "api/host_api.h"

// A warp as the engines draw it.
typedef struct QvWarpDraw {
    int16_t style;  // 0 .. 17; only 1 .. 15 are applied
    QvReal bend, horizontal, vertical;
    QvBool8 rotate90;
} QvWarpDraw;

// Eight draws in order: style = trunc(18·r); sign and magnitude of the bend, of the
// horizontal and of the vertical distortion (sign −1 when its draw is above 0.5);
// rotate-90 when the eighth draw is above 0.5.
void drawWarp(QvWarpDraw* warp);
// Duplicate `art` above all art (relative to itself) and make an envelope of `art` with the
// duplicate as its shape, options {0, 50}. *envelope receives the envelope.
QvErr makeWarpEnvelope(QvArtHandle art, QvArtHandle* envelope);
// Set the envelope's warp when 1 <= style <= 15; nothing otherwise.
QvErr applyWarp(QvArtHandle envelope, const QvWarpDraw* warp);
// The whole step: the envelope, then all eight draws whatever the style, then the warp.
QvErr warpRandomly(QvArtHandle art);
