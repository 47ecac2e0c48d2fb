// The frame every engine runs in.
#include "engine_frame.h"

#include "filter.h"
#include "selection.h"
#include "suites.h"

namespace {

// Whether this need's condition holds: kQvNeedWhenOne needs the integer exactly 1 (2 does not
// count), kQvNeedWhenNonZero any real other than 0, and kQvNeedAlways or any unknown `when` value
// always counts.
bool needed(const void* block, const QvSuiteNeed& need) {
    switch (need.when) {
        case kQvNeedWhenOne:
            return blockGetInt(block, need.field) == 1;
        case kQvNeedWhenNonZero:
            return blockGetReal(block, need.field) != 0.0f;
        default:
            return true;
    }
}

}  // namespace

// Fails only on a row whose slot is empty and whose condition holds; an acquired suite passes
// whatever the settings, and an empty table gives 1. Each row's `suite` must point at a slot.
QvBool8 runNeedsMet(const void* block, QvRows<QvSuiteNeed> needs) {
    for (const QvSuiteNeed& need : needs)
        if (!*need.suite && needed(block, need)) return 0;
    return 1;
}

QvBool8 runKeepsPreview(void* block) {
    const QvShellFields& f = kQvFilter.fields;
    if (blockGetInt(block, f.finalRun) == 1 && blockGetInt(block, f.previewCurrent) == 1) {
        // Clearing the flag makes the next final run without a new preview undo and recompute
        // instead of keeping the document.
        blockSetInt(block, f.previewCurrent, 0);
        return 1;
    }
    return 0;
}

QvErr runUndoPrevious(void) {
    if (!sUndo) return runFail(kQvSuiteNotFoundErr);
    QvErr error = sUndo->UndoChanges();
    if (error != kQvNoErr) return runFail(error);
    return kQvNoErr;
}

void runEnsureSelection(void) {
    // -1 marks a list not yet gathered; a gathered list, even an empty one, is reused.
    if (selectionCount() == -1) selectionGather();
}

QvErr runBegin(void* block, QvBool8* keepPreview) {
    *keepPreview = runKeepsPreview(block);
    if (*keepPreview) return kQvNoErr;
    QvErr error = runUndoPrevious();
    if (error != kQvNoErr) return error;
    runEnsureSelection();
    return kQvNoErr;
}

QvErr runEnd(void* block) {
    if (blockGetInt(block, kQvFilter.fields.finalRun) == 0) {
        // A preview keeps the list for the next preview's step 3; without the document suite
        // nothing is redrawn, yet the run succeeds.
        if (sDocument) sDocument->RedrawDocument();
    } else {
        selectionRelease();
    }
    return kQvNoErr;
}

QvErr runFail(QvErr code) {
    selectionRelease();
    return code;
}

QvErr selectionWalkBackward(QvArtStep step, void* run) {
    // Positions stay the list's indices: with 3 entries the steps see 2, 1, 0, and a skipped null
    // entry still uses its index. An ungathered list (-1) walks nothing and gives 0.
    for (int32_t i = selectionCount() - 1; i >= 0; --i) {
        const QvArtHandle art = selectionArt(i);
        if (!art) continue;
        QvErr error = step(run, art, i);
        if (error != kQvNoErr) return error;
    }
    return kQvNoErr;
}

namespace {

// Step 6 with the engine's final step.
QvErr engineEnd(const QvEngineSpec* engine, void* block) {
    if (engine->finalStep && blockGetInt(block, kQvFilter.fields.finalRun) == 1) {
        QvErr error = engine->finalStep(block);
        if (error != kQvNoErr) return runFail(error);
    }
    return runEnd(block);
}

}  // namespace

QvErr engineRun(const QvEngineSpec* engine, void* block, void* run) {
    // A null block fails before the selection list is touched, so nothing is released.
    if (!block) return kQvBadParameterErr;
    QvBool8 keepPreview = 0;
    QvErr error = runBegin(block, &keepPreview);
    if (error != kQvNoErr) return error;
    if (keepPreview) return engineEnd(engine, block);
    if (!runNeedsMet(block, engine->needs)) return runFail(kQvSuiteNotFoundErr);

    error = engine->start ? engine->start(run, block) : kQvNoErr;
    if (error == kQvNoErr) error = selectionWalkBackward(engine->eachArt, run);
    // finish runs even when start failed, so it must cope with a run whose start did not complete.
    if (engine->finish) engine->finish(run);
    if (error != kQvNoErr) return runFail(error);
    return engineEnd(engine, block);
}
