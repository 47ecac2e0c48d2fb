// The path cutting engine.
//
// Per selected path (type 2 only), from the last entry of the selection list to the first,
// and per generation: for every segment j not skipped by the skip/run pattern, a chance
// draw decides whether a piece is made there. A piece is a new two-anchor path from anchor
// j to anchor k (the next anchor, or the one after), its ends shifted and its handles
// bent, then restyled, pushed away from the path's centre, scaled and rotated about its
// own centre, turned by an alignment rule, and given a random opacity, blending mode and
// warp envelope when asked. Six running factors change the effects from one generation to
// the next; the element run changes the rotation from one segment to the next.
//
// The random draws are part of the result: the same generator state and the same input
// give the same output. Per segment: the creation draw; per piece, in this order: the
// cut-point draw, the first shift, the bend of the first anchor, the bend of the second,
// the second shift, the width, the stroke colour, the radial push, the scale, the
// rotation, the opacity, the blending mode and the warp.
#include "engine.h"

#include "engine_frame.h"
#include "filter.h"
#include "geometry.h"
#include "params.h"
#include "path_segments.h"
#include "random.h"
#include "selection.h"
#include "suites.h"
#include "warp.h"

namespace {

#define F(member) FISSURA_FIELD(member)

// The suites a run needs, by the settings that use them.
const QvSuiteNeed kNeeds[] = {
    {.suite = QV_SUITE_SLOT(sArt)},
    {.suite = QV_SUITE_SLOT(sPath)},
    {.suite = QV_SUITE_SLOT(sPathStyle)},
    {.suite = QV_SUITE_SLOT(sRealMath)},
    {.suite = QV_SUITE_SLOT(sRandom)},
    {.suite = QV_SUITE_SLOT(sTransformArt)},
    {.suite = QV_SUITE_SLOT(sDocumentView)},
    {.suite = QV_SUITE_SLOT(sMdMemory)},
    {.suite = QV_SUITE_SLOT(sBlendStyle), .when = kQvNeedWhenOne, .field = F(opacityRandom)},
    {.suite = QV_SUITE_SLOT(sBlendStyle), .when = kQvNeedWhenOne, .field = F(blendRandom)},
    {.suite = QV_SUITE_SLOT(sEnvelope), .when = kQvNeedWhenOne, .field = F(warpRandom)},
};

#undef F

// Multiples of π as the nearest single-precision values.
constexpr QvReal kPi = static_cast<QvReal>(3.14159265358979323846);
constexpr QvReal kHalfPi = static_cast<QvReal>(3.14159265358979323846 / 2);
constexpr QvReal kQuarterPi = static_cast<QvReal>(3.14159265358979323846 / 4);
constexpr QvReal kThreeQuarterPi = static_cast<QvReal>(3.14159265358979323846 * 3 / 4);
constexpr QvReal kFiveQuarterPi = static_cast<QvReal>(3.14159265358979323846 * 5 / 4);
constexpr QvReal kThreeHalvesPi = static_cast<QvReal>(3.14159265358979323846 * 3 / 2);
constexpr QvReal kSevenQuarterPi = static_cast<QvReal>(3.14159265358979323846 * 7 / 4);
constexpr QvReal kTwoPi = static_cast<QvReal>(3.14159265358979323846 * 2);
constexpr QvReal kThreePi = static_cast<QvReal>(3.14159265358979323846 * 3);

// TransformArt's flags for every piece: the object, its fill gradients, fill patterns and
// stroke patterns; line widths are not scaled.
constexpr int32_t kPieceTransform = kQvTransformObjects | kQvTransformFillGradients |
                                    kQvTransformFillPatterns | kQvTransformStrokePatterns;

// The factors that change from one generation (or segment) to the next.
struct Running {
    QvReal shift, direction, width, radial, resize, rotate;
    QvReal element;
};

// One run: the settings, what is derived from them once, the style buffer and the scratch
// memory for a path's segments.
struct Run {
    const FissuraParams* params;
    QvReal sH, sV;   // scale of a piece
    QvReal theta;    // rotation of a piece, radians
    QvReal width;    // stroke-width amount W
    QvReal element;  // factor on the rotation per segment, e
    QvReal shiftFactor, directionFactor, widthFactor, radialFactor, rotateFactor, resizeFactor;
    QvRealPoint viewCentre;
    QvPathStyle style;  // the style buffer: the source path's style, changed per piece
    QvSegmentBuffer segments;
};

// What one piece needs to know of its source path.
struct Source {
    QvArtHandle path;
    const QvPathSegment* segments;
    int32_t count;       // n
    QvRealPoint centre;  // O
};

// The second anchor of the piece at segment j: the next anchor (`step` 1) or the one after
// (`step` 2), wrapped into the path; a path of one segment joins its anchor to itself.
int32_t secondIndex(int32_t j, int32_t n, int32_t step) {
    return (j + step) % n;
}

int32_t cutStep(int32_t cutPointMode) {
    switch (cutPointMode) {
        case 1:
            return 2;
        case 2:
            return 100.0f * randomDraw() > 50.0f ? 1 : 2;
        default:
            return 1;
    }
}

// A shift of `amount`·run: with "Shift [R]", a sign draw (+1 above 0.5) and a size draw.
QvReal shiftOf(const FissuraParams& p, QvReal amount, QvReal run) {
    if (p.shiftRandom != 1) return amount * run;
    const QvReal sign = randomDraw() > 0.5f ? 1.0f : -1.0f;
    const QvReal size = randomDraw();
    return sign * size * amount * run;
}

// Adds the direction offset to the handles in.h, in.v, out.h, out.v, each times a fresh
// draw with "Direction [R]". The anchor stays.
void bend(QvPathSegment* s, const FissuraParams& p, QvReal run) {
    if (p.direction == 0.0f) return;
    const QvReal offset = p.direction * run;
    QvReal* const coords[4] = {&s->in.h, &s->in.v, &s->out.h, &s->out.v};
    for (QvReal* c : coords) *c += p.directionRandom == 1 ? offset * randomDraw() : offset;
}

QvPathSegment moved(const QvPathSegment& s, QvRealPoint d) {
    return {s.p + d, s.in + d, s.out + d, s.corner};
}

QvErr pieceCentre(QvArtHandle piece, QvRealPoint* centre) {
    QvRealRect bounds;
    QvErr error = sArt->GetArtBounds(piece, &bounds);
    if (error != kQvNoErr) return error;
    *centre = rectCentre(bounds);
    return kQvNoErr;
}

QvErr transformPiece(QvArtHandle piece, const QvRealMatrix& m) {
    return sTransformArt->TransformArt(piece, &m, 1.0f, kPieceTransform);
}

QvReal angleOf(QvRealPoint a, QvRealPoint b) {
    return sRealMath->PointAngle(&a, &b);
}

// What the alignment rules read.
struct AlignInput {
    QvRealPoint c, c0, o, p1, p2, v;
    int32_t j, n;
};

// The angle of alignment `mode` (1 .. 14); 0 for any other mode.
QvReal alignmentAngle(int32_t mode, const AlignInput& in) {
    QvReal a = 0.0f;
    switch (mode) {
        case 1:
            return angleOf(in.c, in.o);
        case 2:
            return angleOf(in.p1, in.o);
        case 3:
            return angleOf(in.p2, in.o);
        case 4:
            return angleOf(in.c0, in.o);
        case 5:
            return angleOf(in.p1, in.p2);
        case 6:
            return angleOf(in.p1, in.p2) + kHalfPi;
        case 7:
            a = angleOf(in.c, in.o);
            return a > kHalfPi ? a - kHalfPi : a;
        case 8:
            return angleOf(in.c, in.v);
        case 9:
            a = angleOf(in.c, in.o);
            return a > kPi ? a - kPi : a;
        case 10:
            a = angleOf(in.c0, in.o);
            return a > kPi ? a - kPi : a;
        case 11:
            // A path of fewer than two segments has no spread to share out: no turn.
            if (in.n < 2) return 0.0f;
            return static_cast<QvReal>(in.j) * kTwoPi / static_cast<QvReal>(in.n - 1);
        case 12:
            a = angleOf(in.c, in.o);
            if (a >= kQuarterPi && a <= kThreeQuarterPi) return a - kQuarterPi;
            if (a > kFiveQuarterPi && a <= kSevenQuarterPi) return a - kThreePi;
            return a;
        case 13:
            a = angleOf(in.c, in.o);
            if (a > kHalfPi && a <= kPi) return a - kHalfPi;
            if (a > kPi && a <= kThreeHalvesPi) return a - kPi;
            if (a > kThreeHalvesPi && a <= kTwoPi) return a - kThreeHalvesPi;
            return a;
        case 14:
            a = angleOf(in.c, in.o);
            if (a >= 0.0f && a <= kHalfPi) return a - kHalfPi;
            if (a > kPi && a <= kThreeHalvesPi) return a + kHalfPi;
            return a;
        default:
            return 0.0f;
    }
}

// A random stroke colour by the colour's kind; other kinds stay as they are.
void randomStrokeColour(QvColor* colour) {
    switch (colour->kind) {
        case kQvProcessColor:
            colour->c[0] = randomDraw();
            colour->c[1] = randomDraw();
            colour->c[2] = randomDraw();
            colour->c[3] = 0.2f * randomDraw();
            break;
        case kQvThreeColor:
            colour->c[0] = randomDraw();
            colour->c[1] = randomDraw();
            colour->c[2] = randomDraw();
            break;
        case kQvGrayColor:
            colour->c[0] = randomDraw();
            break;
        default:
            break;
    }
}

// Makes the piece at segment j of `src`, steps 1 to 19 in order.
QvErr makePiece(Run& run, const Source& src, int32_t j, const Running& r) {
    const FissuraParams& p = *run.params;

    // The piece, with the source's style.
    QvArtHandle piece = nullptr;
    QvErr error = sArt->NewArt(kQvPathArt, p.placeAbove == 1 ? kQvPlaceAboveAll : kQvPlaceBelowAll,
                               nullptr, &piece);
    if (error != kQvNoErr) return error;
    sPathStyle->SetPathStyle(piece, &run.style);

    // Its two anchors: j and k, shifted, with bent handles.
    QvPathSegment a = src.segments[j];
    const int32_t k = secondIndex(j, src.count, cutStep(p.cutPointMode));
    const QvReal dx1 = shiftOf(p, p.shiftH1, r.shift);
    const QvReal dy1 = p.linkShift == 1 ? dx1 : shiftOf(p, p.shiftV1, r.shift);
    bend(&a, p, r.direction);
    const QvPathSegment first = moved(a, {dx1, dy1});
    error = sPath->SetPathSegments(piece, 0, 1, &first);
    if (error != kQvNoErr) return error;
    QvPathSegment b = src.segments[k];
    bend(&b, p, r.direction);
    QvReal dx2 = dx1, dy2 = dx1;
    if (p.linkShift != 1) {
        dx2 = shiftOf(p, p.shiftH2, r.shift);
        dy2 = shiftOf(p, p.shiftV2, r.shift);
    }
    const QvPathSegment second = moved(b, {dx2, dy2});
    error = sPath->SetPathSegments(piece, 1, 1, &second);
    if (error != kQvNoErr) return error;
    sPath->SetPathSegmentCount(piece, 2);
    sPath->SetPathClosed(piece, p.closePaths == 1 ? 1 : 0);

    // Style: width, fill, stroke colour.
    if (run.width != 0.0f) {
        sPathStyle->GetPathStyle(src.path, &run.style);
        const QvReal u = randomDraw();
        run.style.stroke.width += u * run.width * r.width;
        if (run.style.stroke.width < 0.0f) run.style.stroke.width = 0.0f;
        sPathStyle->SetPathStyle(piece, &run.style);
    }
    if (p.noFill == 1) {
        sPathStyle->GetPathStyle(piece, &run.style);
        run.style.fillPaint = 0;
        sPathStyle->SetPathStyle(piece, &run.style);
    }
    if (p.strokeRandom == 1) {
        sPathStyle->GetPathStyle(piece, &run.style);
        randomStrokeColour(&run.style.stroke.color);
        sPathStyle->SetPathStyle(piece, &run.style);
    }

    QvRealPoint c0;
    error = pieceCentre(piece, &c0);
    if (error != kQvNoErr) return error;

    // Radial push away from the source's centre.
    QvRealMatrix m;
    if (p.radial != 0.0f) {
        QvRealPoint c;
        error = pieceCentre(piece, &c);
        if (error != kQvNoErr) return error;
        const QvReal angle = angleOf(src.centre, c);
        QvReal amount = p.radial * r.radial;
        if (p.radialRandom == 1) amount *= randomDraw();
        sRealMath->MatrixSetTranslate(&m, amount * sRealMath->RealCos(angle),
                                      amount * sRealMath->RealSin(angle));
        error = transformPiece(piece, m);
        if (error != kQvNoErr) return error;
    }

    // Scale and rotation about the piece's centre.
    QvRealPoint c;
    error = pieceCentre(piece, &c);
    if (error != kQvNoErr) return error;
    QvReal sx = run.sH * r.resize;
    QvReal sy = run.sV * r.resize;
    if (p.resizeRandom == 1) {
        sy *= randomDraw();
        sx *= randomDraw();
    }
    QvReal angle = run.theta * r.rotate * r.element;
    if (p.rotateRandom == 1) angle *= randomDraw();
    sRealMath->MatrixSetTranslate(&m, -c.h, -c.v);
    sRealMath->MatrixConcatScale(&m, sx, sy);
    sRealMath->MatrixConcatRotate(&m, angle);
    sRealMath->MatrixConcatTranslate(&m, c.h, c.v);
    error = transformPiece(piece, m);
    if (error != kQvNoErr) return error;

    // Alignment about the piece's centre.
    if (p.alignmentMode >= 1 && p.alignmentMode <= 14) {
        error = pieceCentre(piece, &c);
        if (error != kQvNoErr) return error;
        const AlignInput in = {c, c0, src.centre, first.p, second.p, run.viewCentre, j, src.count};
        const QvReal alpha = alignmentAngle(p.alignmentMode, in);
        sRealMath->MatrixSetTranslate(&m, -c.h, -c.v);
        sRealMath->MatrixConcatRotate(&m, alpha);
        sRealMath->MatrixConcatTranslate(&m, c.h, c.v);
        error = transformPiece(piece, m);
        if (error != kQvNoErr) return error;
    }

    if (p.opacityRandom == 1) sBlendStyle->SetOpacity(piece, randomDraw());
    if (p.blendRandom == 1) {
        int32_t mode = truncToInt(20.0f * randomDraw());
        if (mode > kQvLastBlendMode) mode = kQvNormalBlend;
        sBlendStyle->SetBlendingMode(piece, mode);
    }
    if (p.warpRandom == 1) return warpRandomly(piece);
    return kQvNoErr;
}

// Cuts one selected art; anything but a path is passed over.
QvErr cutPath(void* state, QvArtHandle art, int32_t /*position*/) {
    Run& run = *static_cast<Run*>(state);
    const FissuraParams& p = *run.params;

    int16_t type = kQvUnknownArt;
    sArt->GetArtType(art, &type);
    if (type != kQvPathArt) return kQvNoErr;

    sPathStyle->GetPathStyle(art, &run.style);
    QvRealRect bounds;
    QvErr error = sArt->GetArtBounds(art, &bounds);
    if (error != kQvNoErr) return error;
    Source src = {art, nullptr, 0, rectCentre(bounds)};
    QvPathSegment* segments = nullptr;
    int16_t count = 0;
    error = segmentsRead(&run.segments, art, &segments, &count);
    if (error != kQvNoErr) return error;
    if (count <= 0 || p.generations <= 0) return kQvNoErr;
    src.segments = segments;
    src.count = count;

    Running r = {1, 1, 1, 1, 1, 1, 1};
    for (int32_t g = 0; g < p.generations; ++g) {
        // Both counters restart with every generation; a segment without a piece does not
        // count toward the run.
        int32_t runLeft = p.patternRun;
        int32_t skipLeft = 0;
        for (int32_t j = 0; j < src.count; ++j) {
            if (skipLeft > 0) {
                --skipLeft;
                runLeft = p.patternRun;
            } else if (100.0f * randomDraw() <= p.randomCreate) {
                error = makePiece(run, src, j, r);
                if (error != kQvNoErr) return error;
                if (--runLeft == 0) skipLeft = p.patternSkip;
            }
            r.element *= run.element;
        }
        r.shift *= run.shiftFactor;
        r.width *= run.widthFactor;
        r.radial *= run.radialFactor;
        r.rotate *= run.rotateFactor;
        r.direction *= run.directionFactor;
        r.resize *= run.resizeFactor;
    }
    return kQvNoErr;
}

QvErr startRun(void* state, void* block) {
    Run& run = *static_cast<Run*>(state);
    const FissuraParams& p = *static_cast<const FissuraParams*>(block);
    run.params = &p;
    // The view's centre, for alignment 8; an unanswered query leaves the origin.
    run.viewCentre = {0.0f, 0.0f};
    QvDocumentViewHandle view = nullptr;
    if (sDocumentView->GetNthDocumentView(0, &view) == kQvNoErr)
        sDocumentView->GetDocumentViewCenter(view, &run.viewCentre);
    run.sH = p.resizeH / 100.0f;
    run.sV = p.resizeV / 100.0f;
    run.theta = sRealMath->DegreeToRadian(p.rotate);
    run.width = p.widthRandom * 0.1f;
    run.element = p.rotatePerElement / 100.0f;
    run.shiftFactor = p.shiftFactor / 100.0f;
    run.directionFactor = p.directionFactor / 100.0f;
    run.widthFactor = p.widthFactor / 100.0f;
    run.radialFactor = p.radialFactor / 100.0f;
    run.rotateFactor = p.rotateFactor / 100.0f;
    run.resizeFactor = p.resizeFactor / 100.0f;
    return kQvNoErr;
}

void finishRun(void* state) {
    segmentBufferRelease(&static_cast<Run*>(state)->segments);
}

// The final run's deletion of the selected art, from the first entry to the last. Disposing
// a compound path disposes its members, so their entries are blanked first and never used
// again; a member listed before its compound path is disposed by itself.
QvErr deleteSelection(void* block) {
    if (static_cast<const FissuraParams*>(block)->deleteOriginal != 1) return kQvNoErr;
    QV_REQUIRE_SUITE(sArt);
    for (int32_t i = 0; i < selectionCount(); ++i) {
        const QvArtHandle art = selectionArt(i);
        if (!art) continue;
        int16_t type = kQvUnknownArt;
        sArt->GetArtType(art, &type);
        if (type == kQvCompoundPathArt) {
            QvErr error = selectionBlankMembers(art);
            if (error != kQvNoErr) return error;
        }
        QvErr error = sArt->DisposeArt(art);
        if (error != kQvNoErr) return error;
    }
    return kQvNoErr;
}

const QvEngineSpec kEngine = {
    .needs = qvRows(kNeeds),
    .start = startRun,
    .eachArt = cutPath,
    .finish = finishRun,
    .finalStep = deleteSelection,
};

}  // namespace

QvErr fissuraEngine(void* block) {
    Run run = {};
    return engineRun(&kEngine, block, &run);
}
