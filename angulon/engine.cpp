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

#include "engine_steps.h"
#include "params.h"
#include "selection.h"
#include "suites.h"

namespace {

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

// Anchor-centre and rotation centre of a rectangle:
// (left + (right − left)/2, bottom + (top − bottom)/2).
QvRealPoint rectCentre(const QvRealRect& r) {
    QvRealPoint c;
    c.h = r.left + (r.right - r.left) / 2.0f;
    c.v = r.bottom + (r.top - r.bottom) / 2.0f;
    return c;
}

// A random factor: 1 without "Maths [R]"; otherwise a sign draw (−1 above 0.5) and a
// magnitude draw, factor = sign · magnitude.
QvReal randomFactor(const AngulonParams& params) {
    if (params.mathsRandom != 1) return 1.0f;
    const QvReal signDraw = sRandom->FloatRnd();
    const QvReal sign = signDraw > 0.5f ? -1.0f : 1.0f;
    const QvReal magnitude = sRandom->FloatRnd();
    return sign * magnitude;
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
        a->sOutH *= sRandom->FloatRnd();
        a->sOutV *= sRandom->FloatRnd();
        a->sInH *= sRandom->FloatRnd();
        a->sInV *= sRandom->FloatRnd();
        a->dH *= sRandom->FloatRnd();
        a->dV *= sRandom->FloatRnd();
    }
    a->angle = sRealMath->DegreeToRadian(params.rotate);
}

// Every suite the settings need; a missing one stops the run before anything changes.
bool suitesPresent(const AngulonParams& params) {
    const bool random = params.settingsRandom == 1 || params.mathsRandom == 1 ||
                        params.pointsRandom == 1 || params.warpRandom == 1;
    if (!sRealMath || !sPath) return false;
    if (random && !sRandom) return false;
    if ((params.anchorCenter == 1 || params.rotate != 0.0f || params.warpRandom == 1) && !sArt)
        return false;
    if (params.evenOdd == 1 && !sPathStyle) return false;
    if (params.rotate != 0.0f && !sTransformArt) return false;
    if (params.warpRandom == 1 && !sEnvelope) return false;
    return true;
}

// Transforms segment `index` of `path`; with "Points [R]" it may leave it as it was.
QvErr transformSegment(QvArtHandle path, int16_t index, const AngulonParams& params,
                       const RunAmounts& a, const QvRealPoint& centre) {
    QvPathSegment seg;
    QvErr err = sPath->GetPathSegments(path, index, 1, &seg);
    if (err) return err;
    const QvPathSegment old = seg;

    // Handles relative to the anchor.
    QvReal iH = seg.in.h - seg.p.h;
    QvReal iV = seg.in.v - seg.p.v;
    QvReal oH = seg.out.h - seg.p.h;
    QvReal oV = seg.out.v - seg.p.v;

    // Scale by the link mode, a fresh random factor per product, in.h, in.v, out.h, out.v.
    HandleScales k;
    if (linkScales(params.linkMode, a, &k)) {
        QvReal f = randomFactor(params);
        iH = k.inSign * iH * k.s[0] * f;
        f = randomFactor(params);
        iV = k.inSign * iV * k.s[1] * f;
        f = randomFactor(params);
        oH = oH * k.s[2] * f;
        f = randomFactor(params);
        oV = oV * k.s[3] * f;
    }

    // New handles: shift · f + relative handle + anchor, each with a fresh factor.
    QvReal f = randomFactor(params);
    seg.in.h = a.dH * f + iH + seg.p.h;
    f = randomFactor(params);
    seg.in.v = a.dV * f + iV + seg.p.v;
    f = randomFactor(params);
    seg.out.h = a.dH * f + oH + seg.p.h;
    f = randomFactor(params);
    seg.out.v = a.dV * f + oV + seg.p.v;

    // New anchor: the path's centre when asked, then the plain shift.
    if (params.anchorCenter == 1) seg.p = centre;
    seg.p.h += a.dH;
    seg.p.v += a.dV;

    // "Points [R]": write with probability one half.
    if (params.pointsRandom == 1 && sRandom->FloatRnd() > 0.5f) return kQvNoErr;

    // blended = new + (old − new)·t: t = 0 keeps the new point, t = 1 the old one.
    QvRealPoint blended;
    sRealMath->PointInterpolate(&old.p, &seg.p, a.tAnchor, &blended);
    seg.p = blended;
    sRealMath->PointInterpolate(&old.in, &seg.in, a.tDirection, &blended);
    seg.in = blended;
    sRealMath->PointInterpolate(&old.out, &seg.out, a.tDirection, &blended);
    seg.out = blended;
    return sPath->SetPathSegments(path, index, 1, &seg);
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

QvErr transformPath(QvArtHandle path, const AngulonParams& params, const RunAmounts& a) {
    // The first run is at least one segment long; after a skip the run counter starts again
    // from `patternRun` as stored, so a run length below 1 (which the dialog never gives)
    // ends the pattern after its first skip. A negative skip counts as none: counting it down
    // would never reach 0 and would leave the rest of the path untouched.
    const int32_t skipLength = params.patternSkip < 0 ? 0 : params.patternSkip;
    int32_t skip = 0;
    int32_t run = params.patternRun < 1 ? 1 : params.patternRun;

    int16_t count = 0;
    QvErr err = sPath->GetPathSegmentCount(path, &count);
    if (err) return err;

    QvRealPoint centre = {0.0f, 0.0f};
    if (params.anchorCenter == 1) {
        QvRealRect bounds;
        err = sArt->GetArtBounds(path, &bounds);
        if (err) return err;
        centre = rectCentre(bounds);
    }

    if (params.evenOdd == 1) setEvenOdd(path);

    for (int32_t j = 0; j < count; ++j) {
        if (skip != 0) {
            --skip;
            run = params.patternRun;
            continue;
        }
        err = transformSegment(path, static_cast<int16_t>(j), params, a, centre);
        if (err) return err;
        // The pattern counts the segment whether or not it was written.
        if (--run == 0) skip = skipLength;
    }

    if (a.angle != 0.0f) {
        err = rotatePath(path, a.angle);
        if (err) return err;
    }

    if (params.warpRandom == 1) {
        QvArtHandle envelope = nullptr;
        err = makeWarpEnvelope(path, &envelope);
        if (err) return err;
        // All eight draws are taken whatever the style.
        QvWarpDraw warp;
        drawWarp(&warp);
        err = applyWarp(envelope, &warp);
        if (err) return err;
    }
    return kQvNoErr;
}

}  // namespace

QvErr angulonEngine(void* block) {
    if (!block) return kQvBadParameterErr;
    AngulonParams& params = *static_cast<AngulonParams*>(block);

    // Undo the previous preview and gather the selection, or keep a current preview.
    QvBool8 keepPreview = 0;
    QvErr err = runBegin(block, &keepPreview);
    if (err) return err;
    if (keepPreview) return runEnd(block);

    if (!suitesPresent(params)) return runFail(kQvSuiteNotFoundErr);

    RunAmounts amounts;
    computeRunAmounts(params, &amounts);

    for (int32_t i = selectionCount() - 1; i >= 0; --i) {
        const QvArtHandle path = selectionArt(i);
        if (!path) continue;
        err = transformPath(path, params, amounts);
        if (err) return runFail(err);
    }
    return runEnd(block);
}
