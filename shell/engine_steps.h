// The steps every engine shares: the preview cycle around a run, random draws, and the
// random warp envelope.
#pragma once

#include "api/host_api.h"

// Start of a run on `block`. With `finalRun` 1 and `previewCurrent` 1 the document already
// holds the result: `previewCurrent` becomes 0 and *keepPreview 1, and the engine goes
// straight to runEnd. Otherwise the previous preview is undone (a failure releases the
// selection list and is returned) and the selection list is gathered when it is not.
QvErr runBegin(void* block, QvBool8* keepPreview);
// End of a run: a preview (`finalRun` 0) asks the host to redraw and keeps the selection
// list; a final run releases it. Returns 0.
QvErr runEnd(void* block);
// A failing host call inside a run: releases the selection list and returns `code`.
QvErr runFail(QvErr code);

// The pieces of runBegin, for engines that do something between them.
// With `finalRun` 1 and `previewCurrent` 1: sets `previewCurrent` to 0 and returns 1.
QvBool8 runKeepsPreview(void* block);
// Undo this message's changes so far (the previous preview); a failure goes through runFail.
QvErr runUndoPrevious(void);
// Gather the selection list when it is not gathered; the gather's code is not checked.
void runEnsureSelection(void);

// One draw of the host's random generator, in [0, 1); 0 without the random suite.
QvReal randomDraw(void);
// A sign draw: -1 when the draw is above 0.5, else +1.
QvReal randomSign(void);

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
