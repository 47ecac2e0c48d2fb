// The preview cycle's steps around every engine run, random draws and the warp envelope.
#include "engine_steps.h"

#include "block.h"
#include "filter.h"
#include "selection.h"
#include "suites.h"

// The test reads the filter's own field indices; the reset makes the next final run undo and
// recompute.
QvBool8 runKeepsPreview(void* block) {
    if (blockGetInt(block, kQvFilter.finalRunField) == 1 &&
        blockGetInt(block, kQvFilter.previewCurrentField) == 1) {
        blockSetInt(block, kQvFilter.previewCurrentField, 0);
        return 1;
    }
    return 0;
}

QvErr runUndoPrevious(void) {
    // Without the undo suite the run fails with the suite error, releasing the list first.
    if (!sUndo) return runFail(kQvSuiteNotFoundErr);
    QvErr error = sUndo->UndoChanges();
    if (error != kQvNoErr) return runFail(error);
    return kQvNoErr;
}

void runEnsureSelection(void) {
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
    // Any finalRun other than 0 counts as final here and releases the list.
    if (blockGetInt(block, kQvFilter.finalRunField) == 0) {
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

QvReal randomDraw(void) {
    // Without the random suite every draw is 0, so randomSign gives +1 and drawWarp gives style 0
    // with zero magnitudes.
    return sRandom ? sRandom->FloatRnd() : 0.0f;
}

QvReal randomSign(void) {
    // A draw of exactly 0.5 keeps +1.
    return randomDraw() > 0.5f ? -1.0f : 1.0f;
}

void drawWarp(QvWarpDraw* warp) {
    // 18·r with r in [0, 1) truncates to 0..17, e.g. r = 0.95 gives 17.1 and style 17. The draws'
    // order is fixed and decides which draw feeds which value.
    warp->style = static_cast<int16_t>(truncToInt(18.0f * randomDraw()));
    QvReal sign = randomSign();
    warp->bend = sign * randomDraw();
    sign = randomSign();
    warp->horizontal = sign * randomDraw();
    sign = randomSign();
    warp->vertical = sign * randomDraw();
    warp->rotate90 = randomDraw() > 0.5f ? 1 : 0;
}

QvErr makeWarpEnvelope(QvArtHandle art, QvArtHandle* envelope) {
    QV_REQUIRE_SUITE(sArt);
    QV_REQUIRE_SUITE(sEnvelope);
    QvArtHandle shape = nullptr;
    // The duplicate becomes the envelope's shape; a failed duplicate returns before any envelope
    // is made.
    QvErr error = sArt->DuplicateArt(art, kQvPlaceAboveAll, art, &shape);
    if (error != kQvNoErr) return error;
    QvEnvelopeOptions options = {0, 50};
    QvArtHandle arts[1] = {art};
    return sEnvelope->MakeEnvelope(arts, 1, shape, &options, envelope);
}

QvErr applyWarp(QvArtHandle envelope, const QvWarpDraw* warp) {
    // An out-of-range style returns 0 before the envelope suite is checked.
    if (warp->style < kQvFirstWarpStyle || warp->style > kQvLastWarpStyle) return kQvNoErr;
    QV_REQUIRE_SUITE(sEnvelope);
    return sEnvelope->SetEnvelopeWarp(envelope, warp->style, warp->bend, warp->horizontal,
                                      warp->vertical, warp->rotate90);
}
