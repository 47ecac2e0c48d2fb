// The radial distortion filter's defaults, settings presets and Tumble.
#include "params.h"

#include "block.h"
#include "random.h"
#include "suites.h"

// Holds the display names of the presets and of the distortion kind, type, centre and colour
// choices (each list position is the number the engine switches on) and the block's field table.
// It also fills a fresh block with defaults, applies presets and runs Tumble. Presets start from a
// full reset and change at most one or two settings. Tumble resets only the distortion settings
// and then replaces some of them from random draws taken in a fixed order.
const char* const kPufforaPresetNames[kPufforaPresetCount] = {
    " Reset",
    " Subtle random bloat",
    " Alternate radius",
    " Interpolate 1",
    " Interpolate 2",
    " Random center",
    " Sketch 1",
    " Sketch 2",
    " Direction center",
};

const char* const kPufforaKindNames[kPufforaKindCount] = {
    " Bloat/distortion warp",    " Line distortion",   " Angled distortion",
    " Warping distortion",       " Max distortion",    " Circular distortion",
    " Reversed distortion",      " Blast distortion",  " Random distortion",
    " Inner distortion",         " Match distortion",  " Halved distortion",
    " Random halved distortion", " Corner distortion", " Two corner distortion",
};

const char* const kPufforaTypeNames[kPufforaTypeCount] = {
    " Distortion type",
    " Reversed distortion",
    " Alternating distortion",
    " Random outer distortions",
    " Stuck in reverse",
    " Distortion point increase",
    " Alternate radius",
    " Outwards",
    " Inner view",
    " Doubled",
    " Mixed",
    " Document",
};

const char* const kPufforaCenterNames[kPufforaCenterCount] = {
    " Distortion center (path)",
    " Document center",
    " Use the supplied user center",
    " Average Of selected paths centers",
    " Document top",
    " (0,0)",
    " Random selected path center",
    " Random center within document",
    " Bottom of path",
};

const char* const kPufforaColorNames[kPufforaColorCount] = {
    " Use black",
    " Use same color as original path",
    " Use random color",
    " Use random swatch color",
    " Reduced",
    " Random reduced",
    " Random black / color",
    " Use shift (otherwise black)",
    " Use black + random opacity",
    " Use random color + random opacity",
    " Reducing opacity",
};

#define FIELD(member) QV_BLOCK_FIELD(PufforaParams, member)

// Each PufforaParams member appears in one row; the array size 30 is written out and has to match
// the rows listed.
const QvBlockField kPufforaBlockFields[30] = {
    FIELD(settingsChoice),
    FIELD(colorMode),
    FIELD(distortionType),
    FIELD(distortionKind),
    FIELD(page),
    FIELD(centerMode),
    FIELD(repeatCount),
    FIELD(viewZoom),
    FIELD(sketchWidth),
    FIELD(overlayWidth),
    FIELD(radius),
    FIELD(factor),
    FIELD(jitter),
    FIELD(interpolateAnchors),
    FIELD(interpolateHandles),
    FIELD(repeatScaling),
    FIELD(userCenterH),
    FIELD(userCenterV),
    FIELD(symbolize),
    FIELD(preview),
    FIELD(fixedDirectionPoints),
    FIELD(warpRandom),
    FIELD(reverse),
    FIELD(settingsPerPathRandom),
    FIELD(directionPointsFollowCenter),
    FIELD(pointsRandom),
    FIELD(finalRun),
    FIELD(previewCurrent),
    FIELD(dialogBoundsSaved),
    FIELD(dialogBounds),
};

#undef FIELD

namespace {

PufforaParams* params(void* block) {
    return static_cast<PufforaParams*>(block);
}

// The centre of document view 0 in artwork coordinates; (0, 0) when the host cannot say.
QvRealPoint viewCentre() {
    // Any missing suite, view or failed read leaves (0, 0), so the user centre is always set to
    // some point.
    QvRealPoint centre = {0.0f, 0.0f};
    if (!sDocumentView) return centre;
    QvDocumentViewHandle view = nullptr;
    if (sDocumentView->GetNthDocumentView(0, &view) != kQvNoErr) return centre;
    QvRealPoint read = {0.0f, 0.0f};
    if (sDocumentView->GetDocumentViewCenter(view, &read) != kQvNoErr) return centre;
    return read;
}

// The distortion settings that presets and Tumble start from.
void resetDistortion(PufforaParams* p) {
    // Overlay and sketch widths, the user centre, warp, symbolize and preview are not touched
    // here, so Tumble keeps them; only resetAll sets them.
    p->distortionType = 0;
    p->distortionKind = 0;
    p->centerMode = 0;
    p->colorMode = 0;
    p->radius = 100;
    p->factor = 30;
    p->jitter = 0;
    p->interpolateAnchors = 0;
    p->interpolateHandles = 0;
    p->repeatScaling = 100;
    p->repeatCount = 0;
    p->fixedDirectionPoints = 0;
    p->directionPointsFollowCenter = 0;
    p->reverse = 0;
    p->settingsPerPathRandom = 0;
    p->pointsRandom = 0;
    p->previewCurrent = 0;
}

// Everything a preset resets, beyond the distortion settings.
void resetAll(PufforaParams* p) {
    resetDistortion(p);
    p->preview = 1;
    p->overlayWidth = 0;
    p->sketchWidth = 0;
    // Every preset and the defaults move the user centre to what the first view shows.
    const QvRealPoint centre = viewCentre();
    p->userCenterH = centre.h;
    p->userCenterV = centre.v;
    p->warpRandom = 0;
    p->symbolize = 0;
}

// One chance draw: the step runs when 100·r is above the threshold.
bool chance(QvReal threshold) {
    // With threshold 60, r = 0.7 gives 70 > 60 and the step runs; r = 0.6 gives exactly 60 and the
    // step is skipped.
    return 100.0f * randomDraw() > threshold;
}

// An index below `count` from a fresh draw, held to the list's last entry.
int32_t drawIndex(int32_t count) {
    // With count 12, r = 1.0 gives 12, which is held to 11, the last valid position.
    const int32_t n = truncToInt(static_cast<QvReal>(count) * randomDraw());
    return n > count - 1 ? count - 1 : n;
}

// A fresh difference of two draws: scale·r1 − scale·r2.
QvReal drawSpread(QvReal scale) {
    // With scale 50, r1 = 0.2 and r2 = 0.7 this gives −25, so Tumble can set negative jitter and
    // pull-back values.
    const QvReal r1 = randomDraw();
    const QvReal r2 = randomDraw();
    return scale * r1 - scale * r2;
}

}  // namespace

void pufforaFillDefaults(void* block) {
    PufforaParams* p = params(block);
    p->settingsChoice = 0;
    p->page = 1;
    p->viewZoom = 100;
    resetAll(p);
    // Only the defaults clear the saved dialog bounds, the page and the zoom; presets leave them
    // as they are.
    p->dialogBoundsSaved = 0;
}

void pufforaApplyPreset(void* block, int32_t choice) {
    PufforaParams* p = params(block);
    // Choice 0 (" Reset") and any unknown choice reach the default branch, so they leave the plain
    // reset.
    resetAll(p);
    switch (choice) {
        case 1:  // " Subtle random bloat"
            p->jitter = 10;
            break;
        case 2:  // " Alternate radius"
            p->distortionType = 6;
            break;
        case 3:  // " Interpolate 1"
            // The engine divides this by 100, giving a pull-back of 5: the anchor lands past its
            // original place by four times its move.
            p->interpolateAnchors = 500;
            break;
        case 4:  // " Interpolate 2"
            p->interpolateHandles = 500;
            break;
        case 5:  // " Random center": a random point in each path's bounds
            p->centerMode = 6;
            break;
        case 6:  // " Sketch 1"
            // The engine divides the width by 10, so the overlay stroke is 1.2 points, and the
            // sketch shift is up to 12 points.
            p->overlayWidth = 12;
            p->sketchWidth = 12;
            break;
        case 7:  // " Sketch 2"
            p->colorMode = 2;
            p->overlayWidth = 24;
            p->sketchWidth = 12;
            break;
        case 8:  // " Direction center"
            p->directionPointsFollowCenter = 1;
            break;
        default:
            break;
    }
}

QvErr pufforaTumble(void* block) {
    // Every step below draws, so Tumble cannot run without the random suite.
    QV_REQUIRE_SUITE(sRandom);
    PufforaParams* p = params(block);
    resetDistortion(p);
    // The draw order is part of the behaviour: a step's chance draw comes first and its
    // value from fresh draws after it.
    if (chance(60)) p->distortionType = drawIndex(kPufforaTypeCount);
    if (chance(60)) p->distortionKind = drawIndex(kPufforaKindCount);
    if (chance(60)) p->centerMode = drawIndex(kPufforaCenterCount);
    // Radius and factor take no chance draw: each is replaced on every Tumble by one fresh draw.
    p->radius = 300.0f * randomDraw();
    p->factor = 200.0f * randomDraw();
    if (chance(80)) p->jitter = drawSpread(50);
    if (chance(60)) p->interpolateAnchors = drawSpread(200);
    if (chance(60)) p->interpolateHandles = drawSpread(200);
    if (chance(70)) p->repeatScaling = 100.0f * randomDraw();
    if (chance(70)) p->pointsRandom = 1;
    // repeatCount is below 5 whenever the draw is below 1, so the engine makes at most five
    // passes.
    if (chance(80)) p->repeatCount = truncToInt(5.0f * randomDraw());
    if (chance(80)) p->fixedDirectionPoints = 1;
    if (chance(80)) p->directionPointsFollowCenter = 1;
    if (chance(80)) p->reverse = 1;
    if (chance(80)) p->settingsPerPathRandom = 1;
    return kQvNoErr;
}
