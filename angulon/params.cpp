// The anchor-point filter's defaults, settings presets and Tumble.
#include "params.h"

#include "block.h"
#include "random.h"
#include "suites.h"

// Indexed by the choice passed to angulonApplyPreset. Entries 1 to 12 have a case there; entry 0,
// Reset, falls to the default and only resets.
const char* const kAngulonPresetNames[kAngulonPresetCount] = {
    " Reset",
    " Shift interpolate",
    " Interpolate points",
    " Out 1",
    " Out 2",
    " In 1",
    " In 2",
    " Inout 1",
    " Inout 2",
    " Inout 3",
    " Inout skip 1",
    " Rotated",
    " Rotated Anchor",
};

// Indexed by linkMode, the same 0..3 that angulonDim and the engine switch on.
const char* const kAngulonLinkNames[4] = {
    " No link between in / out",
    " Link 1",
    " Link 2",
    " Link 3",
};

#define FIELD(member) QV_BLOCK_FIELD(AngulonParams, member)

// Lists the members in the declaration order of AngulonParams. There are 26 of them for 29 fields
// because dialogBounds is one member spanning four fields. A new or moved member must be moved
// here too.
const QvBlockField kAngulonBlockFields[26] = {
    FIELD(preview),
    FIELD(settingsChoice),
    FIELD(linkMode),
    FIELD(patternSkip),
    FIELD(page),
    FIELD(patternRun),
    FIELD(rotate),
    FIELD(viewZoom),
    FIELD(interpolateAnchor),
    FIELD(interpolateDirection),
    FIELD(outScaleV),
    FIELD(outScaleH),
    FIELD(inScaleV),
    FIELD(inScaleH),
    FIELD(shiftV),
    FIELD(shiftH),
    FIELD(evenOdd),
    FIELD(anchorCenter),
    FIELD(mathsRandom),
    FIELD(warpRandom),
    FIELD(pointsRandom),
    FIELD(settingsRandom),
    FIELD(finalRun),
    FIELD(previewCurrent),
    FIELD(dialogBounds),
    FIELD(dialogBoundsSaved),
};

#undef FIELD

namespace {

AngulonParams* params(void* block) {
    return static_cast<AngulonParams*>(block);
}

// The settings every preset and Tumble start from.
void resetAmounts(AngulonParams* p) {
    // With every scale at 0 and linkMode 0, the engine multiplies each relative handle by 0, so a
    // reset block pulls every direction handle onto its anchor.
    p->patternSkip = 0;
    p->patternRun = 1;
    p->rotate = 0;
    p->interpolateAnchor = 0;
    p->interpolateDirection = 0;
    p->outScaleV = 0;
    p->outScaleH = 0;
    p->inScaleV = 0;
    p->inScaleH = 0;
    p->shiftV = 0;
    p->shiftH = 0;
    p->anchorCenter = 0;
    p->mathsRandom = 0;
    p->warpRandom = 0;
    p->pointsRandom = 0;
    p->settingsRandom = 0;
    // Cleared, so the next final run transforms again instead of keeping a preview already in the
    // document.
    p->previewCurrent = 0;
}

// One chance draw: succeeds when 100·r is above the threshold.
bool chance(QvReal threshold) {
    // The test is strict: threshold 70 succeeds on a draw of 0.8 (80 > 70) and fails on 0.7.
    return 100.0f * randomDraw() > threshold;
}

// A chance for `field`: on success a magnitude draw scaled by `scale`, negated when a
// further chance of 50 succeeds; on failure the field keeps its reset value.
void drawSigned(QvReal* field, QvReal threshold, QvReal scale) {
    // Uses one draw on failure and three on success, so later fields in angulonTumble see
    // different draws depending on earlier outcomes. Example with threshold 50 and scale 500:
    // draws 0.8, 0.4 and 0.3 give 200, which stays positive because 30 is not above 50.
    if (!chance(threshold)) return;
    *field = scale * randomDraw();
    if (chance(50)) *field = -*field;
}

// Only ever sets 1; the 0 comes from resetAmounts.
void drawSwitch(QvBool32* field, QvReal threshold) {
    if (chance(threshold)) *field = 1;
}

}  // namespace

void angulonFillDefaults(void* block) {
    AngulonParams* p = params(block);
    p->preview = 1;
    p->settingsChoice = 0;
    p->linkMode = 0;
    p->page = 1;
    p->viewZoom = 100;
    p->evenOdd = 0;
    resetAmounts(p);
    p->dialogBoundsSaved = 0;
}

// Forces preview on and resets linkMode and evenOdd to 0, but does not write settingsChoice
// itself.
void angulonApplyPreset(void* block, int32_t choice) {
    AngulonParams* p = params(block);
    p->preview = 1;
    p->linkMode = 0;
    p->evenOdd = 0;
    resetAmounts(p);
    // The entries build on one another: each later "Inout" entry adds to the one before.
    switch (choice) {
        // Example: interpolateAnchor 100 gives tAnchor 1, so each anchor returns to its old place.
        // With tDirection 0, the handles end 30 points right of their anchors.
        case 1:
            p->shiftH = 30;
            p->interpolateAnchor = 100;
            break;
        // Example: the zero scales put each new handle on its anchor, and tDirection 5 gives
        // anchor + (old handle − anchor)·5, five times the old handle length.
        case 2:
            p->interpolateDirection = 500;
            break;
        case 3:
            p->outScaleH = 200;
            break;
        case 4:
            p->outScaleH = -200;
            p->outScaleV = -200;
            break;
        case 5:
            p->inScaleH = 400;
            p->inScaleV = 200;
            break;
        case 6:
            p->inScaleH = 400;
            p->inScaleV = -400;
            break;
        case 7:
            p->inScaleH = 400;
            p->inScaleV = -400;
            p->outScaleH = 400;
            p->outScaleV = -400;
            break;
        case 8:
            p->inScaleH = 400;
            p->inScaleV = -400;
            p->outScaleH = -400;
            p->outScaleV = -400;
            break;
        // Entries 9 to 12 share these scales, and each later entry adds one setting: 10 skips
        // every other segment, 11 adds a 90-degree rotation, and 12 adds anchorCenter.
        case 9:
        case 10:
        case 11:
        case 12:
            p->inScaleH = 400;
            p->inScaleV = -400;
            p->outScaleH = -400;
            p->outScaleV = 400;
            if (choice >= 10) p->patternSkip = 1;
            if (choice >= 11) p->rotate = 90;
            if (choice >= 12) p->anchorCenter = 1;
            break;
        default:
            break;
    }
}

QvErr angulonTumble(void* block) {
    // Checked before resetAmounts, so a missing random suite returns with the block unchanged.
    QV_REQUIRE_SUITE(sRandom);
    AngulonParams* p = params(block);
    resetAmounts(p);
    // The draw order is part of the behaviour: the same random sequence must give the
    // same settings.
    if (chance(70)) p->patternSkip = truncToInt(4.0f * randomDraw());
    // A draw of 0.9 gives truncToInt(3.6) = 3, so patternRun becomes 4.
    if (chance(70)) p->patternRun = 1 + truncToInt(4.0f * randomDraw());
    if (chance(75)) p->rotate = 360.0f * randomDraw();
    drawSigned(&p->outScaleV, 50, 500);
    drawSigned(&p->outScaleH, 50, 500);
    drawSigned(&p->inScaleV, 50, 500);
    drawSigned(&p->inScaleH, 50, 500);
    drawSigned(&p->interpolateAnchor, 60, 200);
    drawSigned(&p->interpolateDirection, 60, 200);
    drawSigned(&p->shiftV, 60, 200);
    drawSigned(&p->shiftH, 60, 200);
    drawSwitch(&p->mathsRandom, 70);
    drawSwitch(&p->warpRandom, 95);
    drawSwitch(&p->pointsRandom, 70);
    drawSwitch(&p->settingsRandom, 70);
    drawSwitch(&p->anchorCenter, 70);
    return kQvNoErr;
}
