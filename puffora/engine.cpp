// The radial distortion engine.
//
// A run reads the swatch count, the union box of the selection and the document's size,
// then takes the selected art from the last entry of the list to the first. For every path
// (every member of a compound path, each about its own centre) it may leave a stroked
// overlay copy of the path's shape above all art, then makes repeatCount + 1 passes: each
// segment's anchor and direction points are measured from the centre, moved along their
// rays towards the radius, mirrored, jittered, pulled back towards where they were and
// written back. The art may then be wrapped in a random warp envelope and made a symbol.
//
// The random draws are part of the result: the same generator state and the same input
// give the same output. Their order per art: eight settings factors (settings per path),
// then per path the centre's draws (random centre modes) and per segment and pass the
// measure's draw, the type's draws, four jitter draws and the points draw; then the
// overlay copy's sketch and colour draws; last the eight warp draws.
#include "engine.h"

#include <math.h>
#include <stdint.h>

#include "api/style.h"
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

#define F(member) PUFFORA_FIELD(member)

// The suites a run needs, by the settings that use them.
const QvSuiteNeed kNeeds[] = {
    {.suite = QV_SUITE_SLOT(sRealMath)},
    {.suite = QV_SUITE_SLOT(sPath)},
    {.suite = QV_SUITE_SLOT(sMdMemory)},
    {.suite = QV_SUITE_SLOT(sArt)},
    {.suite = QV_SUITE_SLOT(sDocument)},
    {.suite = QV_SUITE_SLOT(sRandom)},
    {.suite = QV_SUITE_SLOT(sPathStyle), .when = kQvNeedWhenNonZero, .field = F(overlayWidth)},
    {.suite = QV_SUITE_SLOT(sBlendStyle), .when = kQvNeedWhenNonZero, .field = F(overlayWidth)},
    {.suite = QV_SUITE_SLOT(sSwatchList), .when = kQvNeedWhenNonZero, .field = F(overlayWidth)},
    {.suite = QV_SUITE_SLOT(sEnvelope), .when = kQvNeedWhenOne, .field = F(warpRandom)},
    {.suite = QV_SUITE_SLOT(sSymbol), .when = kQvNeedWhenOne, .field = F(symbolize)},
};

#undef F

// Working values of a run, derived from the block (again for every art with "Settings per
// path [R]").
struct Working {
    QvReal R;   // target distance, points
    QvReal f;   // fraction of the way towards R per pass
    QvReal q;   // multiplier of the pass strength
    QvReal J;   // anchor jitter, points
    QvReal tA;  // pull-back of anchors
    QvReal tH;  // pull-back of direction points
    QvReal Wo;  // overlay stroke width, points
    QvReal Ws;  // overlay sketch shift, points
};

// One run: the settings, the values read at its start and the scratch memory for a path's
// segments.
struct Run {
    const PufforaParams* params;
    Working base;     // derived at the start
    Working current;  // the art's values
    int32_t swatchCount;
    QvRealPoint unionCentre;
    // The bounds of every entry of the selection list as the union box read them, by
    // position. A path by itself is not changed before its own step (the steps before it
    // change other art and add new art), so its step takes its bounds from here instead of
    // working out the exact curve bounds a second time.
    QvMemHandle entryBounds;
    QvReal docWidth, docHeight;
    QvSegmentBuffer segments;
};

// What one path's passes work with, besides the run.
struct PathFrame {
    QvRealPoint c;     // the distortion centre
    QvReal S;          // pass scale
    QvReal guard;      // replaces a measured distance of exactly 0
    QvReal boxAspect;  // (right − left) / (top − bottom) of the path's bounds
};

Working deriveWorking(const PufforaParams& p) {
    Working w;
    w.R = p.radius;
    w.f = sRealMath->RealDiv(p.factor, 100.0f);
    w.q = sRealMath->RealDiv(p.repeatScaling, 100.0f);
    w.J = p.jitter;
    w.tA = sRealMath->RealDiv(p.interpolateAnchors, 100.0f);
    w.tH = sRealMath->RealDiv(p.interpolateHandles, 100.0f);
    w.Wo = sRealMath->RealDiv(p.overlayWidth, 10.0f);
    w.Ws = p.sketchWidth;
    return w;
}

// ---- Measure ------------------------------------------------------------------------------

// The angled measure's factor: cos θ or sin θ by the octant pair θ lies in.
QvReal angledFactor(QvReal theta) {
    if (theta > 5.497787f || theta <= 0.785398f) return sRealMath->RealCos(theta);
    if (theta <= 2.35619f) return sRealMath->RealSin(theta);
    if (theta <= 3.92699f) return sRealMath->RealCos(theta);
    return sRealMath->RealSin(theta);
}

QvReal nonZero(QvReal g) {
    return g == 0.0f ? 0.01f : g;
}

// The distance of X from the centre as the kinds 0 to 6 measure each point alike.
QvReal measureOne(int32_t kind, const QvRealPoint& x, QvReal plain, const PathFrame& frame) {
    const QvRealPoint& c = frame.c;
    switch (kind) {
        case 1:  // " Line distortion"
            return plain *
                   sRealMath->RealCos(nonZero(sRealMath->RealCos(sRealMath->PointAngle(&c, &x))));
        case 2:  // " Angled distortion"
            return plain * angledFactor(sRealMath->PointAngle(&c, &x));
        case 3:  // " Warping distortion"
            return plain * 0.7071067f / nonZero(sRealMath->RealCos(sRealMath->PointAngle(&c, &x)));
        case 4: {  // " Max distortion"
            const QvReal g = sRealMath->RealCos(fmodf(sRealMath->PointAngle(&c, &x), 0.7071067f));
            return plain * 0.7071067f / nonZero(g);
        }
        case 5:  // " Circular distortion"
            return plain * frame.boxAspect;
        case 6:  // " Reversed distortion"
            return -plain;
        default:  // " Bloat/distortion warp"
            return plain;
    }
}

// dp, da, db of one segment by `kind`, before the zero guard.
void measure(int32_t kind, const QvPathSegment& seg, int32_t k, const Run& run,
             const PathFrame& frame, QvReal d[3]) {
    const QvRealPoint& c = frame.c;
    const QvReal lp = sRealMath->PointLength(&c, &seg.p);
    const QvReal la = sRealMath->PointLength(&c, &seg.in);
    const QvReal lb = sRealMath->PointLength(&c, &seg.out);
    switch (kind) {
        case 7:  // " Blast distortion"
            d[0] = 0.5f * lp, d[1] = 0.25f * la, d[2] = 0.25f * lb;
            return;
        case 8:  // " Random distortion"
            d[0] = randomDraw() * lp, d[1] = la, d[2] = lb;
            return;
        case 9:  // " Inner distortion"
            d[0] = lp, d[1] = 1.0f, d[2] = 1.0f;
            return;
        case 10:  // " Match distortion"
            d[0] = lp, d[1] = 0.5f * lp, d[2] = 0.25f * lp;
            return;
        case 11:  // " Halved distortion": odd segments at half their distances
            if (k % 2 == 1)
                d[0] = 0.5f * lp, d[1] = 0.5f * la, d[2] = 0.5f * lb;
            else
                d[0] = lp, d[1] = la, d[2] = lb;
            return;
        case 12:  // " Random halved distortion"
            if (randomDraw() > 0.5f)
                d[0] = lp, d[1] = la, d[2] = lb;
            else
                d[0] = 0.5f * lp, d[1] = 0.5f * la, d[2] = 0.5f * lb;
            return;
        case 13: {  // " Corner distortion": direction points measured from the origin
            const QvRealPoint origin = {0.0f, 0.0f};
            d[0] = lp;
            d[1] = d[2] = sRealMath->PointLength(&c, &origin);
            return;
        }
        case 14: {  // " Two corner distortion"
            const QvRealPoint origin = {0.0f, 0.0f};
            const QvRealPoint corner = {run.docWidth, run.docHeight};
            d[0] = lp;
            d[1] = sRealMath->PointLength(&c, &origin);
            d[2] = sRealMath->PointLength(&c, &corner);
            return;
        }
        case 0:  // " Bloat/distortion warp": the plain distances
            d[0] = lp, d[1] = la, d[2] = lb;
            return;
        default:
            d[0] = measureOne(kind, seg.p, lp, frame);
            d[1] = measureOne(kind, seg.in, la, frame);
            d[2] = measureOne(kind, seg.out, lb, frame);
            return;
    }
}

// ---- New distance -------------------------------------------------------------------------

// The offsets from the centre of the new p, a and b (o[0], o[1], o[2]) by `type`.
void place(int32_t type, const QvPathSegment& seg, int32_t k, const QvReal d[3], const Run& run,
           PathFrame& frame, QvRealPoint o[3]) {
    const Working& w = run.current;
    const QvReal R = w.R;
    QvReal f = w.f;
    const QvRealPoint rel[3] = {seg.p - frame.c, seg.in - frame.c, seg.out - frame.c};
    QvReal ratio[3];
    switch (type) {
        case 1:  // " Reversed distortion": a zero strength counts as 0.01 for the pass
            if (f == 0.0f) f = 0.01f;
            if (frame.S == 0.0f) frame.S = 0.01f;
            for (int i = 0; i < 3; ++i) ratio[i] = (d[i] + (R - d[i]) / (frame.S * f)) / d[i];
            break;
        case 2: {  // " Alternating distortion": odd segments at half the factor
            const QvReal fk = k % 2 == 0 ? f : 0.5f * f;
            for (int i = 0; i < 3; ++i) ratio[i] = (d[i] + (R - d[i]) * frame.S * fk) / d[i];
            break;
        }
        case 3:  // " Random outer distortions"
            for (int i = 0; i < 3; ++i) {
                const QvReal r = randomDraw();
                ratio[i] = (d[i] + r * (R - d[i]) * frame.S * f) / d[i];
            }
            break;
        case 4:  // " Stuck in reverse"
            for (int i = 0; i < 3; ++i) ratio[i] = (d[i] + (d[i] - R) * frame.S * f) / d[i];
            break;
        case 5:  // " Distortion point increase"
            for (int i = 0; i < 3; ++i)
                ratio[i] = (d[i] + (R - d[i]) * frame.S * f * static_cast<QvReal>(k) * 0.1f) / d[i];
            break;
        case 6:  // " Alternate radius"
            for (int i = 0; i < 3; ++i) {
                const QvReal r = randomDraw();
                const QvReal e = k % 2 == 0 ? d[i] : 0.0f;
                ratio[i] = (d[i] + r * (R - e) * frame.S * f) / d[i];
            }
            break;
        case 7:  // " Outwards": the ratio inverted
            for (int i = 0; i < 3; ++i) {
                QvReal D = d[i] + (R - d[i]) * frame.S * f;
                if (D == 0.0f) D = 0.01f;
                ratio[i] = d[i] / D;
            }
            break;
        case 8:  // " Inner view": only the change of distance
            for (int i = 0; i < 3; ++i) ratio[i] = ((R - d[i]) * frame.S * f) / d[i];
            break;
        case 11: {  // " Document"
            const QvReal extent[3] = {run.docWidth, run.docHeight, run.docHeight};
            for (int i = 0; i < 3; ++i)
                ratio[i] = ((R - d[i]) * frame.S * f + (extent[i] - d[i])) / d[i];
            break;
        }
        default:  // " Distortion type", " Doubled", " Mixed"
            for (int i = 0; i < 3; ++i) ratio[i] = (d[i] + (R - d[i]) * frame.S * f) / d[i];
            break;
    }
    for (int i = 0; i < 3; ++i) o[i] = {rel[i].h * ratio[i], rel[i].v * ratio[i]};
    if (type == 9) {  // " Doubled"
        o[1] = 2.0f * o[1];
        o[2] = 2.0f * o[2];
    } else if (type == 10) {  // " Mixed"
        o[1].h *= 3.0f;
        o[2].h *= 2.0f;
        o[2].v *= 0.5f;
    }
}

// ---- One segment --------------------------------------------------------------------------

// Distorts segment k in place; returns false when "Points [R]" kept it as it was.
bool distortSegment(QvPathSegment* segment, int32_t k, const Run& run, PathFrame& frame) {
    const PufforaParams& p = *run.params;
    const Working& w = run.current;
    const QvPathSegment original = *segment;

    QvReal d[3];
    measure(p.distortionKind, original, k, run, frame, d);
    for (QvReal& x : d)
        if (x == 0.0f) x = frame.guard;
    QvRealPoint o[3];
    place(p.distortionType, original, k, d, run, frame, o);
    if (p.reverse == 1)
        for (QvRealPoint& x : o) x = {-x.h, -x.v};

    QvPathSegment seg = original;
    QvReal sign = randomSign();
    seg.p.h = frame.c.h + o[0].h + sign * randomDraw() * w.J;
    sign = randomSign();
    seg.p.v = frame.c.v + o[0].v + sign * randomDraw() * w.J;
    if (p.fixedDirectionPoints == 0) {
        seg.in = frame.c + o[1];
        seg.out = frame.c + o[2];
    }
    if (p.directionPointsFollowCenter == 1) seg.in = seg.out = frame.c;

    // Pull-back: new + t·(original − new), through the host's interpolation. A pull-back
    // of 0 keeps the new point exactly, so the call is left out.
    if (w.tA != 0.0f) {
        sRealMath->PointInterpolate(&original.p, &seg.p, w.tA, &segment->p);
    } else {
        segment->p = seg.p;
    }
    if (w.tH != 0.0f) {
        sRealMath->PointInterpolate(&original.in, &seg.in, w.tH, &segment->in);
        sRealMath->PointInterpolate(&original.out, &seg.out, w.tH, &segment->out);
    } else {
        segment->in = seg.in;
        segment->out = seg.out;
    }

    if (p.pointsRandom == 1 && randomDraw() > 0.5f) {
        *segment = original;
        return false;
    }
    return true;
}

// ---- Centre ---------------------------------------------------------------------------------

bool centreReadsBounds(int32_t mode) {
    return mode == 0 || mode == 6 || mode == 8;
}

QvRealPoint centreOf(const Run& run, const QvRealRect& box) {
    const PufforaParams& p = *run.params;
    switch (p.centerMode) {
        case 1:  // " Document center"
            return {run.docWidth / 2.0f, run.docHeight / 2.0f};
        case 2:  // " Use the supplied user center"
            return {p.userCenterH, p.userCenterV};
        case 3:  // " Average Of selected paths centers"
            return run.unionCentre;
        case 4:  // " Document top"
            return {run.docWidth, run.docHeight};
        case 5:  // " (0,0)"
            return {0.0f, 0.0f};
        case 6: {  // " Random selected path center"
            const QvReal r1 = randomDraw();
            const QvReal r2 = randomDraw();
            return {box.left + r1 * rectWidth(box), box.bottom + r2 * rectHeight(box)};
        }
        case 7: {  // " Random center within document"
            const QvReal r1 = randomDraw();
            const QvReal r2 = randomDraw();
            return {r1 * run.docWidth, r2 * run.docHeight};
        }
        case 8:  // " Bottom of path"
            return {box.left + rectWidth(box) / 2.0f, box.bottom};
        default:  // " Distortion center (path)"
            return rectCentre(box);
    }
}

// ---- Overlay copy -------------------------------------------------------------------------

void setBlack(QvColor* color) {
    switch (color->kind) {
        case kQvProcessColor:
            color->c[0] = color->c[1] = color->c[2] = color->c[3] = 1.0f;
            break;
        case kQvThreeColor:
            color->c[0] = color->c[1] = color->c[2] = 0.0f;
            break;
        case kQvGrayColor:
            color->c[0] = 1.0f;
            break;
        default:
            break;
    }
}

// Fresh draws for the first three components (process: the black stays) or the gray.
void setThreeRandom(QvColor* color) {
    switch (color->kind) {
        case kQvProcessColor:
        case kQvThreeColor:
            for (int i = 0; i < 3; ++i) color->c[i] = randomDraw();
            break;
        case kQvGrayColor:
            color->c[0] = randomDraw();
            break;
        default:
            break;
    }
}

void reduce(QvColor* color) {
    const int n = color->kind == kQvProcessColor ? 4
                  : color->kind == kQvThreeColor ? 3
                  : color->kind == kQvGrayColor  ? 1
                                                 : 0;
    for (int i = 0; i < n; ++i) color->c[i] *= 0.8f;
}

// A swatch from position 2 on of the document's list. The drawn position can lie past the
// list's end; it is held to the last position, and a list of fewer than three swatches (or
// a swatch without a colour) leaves the colour as it was.
void setSwatch(QvColor* color, int32_t count) {
    const QvReal r = randomDraw();
    int32_t n = truncToInt(r * static_cast<QvReal>(count)) + 1;
    if (n > count) n = count;
    if (n < 0) n = 0;
    if (n == 1 || n == 0) n = 2;
    if (n > count - 1) n = count - 1;
    if (n < 2) return;
    QvSwatchRef swatch = sSwatchList->GetNthSwatch(nullptr, n);
    if (!swatch) return;
    QvColor found;
    if (sSwatchList->GetSwatchColor(swatch, &found) == kQvNoErr) *color = found;
}

// The six sketch shifts of a segment: anchor h, v, in h, v, out h, v.
struct Shifts {
    QvReal s[6];
};

void applyColourRule(const Run& run, QvArtHandle copy, QvColor* color, const Shifts& last) {
    const Working& w = run.current;
    switch (run.params->colorMode) {
        case 1:  // " Use same color as original path"
            break;
        case 2:  // " Use random color"
            setThreeRandom(color);
            break;
        case 3:  // " Use random swatch color"
            setSwatch(color, run.swatchCount);
            break;
        case 4:  // " Reduced"
            reduce(color);
            break;
        case 5:  // " Random reduced"
            if (randomDraw() > 0.5f) reduce(color);
            break;
        case 6:  // " Random black / color"
            if (randomDraw() > 0.5f)
                setBlack(color);
            else
                setThreeRandom(color);
            break;
        case 7:  // " Use shift (otherwise black)"
            if (w.Ws == 0.0f) {
                setBlack(color);
            } else if (color->kind == kQvProcessColor || color->kind == kQvThreeColor) {
                color->c[0] = last.s[5] / w.Ws;
                color->c[1] = last.s[1] / w.Ws;
                color->c[2] = last.s[2] / w.Ws;
            } else if (color->kind == kQvGrayColor) {
                color->c[0] = last.s[5] / w.Ws;
            }
            break;
        case 8:  // " Use black + random opacity"
            sBlendStyle->SetOpacity(copy, randomDraw());
            setBlack(color);
            break;
        case 9:  // " Use random color + random opacity"
            sBlendStyle->SetOpacity(copy, randomDraw());
            setThreeRandom(color);
            break;
        case 10:  // " Reducing opacity"
            sBlendStyle->SetOpacity(copy, 0.8f * sBlendStyle->GetOpacity(copy));
            break;
        default:  // " Use black"
            setBlack(color);
            break;
    }
}

// Sketches the copy (when Ws ≠ 0) and gives it its stroke: the colour rule, width Wo, no
// fill. A style the host cannot read is not written back (the colour rule still draws, so
// that the draws after it stay in step).
QvErr finishOverlay(Run& run, QvArtHandle copy) {
    const Working& w = run.current;
    Shifts last = {{0, 0, 0, 0, 0, 0}};
    if (w.Ws != 0.0f) {
        QvPathSegment* segments = nullptr;
        int16_t count = 0;
        QvErr err = segmentsRead(&run.segments, copy, &segments, &count);
        if (err) return err;
        for (int16_t k = 0; k < count; ++k) {
            QvReal* xy[6] = {&segments[k].p.h,  &segments[k].p.v,   &segments[k].in.h,
                             &segments[k].in.v, &segments[k].out.h, &segments[k].out.v};
            for (int i = 0; i < 6; ++i) {
                const QvReal sign = randomSign();
                last.s[i] = sign * randomDraw() * w.Ws;
                *xy[i] += last.s[i];
            }
        }
        if (count > 0) {
            err = sPath->SetPathSegments(copy, 0, count, segments);
            if (err) return err;
        }
    }
    QvPathStyle style = {};
    const bool readable = sPathStyle->GetPathStyle(copy, &style) == kQvNoErr;
    style.strokePaint = 1;
    applyColourRule(run, copy, &style.stroke.color, last);
    style.stroke.width = w.Wo;
    style.fillPaint = 0;
    if (readable) sPathStyle->SetPathStyle(copy, &style);
    return kQvNoErr;
}

// ---- One path -----------------------------------------------------------------------------

// The passes over one path, a path by itself or a member of a compound path. `known` holds
// the path's bounds when the run has read them already.
QvErr distortPath(Run& run, QvArtHandle path, bool member, const QvRealRect* known) {
    const PufforaParams& p = *run.params;
    const Working& w = run.current;
    QvErr err = kQvNoErr;

    QvArtHandle copy = nullptr;
    if (w.Wo != 0.0f) {
        err = sArt->DuplicateArt(path, kQvPlaceAboveAll, path, &copy);
        if (err) return err;
    }

    if (w.f != 0.0f && w.R != 0.0f) {
        PathFrame frame = {};
        frame.guard = member ? 1.0f : 0.01f;
        frame.boxAspect = 1.0f;
        QvRealRect box = {0, 0, 0, 0};
        if (centreReadsBounds(p.centerMode) || p.distortionKind == 5) {
            if (known) {
                box = *known;
            } else {
                err = sArt->GetArtBounds(path, &box);
                if (err) return err;
            }
            // A path without height has no aspect: its distances stay as measured.
            if (rectHeight(box) != 0.0f) frame.boxAspect = rectWidth(box) / rectHeight(box);
        }
        frame.c = centreOf(run, box);
        frame.S = 1.0f;

        const int32_t passes = p.repeatCount < 0 ? 1 : p.repeatCount + 1;
        for (int32_t pass = 0; pass < passes; ++pass) {
            QvPathSegment* segments = nullptr;
            int16_t count = 0;
            err = segmentsRead(&run.segments, path, &segments, &count);
            if (err) return err;
            frame.S *= w.q;
            // " Reversed distortion" may replace a zero scale for the rest of this pass.
            const QvReal passScale = frame.S;
            QvSegmentWriter writer;
            segmentWriterStart(&writer, path, segments);
            for (int16_t k = 0; k < count; ++k) {
                if (!distortSegment(&segments[k], k, run, frame)) continue;
                err = segmentWriterMark(&writer, k);
                if (err) return err;
            }
            err = segmentWriterFlush(&writer);
            if (err) return err;
            frame.S = passScale;
        }
    }

    if (copy) return finishOverlay(run, copy);
    return kQvNoErr;
}

// ---- The run ------------------------------------------------------------------------------

QvErr distortArt(void* state, QvArtHandle art, int32_t position) {
    Run& run = *static_cast<Run*>(state);
    const PufforaParams& p = *run.params;

    int16_t type = 0;
    sArt->GetArtType(art, &type);

    run.current = run.base;
    if (p.settingsPerPathRandom == 1) {
        Working& w = run.current;
        w = deriveWorking(p);
        w.R *= randomDraw();
        w.J *= randomDraw();
        w.f *= randomDraw();
        w.q *= randomDraw();
        w.tA *= randomDraw();
        w.tH *= randomDraw();
        w.Wo *= randomDraw();
        w.Ws *= randomDraw();
    }

    QvErr err = kQvNoErr;
    if (type == kQvCompoundPathArt) {
        QvArtHandle member = nullptr;
        err = sArt->GetArtFirstChild(art, &member);
        while (err == kQvNoErr && member) {
            err = distortPath(run, member, true, nullptr);
            if (err) return err;
            err = sArt->GetArtSibling(member, &member);
        }
    } else {
        const QvRealRect* known =
            run.entryBounds ? static_cast<const QvRealRect*>(*run.entryBounds) + position : nullptr;
        err = distortPath(run, art, false, known);
    }
    if (err) return err;

    if (p.warpRandom == 1) {
        err = warpRandomly(art);
        if (err) return err;
    }
    if (p.symbolize == 1) {
        QvSymbolHandle symbol = nullptr;
        err = sSymbol->NewSymbolFromArt(&symbol, art, 0);
        if (err) return err;
    }
    return kQvNoErr;
}

// Union centre of the selection's bounds, in list order; each entry's bounds are kept in
// run.entryBounds.
QvErr unionCentre(Run& run) {
    const int32_t count = selectionCount();
    QvRealRect* kept = nullptr;
    if (count > 0) {
        if (count > INT32_MAX / static_cast<int32_t>(sizeof(QvRealRect))) return kQvOutOfMemoryErr;
        QvErr err = sMdMemory->NewHandle(static_cast<int32_t>(count * sizeof(QvRealRect)),
                                         &run.entryBounds);
        if (err) return err;
        if (!run.entryBounds || !*run.entryBounds) {
            run.entryBounds = nullptr;
            return kQvOutOfMemoryErr;
        }
        kept = static_cast<QvRealRect*>(*run.entryBounds);
    }
    bool first = true;
    QvRealRect box = {0, 0, 0, 0};
    for (int32_t i = 0; i < count; ++i) {
        const QvArtHandle art = selectionArt(i);
        if (!art) continue;
        QvRealRect bounds;
        QvErr err = sArt->GetArtBounds(art, &bounds);
        if (err) return err;
        kept[i] = bounds;
        box = first ? bounds : rectUnion(box, bounds);
        first = false;
    }
    run.unionCentre = rectCentre(box);
    return kQvNoErr;
}

QvErr startRun(void* state, void* block) {
    Run& run = *static_cast<Run*>(state);
    run.params = static_cast<const PufforaParams*>(block);
    run.swatchCount = sSwatchList ? sSwatchList->CountSwatches(nullptr) : 0;
    run.base = deriveWorking(*run.params);
    run.current = run.base;
    QvErr err = unionCentre(run);
    if (err) return err;
    QvDocumentSetup setup = {};
    err = sDocument->GetDocumentSetup(&setup);
    if (err) return err;
    run.docWidth = setup.width;
    run.docHeight = setup.height;
    return kQvNoErr;
}

void finishRun(void* state) {
    Run& run = *static_cast<Run*>(state);
    segmentBufferRelease(&run.segments);
    if (run.entryBounds && sMdMemory) sMdMemory->DisposeHandle(run.entryBounds);
    run.entryBounds = nullptr;
}

const QvEngineSpec kEngine = {
    .needs = qvRows(kNeeds),
    .start = startRun,
    .eachArt = distortArt,
    .finish = finishRun,
};

}  // namespace

QvErr pufforaEngine(void* block) {
    Run run = {};
    return engineRun(&kEngine, block, &run);
}
