// The service suites: memory handles and blocks, random numbers, undo, number text,
// document set-up and redraw, document view, real maths, Bézier curves, swatches, and the
// suites that are acquired but never called.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string_view>

#include "api/host_api.h"
#include "host_services.h"
#include "suite_tables.h"

namespace qv::host {

namespace {

QvReal real(double d) {
    return static_cast<QvReal>(d);
}

// ---- SP Blocks --------------------------------------------------------------------------

QvErr QV_API AllocateBlock(size_t size, const char* /*debugName*/, void** block) {
    return guarded([&]() -> QvErr {
        HostServices* hs = HostServices::current();
        if (!hs || !block) return kQvBadParameterErr;
        *block = nullptr;
        if (size > (std::size_t{1} << 30)) return kQvOutOfMemoryErr;
        return hs->allocateBlock(size, block);
    });
}

QvErr QV_API FreeBlock(void* block) {
    return guarded([&]() -> QvErr {
        HostServices* hs = HostServices::current();
        if (!hs || !block) return kQvBadParameterErr;
        return hs->freeBlock(block);
    });
}

// ---- AI MdMemory ------------------------------------------------------------------------

QvErr QV_API NewHandle(int32_t size, QvMemHandle* handle) {
    return guarded([&]() -> QvErr {
        HostServices* hs = HostServices::current();
        if (!hs || !handle) return kQvBadParameterErr;
        *handle = nullptr;
        if (size < 0) return kQvBadParameterErr;
        if (size > (1 << 30)) return kQvOutOfMemoryErr;
        *handle = hs->newHandle(static_cast<std::size_t>(size));
        return kQvNoErr;
    });
}

QvErr QV_API DisposeHandle(QvMemHandle handle) {
    return guarded([&]() -> QvErr {
        HostServices* hs = HostServices::current();
        if (!hs || !handle) return kQvBadParameterErr;
        return hs->disposeHandle(handle);
    });
}

// ---- AI Random --------------------------------------------------------------------------

QvReal QV_API FloatRnd() {
    HostServices* hs = HostServices::current();
    return hs ? hs->nextRandom() : 0.0f;
}

// ---- AI Undo ----------------------------------------------------------------------------

QvErr QV_API UndoChanges() {
    return guarded([&]() -> QvErr {
        doc::Document* d = currentDocument();
        if (!d) return kQvBadParameterErr;
        // Outside a filter invocation there is nothing of the message's to undo.
        d->revert();
        return kQvNoErr;
    });
}

// ---- AI User ----------------------------------------------------------------------------

QvErr QV_API RealToString(QvReal value, int16_t decimals, unsigned char* text) {
    return guarded([&]() -> QvErr {
        if (!text) return kQvBadParameterErr;
        text[0] = 0;
        if (!std::isfinite(value)) return kQvNotFiniteErr;
        const int places = std::clamp<int>(decimals, 0, 15);
        char buf[80];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value),
                                       std::chars_format::fixed, places);
        if (ec != std::errc{}) return kQvRangeErr;
        std::string_view s(buf, static_cast<std::size_t>(end - buf));
        // A value that rounds to zero shows no sign ("-0.00" reads as "0.00").
        if (s.starts_with('-') && s.find_first_not_of("-0.") == std::string_view::npos)
            s.remove_prefix(1);
        const std::size_t n = std::min<std::size_t>(s.size(), 255);
        text[0] = static_cast<unsigned char>(n);
        std::memcpy(text + 1, s.data(), n);
        return kQvNoErr;
    });
}

QvErr QV_API StringToReal(const unsigned char* text, QvReal* value) {
    return guarded([&]() -> QvErr {
        if (!text || !value) return kQvBadParameterErr;
        std::string_view s(reinterpret_cast<const char*>(text + 1), text[0]);
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        if (s.starts_with('+')) s.remove_prefix(1);
        if (s.empty()) return kQvBadParameterErr;
        double d = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        if (ec == std::errc::result_out_of_range) return kQvRangeErr;
        if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(d))
            return kQvBadParameterErr;
        if (std::abs(d) > std::numeric_limits<QvReal>::max()) return kQvRangeErr;
        *value = static_cast<QvReal>(d);
        return kQvNoErr;
    });
}

// ---- AI Document ------------------------------------------------------------------------

QvErr QV_API GetDocumentSetup(QvDocumentSetup* setup) {
    return guarded([&]() -> QvErr {
        doc::Document* d = currentDocument();
        if (!d || !setup) return kQvBadParameterErr;
        std::memset(setup, 0, sizeof *setup);
        setup->width = real(d->width);
        setup->height = real(d->height);
        setup->showPlacedImages = 1;
        setup->outputResolution = 800;
        return kQvNoErr;
    });
}

QvErr QV_API RedrawDocument() {
    HostServices* hs = HostServices::current();
    if (!hs) return kQvBadParameterErr;
    hs->noteRedraw();
    return kQvNoErr;
}

// ---- AI Document View -------------------------------------------------------------------

// View 0 is the only view; a null view names it too.
HostServices* viewServices(QvDocumentViewHandle view) {
    HostServices* hs = HostServices::current();
    if (!hs || (view && view != hs->viewHandle())) return nullptr;
    return hs;
}

QvErr QV_API GetDocumentViewCenter(QvDocumentViewHandle view, QvRealPoint* center) {
    HostServices* hs = viewServices(view);
    if (!hs || !center) return kQvBadParameterErr;
    const doc::Point c = hs->viewCenter();
    *center = {real(c.h), real(c.v)};
    return kQvNoErr;
}

QvErr QV_API SetDocumentViewZoom(QvDocumentViewHandle view, QvReal zoom) {
    HostServices* hs = viewServices(view);
    if (!hs) return kQvBadParameterErr;
    if (!std::isfinite(zoom)) return kQvNotFiniteErr;
    if (zoom <= 0) return kQvRangeErr;
    hs->view().zoom = zoom;
    return kQvNoErr;
}

QvErr QV_API ViewPointToArtworkPoint(QvDocumentViewHandle view, const QvViewPoint* viewPoint,
                                     QvRealPoint* artworkPoint) {
    HostServices* hs = viewServices(view);
    if (!hs || !viewPoint || !artworkPoint) return kQvBadParameterErr;
    const doc::Point p = hs->viewToArtwork(*viewPoint);
    *artworkPoint = {real(p.h), real(p.v)};
    return kQvNoErr;
}

QvErr QV_API GetNthDocumentView(int32_t n, QvDocumentViewHandle* view) {
    HostServices* hs = HostServices::current();
    if (!hs || !view) return kQvBadParameterErr;
    *view = nullptr;
    if (n != 0) return kQvRangeErr;
    *view = hs->viewHandle();
    return kQvNoErr;
}

// ---- AI Real Math -----------------------------------------------------------------------
// Single precision in and out; each result is computed in double and rounded once.

QvReal QV_API RealDiv(QvReal a, QvReal b) {
    return a / b;
}
QvReal QV_API RealSin(QvReal r) {
    return real(std::sin(static_cast<double>(r)));
}
QvReal QV_API RealCos(QvReal r) {
    return real(std::cos(static_cast<double>(r)));
}
QvReal QV_API DegreeToRadian(QvReal d) {
    return real(d * std::numbers::pi / 180.0);
}
QvReal QV_API RadianToDegree(QvReal r) {
    return real(r * 180.0 / std::numbers::pi);
}

void QV_API PointAdd(const QvRealPoint* a, const QvRealPoint* b, QvRealPoint* result) {
    if (!a || !b || !result) return;
    *result = {a->h + b->h, a->v + b->v};
}

// atan2 of b − a, moved into [0, 2π). The float nearest 2π lies above 2π, so a result
// that rounds onto it is stepped down to the largest float below.
QvReal QV_API PointAngle(const QvRealPoint* a, const QvRealPoint* b) {
    if (!a || !b) return 0;
    double t = std::atan2(static_cast<double>(b->v) - a->v, static_cast<double>(b->h) - a->h);
    if (t < 0) t += 2 * std::numbers::pi;
    const QvReal twoPi = real(2 * std::numbers::pi);
    QvReal r = real(t);
    if (r >= twoPi) r = std::nextafter(twoPi, 0.0f);
    return r;
}

QvReal QV_API PointLength(const QvRealPoint* a, const QvRealPoint* b) {
    if (!a || !b) return 0;
    // The differences of two floats and their squares are exact in double, so the plain
    // root is as accurate as hypot (whose overflow guard single-precision input never
    // needs) and several times faster.
    const double h = static_cast<double>(b->h) - a->h;
    const double v = static_cast<double>(b->v) - a->v;
    return real(std::sqrt(h * h + v * v));
}

// result = b + t·(a − b).
//
// Each coordinate is read on its own. A caller has often just written the points a float
// at a time, and a load of both at once, which the compiler would otherwise make of the two
// alike computations, must wait until those stores are done: the processor cannot forward
// two stores to one load. The compiler fence keeps the reads apart.
void QV_API PointInterpolate(const QvRealPoint* a, const QvRealPoint* b, QvReal t,
                             QvRealPoint* result) {
    if (!a || !b || !result) return;
    const double h = b->h + static_cast<double>(t) * (static_cast<double>(a->h) - b->h);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const double v = b->v + static_cast<double>(t) * (static_cast<double>(a->v) - b->v);
    result->h = real(h);
    result->v = real(v);
}

void QV_API MatrixSetTranslate(QvRealMatrix* m, QvReal tx, QvReal ty) {
    if (m) *m = {1, 0, 0, 1, tx, ty};
}

// Appending a step T after M gives T∘M: every column of M, the translation included, goes
// through T's linear part, and T's translation is added last.
void QV_API MatrixConcatTranslate(QvRealMatrix* m, QvReal tx, QvReal ty) {
    if (!m) return;
    m->tx = real(static_cast<double>(m->tx) + tx);
    m->ty = real(static_cast<double>(m->ty) + ty);
}

// Scale S = diag(sh, sv) after M: a' = sh·a, c' = sh·c, tx' = sh·tx; b' = sv·b, d' = sv·d,
// ty' = sv·ty.
void QV_API MatrixConcatScale(QvRealMatrix* m, QvReal sh, QvReal sv) {
    if (!m) return;
    m->a = real(static_cast<double>(m->a) * sh);
    m->c = real(static_cast<double>(m->c) * sh);
    m->tx = real(static_cast<double>(m->tx) * sh);
    m->b = real(static_cast<double>(m->b) * sv);
    m->d = real(static_cast<double>(m->d) * sv);
    m->ty = real(static_cast<double>(m->ty) * sv);
}

// Rotation R = [cos −sin; sin cos] after M (counter-clockwise for a positive angle):
// a' = cos·a − sin·b, b' = sin·a + cos·b, likewise (c, d) and (tx, ty).
void QV_API MatrixConcatRotate(QvRealMatrix* m, QvReal radians) {
    if (!m) return;
    const double c = std::cos(static_cast<double>(radians));
    const double s = std::sin(static_cast<double>(radians));
    auto turn = [&](QvReal& x, QvReal& y) {
        const double nx = c * x - s * y, ny = s * x + c * y;
        x = real(nx);
        y = real(ny);
    };
    turn(m->a, m->b);
    turn(m->c, m->d);
    turn(m->tx, m->ty);
}

// ---- AI Real Bezier ---------------------------------------------------------------------

doc::Bezier toBezier(const QvRealBezier& b) {
    auto p = [](QvRealPoint q) { return doc::Point{q.h, q.v}; };
    return {p(b.p0), p(b.p1), p(b.p2), p(b.p3)};
}

QvRealBezier toReal(const doc::Bezier& b) {
    auto p = [](doc::Point q) { return QvRealPoint{real(q.h), real(q.v)}; };
    return {p(b.p0), p(b.p1), p(b.p2), p(b.p3)};
}

void QV_API BezierSet(QvRealBezier* b, const QvRealPoint* p0, const QvRealPoint* p1,
                      const QvRealPoint* p2, const QvRealPoint* p3) {
    if (!b || !p0 || !p1 || !p2 || !p3) return;
    *b = {*p0, *p1, *p2, *p3};
}

void QV_API BezierDivide(const QvRealBezier* b, QvReal t, QvRealBezier* b1, QvRealBezier* b2) {
    if (!b) return;
    doc::Bezier first, second;
    toBezier(*b).divide(t, first, second);
    if (b1) *b1 = toReal(first);
    if (b2) *b2 = toReal(second);
}

QvReal QV_API BezierLength(const QvRealBezier* b, QvReal flatness) {
    if (!b) return 0;
    // Flatness 0 asks for the accurate length; a positive flatness may trade precision.
    const double tolerance =
        flatness > 0 && std::isfinite(flatness) ? std::min<double>(flatness, 1e-3) : 1e-10;
    return real(toBezier(*b).length(tolerance));
}

// ---- AI Swatch List ---------------------------------------------------------------------
// A swatch reference is its position + 1; only the current document's list (null) exists.

int32_t QV_API CountSwatches(QvSwatchListRef list) {
    doc::Document* d = currentDocument();
    if (!d || list) return 0;
    return static_cast<int32_t>(d->swatches.size());
}

QvSwatchRef QV_API GetNthSwatch(QvSwatchListRef list, int32_t index) {
    doc::Document* d = currentDocument();
    if (!d || list || index < 0 || static_cast<std::size_t>(index) >= d->swatches.size())
        return nullptr;
    return reinterpret_cast<QvSwatchRef>(static_cast<std::uintptr_t>(index) + 1);
}

QvErr QV_API GetSwatchColor(QvSwatchRef swatch, QvColor* color) {
    doc::Document* d = currentDocument();
    if (!d || !swatch || !color) return kQvBadParameterErr;
    const auto index = reinterpret_cast<std::uintptr_t>(swatch) - 1;
    if (index >= d->swatches.size()) return kQvBadParameterErr;
    const doc::Color& c = d->swatches[index].color;
    std::memset(color, 0, sizeof *color);
    color->kind = c.kind;
    for (std::size_t i = 0; i < 4; ++i) color->c[i] = real(c.c[i]);
    return kQvNoErr;
}

}  // namespace

void registerServiceSuites(SuiteRegistry& registry) {
    static const QvBlocksSuite blocks = [] {
        QvBlocksSuite s{};
        s.AllocateBlock = AllocateBlock;
        s.FreeBlock = FreeBlock;
        return s;
    }();
    static const QvMdMemorySuite memory = [] {
        QvMdMemorySuite s{};
        s.NewHandle = NewHandle;
        s.DisposeHandle = DisposeHandle;
        return s;
    }();
    static const QvRandomSuite random = [] {
        QvRandomSuite s{};
        s.FloatRnd = FloatRnd;
        return s;
    }();
    static const QvUndoSuite undo = [] {
        QvUndoSuite s{};
        s.UndoChanges = UndoChanges;
        return s;
    }();
    static const QvUserSuite user = [] {
        QvUserSuite s{};
        s.RealToString = RealToString;
        s.StringToReal = StringToReal;
        return s;
    }();
    static const QvDocumentSuite document = [] {
        QvDocumentSuite s{};
        s.GetDocumentSetup = GetDocumentSetup;
        s.RedrawDocument = RedrawDocument;
        return s;
    }();
    static const QvDocumentViewSuite view = [] {
        QvDocumentViewSuite s{};
        s.GetDocumentViewCenter = GetDocumentViewCenter;
        s.SetDocumentViewZoom = SetDocumentViewZoom;
        s.ViewPointToArtworkPoint = ViewPointToArtworkPoint;
        s.GetNthDocumentView = GetNthDocumentView;
        return s;
    }();
    static const QvRealMathSuite math = [] {
        QvRealMathSuite s{};
        s.RealDiv = RealDiv;
        s.RealSin = RealSin;
        s.RealCos = RealCos;
        s.DegreeToRadian = DegreeToRadian;
        s.RadianToDegree = RadianToDegree;
        s.PointAdd = PointAdd;
        s.PointAngle = PointAngle;
        s.PointLength = PointLength;
        s.PointInterpolate = PointInterpolate;
        s.MatrixSetTranslate = MatrixSetTranslate;
        s.MatrixConcatTranslate = MatrixConcatTranslate;
        s.MatrixConcatScale = MatrixConcatScale;
        s.MatrixConcatRotate = MatrixConcatRotate;
        return s;
    }();
    static const QvRealBezierSuite bezier = [] {
        QvRealBezierSuite s{};
        s.Set = BezierSet;
        s.Divide = BezierDivide;
        s.Length = BezierLength;
        return s;
    }();
    static const QvSwatchListSuite swatches = [] {
        QvSwatchListSuite s{};
        s.CountSwatches = CountSwatches;
        s.GetNthSwatch = GetNthSwatch;
        s.GetSwatchColor = GetSwatchColor;
        return s;
    }();
    // Acquired by the plug-ins, never called: tables of placeholders.
    static const QvAccessSuite access{};
    static const QvUnusedSuite tag{};
    static const QvUnusedSuite shapeConstruction{};

    registry.add(kQvBlocksSuite, kQvBlocksSuiteVersion, &blocks);
    registry.add(kQvAccessSuite, kQvAccessSuiteVersion, &access);
    registry.add(kQvMdMemorySuite, kQvMdMemorySuiteVersion, &memory);
    registry.add(kQvRandomSuite, kQvRandomSuiteVersion, &random);
    registry.add(kQvUndoSuite, kQvUndoSuiteVersion, &undo);
    registry.add(kQvUserSuite, kQvUserSuiteVersion, &user);
    registry.add(kQvDocumentSuite, kQvDocumentSuiteVersion, &document);
    registry.add(kQvDocumentViewSuite, kQvDocumentViewSuiteVersion, &view);
    registry.add(kQvRealMathSuite, kQvRealMathSuiteVersion, &math);
    registry.add(kQvRealBezierSuite, kQvRealBezierSuiteVersion, &bezier);
    registry.add(kQvSwatchListSuite, kQvSwatchListSuiteVersion, &swatches);
    registry.add(kQvTagSuite, kQvTagSuiteVersion, &tag);
    registry.add(kQvShapeConstructionSuite, kQvShapeConstructionSuiteVersion, &shapeConstruction);
}

void registerHostSuites(SuiteRegistry& registry) {
    registerArtSuites(registry);
    registerServiceSuites(registry);
}

}  // namespace qv::host
