// The path cutting filter's defaults, settings entries and Tumble.
#include "params.h"

#include "block.h"
#include "random.h"
#include "suites.h"

// Index i is settings entry i, matching the cases in fissuraApplySettings; entry 0 adds nothing
// beyond the reset.
const char* const kFissuraSettingsNames[kFissuraSettingsCount] = {
    " Reset",
    " Radial shift",
    " Stroke bend",
    " Shift unlink",
    " Multisplit 1",
    " Rotate multisplit",
    " Random shift",
    " Random closer shift",
    " Random width",
    " Color split",
    " Keep original path",
    " Curve",
    " Warp split paths",
};

// Index i is the alignmentMode value i: 0 applies no turn, 1 to 14 pick the engine's alignment
// rules.
const char* const kFissuraAlignmentNames[kFissuraAlignmentCount] = {
    " No alignment", " Alignment 1",  " Alignment 2",  " Alignment 3",  " Alignment 4",
    " Alignment 5",  " Alignment 6",  " Alignment 7",  " Alignment 8",  " Alignment 9",
    " Alignment 10", " Alignment 11", " Alignment 12", " Alignment 13", " Alignment 14",
};

// Index i is cutPointMode i: the piece ends at the next anchor, the one after, or either one,
// chosen by a draw per piece.
const char* const kFissuraCutPointNames[kFissuraCutPointCount] = {
    " Point to point",
    " Two points",
    " One or two points",
};

#define FIELD(member) QV_BLOCK_FIELD(FissuraParams, member)

// One entry per struct member, in the struct's order; dialogBounds is a single entry covering
// fields 43 to 46, so 45 entries describe the 48 fields.
const QvBlockField kFissuraBlockFields[kFissuraMemberCount] = {
    FIELD(preview),         FIELD(viewZoom),       FIELD(shiftH1),
    FIELD(shiftV1),         FIELD(shiftH2),        FIELD(shiftV2),
    FIELD(resizeH),         FIELD(resizeV),        FIELD(rotate),
    FIELD(radial),          FIELD(widthRandom),    FIELD(randomCreate),
    FIELD(direction),       FIELD(cutPointMode),   FIELD(alignmentMode),
    FIELD(settingsChoice),  FIELD(patternSkip),    FIELD(patternRun),
    FIELD(generations),     FIELD(page),           FIELD(rotatePerElement),
    FIELD(directionFactor), FIELD(shiftFactor),    FIELD(widthFactor),
    FIELD(radialFactor),    FIELD(rotateFactor),   FIELD(resizeFactor),
    FIELD(linkShift),       FIELD(shiftRandom),    FIELD(directionRandom),
    FIELD(noFill),          FIELD(deleteOriginal), FIELD(placeAbove),
    FIELD(closePaths),      FIELD(strokeRandom),   FIELD(resizeRandom),
    FIELD(rotateRandom),    FIELD(radialRandom),   FIELD(opacityRandom),
    FIELD(blendRandom),     FIELD(warpRandom),     FIELD(finalRun),
    FIELD(previewCurrent),  FIELD(dialogBounds),   FIELD(dialogBoundsSaved),
};

#undef FIELD

namespace {

FissuraParams* params(void* block) {
    return static_cast<FissuraParams*>(block);
}

// The amounts that a settings entry and Tumble both start from.
void resetAmounts(FissuraParams* p) {
    // Factors at 100 percent become running factors of 1 in the engine, so nothing changes from
    // one generation or segment to the next.
    p->shiftH1 = p->shiftV1 = p->shiftH2 = p->shiftV2 = 20;
    p->resizeH = p->resizeV = 100;
    p->alignmentMode = 0;
    p->cutPointMode = 0;
    p->rotate = 0;
    p->radial = 0;
    p->widthRandom = 0;
    p->direction = 0;
    p->patternSkip = 0;
    // With patternRun 1 and patternSkip 0, a finished run sets a skip count of 0, so no segment is
    // ever skipped.
    p->patternRun = 1;
    p->generations = 1;
    p->randomCreate = 100;
    p->rotatePerElement = 100;
    p->directionFactor = 100;
    p->shiftFactor = 100;
    p->widthFactor = 100;
    p->radialFactor = 100;
    p->rotateFactor = 100;
    p->resizeFactor = 100;
    p->strokeRandom = 0;
    p->resizeRandom = 0;
    p->rotateRandom = 0;
    p->radialRandom = 0;
    p->opacityRandom = 0;
    p->blendRandom = 0;
    // Shifts and handle offsets default to random size (and sign for shifts); Tumble can only
    // switch these two off.
    p->shiftRandom = 1;
    p->directionRandom = 1;
    p->linkShift = 1;
    // Any change of settings means the document no longer holds a preview of these values.
    p->previewCurrent = 0;
}

// What a settings entry resets beyond the amounts: the output switches and "Preview".
void resetSwitches(FissuraParams* p) {
    // Only fissuraFillDefaults and fissuraApplySettings call this; Tumble leaves these switches as
    // they are.
    p->preview = 1;
    p->noFill = 1;
    p->deleteOriginal = 1;
    p->placeAbove = 1;
    p->closePaths = 0;
    p->warpRandom = 0;
}

// One chance draw: succeeds when 100·u is above the threshold.
bool chance(QvReal threshold) {
    // Strictly above: chance(80) needs u above 0.8, so a higher threshold succeeds less often.
    return 100.0f * randomDraw() > threshold;
}

// 100 + spread·u1 − spread·u2, u1 drawn first.
QvReal aroundHundred(QvReal spread) {
    // The two draws are separate statements so their order is fixed. Example: spread 60, u1 0.5,
    // u2 0.25 gives 100 + 30 − 15 = 115.
    const QvReal u1 = randomDraw();
    const QvReal u2 = randomDraw();
    return 100.0f + spread * u1 - spread * u2;
}

void drawSwitch(QvBool32* field, QvBool32 value) {
    // The draw is taken on every call; on failure the field keeps the value it already had.
    if (chance(85)) *field = value;
}

}  // namespace

// Fills every member except finalRun and dialogBounds, which the host supplies.
void fissuraFillDefaults(void* block) {
    FissuraParams* p = params(block);
    resetAmounts(p);
    resetSwitches(p);
    p->viewZoom = 100;
    p->settingsChoice = 0;
    p->page = 1;
    p->dialogBoundsSaved = 0;
}

// viewZoom, page, settingsChoice, finalRun and dialogBounds are not touched; choice 0 or any
// unknown value leaves only the reset.
void fissuraApplySettings(void* block, int32_t choice) {
    FissuraParams* p = params(block);
    resetAmounts(p);
    resetSwitches(p);
    switch (choice) {
        case 1:  // " Radial shift"
            p->radial = 30;
            break;
        case 2:  // " Stroke bend"
            p->direction = 20;
            break;
        case 3:  // " Shift unlink"
            p->shiftH1 = 100;
            p->shiftV1 = 34;
            p->shiftH2 = 60;
            p->shiftV2 = 30;
            p->linkShift = 0;
            break;
        case 4:  // " Multisplit 1"
            p->shiftH1 = 30;
            p->generations = 5;
            break;
        case 5:  // " Rotate multisplit"
            p->rotate = 90;
            p->shiftH1 = 30;
            p->generations = 5;
            break;
        case 6:  // " Random shift"
            p->shiftH1 = 30;
            p->generations = 12;
            p->linkShift = 0;
            break;
        case 7:  // " Random closer shift"
            p->shiftFactor = 20;
            p->shiftH1 = 50;
            p->generations = 12;
            p->linkShift = 0;
            break;
        case 8:  // " Random width"
            p->widthRandom = 20;
            break;
        case 9:  // " Color split"
            p->strokeRandom = 1;
            break;
        case 10:  // " Keep original path"
            p->deleteOriginal = 0;
            break;
        case 11:  // " Curve"
            p->direction = 60;
            break;
        case 12:  // " Warp split paths"
            p->warpRandom = 1;
            break;
        default:
            break;
    }
}

QvErr fissuraTumble(void* block) {
    // Returns before the reset, so a missing random suite leaves the block unchanged.
    QV_REQUIRE_SUITE(sRandom);
    FissuraParams* p = params(block);
    // Tumble keeps "Preview", the zoom, the output switches, the warp, the settings entry,
    // the page and the placement.
    resetAmounts(p);
    // The draw order is part of the behaviour: the same random sequence must give the
    // same settings.
    QvReal* const shifts[4] = {&p->shiftH1, &p->shiftV1, &p->shiftH2, &p->shiftV2};
    // First pass: every shift gets a draw of up to 70 points.
    for (QvReal* shift : shifts) *shift = 70.0f * randomDraw();
    // Second pass: each shift costs one chance draw, plus a second draw when it passes, so the
    // number of draws depends on the results.
    for (QvReal* shift : shifts)
        if (chance(80)) *shift = -20.0f * randomDraw();
    if (chance(90)) p->randomCreate = 100.0f * randomDraw();
    if (chance(70)) p->resizeH = aroundHundred(10);
    if (chance(70)) p->resizeV = aroundHundred(10);
    if (chance(50)) p->radial = 20.0f * randomDraw();
    // A passed inner chance replaces the narrow first value with a wider draw; both draws are
    // still consumed.
    if (chance(80)) {
        p->rotate = 50.0f * randomDraw();
        if (chance(80)) p->rotate = 360.0f * randomDraw();
    }
    if (chance(70)) {
        p->widthRandom = 6.0f * randomDraw();
        if (chance(80)) p->widthRandom = 12.0f * randomDraw();
    }
    if (chance(60)) {
        p->direction = 20.0f * randomDraw();
        if (chance(80)) p->direction = 50.0f * randomDraw();
    }
    // Four times a draw, cut to an integer, gives a skip count of a few segments.
    if (chance(80)) p->patternSkip = truncToInt(4.0f * randomDraw());
    if (chance(80)) p->patternRun = 1 - truncToInt(-4.0f * randomDraw());
    if (chance(80)) p->generations = 1 - truncToInt(-6.0f * randomDraw());
    if (chance(90)) p->rotatePerElement = aroundHundred(60);
    // The factors are drawn in this list's order, which differs from the block's order.
    QvReal* const factors[6] = {&p->shiftFactor,  &p->widthFactor,  &p->radialFactor,
                                &p->resizeFactor, &p->rotateFactor, &p->directionFactor};
    for (QvReal* factor : factors)
        if (chance(80)) *factor = aroundHundred(60);
    // Each call consumes exactly one draw, so these seven lines always take seven draws in this
    // order.
    drawSwitch(&p->strokeRandom, 1);
    drawSwitch(&p->resizeRandom, 1);
    drawSwitch(&p->rotateRandom, 1);
    drawSwitch(&p->radialRandom, 1);
    drawSwitch(&p->shiftRandom, 0);
    drawSwitch(&p->directionRandom, 0);
    drawSwitch(&p->opacityRandom, 1);
    // The reset sets linkShift to 1; a passed chance unlinks the four shifts.
    if (chance(70)) p->linkShift = 0;
    if (chance(85)) p->blendRandom = 1;
    if (chance(80)) {
        const int32_t mode = truncToInt(15.0f * randomDraw());
        // Clamped to 14, the highest alignment rule, so a draw giving 15 cannot leave the popup's
        // range.
        p->alignmentMode = mode > 14 ? 14 : mode;
    }
    if (chance(95)) {
        const int32_t mode = truncToInt(3.0f * randomDraw());
        // Clamped to 2, the last cut-point entry.
        p->cutPointMode = mode > 2 ? 2 : mode;
    }
    return kQvNoErr;
}
