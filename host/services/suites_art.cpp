// The art suites: art tree, paths, styles, blend style, matching, transformation,
// envelopes and symbols. Every function resolves its handles against the bound document
// and answers an error code for a null, dead or foreign handle; changes to art on a locked
// or hidden layer answer 'SEGM'; no non-finite number is stored.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "api/host_api.h"
#include "host_services.h"
#include "suite_tables.h"

namespace qv::host {

namespace {

using doc::Art;
using doc::ArtId;
using doc::ArtType;

// The art a handle names in the bound document.
struct Target {
    // Null when no host services are bound; every other field then keeps its default.
    doc::Document* doc = nullptr;
    // Stays kNoArt when the document is missing; otherwise it holds the handle's id even when that
    // id names no art.
    ArtId id = doc::kNoArt;
    // Null whenever err is set by a failed lookup, but left set when the only failure is
    // kQvLockedErr. Readers test art, changers test err.
    const Art* art = nullptr;
    QvErr err = kQvNoErr;
};

// Looks the handle up in the bound document. The root is refused like a dead handle. With
// forChange set, art on a layer that is not editable keeps its pointer but carries kQvLockedErr.
Target resolve(QvArtHandle handle, bool forChange) {
    Target t;
    t.doc = currentDocument();
    if (!t.doc) {
        t.err = kQvBadParameterErr;
        return t;
    }
    t.id = artIdOf(handle);
    t.art = t.doc->find(t.id);
    if (!t.art || t.art->type == ArtType::Root) {
        t.art = nullptr;
        t.err = kQvBadParameterErr;
    } else if (forChange && !t.doc->editable(t.id)) {
        t.err = kQvLockedErr;
    }
    return t;
}

// The type number a plug-in sees: layers look like groups.
std::int16_t visibleType(ArtType t) {
    // Every type except Layer is passed on as its enum value, so ArtType's numbering is what
    // plug-ins read.
    return t == ArtType::Layer ? static_cast<std::int16_t>(kQvGroupArt)
                               : static_cast<std::int16_t>(t);
}

// Refuses a value that is not finite, noting for the run's message which art it was for.
QvErr refuseNotFinite(const Target& t, const std::string& what) {
    // Without bound host services nothing is noted, but the same error is answered. t.art is
    // dereferenced, so callers pass only a resolved target.
    HostServices* hs = HostServices::current();
    if (!hs) return kQvNotFiniteErr;
    std::string art = "art the filter made";
    // Art with an SVG id is named by its element, e.g. <path id="a1">, giving "<path id="a1"> was
    // given an opacity of nan".
    if (!t.art->svgId.empty()) art = "<" + t.art->svgElement + " id=\"" + t.art->svgId + "\">";
    hs->noteRefusal(art + " was given " + what);
    return kQvNotFiniteErr;
}

// Meant for non-finite values only: NaN gives "nan", positive infinity "inf", anything else
// "-inf".
std::string valueText(double v) {
    return std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf";
}

// Both coordinates must be finite; one NaN or infinity fails the point.
bool finite(QvRealPoint p) {
    return std::isfinite(p.h) && std::isfinite(p.v);
}

// Narrows each double coordinate to the interface's single-precision QvReal.
QvRealPoint toReal(doc::Point p) {
    return {static_cast<QvReal>(p.h), static_cast<QvReal>(p.v)};
}

// A value handed back unchanged at single precision keeps the document's double.
double keep(double old, QvReal incoming) {
    // If old is 0.1 and the plug-in returns 0.1f, the float compares equal and 0.1 survives
    // exactly. If it returns 0.2f, the stored value becomes 0.2f widened to double.
    return static_cast<QvReal>(old) == incoming ? old : static_cast<double>(incoming);
}
// Applies keep to h and v separately, so one coordinate can keep its double while the other takes
// the new value.
doc::Point keep(doc::Point old, QvRealPoint in) {
    return {keep(old.h, in.h), keep(old.v, in.v)};
}
// A direction point: a coordinate that the plug-in set equal to its anchor's takes the
// anchor's stored double, so a handle drawn onto its anchor lies exactly on it in the
// document too, and the saved file shows no curve there.
double keepHandle(double old, QvReal incoming, QvReal anchorIn, double anchor) {
    // The test is against the incoming anchor. With the anchor stored as 10.3 and both anchor and
    // handle sent as 10.3f, the handle becomes exactly 10.3.
    return incoming == anchorIn ? anchor : keep(old, incoming);
}
// Applies keepHandle per coordinate, so a handle may snap in h only.
doc::Point keepHandle(doc::Point old, QvRealPoint in, QvRealPoint anchorIn, doc::Point anchor) {
    return {keepHandle(old.h, in.h, anchorIn.h, anchor.h),
            keepHandle(old.v, in.v, anchorIn.v, anchor.v)};
}

// ---- AI Art Suite -----------------------------------------------------------------------

QvErr QV_API NewArt(int16_t type, int16_t paintOrder, QvArtHandle prep, QvArtHandle* art) {
    // The out handle is cleared before any check, so every failure leaves it null.
    return guarded([&]() -> QvErr {
        if (!art) return kQvBadParameterErr;
        *art = nullptr;
        doc::Document* d = currentDocument();
        if (!d) return kQvBadParameterErr;
        // Only groups, paths and compound paths can be created here; other types answer
        // kQvWrongTypeErr.
        if (type != kQvGroupArt && type != kQvPathArt && type != kQvCompoundPathArt)
            return kQvWrongTypeErr;
        ArtId ref = doc::kNoArt;
        // The reference art is resolved for reading only, so art on a locked layer can still serve
        // as the placement reference.
        if (prep) {
            Target t = resolve(prep, false);
            if (!t.art) return t.err;
            ref = t.id;
        }
        doc::Placement place;
        if (QvErr e = d->placement(paintOrder, ref, place)) return e;
        // A compound path may hold only paths, so a group or compound path placed inside one is
        // refused.
        if (d->find(place.parent)->type == ArtType::CompoundPath && type != kQvPathArt)
            return kQvWrongTypeErr;
        *art = artHandle(d->create(static_cast<ArtType>(type), place.parent, place.index));
        return kQvNoErr;
    });
}

// Resolved for change, so locked or hidden art answers kQvLockedErr. The result of the document's
// dispose is passed back as is.
QvErr QV_API DisposeArt(QvArtHandle art) {
    return guarded([&]() -> QvErr {
        Target t = resolve(art, true);
        if (t.err) return t.err;
        // Layers cannot be removed through this call.
        if (t.art->type == ArtType::Layer) return kQvWrongTypeErr;
        return t.doc->dispose(t.id);
    });
}

// The source is resolved for reading only, so art on a locked layer may be copied; the destination
// is chosen by placement from paintOrder and prep.
QvErr QV_API DuplicateArt(QvArtHandle art, int16_t paintOrder, QvArtHandle prep,
                          QvArtHandle* copy) {
    return guarded([&]() -> QvErr {
        if (!copy) return kQvBadParameterErr;
        *copy = nullptr;
        Target t = resolve(art, false);
        if (!t.art) return t.err;
        if (t.art->type == ArtType::Layer) return kQvWrongTypeErr;
        ArtId ref = doc::kNoArt;
        if (prep) {
            Target r = resolve(prep, false);
            if (!r.art) return r.err;
            ref = r.id;
        }
        doc::Placement place;
        if (QvErr e = t.doc->placement(paintOrder, ref, place)) return e;
        // Same rule as NewArt: only a plain path may be copied into a compound path.
        if (t.doc->find(place.parent)->type == ArtType::CompoundPath &&
            t.doc->find(t.id)->type != ArtType::Path)
            return kQvWrongTypeErr;
        const ArtId made = t.doc->duplicate(t.id, place.parent, place.index);
        // A failed duplicate answers kQvBadParameterErr with the copy handle left null.
        if (made == doc::kNoArt) return kQvBadParameterErr;
        // A copy starts unselected, so that the art a filter adds is not taken for input
        // the next time the selection is gathered.
        t.doc->modify(made).selected = false;
        // Clears the flag on every art that walk yields under the copy, as well as on the copy
        // itself.
        for (ArtId inner : t.doc->walk(made)) t.doc->modify(inner).selected = false;
        *copy = artHandle(made);
        return kQvNoErr;
    });
}

// kQvUnknownArt is written before resolving, so a failed call leaves that value rather than stale
// data.
QvErr QV_API GetArtType(QvArtHandle art, int16_t* type) {
    return guarded([&]() -> QvErr {
        if (!type) return kQvBadParameterErr;
        *type = kQvUnknownArt;
        Target t = resolve(art, false);
        if (!t.art) return t.err;
        *type = visibleType(t.art->type);
        return kQvNoErr;
    });
}

// Art without children answers kQvNoErr with a null child; leaf art is not an error.
QvErr QV_API GetArtFirstChild(QvArtHandle art, QvArtHandle* child) {
    return guarded([&]() -> QvErr {
        if (!child) return kQvBadParameterErr;
        *child = nullptr;
        Target t = resolve(art, false);
        if (!t.art) return t.err;
        if (!t.art->children.empty()) *child = artHandle(t.art->children.front());
        return kQvNoErr;
    });
}

// Answers the next art in the parent's child list. Art without a parent, or the last child,
// answers a null sibling and kQvNoErr.
QvErr QV_API GetArtSibling(QvArtHandle art, QvArtHandle* sibling) {
    return guarded([&]() -> QvErr {
        if (!sibling) return kQvBadParameterErr;
        *sibling = nullptr;
        Target t = resolve(art, false);
        if (!t.art) return t.err;
        const Art* parent = t.doc->find(t.art->parent);
        if (!parent) return kQvNoErr;
        const std::size_t at = parent->children.indexOf(t.id);
        // With children [a, b, c]: for b, at is 1 and the result is c; for c, at is 2, and 3 < 3
        // fails, so the sibling stays null.
        if (at + 1 < parent->children.size()) *sibling = artHandle(parent->children[at + 1]);
        return kQvNoErr;
    });
}

// The rectangle is zeroed first, so it is all zero on every failure too.
QvErr QV_API GetArtBounds(QvArtHandle art, QvRealRect* bounds) {
    return guarded([&]() -> QvErr {
        if (!bounds) return kQvBadParameterErr;
        *bounds = QvRealRect{0, 0, 0, 0};
        Target t = resolve(art, false);
        if (!t.art) return t.err;
        // Art without geometry (an empty path, opaque art) has an empty rectangle at 0, 0.
        if (auto r = t.doc->bounds(t.id))
            *bounds = QvRealRect{static_cast<QvReal>(r->left), static_cast<QvReal>(r->top),
                                 static_cast<QvReal>(r->right), static_cast<QvReal>(r->bottom)};
        // The document's double bounds are narrowed to QvReal.
        return kQvNoErr;
    });
}

// ---- AI Path Suite ----------------------------------------------------------------------

constexpr std::size_t kMaxSegments = 32767;  // the interface's 16-bit count

// The type is checked before editability, so a locked group answers kQvWrongTypeErr rather than
// kQvLockedErr.
Target resolvePath(QvArtHandle path, bool forChange) {
    Target t = resolve(path, false);
    if (!t.art) return t;
    if (t.art->type != ArtType::Path) {
        t.err = kQvWrongTypeErr;
    } else if (forChange && !t.doc->editable(t.id)) {
        t.err = kQvLockedErr;
    }
    return t;
}

// A count of 0 is written first and stays 0 on every failure.
QvErr QV_API GetPathSegmentCount(QvArtHandle path, int16_t* count) {
    return guarded([&]() -> QvErr {
        if (!count) return kQvBadParameterErr;
        *count = 0;
        Target t = resolvePath(path, false);
        if (t.err) return t.err;
        // A path longer than an int16 can count answers kQvTooManySegmentsErr rather than a
        // truncated count.
        if (t.art->segments.size() > kMaxSegments) return kQvTooManySegmentsErr;
        *count = static_cast<int16_t>(t.art->segments.size());
        return kQvNoErr;
    });
}

// Shrinking drops segments from the end; growing appends default-constructed segments. An int16
// count cannot exceed kMaxSegments.
QvErr QV_API SetPathSegmentCount(QvArtHandle path, int16_t count) {
    return guarded([&]() -> QvErr {
        Target t = resolvePath(path, true);
        if (t.err) return t.err;
        if (count < 0) return kQvRangeErr;
        t.doc->modify(t.id).segments.resize(static_cast<std::size_t>(count));
        return kQvNoErr;
    });
}

// Copies segments [first, first + count) into the caller's array, narrowing every coordinate.
QvErr QV_API GetPathSegments(QvArtHandle path, int16_t first, int16_t count,
                             QvPathSegment* segments) {
    return guarded([&]() -> QvErr {
        Target t = resolvePath(path, false);
        if (t.err) return t.err;
        // The sum is taken in size_t, so it cannot overflow. With 10 segments, first 8 and count 3
        // give 11 > 10 and answer kQvRangeErr.
        if (first < 0 || count < 0 ||
            static_cast<std::size_t>(first) + static_cast<std::size_t>(count) >
                t.art->segments.size())
            return kQvRangeErr;
        // A count of 0 with a null array succeeds and writes nothing.
        if (count > 0 && !segments) return kQvBadParameterErr;
        // Written in place, padding zeroed first: a record built on the stack and copied
        // would be read back before its stores complete.
        if (count > 0)
            std::memset(segments, 0, static_cast<std::size_t>(count) * sizeof(QvPathSegment));
        for (int i = 0; i < count; ++i) {
            const doc::Segment& s = t.art->segments[static_cast<std::size_t>(first + i)];
            QvPathSegment& out = segments[i];
            out.p = toReal(s.p);
            out.in = toReal(s.in);
            out.out = toReal(s.out);
            // The corner flag is normalised to 0 or 1.
            out.corner = s.corner ? 1 : 0;
        }
        return kQvNoErr;
    });
}

// Every segment is checked before the path changes, so a bad value in any segment leaves the whole
// path untouched.
QvErr QV_API SetPathSegments(QvArtHandle path, int16_t first, int16_t count,
                             const QvPathSegment* segments) {
    return guarded([&]() -> QvErr {
        Target t = resolvePath(path, true);
        if (t.err) return t.err;
        if (first < 0 || count < 0) return kQvRangeErr;
        // An empty write succeeds before the array is looked at, even when it is null.
        if (count == 0) return kQvNoErr;
        if (!segments) return kQvBadParameterErr;
        const std::size_t end = static_cast<std::size_t>(first) + static_cast<std::size_t>(count);
        // The end may lie past the current size, up to 32767; beyond that kQvTooManySegmentsErr is
        // answered.
        if (end > kMaxSegments) return kQvTooManySegmentsErr;
        for (int i = 0; i < count; ++i) {
            const QvPathSegment& s = segments[i];
            for (const QvRealPoint& q : {s.p, s.in, s.out}) {
                if (finite(q)) continue;
                // The value named is h if h is not finite, else v. The point (1, inf) in segment 7
                // yields "a coordinate of inf in segment 7".
                return refuseNotFinite(t, "a coordinate of " +
                                              valueText(std::isfinite(q.h) ? q.v : q.h) +
                                              " in segment " + std::to_string(first + i));
            }
        }
        // The document is modified only after every check has passed.
        Art& a = t.doc->modify(t.id);
        // Writing at or past the end grows the path (with zero segments in any gap).
        if (end > a.segments.size()) a.segments.resize(end);
        for (int i = 0; i < count; ++i) {
            const QvPathSegment& s = segments[i];
            doc::Segment& d = a.segments[static_cast<std::size_t>(first + i)];
            // The anchor must be written first: the handles below compare against the updated d.p,
            // so snapping uses the anchor's final stored value.
            d.p = keep(d.p, s.p);
            d.in = keepHandle(d.in, s.in, s.p, d.p);
            d.out = keepHandle(d.out, s.out, s.p, d.p);
            d.corner = s.corner != 0;
        }
        return kQvNoErr;
    });
}

// modify is called only when the flag actually changes.
QvErr QV_API SetPathClosed(QvArtHandle path, QvBool8 closed) {
    return guarded([&]() -> QvErr {
        Target t = resolvePath(path, true);
        if (t.err) return t.err;
        if (t.art->closed != (closed != 0)) t.doc->modify(t.id).closed = closed != 0;
        return kQvNoErr;
    });
}

// ---- AI Path Style Suite ----------------------------------------------------------------

// The art that owns a path's style: a compound path's members paint with its style.
Target resolveStyleOwner(QvArtHandle art, bool forChange) {
    // Resolved for reading first, because editability is judged on the owner, not on the handle's
    // own art.
    Target t = resolve(art, false);
    if (!t.art) return t;
    if (t.art->type == ArtType::Path) {
        const Art* parent = t.doc->find(t.art->parent);
        // A member path of a compound path is redirected to the compound path; its style is the
        // one read and written.
        if (parent && parent->type == ArtType::CompoundPath) {
            t.id = parent->id;
            t.art = parent;
        }
    }
    // Any art that is neither path nor compound path, after the redirect, answers kQvWrongTypeErr.
    if (t.art->type != ArtType::Path && t.art->type != ArtType::CompoundPath)
        t.err = kQvWrongTypeErr;
    else if (forChange && !t.doc->editable(t.id))
        t.err = kQvLockedErr;
    return t;
}

// Paints kept by reference go to the plug-in as their handle in the document.
QvColor toQvColor(doc::Document& d, const doc::Color& c) {
    // Zeroed so that the paint handle stays null for plain colours and padding is defined.
    QvColor out;
    std::memset(&out, 0, sizeof out);
    out.kind = c.kind;
    // Only kinds from custom through gradient carry a reference; the paint handle is the
    // document's handle for it.
    if (c.kind >= kQvCustomColor && c.kind <= kQvGradientColor) out.paint = d.paintHandle(c.ref);
    // All four components are narrowed, whatever the kind uses.
    for (int i = 0; i < 4; ++i) out.c[i] = static_cast<QvReal>(c.c[static_cast<std::size_t>(i)]);
    return out;
}

// Checks the kind range and that every component is finite. Values outside 0..1 pass here and are
// clamped by fromQvColor.
QvErr checkColor(const QvColor& c) {
    if (c.kind < kQvGrayColor || c.kind > kQvRegistrationColor) return kQvRangeErr;
    for (QvReal v : c.c)
        if (!std::isfinite(v)) return kQvNotFiniteErr;
    return kQvNoErr;
}

// Builds the stored colour from the plug-in's colour, using old to keep unchanged doubles and
// references.
doc::Color fromQvColor(const doc::Document& d, const doc::Color& old, const QvColor& c) {
    doc::Color out;
    out.kind = c.kind;
    // Each component keeps its double when unchanged, then is clamped: 1.2f becomes 1.0 and -0.1f
    // becomes 0.
    for (std::size_t i = 0; i < 4; ++i) out.c[i] = std::clamp(keep(old.c[i], c.c[i]), 0.0, 1.0);
    // Spot, pattern and gradient paints are the ones the handle names (a style copied from
    // other art), else what the host held for this paint.
    if (c.kind >= kQvCustomColor && c.kind <= kQvGradientColor) {
        // A handle the document does not know, with a changed kind, leaves the reference unset.
        if (const std::string* ref = d.paintOfHandle(c.paint))
            out.ref = *ref;
        else if (c.kind == old.kind)
            out.ref = old.ref;
    }
    return out;
}

// The whole record is zeroed first, so unused dash entries read 0 and a failure returns zeros.
QvErr QV_API GetPathStyle(QvArtHandle art, QvPathStyle* style) {
    return guarded([&]() -> QvErr {
        if (!style) return kQvBadParameterErr;
        std::memset(style, 0, sizeof *style);
        Target t = resolveStyleOwner(art, false);
        if (t.err) return t.err;
        const doc::Style& s = t.art->style;
        style->fillPaint = s.fillPaint ? 1 : 0;
        style->strokePaint = s.strokePaint ? 1 : 0;
        style->fill.color = toQvColor(*t.doc, s.fill);
        style->stroke.color = toQvColor(*t.doc, s.stroke);
        style->stroke.width = static_cast<QvReal>(s.strokeWidth);
        style->stroke.dashOffset = static_cast<QvReal>(s.dashOffset);
        // Dashes beyond kQvMaxDashes are not shown: a 40-entry dash reads as 32 entries.
        const std::size_t n = std::min<std::size_t>(s.dash.size(), kQvMaxDashes);
        style->stroke.dashCount = static_cast<int16_t>(n);
        for (std::size_t i = 0; i < n; ++i) style->stroke.dash[i] = static_cast<QvReal>(s.dash[i]);
        style->stroke.cap = static_cast<int16_t>(s.cap);
        style->stroke.join = static_cast<int16_t>(s.join);
        style->stroke.miterLimit = static_cast<QvReal>(s.miterLimit);
        style->evenOdd = s.evenOdd ? 1 : 0;
        return kQvNoErr;
    });
}

// All checks come before anything is built, so a failed call changes nothing.
QvErr QV_API SetPathStyle(QvArtHandle art, const QvPathStyle* style) {
    return guarded([&]() -> QvErr {
        if (!style) return kQvBadParameterErr;
        Target t = resolveStyleOwner(art, true);
        if (t.err) return t.err;
        const QvStrokeStyle& st = style->stroke;
        if (QvErr e = checkColor(style->fill.color)) return e;
        if (QvErr e = checkColor(st.color)) return e;
        if (!std::isfinite(st.width) || !std::isfinite(st.dashOffset) ||
            !std::isfinite(st.miterLimit))
            return kQvNotFiniteErr;
        if (st.dashCount < 0 || st.dashCount > kQvMaxDashes) return kQvRangeErr;
        for (int i = 0; i < st.dashCount; ++i)
            if (!std::isfinite(st.dash[i])) return kQvNotFiniteErr;
        // Zero widths and dashes are allowed; only negatives are refused.
        if (st.width < 0 || st.miterLimit < 0) return kQvRangeErr;
        for (int i = 0; i < st.dashCount; ++i)
            if (st.dash[i] < 0) return kQvRangeErr;
        if (st.cap < kQvButtCap || st.cap > kQvSquareCap || st.join < kQvMiterJoin ||
            st.join > kQvBevelJoin)
            return kQvRangeErr;

        const doc::Style& old = t.art->style;
        // Starts from a copy, so style fields that the interface does not carry keep their values.
        doc::Style s = old;
        s.fillPaint = style->fillPaint != 0;
        s.strokePaint = style->strokePaint != 0;
        s.fill = fromQvColor(*t.doc, old.fill, style->fill.color);
        s.stroke = fromQvColor(*t.doc, old.stroke, st.color);
        s.strokeWidth = keep(old.strokeWidth, st.width);
        s.dashOffset = keep(old.dashOffset, st.dashOffset);
        s.miterLimit = keep(old.miterLimit, st.miterLimit);
        s.cap = st.cap;
        s.join = st.join;
        s.evenOdd = style->evenOdd != 0;
        // A dash handed back as it was read (possibly cut to the interface's 32 entries)
        // keeps the document's own.
        const std::size_t shown = std::min<std::size_t>(old.dash.size(), kQvMaxDashes);
        // With a 40-entry dash, a plug-in returning the same 32 values gives sameDash true, and
        // all 40 entries are kept.
        bool sameDash = static_cast<std::size_t>(st.dashCount) == shown;
        for (std::size_t i = 0; sameDash && i < shown; ++i)
            sameDash = static_cast<QvReal>(old.dash[i]) == st.dash[i];
        if (!sameDash) s.dash.assign(st.dash, st.dash + st.dashCount);
        // modify is called only when the style really differs.
        if (!(s == old)) t.doc->modify(t.id).style = std::move(s);
        return kQvNoErr;
    });
}

// ---- AI Blend Style Suite ---------------------------------------------------------------

QvErr QV_API SetBlendingMode(QvArtHandle art, int32_t mode) {
    // Lock is checked before the mode range, so locked art answers kQvLockedErr even for a bad
    // mode.
    return guarded([&]() -> QvErr {
        Target t = resolve(art, true);
        if (t.err) return t.err;
        if (mode < kQvNormalBlend || mode > kQvLastBlendMode) return kQvRangeErr;
        if (t.art->blendMode != mode) t.doc->modify(t.id).blendMode = mode;
        return kQvNoErr;
    });
}

// A handle that does not resolve answers 1.0, which looks the same as fully opaque art.
QvReal QV_API GetOpacity(QvArtHandle art) {
    Target t = resolve(art, false);
    return t.art ? static_cast<QvReal>(t.art->opacity) : 1.0f;
}

// A non-finite opacity is noted for the run's message; an out-of-range one just answers
// kQvRangeErr.
QvErr QV_API SetOpacity(QvArtHandle art, QvReal opacity) {
    return guarded([&]() -> QvErr {
        Target t = resolve(art, true);
        if (t.err) return t.err;
        if (!std::isfinite(opacity))
            return refuseNotFinite(t, "an opacity of " + valueText(opacity));
        if (opacity < 0 || opacity > 1) return kQvRangeErr;
        // keep preserves the stored double when the plug-in returns the value it read, so no
        // change is recorded.
        const double value = keep(t.art->opacity, opacity);
        if (value != t.art->opacity) t.doc->modify(t.id).opacity = value;
        return kQvNoErr;
    });
}

// ---- AI Matching Art Suite --------------------------------------------------------------

bool insideEnvelope(const doc::Document& d, const Art& art) {
    // Checks every ancestor up to the top, not just the parent, so art nested anywhere inside an
    // envelope counts.
    for (const Art* p = d.find(art.parent); p; p = d.find(p->parent))
        if (p->type == ArtType::Envelope) return true;
    return false;
}

// An art is listed if any one spec matches. Type must equal its visible type, and the attributes
// must agree on the bits in whichAttr.
QvErr QV_API GetMatchingArt(const QvMatchSpec* criteria, int16_t numSpecs, QvMemHandle* list,
                            int32_t* count) {
    return guarded([&]() -> QvErr {
        if (!list || !count) return kQvBadParameterErr;
        *list = nullptr;
        *count = 0;
        HostServices* hs = HostServices::current();
        doc::Document* d = currentDocument();
        if (!hs || !d || numSpecs < 0 || (numSpecs > 0 && !criteria)) return kQvBadParameterErr;
        std::vector<QvArtHandle> found;
        // Walk order: parents before children, front to back. Each art is listed once;
        // art on locked or hidden layers and the contents of envelopes (edited through
        // their envelope) are never listed.
        for (ArtId id : d->walk(d->root())) {
            const Art& a = *d->find(id);
            if (a.type == ArtType::Layer || !d->editable(id) || insideEnvelope(*d, a)) continue;
            // kQvArtSelected is the only attribute bit filled in here.
            const std::int32_t attrs = d->isSelected(id) ? kQvArtSelected : 0;
            const std::int16_t type = visibleType(a.type);
            for (int i = 0; i < numSpecs; ++i) {
                const QvMatchSpec& s = criteria[i];
                // A spec with whichAttr kQvArtSelected and attr kQvArtSelected lists only selected
                // art of that type; whichAttr 0 lists all of it.
                if (s.type == type && (attrs & s.whichAttr) == (s.attr & s.whichAttr)) {
                    found.push_back(artHandle(id));
                    break;
                }
            }
        }
        // No match answers a null list, a count of 0 and no allocated handle.
        if (found.empty()) return kQvNoErr;
        // The handle is sized for exactly the found handles, which are copied through *h.
        QvMemHandle h = hs->newHandle(found.size() * sizeof(QvArtHandle));
        std::memcpy(*h, found.data(), found.size() * sizeof(QvArtHandle));
        *list = h;
        *count = static_cast<int32_t>(found.size());
        return kQvNoErr;
    });
}

// ---- AI Transform Art Suite -------------------------------------------------------------

QvErr QV_API TransformArt(QvArtHandle art, const QvRealMatrix* matrix, QvReal lineScale,
                          int32_t flags) {
    // Resolved for change, so locked or hidden art is refused before the matrix is read.
    return guarded([&]() -> QvErr {
        if (!matrix) return kQvBadParameterErr;
        Target t = resolve(art, true);
        if (t.err) return t.err;
        doc::Matrix m;
        // Without kQvTransformObjects the matrix stays default-constructed and the plug-in's
        // matrix is ignored.
        if (flags & kQvTransformObjects)
            m = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->tx, matrix->ty};
        std::optional<double> lines;
        // Line widths are scaled only with kQvScaleLines; otherwise no scale is passed.
        if (flags & kQvScaleLines) lines = lineScale;
        return t.doc->transform(t.id, m, lines);
    });
}

// ---- AI Envelope Suite ------------------------------------------------------------------

QvErr QV_API MakeEnvelope(QvArtHandle* arts, int32_t numArts, QvArtHandle envelopeObject,
                          const QvEnvelopeOptions* options, QvArtHandle* envelope) {
    // The shape and every art are resolved for change before the document is touched, so any bad
    // handle leaves it unchanged.
    return guarded([&]() -> QvErr {
        if (!envelope) return kQvBadParameterErr;
        *envelope = nullptr;
        if (!arts || numArts <= 0) return kQvBadParameterErr;
        Target shape = resolve(envelopeObject, true);
        if (shape.err) return shape.err;
        std::vector<ArtId> ids;
        bool selected = false;
        for (int32_t i = 0; i < numArts; ++i) {
            Target t = resolve(arts[i], true);
            if (t.err) return t.err;
            if (t.art->type == ArtType::Layer) return kQvWrongTypeErr;
            // The envelope counts as selected if any one of the input arts was.
            selected = selected || shape.doc->isSelected(t.id);
            ids.push_back(t.id);
        }
        doc::Warp warp;
        // A null options pointer keeps the default warp.
        if (options) {
            if (options->fidelity < 0 || options->fidelity > 100) return kQvRangeErr;
            warp.flags = options->flags;
            warp.fidelity = options->fidelity;
        }
        doc::Document& d = *shape.doc;
        ArtId env = doc::kNoArt;
        if (QvErr e = d.makeEnvelope(ids, shape.id, warp, env)) return e;
        // The envelope takes over the selection of what it holds.
        d.modify(env).selected = selected;
        for (ArtId id : ids)
            if (d.find(id)->selected) d.modify(id).selected = false;
        if (d.find(shape.id)->selected) d.modify(shape.id).selected = false;
        *envelope = artHandle(env);
        return kQvNoErr;
    });
}

QvErr QV_API SetEnvelopeWarp(QvArtHandle envelope, int16_t style, QvReal bend, QvReal horizontal,
                             QvReal vertical, QvBool8 rotate90) {
    // Every value is checked before modify, so a failed call changes nothing.
    return guarded([&]() -> QvErr {
        Target t = resolve(envelope, true);
        if (t.err) return t.err;
        if (t.art->type != ArtType::Envelope) return kQvWrongTypeErr;
        if (style < kQvFirstWarpStyle || style > kQvLastWarpStyle) return kQvRangeErr;
        for (QvReal v : {bend, horizontal, vertical}) {
            if (!std::isfinite(v)) return kQvNotFiniteErr;
            // Bend and both distortions must lie in -1..1: a bend of 1.5 answers kQvRangeErr.
            if (v < -1 || v > 1) return kQvRangeErr;
        }
        doc::Warp& w = t.doc->modify(t.id).warp;
        w.style = style;
        w.bend = keep(w.bend, bend);
        w.horizontal = keep(w.horizontal, horizontal);
        w.vertical = keep(w.vertical, vertical);
        w.rotate90 = rotate90 != 0;
        return kQvNoErr;
    });
}

// ---- AI Symbol Suite --------------------------------------------------------------------

QvErr QV_API NewSymbolFromArt(QvSymbolHandle* symbol, QvArtHandle art, QvBool8 unlisted) {
    // The symbol pointer is optional; when given, it is cleared first.
    return guarded([&]() -> QvErr {
        if (symbol) *symbol = nullptr;
        // Resolved for reading only, so art on a locked layer can become a symbol.
        Target t = resolve(art, false);
        if (!t.art) return t.err;
        if (t.art->type == ArtType::Layer) return kQvWrongTypeErr;
        doc::Symbol s =
            t.doc->copyAsSymbol(t.id, "Symbol " + std::to_string(t.doc->symbols.size() + 1));
        s.listed = unlisted == 0;
        t.doc->addSymbol(std::move(s));
        // The handle carries the number of symbols after adding, 3 in that example.
        if (symbol)
            *symbol = reinterpret_cast<QvSymbolHandle>(
                static_cast<std::uintptr_t>(t.doc->symbols.size()));
        return kQvNoErr;
    });
}

}  // namespace

void registerArtSuites(SuiteRegistry& registry) {
    // Function-local statics are built once, on the first call, and outlive it, so the pointers
    // the registry keeps stay valid. Entries not assigned stay null from the {} initialiser.
    static const QvArtSuite art = [] {
        QvArtSuite s{};
        s.NewArt = NewArt;
        s.DisposeArt = DisposeArt;
        s.DuplicateArt = DuplicateArt;
        s.GetArtType = GetArtType;
        s.GetArtFirstChild = GetArtFirstChild;
        s.GetArtSibling = GetArtSibling;
        s.GetArtBounds = GetArtBounds;
        return s;
    }();
    static const QvPathSuite path = [] {
        QvPathSuite s{};
        s.GetPathSegmentCount = GetPathSegmentCount;
        s.SetPathSegmentCount = SetPathSegmentCount;
        s.GetPathSegments = GetPathSegments;
        s.SetPathSegments = SetPathSegments;
        s.SetPathClosed = SetPathClosed;
        return s;
    }();
    static const QvPathStyleSuite pathStyle = [] {
        QvPathStyleSuite s{};
        s.GetPathStyle = GetPathStyle;
        s.SetPathStyle = SetPathStyle;
        return s;
    }();
    static const QvBlendStyleSuite blend = [] {
        QvBlendStyleSuite s{};
        s.SetBlendingMode = SetBlendingMode;
        s.GetOpacity = GetOpacity;
        s.SetOpacity = SetOpacity;
        return s;
    }();
    static const QvMatchingArtSuite matching = [] {
        QvMatchingArtSuite s{};
        s.GetMatchingArt = GetMatchingArt;
        return s;
    }();
    static const QvTransformArtSuite transform = [] {
        QvTransformArtSuite s{};
        s.TransformArt = TransformArt;
        return s;
    }();
    static const QvEnvelopeSuite envelope = [] {
        QvEnvelopeSuite s{};
        s.MakeEnvelope = MakeEnvelope;
        s.SetEnvelopeWarp = SetEnvelopeWarp;
        return s;
    }();
    static const QvSymbolSuite symbol = [] {
        QvSymbolSuite s{};
        s.NewSymbolFromArt = NewSymbolFromArt;
        return s;
    }();
    // Each table is keyed by name and version; a second call stores the same pointers again,
    // overwriting the earlier entries.
    registry.add(kQvArtSuite, kQvArtSuiteVersion, &art);
    registry.add(kQvPathSuite, kQvPathSuiteVersion, &path);
    registry.add(kQvPathStyleSuite, kQvPathStyleSuiteVersion, &pathStyle);
    registry.add(kQvBlendStyleSuite, kQvBlendStyleSuiteVersion, &blend);
    registry.add(kQvMatchingArtSuite, kQvMatchingArtSuiteVersion, &matching);
    registry.add(kQvTransformArtSuite, kQvTransformArtSuiteVersion, &transform);
    registry.add(kQvEnvelopeSuite, kQvEnvelopeSuiteVersion, &envelope);
    registry.add(kQvSymbolSuite, kQvSymbolSuiteVersion, &symbol);
}

}  // namespace qv::host
