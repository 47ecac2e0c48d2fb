// The frame every engine runs in: the preview cycle around a run, the check of the suites
// the settings need, and the walk over the selection list.
//
// One run of an engine, as engineRun drives it:
//   1. With `finalRun` 1 and `previewCurrent` 1 the document already holds the result:
//      `previewCurrent` becomes 0 and the run ends (step 6).
//   2. Undo this message's changes so far, which removes the previous preview.
//   3. Gather the selection list when it is not gathered (its code is not checked).
//   4. Check the suites the settings need; a missing one fails the run with 'S!Fd'.
//   5. The engine's start step, then its step for every selected art from the last entry of
//      the list to the first, skipping empty entries.
//   6. A preview asks the host to redraw and keeps the list; a final run takes the engine's
//      final step (also after step 1), then releases the list.
// A failure in steps 2 to 5 releases the selection list and returns the code at once.
#pragma once

#include "api/host_api.h"
#include "block.h"
#include "rows.h"

// When a suite is needed, read from the block.
enum QvNeedWhen {
    kQvNeedAlways = 0,
    kQvNeedWhenOne,      // the integer field is 1
    kQvNeedWhenNonZero,  // the real field is not 0
};

// One row of an engine's table of needed suites:
//   {.suite = QV_SUITE_SLOT(sRandom), .when = kQvNeedWhenOne, .field = F(mathsRandom)}
typedef struct QvSuiteNeed {
    const void* const* suite = nullptr;  // one of the shell's suite pointers (suites.h)
    uint8_t when = kQvNeedAlways;        // QvNeedWhen
    int32_t field = kQvNoField;
} QvSuiteNeed;

// Whether every suite that the settings in `block` need is acquired.
QvBool8 runNeedsMet(const void* block, QvRows<QvSuiteNeed> needs);

// A step for one selected art; `position` is its entry's index in the list.
typedef QvErr (*QvArtStep)(void* run, QvArtHandle art, int32_t position);

// What an engine gives the frame. `run` is the engine's own record for one run.
typedef struct QvEngineSpec {
    QvRows<QvSuiteNeed> needs = {};
    QvErr (*start)(void* run, void* block) = nullptr;  // after the check; may be null
    QvArtStep eachArt = nullptr;
    void (*finish)(void* run) = nullptr;  // after the walk, also after a failure; may be null
    // A final run's last step before the list is released (step 6), also when the run keeps
    // the preview; a failure releases the list and is returned. May be null.
    QvErr (*finalStep)(void* block) = nullptr;
} QvEngineSpec;

// One run on `block` through steps 1 to 6 above.
QvErr engineRun(const QvEngineSpec* engine, void* block, void* run);

// The steps of engineRun, for engines whose runs are shaped otherwise.
// Step 1: with `finalRun` 1 and `previewCurrent` 1 sets `previewCurrent` to 0 and returns 1.
QvBool8 runKeepsPreview(void* block);
// Steps 1 to 3: *keepPreview tells whether the engine goes straight to runEnd.
QvErr runBegin(void* block, QvBool8* keepPreview);
// Step 2; a failure goes through runFail.
QvErr runUndoPrevious(void);
// Step 3.
void runEnsureSelection(void);
// Step 6. Returns 0.
QvErr runEnd(void* block);
// A failure inside a run: releases the selection list and returns `code`.
QvErr runFail(QvErr code);

// Calls `step` for every non-empty entry of the selection list from the last to the first;
// the first failure stops the walk and is returned.
QvErr selectionWalkBackward(QvArtStep step, void* run);
