// The anchor-point engine.
//
// Per selected path, from the last entry of the selection list to the first: optionally
// set the even-odd fill rule, then walk the segments in a run/skip pattern and, for every
// segment of a run, scale the direction handles (relative to their anchor), shift handles
// and anchor, optionally move the anchor to the path's centre, blend the new segment with
// the old one and write it back. Afterwards rotate the path about its centre and wrap it
// in a random warp envelope when asked.
//
// The random draws are part of the result: the same generator state and the same input
// give the same output. Their order is fixed: six settings factors per run, then per
// segment four scale factors, four shift factors and the write draw, then per path the
// eight warp draws.
#include "engine.h"

#include "engine_frame.h"
#include "filter.h"
#include "geometry.h"
#include "params.h"
#include "path_segments.h"
#include "random.h"
#include "suites.h"
#include "warp.h"

namespace {

#define F(member) ANGULON_FIELD(member)

// The suites a run needs, by the settings that use them.
const QvSuiteNeed kNeeds[] = {
    {.suite = QV_SUITE_SLOT(sRealMath)},
    {.suite = QV_SUITE_SLOT(sPath)},
    {.suite = QV_SUITE_SLOT(sMdMemory)},
    {.suite = QV_SUITE_SLOT(sRandom), .when = kQvNeedWhenOne, .field = F(settingsRandom)},
    {.suite = QV_SUITE_SLOT(sRandom), .when = kQvNeedWhenOne, .field = F(mathsRandom)},
    {.suite = QV_SUITE_SLOT(sRandom), .when = kQvNeedWhenOne, .field = F(pointsRandom)},
    {.suite = QV_SUITE_SLOT(sRandom), .when = kQvNeedWhenOne, .field = F(warpRandom)},
    {.suite = QV_SUITE_SLOT(sArt), .when = kQvNeedWhenOne, .field = F(anchorCenter)},
    {.suite = QV_SUITE_SLOT(sArt), .when = kQvNeedWhenNonZero, .field = F(rotate)},
    {.suite = QV_SUITE_SLOT(sArt), .when = kQvNeedWhenOne, .field = F(warpRandom)},
    {.suite = QV_SUITE_SLOT(sPathStyle), .when = kQvNeedWhenOne, .field = F(evenOdd)},
    {.suite = QV_SUITE_SLOT(sTransformArt), .when = kQvNeedWhenNonZero, .field = F(rotate)},
    {.suite = QV_SUITE_SLOT(sEnvelope), .when = kQvNeedWhenOne, .field = F(warpRandom)},
};

#undef F

// Amounts of one run, derived from the block once.
struct RunAmounts {
    QvReal tAnchor;     // blend of the anchor back towards the old one, 0..1
    QvReal tDirection;  // the same for both direction points
    QvReal sOutH, sOutV, sInH, sInV;
    QvReal dH, dV;  // shift, points
    QvReal angle;   // rotation, radians
};

// Per-component scales of the relative handles, in the order in.h, in.v, out.h, out.v.
struct HandleScales {
    QvReal s[4];
    QvReal inSign;  // -1 mirrors the in handle through its anchor
};

// One run: the settings, their amounts and the scratch memory for a path's segments.
struct Run {
    const AngulonParams* params;
    RunAmounts amounts;
    QvSegmentBuffer segments;
};

// A random factor: 1 without "Maths [R]"; otherwise a sign draw (−1 above 0.5) and a
// magnitude draw, factor = sign · magnitude.
QvReal randomFactor(bool mathsRandom) {
    if (!mathsRandom) return 1.0f;
    const QvReal sign = randomSign();
    return sign * randomDraw();
}

// The scales a link mode applies; false for modes without scaling (handles unchanged,
// no draws).
bool linkScales(int32_t linkMode, const RunAmounts& a, HandleScales* out) {
    switch (linkMode) {
        case 0:  // no link: every component its own scale
            *out = {{a.sInH, a.sInV, a.sOutH, a.sOutV}, 1.0f};
            return true;
        case 1:  // every component by the out handle's vertical scale
            *out = {{a.sOutV, a.sOutV, a.sOutV, a.sOutV}, 1.0f};
            return true;
        case 2:  // as 1, with the in handle mirrored
            *out = {{a.sOutV, a.sOutV, a.sOutV, a.sOutV}, -1.0f};
            return true;
        case 3:  // the out handle's scales for both handles
            *out = {{a.sOutH, a.sOutV, a.sOutH, a.sOutV}, 1.0f};
            return true;
        default:
            return false;
    }
}

void computeRunAmounts(const AngulonParams& params, RunAmounts* a) {
    const QvReal percent = 0.01f;
    a->tAnchor = params.interpolateAnchor * percent;
    a->tDirection = params.interpolateDirection * percent;
    a->sOutH = params.outScaleH * percent;
    a->sOutV = params.outScaleV * percent;
    a->sInH = params.inScaleH * percent;
    a->sInV = params.inScaleV * percent;
    a->dH = params.shiftH;
    a->dV = params.shiftV;
    if (params.settingsRandom == 1) {
        a->sOutH *= randomDraw();
        a->sOutV *= randomDraw();
        a->sInH *= randomDraw();
        a->sInV *= randomDraw();
        a->dH *= randomDraw();
        a->dV *= randomDraw();
    }
    a->angle = sRealMath->DegreeToRadian(params.rotate);
}

// What the segment loop reads, taken from the block and the run's amounts once per path. Held
// in a local, it stays in registers: read through the block, every field would be loaded
// again after each host call of the loop, which the compiler must assume may change it.
struct SegmentSettings {
    bool scale;  // the link mode scales the handles
    HandleScales k;
    bool mathsRandom, anchorCenter, pointsRandom;
    QvReal dH, dV, tAnchor, tDirection;
};

SegmentSettings segmentSettings(const AngulonParams& params, const RunAmounts& a) {
    SegmentSettings s = {};
    s.scale = linkScales(params.linkMode, a, &s.k);
    s.mathsRandom = params.mathsRandom == 1;
    s.anchorCenter = params.anchorCenter == 1;
    s.pointsRandom = params.pointsRandom == 1;
    s.dH = a.dH;
    s.dV = a.dV;
    s.tAnchor = a.tAnchor;
    s.tDirection = a.tDirection;
    return s;
}

// Transforms one segment in place; with "Points [R]" it may leave it as it was. Returns
// whether the segment changed.
bool transformSegment(QvPathSegment* segment, const SegmentSettings& a, const QvRealPoint& centre) {
    // The old points, and the new ones made from them, point by point. (Not copies of the
    // whole segment: a copy through memory whose parts are read back at once makes the
    // processor wait until the copy is stored.)
    const QvRealPoint oldP = segment->p, oldIn = segment->in, oldOut = segment->out;
    QvRealPoint p = oldP, in = oldIn, out = oldOut;

    // Handles relative to the anchor.
    QvReal iH = in.h - p.h;
    QvReal iV = in.v - p.v;
    QvReal oH = out.h - p.h;
    QvReal oV = out.v - p.v;

    // Scale by the link mode, a fresh random factor per product, in.h, in.v, out.h, out.v.
    if (a.scale) {
        const HandleScales& k = a.k;
        QvReal f = randomFactor(a.mathsRandom);
        iH = k.inSign * iH * k.s[0] * f;
        f = randomFactor(a.mathsRandom);
        iV = k.inSign * iV * k.s[1] * f;
        f = randomFactor(a.mathsRandom);
        oH = oH * k.s[2] * f;
        f = randomFactor(a.mathsRandom);
        oV = oV * k.s[3] * f;
    }

    // New handles: shift · f + relative handle + anchor, each with a fresh factor.
    QvReal f = randomFactor(a.mathsRandom);
    in.h = a.dH * f + iH + p.h;
    f = randomFactor(a.mathsRandom);
    in.v = a.dV * f + iV + p.v;
    f = randomFactor(a.mathsRandom);
    out.h = a.dH * f + oH + p.h;
    f = randomFactor(a.mathsRandom);
    out.v = a.dV * f + oV + p.v;

    // New anchor: the path's centre when asked, then the plain shift.
    if (a.anchorCenter) p = centre;
    p += QvRealPoint{a.dH, a.dV};

    // "Points [R]": write with probability one half.
    if (a.pointsRandom && randomDraw() > 0.5f) return false;

    // blended = new + (old − new)·t: t = 0 keeps the new point, t = 1 the old one.
    sRealMath->PointInterpolate(&oldP, &p, a.tAnchor, &segment->p);
    sRealMath->PointInterpolate(&oldIn, &in, a.tDirection, &segment->in);
    sRealMath->PointInterpolate(&oldOut, &out, a.tDirection, &segment->out);
    return true;
}

// Rotates `path` by `angle` about the centre of its bounds.
QvErr rotatePath(QvArtHandle path, QvReal angle) {
    QvRealRect bounds;
    QvErr err = sArt->GetArtBounds(path, &bounds);
    if (err) return err;
    const QvRealPoint c = rectCentre(bounds);
    // Translate the centre to the origin, rotate, translate back.
    QvRealMatrix m;
    sRealMath->MatrixSetTranslate(&m, -c.h, -c.v);
    sRealMath->MatrixConcatRotate(&m, angle);
    sRealMath->MatrixConcatTranslate(&m, c.h, c.v);
    return sTransformArt->TransformArt(path, &m, 1.0f, kQvTransformObjects);
}

// Sets the even-odd fill rule, keeping the rest of the style. A style that cannot be read
// is not written back: the record would hold no style of this path.
void setEvenOdd(QvArtHandle path) {
    QvPathStyle style = {};
    if (sPathStyle->GetPathStyle(path, &style)) return;
    style.evenOdd = 1;
    sPathStyle->SetPathStyle(path, &style);
}

// Rewrites the segments of one path in its run/skip pattern, then rotates and warps it.
QvErr transformPath(void* state, QvArtHandle path, int32_t /*position*/) {
    Run& run = *static_cast<Run*>(state);
    const AngulonParams& params = *run.params;
    const RunAmounts& a = run.amounts;

    QvPathSegment* segments = nullptr;
    int16_t count = 0;
    QvErr err = segmentsRead(&run.segments, path, &segments, &count);
    if (err) return err;

    QvRealPoint centre = {0.0f, 0.0f};
    if (params.anchorCenter == 1) {
        QvRealRect bounds;
        err = sArt->GetArtBounds(path, &bounds);
        if (err) return err;
        centre = rectCentre(bounds);
    }

    if (params.evenOdd == 1) setEvenOdd(path);

    // The first run is at least one segment long; after a skip the run counter starts again
    // from `patternRun` as stored, so a run length below 1 (which the dialog never gives)
    // ends the pattern after its first skip. A negative skip counts as none: counting it down
    // would never reach 0 and would leave the rest of the path untouched.
    const int32_t skipLength = params.patternSkip < 0 ? 0 : params.patternSkip;
    const int32_t runLength = params.patternRun;
    int32_t skip = 0;
    int32_t left = runLength < 1 ? 1 : runLength;
    const SegmentSettings settings = segmentSettings(params, a);
    QvSegmentWriter writer;
    segmentWriterStart(&writer, path, segments);
    for (int16_t j = 0; j < count; ++j) {
        if (skip != 0) {
            --skip;
            left = runLength;
            continue;
        }
        if (transformSegment(&segments[j], settings, centre)) {
            err = segmentWriterMark(&writer, j);
            if (err) return err;
        }
        // The pattern counts the segment whether or not it was written.
        if (--left == 0) skip = skipLength;
    }
    err = segmentWriterFlush(&writer);
    if (err) return err;

    if (a.angle != 0.0f) {
        err = rotatePath(path, a.angle);
        if (err) return err;
    }
    if (params.warpRandom == 1) return warpRandomly(path);
    return kQvNoErr;
}

QvErr startRun(void* state, void* block) {
    Run& run = *static_cast<Run*>(state);
    run.params = static_cast<const AngulonParams*>(block);
    computeRunAmounts(*run.params, &run.amounts);
    return kQvNoErr;
}

void finishRun(void* state) {
    segmentBufferRelease(&static_cast<Run*>(state)->segments);
}

const QvEngineSpec kEngine = {
    .needs = qvRows(kNeeds),
    .start = startRun,
    .eachArt = transformPath,
    .finish = finishRun,
};

}  // namespace

QvErr angulonEngine(void* block) {
    Run run = {};
    return engineRun(&kEngine, block, &run);
}
