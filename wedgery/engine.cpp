// The slice generator.
//
// For every pass, every selected path (from the last entry of the selection list to the
// first), every visited anchor k (0, pointStep, 2·pointStep, ... below the segment count)
// and every slice set s (0 .. 11), a creation draw decides whether slice set s makes a
// slice at k; switched-off sets draw too. A slice is a closed three-anchor path: anchor k,
// a second anchor m of the source path and a tip between the divide point D of the curve
// from k to m and the slice centre. It takes its source's paint style and is placed above
// all art, then gets a random fill, a swatch colour, its scale and rotation, a random
// opacity and a warp envelope as the settings ask.
//
// The random draws are part of the result: the same generator state and the same input
// give the same output. Per run: the warp style (and, with "Warp [R]", the bend, the two
// distortions and the rotate-90 flag). Per path: the random centres. Per slice, in this
// order: creation, shift, second anchor, centre offset, tip, fill, swatch, opacity.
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

#define F(member) WEDGERY_FIELD(member)

// The suites a run needs, by the settings that use them.
const QvSuiteNeed kNeeds[] = {
    {.suite = QV_SUITE_SLOT(sArt)},
    {.suite = QV_SUITE_SLOT(sPath)},
    {.suite = QV_SUITE_SLOT(sPathStyle)},
    {.suite = QV_SUITE_SLOT(sRealMath)},
    {.suite = QV_SUITE_SLOT(sRealBezier)},
    {.suite = QV_SUITE_SLOT(sRandom)},
    {.suite = QV_SUITE_SLOT(sTransformArt)},
    {.suite = QV_SUITE_SLOT(sBlendStyle), .when = kQvNeedWhenOne, .field = F(opacityRandom)},
    {.suite = QV_SUITE_SLOT(sEnvelope), .when = kQvNeedWhenOne, .field = F(warpRandom)},
    {.suite = QV_SUITE_SLOT(sSwatchList), .when = kQvNeedWhenOne, .field = F(swatchesRandom)},
};

#undef F

// TransformArt's flags for every slice: the object, its fill gradients, fill patterns and
// stroke patterns; line widths are not scaled.
constexpr int32_t kSliceTransform = kQvTransformObjects | kQvTransformFillGradients |
                                    kQvTransformFillPatterns | kQvTransformStrokePatterns;

// The three anchors of a slice are corner points: the wedge turns at each of them.
constexpr QvBool8 kSliceCorner = 1;

// One run: the settings, what is derived from them once, and the state of the path being
// sliced.
struct Run {
    const WedgeryParams* params;
    int32_t swatchCount;
    QvWarpDraw warp;
    QvReal t0[kWedgerySetCount];     // approach / 100
    QvReal f[kWedgerySetCount];      // divide point / 100
    QvReal theta[kWedgerySetCount];  // slice rotation, radians
    QvReal sx[kWedgerySetCount], sy[kWedgerySetCount];
    QvReal docWidth, docHeight;
    // The path being sliced.
    QvPathStyle style;
    int32_t c[kWedgerySetCount];           // slices kept so far
    QvRealPoint offset[kWedgerySetCount];  // centre offset (vh, vv)
    QvRealPoint z[kWedgerySetCount];       // slice centre
    // What is read of the path once and used by all its slices (slicing never changes the
    // path itself): its bounds, once asked for, and its segments, read in one call when it
    // is started (null when that read failed: each slice then reads its two anchors).
    bool boundsRead;
    QvErr boundsError;
    QvRealRect bounds;
    const QvPathSegment* anchors;
    QvSegmentBuffer buffer;
    // The length of the last curve measured on this path, from anchor lengthK to lengthM
    // (-1: none); the slice sets at one anchor mostly share their curve.
    int32_t lengthK, lengthM;
    QvReal length;
};

// The bounds of the path being sliced, read from the host on the first call for the path.
// A failed read gives the host's code and the rectangle it left, every time.
QvErr pathBounds(Run& run, QvArtHandle path, QvRealRect* b) {
    if (!run.boundsRead) {
        run.bounds = {0, 0, 0, 0};
        run.boundsError = sArt->GetArtBounds(path, &run.bounds);
        run.boundsRead = true;
    }
    *b = run.bounds;
    return run.boundsError;
}

// The visited anchor, the path and its position: what the placement rules read.
struct Visit {
    QvArtHandle path;
    int32_t p;  // position in the selection list
    int32_t k;  // anchor visited
    int32_t n;  // segment count
};

QvRealPoint boundsCentre(const QvRealRect& b) {
    return rectCentre(b);
}

// The slice centre of set s for the path at position p.
QvErr sliceCentre(Run& run, int32_t s, QvArtHandle path, int32_t p, QvRealPoint* z) {
    const WedgeryParams& prm = *run.params;
    const int32_t mode = prm.centerMode[s];
    if (mode == 1) {
        *z = {prm.userCenterH[s], prm.userCenterV[s]};
        return kQvNoErr;
    }
    if (mode == 2) {
        *z = {run.docWidth / 2.0f, run.docHeight / 2.0f};
        return kQvNoErr;
    }
    QvRealRect b;
    QvErr error = pathBounds(run, path, &b);
    if (error != kQvNoErr) return error;
    const QvReal midH = b.left + (b.right - b.left) / 2.0f;
    switch (mode) {
        case 3:
            *z = {midH, run.docHeight};
            break;
        case 4: {
            const QvReal u1 = randomDraw();
            const QvReal u2 = randomDraw();
            *z = {b.left + u1 * (b.right - b.left), b.bottom + u2 * (b.top - b.bottom)};
            break;
        }
        case 5:
            *z = {midH, p % 2 == 0 ? run.docHeight : 0.0f};
            break;
        default:
            *z = boundsCentre(b);
            break;
    }
    return kQvNoErr;
}

// The shift of a slice of set s.
QvRealPoint sliceShift(const Run& run, int32_t s, int32_t p) {
    const WedgeryParams& prm = *run.params;
    const QvReal H = prm.shiftH[s], V = prm.shiftV[s];
    const int32_t c = run.c[s];
    switch (prm.shiftMode[s]) {
        case 1:
            return c % 2 == 0 ? QvRealPoint{H, V} : QvRealPoint{0.0f, 0.0f};
        case 2:
            return {randomDraw() * H, V};
        case 3:
            return {H, randomDraw() * V};
        case 4: {
            const QvReal u1 = randomDraw();
            const QvReal u2 = randomDraw();
            return {u1 * H, u2 * V};
        }
        case 5:
            return {static_cast<QvReal>(c) * H, static_cast<QvReal>(c) * V};
        case 6:
            return c % 2 == 0 ? QvRealPoint{H, V} : QvRealPoint{-H, -V};
        case 7: {
            const QvReal u1 = randomDraw();
            const QvReal u2 = randomDraw();
            return p % 2 == 0 ? QvRealPoint{u1 * H, u2 * V} : QvRealPoint{-u1 * H, -u2 * V};
        }
        default:
            return {H, V};
    }
}

// The second anchor of a slice at anchor k of a path of n segments.
int32_t secondAnchor(int32_t mode, int32_t k, int32_t n) {
    int32_t m;
    switch (mode) {
        case 1:
            m = k == n - 2 ? 0 : (k == n - 1 ? 1 : k + 2);
            break;
        case 2:
        case 9:  // " Four points " goes three anchors on, as " Three points " does
            m = k + 3;
            break;
        case 3:
            m = k + 5;
            break;
        case 4:
            m = k + truncToInt(randomDraw() * static_cast<QvReal>(n));
            break;
        case 5:
            m = randomDraw() > 0.5f ? k - 1 : k + 1;
            break;
        case 6:
            m = k % 2 == 0 ? k + 3 : k + 1;
            break;
        case 7:
            m = k % 2 == 0 ? k + 2 : k + 1;
            break;
        case 8:
            m = k % 2 == 0 ? k + 1 : k + truncToInt(randomDraw() * static_cast<QvReal>(n));
            break;
        case 10:
            m = k % 3 == 0 ? k + 3 : k + 1;
            break;
        default:
            m = k == n - 1 ? 0 : k + 1;
            break;
    }
    if (m >= n) m -= n;
    if (m >= n) m = n - 1;
    if (m < 0) m = 0;
    return m;
}

// Updates the centre offset of set s for the slice about to be made.
void updateOffset(Run& run, int32_t s, int32_t p) {
    const WedgeryParams& prm = *run.params;
    const QvReal X = prm.variantH[s], Y = prm.variantV[s];
    const int32_t c = run.c[s];
    QvRealPoint& o = run.offset[s];
    switch (prm.centerVariantMode[s]) {
        case 1:
            o = c % 2 == 0 ? QvRealPoint{X, Y} : QvRealPoint{0.0f, 0.0f};
            break;
        case 2:
            o = {o.h + X, o.v + Y};
            break;
        case 3:
            o = (c + p) % 2 == 0 ? QvRealPoint{X, Y} : QvRealPoint{0.0f, 0.0f};
            break;
        case 4: {
            const QvReal u1 = randomDraw();
            const QvReal u2 = randomDraw();
            o = {u1 * X, u2 * Y};
            break;
        }
        case 5: {
            const QvReal fh = randomDraw() > 0.5f ? 3.0f : 1.0f;
            const QvReal fv = randomDraw() > 0.5f ? 3.0f : 1.0f;
            o = {fh * X, fv * Y};
            break;
        }
        default:
            o = {X, Y};
            break;
    }
}

bool odd(int32_t value) {
    return value % 2 != 0;
}

// The tip of a slice of set s: on the line through the divide point d and a start point.
QvRealPoint sliceTip(Run& run, int32_t s, const Visit& v, QvRealPoint d, QvRealPoint zc,
                     QvRealPoint pm) {
    const WedgeryParams& prm = *run.params;
    const QvReal t0 = run.t0[s];
    const int32_t c = run.c[s];
    QvRealPoint a = zc;
    QvReal t = t0;
    switch (prm.sliceMode[s]) {
        case 1:
            a = {zc.h, pm.v};
            break;
        case 2:
            a = {pm.h, zc.v};
            break;
        case 3:
            t = odd(c) ? -t0 : t0;
            break;
        case 4:
            t = odd(c) ? t0 / 2.0f : t0;
            break;
        case 5:
            t = randomDraw() * t0;
            break;
        case 6:
            t = randomDraw() > 0.5f ? t0 : -t0;
            break;
        case 7:
            t = t0 - 0.01f * static_cast<QvReal>(v.k);
            break;
        case 8:
            t = t0 - 0.01f * static_cast<QvReal>(v.k % 20);
            break;
        case 9:
            t = odd(c + s) ? -t0 : t0;
            break;
        case 10:
            t = odd(c + s + v.p) ? -t0 : t0;
            break;
        case 11: {
            const QvReal u1 = randomDraw();
            const QvReal u2 = randomDraw();
            t = u1 <= 0.5f ? t0 + u2 : t0 - u2;
            break;
        }
        case 12: {
            QvRealRect b = {0, 0, 0, 0};
            pathBounds(run, v.path, &b);
            t = d.h > b.left + (b.right - b.left) / 2.0f ? -t0 : t0;
            break;
        }
        default:
            break;
    }
    return {d.h + t * (a.h - d.h), d.v + t * (a.v - d.v)};
}

// A slice's anchor: moved by the shift, then the handle offsets added.
QvPathSegment sliceAnchor(const Run& run, int32_t s, QvRealPoint p, QvRealPoint in, QvRealPoint out,
                          QvRealPoint shift) {
    const QvReal oi = run.params->handleOffsetIn[s];
    const QvReal oo = run.params->handleOffsetOut[s];
    QvPathSegment seg;
    seg.p = p + shift;
    seg.in = in + shift;
    seg.out = out + shift;
    seg.in = {seg.in.h + oi, seg.in.v + oi};
    seg.out = {seg.out.h + oo, seg.out.v + oo};
    seg.corner = kSliceCorner;
    return seg;
}

// "Fill [R]": random components by the fill colour's kind; other kinds stay as they are.
void randomFill(QvArtHandle slice) {
    QvPathStyle style;
    sPathStyle->GetPathStyle(slice, &style);
    QvColor& colour = style.fill.color;
    switch (colour.kind) {
        case kQvProcessColor:
        case kQvThreeColor:
            colour.c[0] = randomDraw();
            colour.c[1] = randomDraw();
            colour.c[2] = randomDraw();
            break;
        case kQvGrayColor:
            colour.c[0] = randomDraw();
            break;
        default:
            break;
    }
    sPathStyle->SetPathStyle(slice, &style);
}

// "Swatches [R]": the fill takes the colour of swatch trunc(u·count) + 1, held to 2 ..
// count. An index that names no swatch leaves the fill as it is.
void swatchFill(const Run& run, QvArtHandle slice) {
    QvPathStyle style;
    sPathStyle->GetPathStyle(slice, &style);
    const int32_t count = run.swatchCount;
    int32_t i = truncToInt(randomDraw() * static_cast<QvReal>(count)) + 1;
    if (i > count) i = count;
    if (i < 0) i = 0;
    if (i == 0 || i == 1) i = 2;
    QvSwatchRef swatch = sSwatchList->GetNthSwatch(nullptr, i);
    if (!swatch) return;
    QvColor colour;
    if (sSwatchList->GetSwatchColor(swatch, &colour) != kQvNoErr) return;
    style.fill.color = colour;
    style.fillPaint = 1;
    sPathStyle->SetPathStyle(slice, &style);
}

// Scale and rotation of the slice about the centre of its bounds.
QvErr transformSlice(const Run& run, int32_t s, QvArtHandle slice) {
    QvRealRect b;
    QvErr error = sArt->GetArtBounds(slice, &b);
    if (error != kQvNoErr) return error;
    const QvRealPoint c = rectCentre(b);
    QvRealMatrix m;
    sRealMath->MatrixSetTranslate(&m, -c.h, -c.v);
    sRealMath->MatrixConcatScale(&m, run.sx[s], run.sy[s]);
    sRealMath->MatrixConcatRotate(&m, run.theta[s]);
    sRealMath->MatrixConcatTranslate(&m, c.h, c.v);
    return sTransformArt->TransformArt(slice, &m, 1.0f, kSliceTransform);
}

// Segment `index` of the path being sliced.
QvErr readAnchor(const Run& run, QvArtHandle path, int32_t index, QvPathSegment* seg) {
    if (run.anchors) {
        *seg = run.anchors[index];
        return kQvNoErr;
    }
    return sPath->GetPathSegments(path, static_cast<int16_t>(index), 1, seg);
}

// Whether a slice on the curve from anchor k to anchor m goes under the threshold: when
// thresholdGap / 10 is greater than the curve's length. A threshold of 0 or less keeps every
// slice whatever its length, so the length is only worked out for a positive threshold, once
// per curve of the path.
bool underThreshold(Run& run, int32_t k, int32_t m, const QvRealBezier& curve) {
    const QvReal gap = run.params->thresholdGap / 10.0f;
    if (!(gap > 0.0f)) return false;
    if (k != run.lengthK || m != run.lengthM) {
        run.length = sRealBezier->Length(&curve, 0.0f);
        run.lengthK = k;
        run.lengthM = m;
    }
    const QvReal absLength = run.length < 0.0f ? -run.length : run.length;
    return gap > absLength;
}

// Slice set s at the visited anchor.
QvErr trySet(Run& run, int32_t s, const Visit& v) {
    const WedgeryParams& prm = *run.params;
    const bool on = run.t0[s] != 0.0f;
    const QvReal u = randomDraw();
    if (!on || !(100.0f * u <= prm.randomCreate[s])) return kQvNoErr;

    const QvRealPoint shift = sliceShift(run, s, v.p);

    QvArtHandle slice = nullptr;
    QvErr error = sArt->NewArt(kQvPathArt, kQvPlaceAboveAll, nullptr, &slice);
    if (error != kQvNoErr) return error;
    sPathStyle->SetPathStyle(slice, &run.style);
    // The slice gets its three segments at once, so that the writes below never grow it.
    sPath->SetPathSegmentCount(slice, 3);

    // Anchors A (k) and B (m) in one write.
    QvPathSegment pk, pm;
    error = readAnchor(run, v.path, v.k, &pk);
    if (error != kQvNoErr) return error;
    const int32_t m = secondAnchor(prm.pointsMode, v.k, v.n);
    error = readAnchor(run, v.path, m, &pm);
    if (error != kQvNoErr) return error;
    const QvPathSegment edge[2] = {sliceAnchor(run, s, pk.p, pk.in, pk.out, shift),
                                   sliceAnchor(run, s, pm.p, pm.in, pm.out, shift)};
    error = sPath->SetPathSegments(slice, 0, 2, edge);
    if (error != kQvNoErr) return error;

    // The source curve from k to m, unshifted: its divide point (and below, its length).
    QvRealBezier curve, first, second;
    sRealBezier->Set(&curve, &pk.p, &pk.out, &pm.in, &pm.p);
    sRealBezier->Divide(&curve, run.f[s], &first, &second);
    const QvRealPoint d = first.p3;

    updateOffset(run, s, v.p);
    const QvRealPoint zc = run.z[s] + run.offset[s];
    const QvRealPoint tip = sliceTip(run, s, v, d, zc, pm.p);
    const QvPathSegment seg = sliceAnchor(run, s, tip, tip, tip, shift);
    error = sPath->SetPathSegments(slice, 2, 1, &seg);
    if (error != kQvNoErr) return error;
    sPath->SetPathClosed(slice, 1);

    if (prm.fillRandom == 1) randomFill(slice);
    if (prm.swatchesRandom == 1) swatchFill(run, slice);
    if (!(run.theta[s] == 0.0f && run.sx[s] == 1.0f && run.sy[s] == 1.0f)) {
        error = transformSlice(run, s, slice);
        if (error != kQvNoErr) return error;
    }
    if (prm.opacityRandom == 1) sBlendStyle->SetOpacity(slice, randomDraw());

    if (underThreshold(run, v.k, m, curve)) return sArt->DisposeArt(slice);
    ++run.c[s];

    if (prm.warpRandom == 1) {
        QvArtHandle envelope = nullptr;
        error = makeWarpEnvelope(slice, &envelope);
        if (error != kQvNoErr) return error;
        error = applyWarp(envelope, &run.warp);
        if (error != kQvNoErr) return error;
    }
    return kQvNoErr;
}

// One selected path in one pass.
QvErr slicePath(void* data, QvArtHandle path, int32_t position) {
    Run& run = *static_cast<Run*>(data);
    sPathStyle->GetPathStyle(path, &run.style);
    for (int32_t s = 0; s < kWedgerySetCount; ++s) {
        run.c[s] = 0;
        run.offset[s] = {0.0f, 0.0f};
    }
    run.boundsRead = false;
    run.anchors = nullptr;
    run.lengthK = run.lengthM = -1;
    for (int32_t s = 0; s < kWedgerySetCount; ++s) {
        QvErr error = sliceCentre(run, s, path, position, &run.z[s]);
        if (error != kQvNoErr) return error;
    }
    int16_t count = 0;
    QvErr error = sPath->GetPathSegmentCount(path, &count);
    if (error != kQvNoErr) return error;
    QvPathSegment* anchors = nullptr;
    if (count > 0 && segmentsReadCount(&run.buffer, path, count, &anchors) == kQvNoErr)
        run.anchors = anchors;

    // The visit counts in 32 bits, so that a path of close to 32,767 anchors ends like any
    // other; a step below 1 counts as 1.
    const int32_t step = run.params->pointStep < 1 ? 1 : run.params->pointStep;
    Visit v = {path, position, 0, count};
    for (v.k = 0; v.k < v.n; v.k += step) {
        for (int32_t s = 0; s < kWedgerySetCount; ++s) {
            error = trySet(run, s, v);
            if (error != kQvNoErr) return error;
        }
    }
    return kQvNoErr;
}

// The values drawn and derived once per run.
void startRun(Run& run) {
    const WedgeryParams& prm = *run.params;
    if (prm.warpRandom == 1) {
        drawWarp(&run.warp);
    } else {
        run.warp = {};
        run.warp.style = static_cast<int16_t>(truncToInt(18.0f * randomDraw()));
    }
    for (int32_t s = 0; s < kWedgerySetCount; ++s) {
        run.t0[s] = prm.approach[s] / 100.0f;
        run.f[s] = prm.dividePoint[s] / 100.0f;
        run.theta[s] = sRealMath->DegreeToRadian(prm.sliceRotate[s]);
        run.sx[s] = prm.scaleH[s] / 100.0f;
        run.sy[s] = prm.scaleV[s] / 100.0f;
    }
    QvDocumentSetup setup = {};
    if (sDocument) sDocument->GetDocumentSetup(&setup);
    run.docWidth = setup.width;
    run.docHeight = setup.height;
}

// A final run's deletion of the selected art, from the first entry to the last.
QvErr deleteSelection(const WedgeryParams& prm) {
    if (prm.deleteOriginal != 1 || selectionCount() <= 0) return kQvNoErr;
    QV_REQUIRE_SUITE(sArt);
    for (int32_t i = 0; i < selectionCount(); ++i) {
        const QvArtHandle art = selectionArt(i);
        if (!art) continue;
        QvErr error = sArt->DisposeArt(art);
        if (error != kQvNoErr) return error;
    }
    return kQvNoErr;
}

QvErr endRun(void* block) {
    const WedgeryParams& prm = *static_cast<const WedgeryParams*>(block);
    if (prm.finalRun == 1) {
        QvErr error = deleteSelection(prm);
        if (error != kQvNoErr) return runFail(error);
    }
    return runEnd(block);
}

}  // namespace

QvErr wedgeryEngine(void* block) {
    if (!block) return kQvBadParameterErr;
    Run run = {};
    run.params = static_cast<const WedgeryParams*>(block);
    run.swatchCount = sSwatchList ? sSwatchList->CountSwatches(nullptr) : 0;

    QvBool8 keepPreview = 0;
    QvErr error = runBegin(block, &keepPreview);
    if (error != kQvNoErr) return error;
    if (keepPreview) return endRun(block);
    if (!runNeedsMet(block, qvRows(kNeeds))) return runFail(kQvSuiteNotFoundErr);

    startRun(run);
    for (int32_t pass = 1; pass <= run.params->repeats && error == kQvNoErr; ++pass)
        error = selectionWalkBackward(slicePath, &run);
    segmentBufferRelease(&run.buffer);
    if (error != kQvNoErr) return runFail(error);
    return endRun(block);
}
