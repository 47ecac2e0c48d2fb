// The wedge filter's defaults, settings entries and Tumble.
#include "params.h"

#include "block.h"
#include "random.h"
#include "suites.h"

// Popup entries for the twelve slice sets; the entry at position n is shown for currentSet n, so
// the list must keep the same length and order as the per-set arrays.
const char* const kWedgerySetNames[kWedgerySetCount] = {
    " Slices set 1", " Slices set 2 ", " Slices set 3",  " Slices set 4",
    " Slices set 5", " Slices set 6",  " Slices set 7",  " Slices set 8",
    " Slices set 9", " Slices set 10", " Slices set 11", " Slices set 12",
};

// The position of each entry is the `choice` that wedgeryApplySettings switches on, so entry 0, "
// Reset", reaches the default case and only resets; inserting an entry would shift every case
// below it.
const char* const kWedgerySettingsNames[kWedgerySettingsCount] = {
    " Reset",
    " Star effect",
    " Multi slice star",
    " Turn slices 180",
    " Random opacity",
    " Horizontal slices",
    " Randomized pie slices",
    " Randomized slice breakup",
    " Pie slice zoom to document corner",
    " Pie slice zoom outwards",
    " Points 2",
    " Points 3",
    " Smaller slices",
    " Slice reduction",
    " Slice spiral",
    " Color sketchy",
    " Color sketchy 1",
    " Color turn",
    " Skip slices",
    " Slice crossover",
    " Inner outer star slice",
    " Missing star",
    " Color missing star",
    " Color dial",
    " Random shifted core",
};

// Entry positions are the values stored in sliceMode, 0 to 12; Tumble draws over all thirteen with
// drawMode(13), and settings entries 5, 6 and 13 pick positions 1, 5 and 7.
const char* const kWedgerySliceModeNames[kWedgerySliceModeCount] = {
    " Slice - Basic",
    " Slice - Horizontally",
    " Slice - Vertically",
    " Slice - Alternate",
    " Alternate half slice",
    " Slice - Randomized",
    " Random Direction",
    " Reduce By 1%",
    " Reduce  1% (pulse)",
    " Alternate direction",
    " Alternate directions By Slice And Path",
    " + Additional random",
    " Other side",
};

// Positions are centerMode values; position 1 uses userCenterH/V, which settings entries 8 and 9
// set to (0, 0) for set 0.
const char* const kWedgeryCenterNames[kWedgeryCenterCount] = {
    " Slice center (default: path)",
    " Use supplied user center",
    " Document centre",
    " Document top",
    " Random center",
    " Alternate document top by path",
};

// Positions are centerVariantMode values, drawn by Tumble with drawMode(6).
const char* const kWedgeryVariantNames[kWedgeryVariantCount] = {
    " Center variant options", " Variant - alternate", " Variant - accumulate",
    " Alternate by path",      " Variant - random",    " Increasing randomization",
};

// Positions are shiftMode values, 0 to 7; settings entries 7 and 24 pick position 4 and entry 14
// picks position 5.
const char* const kWedgeryShiftNames[kWedgeryShiftCount] = {
    " Shift slices - as set",
    " Shift - Alternate",
    " Shift - Randomized horizontal",
    " Shift - Randomized vertical",
    " Shift - Randomized",
    " Shift - Accumulate",
    " Alternate negative",
    " Alternate negative randomise by path",
};

// Positions are pointsMode values, 0 to 10; settings entries 10, 11 and 19 pick positions 1 and 2,
// and Tumble draws over all eleven.
const char* const kWedgeryPointsNames[kWedgeryPointsCount] = {
    " Point to point",        " Two points ",         " Three points ",
    " Five points ",          " Randomised ",         " One either way random ",
    " Alternate three point", " Alternate two point", " Alternate randomised",
    " Four points ",          " Three-ville ",
};

// Builds one QvBlockField row for a WedgeryParams member; it is undefined right after the table so
// the short name stays local to it.
#define FIELD(member) QV_BLOCK_FIELD(WedgeryParams, member)

// Rows follow the struct's declaration order, one row per member with each twelve-element array
// counted once, which gives 36 rows for 237 words.
const QvBlockField kWedgeryBlockFields[kWedgeryMemberCount] = {
    FIELD(preview),        FIELD(currentSet),      FIELD(approach),
    FIELD(dividePoint),    FIELD(sliceMode),       FIELD(centerMode),
    FIELD(userCenterH),    FIELD(userCenterV),     FIELD(centerVariantMode),
    FIELD(variantH),       FIELD(variantV),        FIELD(shiftMode),
    FIELD(shiftH),         FIELD(shiftV),          FIELD(sliceRotate),
    FIELD(scaleH),         FIELD(scaleV),          FIELD(randomCreate),
    FIELD(handleOffsetIn), FIELD(handleOffsetOut), FIELD(deleteOriginal),
    FIELD(fillRandom),     FIELD(viewZoom),        FIELD(thresholdGap),
    FIELD(page),           FIELD(pointsMode),      FIELD(pointStep),
    FIELD(opacityRandom),  FIELD(warpRandom),      FIELD(swatchesRandom),
    FIELD(settingsChoice), FIELD(repeats),         FIELD(finalRun),
    FIELD(previewCurrent), FIELD(dialogBounds),    FIELD(dialogBoundsSaved),
};

#undef FIELD

namespace {

// The shell hands the block over untyped; every public function here assumes it is a whole
// WedgeryParams.
WedgeryParams* params(void* block) {
    return static_cast<WedgeryParams*>(block);
}

// The centre of document view 0 in artwork coordinates; (0, 0) when the host cannot say.
QvRealPoint viewCentre() {
    QvRealPoint centre = {0.0f, 0.0f};
    // Each failure returns the origin, so a missing suite or view still yields defined user
    // centres.
    if (!sDocumentView) return centre;
    QvDocumentViewHandle view = nullptr;
    if (sDocumentView->GetNthDocumentView(0, &view) != kQvNoErr) return centre;
    QvRealPoint read = {0.0f, 0.0f};
    if (sDocumentView->GetDocumentViewCenter(view, &read) != kQvNoErr) return centre;
    return read;
}

// The shape of slice set s as the defaults have it; the approach and the user centre are
// set by the callers.
void resetSetShape(WedgeryParams* p, int32_t s) {
    // Touches only the per-set shape fields, so resetAll and Tumble can share it while handling
    // approach and the user centres their own way.
    p->dividePoint[s] = 50;
    p->sliceMode[s] = 0;
    p->centerMode[s] = 0;
    p->centerVariantMode[s] = 0;
    p->variantH[s] = p->variantV[s] = 0;
    p->shiftMode[s] = 0;
    p->shiftH[s] = p->shiftV[s] = 0;
    p->sliceRotate[s] = 0;
    p->scaleH[s] = p->scaleV[s] = 100;
    p->randomCreate[s] = 100;
    p->handleOffsetIn[s] = p->handleOffsetOut[s] = 0;
}

// Every setting but viewZoom, page, finalRun, the placement and settingsChoice.
void resetAll(WedgeryParams* p) {
    // Read once before the loop, so all twelve sets get the same centre from a single host query.
    const QvRealPoint centre = viewCentre();
    p->preview = 1;
    p->currentSet = 0;
    // Only set 0 starts switched on, at 50; an approach of 0 leaves the other eleven sets off.
    for (int32_t s = 0; s < kWedgerySetCount; ++s) p->approach[s] = s == 0 ? 50.0f : 0.0f;
    p->repeats = 1;
    for (int32_t s = 0; s < kWedgerySetCount; ++s) {
        resetSetShape(p, s);
        p->userCenterH[s] = centre.h;
        p->userCenterV[s] = centre.v;
    }
    p->deleteOriginal = 1;
    p->fillRandom = 0;
    p->opacityRandom = 0;
    p->swatchesRandom = 0;
    p->warpRandom = 0;
    p->thresholdGap = 0;
    p->pointsMode = 0;
    p->pointStep = 1;
    p->previewCurrent = 0;
}

// One chance draw: succeeds when 100·u is above the threshold.
bool chance(QvReal threshold) {
    // A higher threshold makes success rarer: with threshold 70, u = 0.75 gives 75 > 70 and
    // succeeds, while u = 0.5 fails.
    return 100.0f * randomDraw() > threshold;
}

// A value of `scale`·u, then, only when a chance of `negate` succeeds, negated.
QvReal drawSigned(QvReal scale, QvReal negate) {
    // The magnitude is drawn before the chance's own draw, so each call uses exactly two draws in
    // that order.
    QvReal value = scale * randomDraw();
    if (chance(negate)) value = -value;
    return value;
}

// trunc(count·u), held to count − 1.
int32_t drawMode(int32_t count) {
    const int32_t mode = truncToInt(static_cast<QvReal>(count) * randomDraw());
    // Keeps the result a valid index if the draw reaches 1: count 13 and u = 1 give 13, held to
    // 12.
    return mode > count - 1 ? count - 1 : mode;
}

// Step 7 of Tumble for slice set s.
void tumbleSet(WedgeryParams* p, int32_t s) {
    if (chance(60)) {
        const QvReal u1 = randomDraw();
        const QvReal u2 = randomDraw();
        // Gives 50 + 50·(u1 − u2); for example, u1 = 0.8 and u2 = 0.2 give 90 − 10 = 80.
        p->dividePoint[s] = 50.0f * (u1 + 1.0f) - 50.0f * u2;
    }
    if (chance(70)) p->sliceMode[s] = drawMode(13);
    if (chance(90)) p->centerMode[s] = drawMode(6);
    if (chance(90)) p->centerVariantMode[s] = drawMode(6);
    if (chance(80)) p->variantH[s] = drawSigned(40, 50);
    if (chance(80)) p->variantV[s] = drawSigned(40, 50);
    if (chance(80)) p->shiftMode[s] = drawMode(8);
    // Both shifts take the same steps in turn, horizontal first, and each has its own chance; when
    // the inner chance succeeds, the positive value already drawn is replaced by a fresh negative
    // one.
    QvReal* const shifts[2] = {&p->shiftH[s], &p->shiftV[s]};
    for (QvReal* shift : shifts) {
        if (!chance(85)) continue;
        *shift = 100.0f * randomDraw();
        if (chance(50)) *shift = -100.0f * randomDraw();
    }
    if (chance(80)) p->sliceRotate[s] = 360.0f * randomDraw();
    if (chance(90)) {
        const QvReal u1 = randomDraw();
        const QvReal u2 = randomDraw();
        // 100 + 10·u1 − u2; for example, u1 = 0.5 and u2 = 0.3 give 104.7 percent.
        p->scaleH[s] = 100.0f + 10.0f * u1 - u2;
        const QvReal u3 = randomDraw();
        const QvReal u4 = randomDraw();
        p->scaleV[s] = 100.0f + 10.0f * u3 - u4;
    }
    if (chance(90)) p->randomCreate[s] = 100.0f * randomDraw();
    if (chance(90)) p->handleOffsetIn[s] = drawSigned(100, 50);
    if (chance(90)) p->handleOffsetOut[s] = drawSigned(100, 50);
}

}  // namespace

void wedgeryFillDefaults(void* block) {
    WedgeryParams* p = params(block);
    // resetAll leaves viewZoom, page and settingsChoice alone, so the next lines set them for a
    // new block.
    resetAll(p);
    p->viewZoom = 100;
    p->page = 1;
    p->settingsChoice = 0;
    // Marks dialogBounds as not yet valid, since the host's delivered bounds are not touched.
    p->dialogBoundsSaved = 0;
}

void wedgeryApplySettings(void* block, int32_t choice) {
    WedgeryParams* p = params(block);
    // Every entry starts from the same reset state, so choosing one entry after another never
    // keeps values from the previous one.
    resetAll(p);
    // Set after resetAll, which does not touch settingsChoice; an unknown choice is still
    // recorded.
    p->settingsChoice = choice;
    // Entries change only sets 0 and 1; a nonzero approach[1] is what switches set 1 on.
    switch (choice) {
        case 1:  // " Star effect"
            p->approach[0] = -100;
            break;
        case 2:  // " Multi slice star"
            p->approach[0] = -100;
            p->approach[1] = -50;
            p->swatchesRandom = 1;
            break;
        case 3:  // " Turn slices 180"
            p->sliceRotate[0] = 180;
            break;
        case 4:  // " Random opacity"
            p->opacityRandom = 1;
            break;
        case 5:  // " Horizontal slices"
            p->sliceMode[0] = 1;
            break;
        case 6:  // " Randomized pie slices"
            p->sliceMode[0] = 5;
            p->swatchesRandom = 1;
            break;
        case 7:  // " Randomized slice breakup"
            p->shiftMode[0] = 4;
            p->shiftH[0] = p->shiftV[0] = 20;
            break;
        case 8:  // " Pie slice zoom to document corner"
            p->centerMode[0] = 1;
            p->userCenterH[0] = p->userCenterV[0] = 0;
            break;
        case 9:  // " Pie slice zoom outwards"
            p->approach[0] = -50;
            p->centerMode[0] = 1;
            p->userCenterH[0] = p->userCenterV[0] = 0;
            break;
        case 10:  // " Points 2"
            p->pointsMode = 1;
            break;
        case 11:  // " Points 3"
            p->pointsMode = 2;
            break;
        case 12:  // " Smaller slices"
            p->scaleH[0] = p->scaleV[0] = 50;
            break;
        case 13:  // " Slice reduction"
            p->sliceMode[0] = 7;
            break;
        case 14:  // " Slice spiral"
            p->shiftMode[0] = 5;
            p->shiftH[0] = p->shiftV[0] = 4;
            break;
        case 15:  // " Color sketchy"
            p->approach[0] = 10;
            p->fillRandom = 1;
            break;
        case 16:  // " Color sketchy 1"
            p->approach[0] = -10;
            p->fillRandom = 1;
            break;
        case 17:  // " Color turn"
            p->dividePoint[0] = 100;
            p->fillRandom = 1;
            break;
        case 18:  // " Skip slices"
            p->pointStep = 2;
            break;
        case 19:  // " Slice crossover"
            p->pointStep = 2;
            p->pointsMode = 2;
            break;
        case 20:  // " Inner outer star slice"
            p->approach[0] = -60;
            p->approach[1] = 60;
            break;
        case 21:  // " Missing star"
            p->pointStep = 2;
            p->approach[0] = -60;
            p->approach[1] = 60;
            break;
        case 22:  // " Color missing star"
            p->fillRandom = 1;
            p->pointStep = 2;
            p->approach[0] = -60;
            p->approach[1] = 60;
            break;
        case 23:  // " Color dial"
            p->fillRandom = 1;
            p->scaleH[0] = p->scaleV[0] = 50;
            p->approach[0] = -60;
            p->approach[1] = 60;
            break;
        case 24:  // " Random shifted core"
            // Set 1 is shifted here as well as switched on by approach[1] below, so both rings are
            // broken up the same way.
            p->shiftMode[0] = p->shiftMode[1] = 4;
            p->shiftH[0] = p->shiftV[0] = p->shiftH[1] = p->shiftV[1] = 10;
            p->fillRandom = 1;
            p->scaleH[0] = p->scaleV[0] = 50;
            p->approach[0] = -60;
            p->approach[1] = 60;
            break;
        default:
            break;
    }
}

QvErr wedgeryTumble(void* block) {
    QV_REQUIRE_SUITE(sRandom);
    WedgeryParams* p = params(block);
    // The first three sets start again from the defaults' shape; the user centres, sets 4
    // to 12, the switches, the threshold and the repeats stay as they are.
    p->currentSet = 0;
    // These values match the defaults for sets 0 to 2, while sets 3 to 11 keep their current
    // approach, which may leave them on.
    p->approach[0] = 50;
    p->approach[1] = p->approach[2] = 0;
    for (int32_t s = 0; s < 3; ++s) resetSetShape(p, s);
    p->pointsMode = 0;
    p->pointStep = 1;
    p->previewCurrent = 0;

    // The draw order is part of the behaviour: the same random sequence must give the
    // same settings. A value set under a chance comes from a draw after the chance's own.
    p->approach[0] = 100.0f * randomDraw();
    if (chance(70)) p->approach[0] = -p->approach[0];
    if (chance(50)) p->approach[0] = drawSigned(200, 70);
    if (chance(70)) p->approach[0] = drawSigned(400, 70);
    if (chance(85)) p->approach[1] = drawSigned(100, 70);
    if (chance(95)) p->approach[2] = drawSigned(100, 70);
    // The sets are tumbled in index order, each using its own fixed sequence of draws.
    for (int32_t s = 0; s < 3; ++s) tumbleSet(p, s);
    if (chance(50)) p->pointsMode = drawMode(11);
    // −4·u truncates to 0 down to −3, so the step ends up between 1 and 4; for example, u = 0.6
    // gives −2.4, then −2, then a step of 3.
    if (chance(80)) p->pointStep = 1 - truncToInt(-4.0f * randomDraw());
    return kQvNoErr;
}
