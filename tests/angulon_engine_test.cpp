// The anchor-point engine against a small scripted host: paths held as segment arrays,
// a random generator that hands out a scripted list of draws, an undo that restores the
// document as it was when the message began, and failures injected into chosen calls.
//
// The engine reaches the host only through the shell's suite pointers and the shell's
// selection list and run steps; the filter record is the deliverable's own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine.h"
#include "engine_frame.h"
#include "filter.h"
#include "globals.h"
#include "params.h"
#include "random.h"
#include "selection.h"
#include "suites.h"
#include "warp.h"

#include <memory>

#include "document/document.h"
#include "host_services.h"
#include "suite_registry.h"
#include "svg/svg.h"

namespace {

// ---------------------------------------------------------------------------------------
// Geometry helpers

bool are_near(QvReal a, QvReal b, QvReal eps = 1e-4f) {
    return std::fabs(a - b) <= eps;
}
bool are_near(const QvRealPoint& a, const QvRealPoint& b, QvReal eps = 1e-4f) {
    return are_near(a.h, b.h, eps) && are_near(a.v, b.v, eps);
}
bool are_near(const QvPathSegment& a, const QvPathSegment& b, QvReal eps = 1e-4f) {
    return are_near(a.p, b.p, eps) && are_near(a.in, b.in, eps) && are_near(a.out, b.out, eps) &&
           a.corner == b.corner;
}
bool same(const QvPathSegment& a, const QvPathSegment& b) {
    return are_near(a, b, 0.0f);
}

QvRealPoint pt(QvReal h, QvReal v) {
    return {h, v};
}
QvRealPoint operator+(QvRealPoint a, QvRealPoint b) {
    return {a.h + b.h, a.v + b.v};
}
QvRealPoint operator-(QvRealPoint a, QvRealPoint b) {
    return {a.h - b.h, a.v - b.v};
}
QvRealPoint operator*(QvReal k, QvRealPoint a) {
    return {k * a.h, k * a.v};
}

std::string show(const QvPathSegment& s) {
    char text[160];
    std::snprintf(text, sizeof text, "p(%g,%g) in(%g,%g) out(%g,%g) corner %d", s.p.h, s.p.v,
                  s.in.h, s.in.v, s.out.h, s.out.v, s.corner);
    return text;
}

// ---------------------------------------------------------------------------------------
// The scripted host

struct FakeArt {
    int16_t type = kQvPathArt;
    std::vector<QvPathSegment> segs;
    QvPathStyle style{};
    bool alive = true;
};

struct Host {
    std::deque<FakeArt> arts;       // stable addresses: handles point into it
    std::vector<FakeArt*> matched;  // what the matching call answers (may hold null)
    std::vector<FakeArt> snapshot;  // the document when the message began
    std::deque<QvReal> draws;       // scripted random draws
    bool drawsMayRunOut = false;    // answer 0.25 after the script instead of failing
    int drawsTaken = 0;
    std::set<QvMemHandle> liveHandles;
    int undoCalls = 0, redrawCalls = 0, matchCalls = 0, disposeCalls = 0, degreeCalls = 0,
        interpolateCalls = 0, styleWrites = 0;
    std::map<std::string, int> calls;
    std::string failOp;  // inject `failCode` into call number `failAt` of `failOp`
    int failAt = 0;
    QvErr failCode = 0;
    struct Duplicate {
        FakeArt* art;
        int16_t order;
        FakeArt* prep;
        FakeArt* copy;
    };
    std::vector<Duplicate> duplicates;
    struct Envelope {
        FakeArt* art;
        FakeArt* shape;
        QvEnvelopeOptions options;
        FakeArt* envelope;
    };
    std::vector<Envelope> envelopes;
    struct Warp {
        FakeArt* envelope;
        int16_t style;
        QvReal bend, horizontal, vertical;
        QvBool8 rotate90;
    };
    std::vector<Warp> warps;
    struct Transform {
        FakeArt* art;
        QvRealMatrix matrix;
        QvReal lineScale;
        int32_t flags;
    };
    std::vector<Transform> transforms;

    // Counts a call of `op`; true (with *code set) when this call is the injected failure.
    bool fails(const char* op, QvErr* code) {
        const int n = ++calls[op];
        if (failOp == op && n == failAt) {
            *code = failCode;
            return true;
        }
        return false;
    }
    void beginMessage() { snapshot.assign(arts.begin(), arts.end()); }
};

Host* gHost = nullptr;

QvArtHandle handleOf(FakeArt* art) {
    return reinterpret_cast<QvArtHandle>(art);
}
FakeArt* artOf(QvArtHandle h) {
    return reinterpret_cast<FakeArt*>(h);
}

FakeArt* newArt(int16_t type) {
    gHost->arts.push_back(FakeArt{});
    gHost->arts.back().type = type;
    return &gHost->arts.back();
}

// Memory
QvErr QV_API fakeNewHandle(int32_t size, QvMemHandle* handle) {
    void** h = static_cast<void**>(std::malloc(sizeof(void*)));
    *h = std::calloc(1, size > 0 ? static_cast<size_t>(size) : 1);
    gHost->liveHandles.insert(h);
    *handle = h;
    return kQvNoErr;
}
QvErr QV_API fakeDisposeHandle(QvMemHandle handle) {
    ++gHost->disposeCalls;
    if (!gHost->liveHandles.erase(handle)) return kQvBadParameterErr;
    std::free(*handle);
    std::free(handle);
    return kQvNoErr;
}

// Matching art
QvErr QV_API fakeGetMatchingArt(const QvMatchSpec*, int16_t, QvMemHandle* list, int32_t* count) {
    ++gHost->matchCalls;
    *list = nullptr;
    *count = static_cast<int32_t>(gHost->matched.size());
    if (gHost->matched.empty()) return kQvNoErr;
    fakeNewHandle(static_cast<int32_t>(gHost->matched.size() * sizeof(QvArtHandle)), list);
    QvArtHandle* entries = static_cast<QvArtHandle*>(**list);
    for (size_t i = 0; i < gHost->matched.size(); ++i) entries[i] = handleOf(gHost->matched[i]);
    return kQvNoErr;
}

// Undo: back to the document as the message began; art made since is gone.
QvErr QV_API fakeUndoChanges() {
    ++gHost->undoCalls;
    QvErr code;
    if (gHost->fails("UndoChanges", &code)) return code;
    size_t i = 0;
    for (FakeArt& art : gHost->arts) {
        if (i < gHost->snapshot.size())
            art = gHost->snapshot[i];
        else
            art.alive = false;
        ++i;
    }
    return kQvNoErr;
}

QvErr QV_API fakeRedraw() {
    ++gHost->redrawCalls;
    return kQvNoErr;
}

// Art
QvErr QV_API fakeDuplicateArt(QvArtHandle art, int16_t order, QvArtHandle prep, QvArtHandle* copy) {
    QvErr code;
    if (gHost->fails("DuplicateArt", &code)) return code;
    FakeArt* source = artOf(art);
    FakeArt* made = newArt(source->type);
    made->segs = source->segs;
    made->style = source->style;
    gHost->duplicates.push_back({source, order, artOf(prep), made});
    *copy = handleOf(made);
    return kQvNoErr;
}
QvErr QV_API fakeGetArtType(QvArtHandle art, int16_t* type) {
    *type = artOf(art)->type;
    return kQvNoErr;
}
QvErr QV_API fakeGetArtFirstChild(QvArtHandle, QvArtHandle* child) {
    *child = nullptr;
    return kQvNoErr;
}
QvErr QV_API fakeGetArtSibling(QvArtHandle, QvArtHandle* sibling) {
    *sibling = nullptr;
    return kQvNoErr;
}
// Bounds of the control points (anchors and direction points): enough for these tests.
QvErr QV_API fakeGetArtBounds(QvArtHandle art, QvRealRect* bounds) {
    QvErr code;
    if (gHost->fails("GetArtBounds", &code)) return code;
    const FakeArt* a = artOf(art);
    QvRealRect r = {1e30f, -1e30f, -1e30f, 1e30f};
    for (const QvPathSegment& s : a->segs) {
        for (const QvRealPoint& q : {s.p, s.in, s.out}) {
            r.left = std::fmin(r.left, q.h);
            r.right = std::fmax(r.right, q.h);
            r.bottom = std::fmin(r.bottom, q.v);
            r.top = std::fmax(r.top, q.v);
        }
    }
    *bounds = r;
    return kQvNoErr;
}

// Path
QvErr QV_API fakeGetSegmentCount(QvArtHandle path, int16_t* count) {
    QvErr code;
    if (gHost->fails("GetPathSegmentCount", &code)) return code;
    *count = static_cast<int16_t>(artOf(path)->segs.size());
    return kQvNoErr;
}
QvErr QV_API fakeGetSegments(QvArtHandle path, int16_t first, int16_t n, QvPathSegment* out) {
    QvErr code;
    if (gHost->fails("GetPathSegments", &code)) return code;
    const FakeArt* a = artOf(path);
    if (first < 0 || n < 0 || static_cast<size_t>(first + n) > a->segs.size()) return kQvRangeErr;
    for (int16_t k = 0; k < n; ++k) out[k] = a->segs[static_cast<size_t>(first + k)];
    return kQvNoErr;
}
QvErr QV_API fakeSetSegments(QvArtHandle path, int16_t first, int16_t n, const QvPathSegment* in) {
    QvErr code;
    if (gHost->fails("SetPathSegments", &code)) return code;
    FakeArt* a = artOf(path);
    if (first < 0 || n < 0 || static_cast<size_t>(first + n) > a->segs.size()) return kQvRangeErr;
    for (int16_t k = 0; k < n; ++k) a->segs[static_cast<size_t>(first + k)] = in[k];
    return kQvNoErr;
}

// Path style
QvErr QV_API fakeGetPathStyle(QvArtHandle art, QvPathStyle* style) {
    QvErr code;
    if (gHost->fails("GetPathStyle", &code)) return code;
    *style = artOf(art)->style;
    return kQvNoErr;
}
QvErr QV_API fakeSetPathStyle(QvArtHandle art, const QvPathStyle* style) {
    ++gHost->styleWrites;
    artOf(art)->style = *style;
    return kQvNoErr;
}

// Random
QvReal QV_API fakeFloatRnd() {
    ++gHost->drawsTaken;
    if (gHost->draws.empty()) {
        if (!gHost->drawsMayRunOut)
            ADD_FAILURE() << "draw " << gHost->drawsTaken << " not scripted";
        return 0.25f;
    }
    const QvReal r = gHost->draws.front();
    gHost->draws.pop_front();
    return r;
}

// Real maths
QvReal QV_API fakeDiv(QvReal a, QvReal b) {
    return a / b;
}
QvReal QV_API fakeSin(QvReal x) {
    return std::sin(x);
}
QvReal QV_API fakeCos(QvReal x) {
    return std::cos(x);
}
QvReal QV_API fakeDegToRad(QvReal d) {
    ++gHost->degreeCalls;
    return d * 3.14159265358979f / 180.0f;
}
QvReal QV_API fakeRadToDeg(QvReal r) {
    return r * 180.0f / 3.14159265358979f;
}
// result = b + t·(a − b)
void QV_API fakeInterpolate(const QvRealPoint* a, const QvRealPoint* b, QvReal t, QvRealPoint* r) {
    ++gHost->interpolateCalls;
    const QvRealPoint out = {b->h + t * (a->h - b->h), b->v + t * (a->v - b->v)};
    *r = out;
}
void QV_API fakeSetTranslate(QvRealMatrix* m, QvReal tx, QvReal ty) {
    *m = {1, 0, 0, 1, tx, ty};
}
// Appended steps apply after the matrix: m ← step ∘ m.
void QV_API fakeConcatTranslate(QvRealMatrix* m, QvReal tx, QvReal ty) {
    m->tx += tx;
    m->ty += ty;
}
void QV_API fakeConcatScale(QvRealMatrix* m, QvReal sh, QvReal sv) {
    *m = {m->a * sh, m->b * sv, m->c * sh, m->d * sv, m->tx * sh, m->ty * sv};
}
void QV_API fakeConcatRotate(QvRealMatrix* m, QvReal angle) {
    const QvReal c = std::cos(angle), s = std::sin(angle);
    *m = {c * m->a - s * m->b, s * m->a + c * m->b,   c * m->c - s * m->d,
          s * m->c + c * m->d, c * m->tx - s * m->ty, s * m->tx + c * m->ty};
}

// Transform: h' = a·h + c·v + tx, v' = b·h + d·v + ty on every point.
QvErr QV_API fakeTransformArt(QvArtHandle art, const QvRealMatrix* m, QvReal lineScale,
                              int32_t flags) {
    QvErr code;
    if (gHost->fails("TransformArt", &code)) return code;
    gHost->transforms.push_back({artOf(art), *m, lineScale, flags});
    for (QvPathSegment& s : artOf(art)->segs) {
        for (QvRealPoint* q : {&s.p, &s.in, &s.out}) {
            const QvRealPoint o = *q;
            *q = {m->a * o.h + m->c * o.v + m->tx, m->b * o.h + m->d * o.v + m->ty};
        }
    }
    return kQvNoErr;
}

// Envelope
QvErr QV_API fakeMakeEnvelope(QvArtHandle* arts, int32_t n, QvArtHandle shape,
                              const QvEnvelopeOptions* options, QvArtHandle* envelope) {
    QvErr code;
    if (gHost->fails("MakeEnvelope", &code)) return code;
    EXPECT_EQ(n, 1);
    FakeArt* made = newArt(kQvEnvelopeArt);
    gHost->envelopes.push_back({artOf(arts[0]), artOf(shape), *options, made});
    *envelope = handleOf(made);
    return kQvNoErr;
}
QvErr QV_API fakeSetEnvelopeWarp(QvArtHandle envelope, int16_t style, QvReal bend, QvReal h,
                                 QvReal v, QvBool8 rotate90) {
    QvErr code;
    if (gHost->fails("SetEnvelopeWarp", &code)) return code;
    gHost->warps.push_back({artOf(envelope), style, bend, h, v, rotate90});
    return kQvNoErr;
}

struct Suites {
    QvMdMemorySuite memory{};
    QvMatchingArtSuite matching{};
    QvUndoSuite undo{};
    QvDocumentSuite document{};
    QvArtSuite art{};
    QvPathSuite path{};
    QvPathStyleSuite pathStyle{};
    QvRandomSuite random{};
    QvRealMathSuite math{};
    QvTransformArtSuite transform{};
    QvEnvelopeSuite envelope{};

    Suites() {
        memory.NewHandle = fakeNewHandle;
        memory.DisposeHandle = fakeDisposeHandle;
        matching.GetMatchingArt = fakeGetMatchingArt;
        undo.UndoChanges = fakeUndoChanges;
        document.RedrawDocument = fakeRedraw;
        art.DuplicateArt = fakeDuplicateArt;
        art.GetArtType = fakeGetArtType;
        art.GetArtFirstChild = fakeGetArtFirstChild;
        art.GetArtSibling = fakeGetArtSibling;
        art.GetArtBounds = fakeGetArtBounds;
        path.GetPathSegmentCount = fakeGetSegmentCount;
        path.GetPathSegments = fakeGetSegments;
        path.SetPathSegments = fakeSetSegments;
        pathStyle.GetPathStyle = fakeGetPathStyle;
        pathStyle.SetPathStyle = fakeSetPathStyle;
        random.FloatRnd = fakeFloatRnd;
        math.RealDiv = fakeDiv;
        math.RealSin = fakeSin;
        math.RealCos = fakeCos;
        math.DegreeToRadian = fakeDegToRad;
        math.RadianToDegree = fakeRadToDeg;
        math.PointInterpolate = fakeInterpolate;
        math.MatrixSetTranslate = fakeSetTranslate;
        math.MatrixConcatTranslate = fakeConcatTranslate;
        math.MatrixConcatScale = fakeConcatScale;
        math.MatrixConcatRotate = fakeConcatRotate;
        transform.TransformArt = fakeTransformArt;
        envelope.MakeEnvelope = fakeMakeEnvelope;
        envelope.SetEnvelopeWarp = fakeSetEnvelopeWarp;
    }
    void install() const {
        sMdMemory = &memory;
        sMatchingArt = &matching;
        sUndo = &undo;
        sDocument = &document;
        sArt = &art;
        sPath = &path;
        sPathStyle = &pathStyle;
        sRandom = &random;
        sRealMath = &math;
        sTransformArt = &transform;
        sEnvelope = &envelope;
    }
    static void uninstall() {
        sMdMemory = nullptr;
        sMatchingArt = nullptr;
        sUndo = nullptr;
        sDocument = nullptr;
        sArt = nullptr;
        sPath = nullptr;
        sPathStyle = nullptr;
        sRandom = nullptr;
        sRealMath = nullptr;
        sTransformArt = nullptr;
        sEnvelope = nullptr;
    }
};

// The block as a new filter gets it.
AngulonParams defaultParams() {
    AngulonParams p{};
    angulonFillDefaults(&p);
    return p;
}

// A wavy open path: every anchor has distinct in and out offsets, some are corners.
std::vector<QvPathSegment> wave(int anchors, QvReal originH = 0.0f) {
    std::vector<QvPathSegment> segs;
    for (int j = 0; j < anchors; ++j) {
        QvPathSegment s{};
        s.p = pt(originH + 10.0f * static_cast<QvReal>(j), (j % 2) ? 6.0f : -2.0f);
        s.in = s.p + pt(-3.0f - static_cast<QvReal>(j), 2.0f);
        s.out = s.p + pt(4.0f, -1.5f + static_cast<QvReal>(j));
        s.corner = static_cast<QvBool8>(j % 3 == 0);
        segs.push_back(s);
    }
    return segs;
}

class AngulonEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gHost = &host;
        suites.install();
        globals.selectionCount = -1;
        gGlobals = &globals;
        params = defaultParams();
    }
    void TearDown() override {
        selectionRelease();
        EXPECT_TRUE(host.liveHandles.empty()) << "selection handle leaked";
        Suites::uninstall();
        gGlobals = nullptr;
        gHost = nullptr;
    }

    // A new document for the next case of a table.
    void fresh() {
        selectionRelease();
        host = Host{};
        gHost = &host;
    }
    FakeArt* addPath(std::vector<QvPathSegment> segs) {
        FakeArt* art = newArt(kQvPathArt);
        art->segs = std::move(segs);
        host.matched.push_back(art);
        return art;
    }
    // The message begins (the state undo returns to) and the dialog gathers the list.
    void open() {
        host.beginMessage();
        ASSERT_EQ(selectionGather(), kQvNoErr);
        host.calls.clear();
    }
    QvErr preview() {
        params.finalRun = 0;
        params.previewCurrent = 1;
        return angulonEngine(&params);
    }
    QvErr finalRun() {
        params.finalRun = 1;
        return angulonEngine(&params);
    }
    std::vector<QvPathSegment> original(const FakeArt* art) const {
        const size_t index = static_cast<size_t>(art - &host.arts[0]);
        return host.snapshot.at(index).segs;
    }
    bool released() const { return globals.selectionCount == -1 && !globals.selection; }

    Host host;
    Suites suites;
    QvGlobals globals{};
    AngulonParams params{};
};

// ---------------------------------------------------------------------------------------
// What happens to a segment

struct SegmentCase {
    const char* name;
    std::function<void(AngulonParams&)> set;
    std::function<QvPathSegment(const QvPathSegment&, const QvRealPoint& centre)> expect;
};

TEST_F(AngulonEngineTest, TransformsEverySegmentAsTheSettingsSay) {
    const QvRealPoint d = pt(7.0f, -3.0f);
    const std::vector<SegmentCase> cases = {
        {"all amounts 0: handles onto the anchor", [](AngulonParams&) {},
         [](const QvPathSegment& o, const QvRealPoint&) {
             return QvPathSegment{o.p, o.p, o.p, o.corner};
         }},
        {"interpolate 100 / 100: unchanged",
         [](AngulonParams& p) {
             p.interpolateAnchor = 100;
             p.interpolateDirection = 100;
             p.inScaleH = 300;
             p.outScaleV = -50;
             p.shiftH = 12;
         },
         [](const QvPathSegment& o, const QvRealPoint&) { return o; }},
        {"interpolate direction 200, scales 0: handles twice as far",
         [](AngulonParams& p) { p.interpolateDirection = 200; },
         [](const QvPathSegment& o, const QvRealPoint&) {
             return QvPathSegment{o.p, o.p + 2.0f * (o.in - o.p), o.p + 2.0f * (o.out - o.p),
                                  o.corner};
         }},
        {"link 2, out scale v 100: out kept, in mirrored",
         [](AngulonParams& p) {
             p.linkMode = 2;
             p.outScaleV = 100;
         },
         [](const QvPathSegment& o, const QvRealPoint&) {
             return QvPathSegment{o.p, o.p - (o.in - o.p), o.out, o.corner};
         }},
        {"link 1, out scale v 50: both handles halved",
         [](AngulonParams& p) {
             p.linkMode = 1;
             p.outScaleV = 50;
             p.inScaleH = 900;  // not used by this link
         },
         [](const QvPathSegment& o, const QvRealPoint&) {
             return QvPathSegment{o.p, o.p + 0.5f * (o.in - o.p), o.p + 0.5f * (o.out - o.p),
                                  o.corner};
         }},
        {"link 3: the out scales for both handles",
         [](AngulonParams& p) {
             p.linkMode = 3;
             p.outScaleH = 200;
             p.outScaleV = 50;
         },
         [](const QvPathSegment& o, const QvRealPoint&) {
             const QvRealPoint i = o.in - o.p, u = o.out - o.p;
             return QvPathSegment{o.p, o.p + pt(2.0f * i.h, 0.5f * i.v),
                                  o.p + pt(2.0f * u.h, 0.5f * u.v), o.corner};
         }},
        {"link 0: each component its own scale",
         [](AngulonParams& p) {
             p.inScaleH = 100;
             p.inScaleV = -100;
             p.outScaleH = 300;
             p.outScaleV = 0;
         },
         [](const QvPathSegment& o, const QvRealPoint&) {
             const QvRealPoint i = o.in - o.p, u = o.out - o.p;
             return QvPathSegment{o.p, o.p + pt(i.h, -i.v), o.p + pt(3.0f * u.h, 0.0f), o.corner};
         }},
        {"link 5: offsets kept, everything shifted",
         [](AngulonParams& p) {
             p.linkMode = 5;
             p.shiftH = 7;
             p.shiftV = -3;
         },
         [d](const QvPathSegment& o, const QvRealPoint&) {
             return QvPathSegment{o.p + d, o.in + d, o.out + d, o.corner};
         }},
        {"shift with anchor blend 50: anchor half way, handles on the shifted anchor",
         [](AngulonParams& p) {
             p.shiftH = 7;
             p.shiftV = -3;
             p.interpolateAnchor = 50;
         },
         [d](const QvPathSegment& o, const QvRealPoint&) {
             return QvPathSegment{o.p + 0.5f * d, o.p + d, o.p + d, o.corner};
         }},
        {"anchor centre: anchors at the path's centre plus the shift",
         [](AngulonParams& p) {
             p.anchorCenter = 1;
             p.linkMode = 5;
             p.shiftH = 7;
             p.shiftV = -3;
         },
         [d](const QvPathSegment& o, const QvRealPoint& centre) {
             return QvPathSegment{centre + d, o.in + d, o.out + d, o.corner};
         }},
    };

    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        FakeArt* a = addPath(wave(6));
        FakeArt* b = addPath(wave(3, 100.0f));
        open();
        params = defaultParams();
        c.set(params);

        ASSERT_EQ(preview(), kQvNoErr);
        for (FakeArt* art : {a, b}) {
            const std::vector<QvPathSegment> old = original(art);
            QvRealRect r;
            FakeArt before;
            before.segs = old;
            fakeGetArtBounds(handleOf(&before), &r);
            const QvRealPoint centre = pt((r.left + r.right) / 2, (r.bottom + r.top) / 2);
            ASSERT_EQ(art->segs.size(), old.size());
            for (size_t j = 0; j < old.size(); ++j) {
                const QvPathSegment want = c.expect(old[j], centre);
                EXPECT_TRUE(are_near(art->segs[j], want))
                    << "segment " << j << "\n got  " << show(art->segs[j]) << "\n want "
                    << show(want);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// The skip/run pattern

// 'T' where the segment was transformed (handles drawn onto the anchor), '_' where not.
std::string transformedMask(const FakeArt* art, const std::vector<QvPathSegment>& old) {
    std::string mask;
    for (size_t j = 0; j < old.size(); ++j) mask += same(art->segs[j], old[j]) ? '_' : 'T';
    return mask;
}

TEST_F(AngulonEngineTest, FollowsTheSkipRunPatternOnEveryPath) {
    struct Case {
        int32_t run, skip;
        const char* mask;
    };
    const Case cases[] = {
        {1, 0, "TTTTTTTTTT"},  // no skip: everything
        {2, 3, "TT___TT___"},  // two transformed, three left, again
        {1, 1, "T_T_T_T_T_"},  // " Inout skip 1"
        {3, 1, "TTT_TTT_TT"},
        {0, 1, "T_TTTTTTTT"},   // a run below 1 is 1 for the first run, then never ends
        {-4, 2, "T__TTTTTTT"},  // also negative
        {1, -2, "TTTTTTTTTT"},  // a negative skip counts as none
        {100, 100, "TTTTTTTTTT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("run " + std::to_string(c.run) + " skip " + std::to_string(c.skip));
        fresh();
        FakeArt* a = addPath(wave(10));
        FakeArt* b = addPath(wave(10, 200.0f));
        open();
        params = defaultParams();
        params.patternRun = c.run;
        params.patternSkip = c.skip;

        ASSERT_EQ(preview(), kQvNoErr);
        // The pattern starts afresh on each path.
        EXPECT_EQ(transformedMask(a, original(a)), c.mask);
        EXPECT_EQ(transformedMask(b, original(b)), c.mask);
    }
}

// "Points [R]": one draw per visited segment; the pattern counts unwritten segments too.
TEST_F(AngulonEngineTest, PointsRandomDrawsForEveryVisitedSegment) {
    FakeArt* a = addPath(wave(7));
    open();
    params.pointsRandom = 1;
    params.patternRun = 2;
    params.patternSkip = 1;
    // Segments 0 1 | 2 skipped | 3 4 | 5 skipped | 6: five draws.
    host.draws = {0.9f, 0.1f, 0.5f, 0.51f, 0.0f};

    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(transformedMask(a, original(a)), "_T_T__T");
    EXPECT_EQ(host.drawsTaken, 5);
    EXPECT_TRUE(host.draws.empty());
}

// ---------------------------------------------------------------------------------------
// Random draws: order and placement

TEST_F(AngulonEngineTest, TakesEachDrawWhereItBelongs) {
    QvPathSegment s{};
    s.p = pt(10, 20);
    s.in = pt(4, 23);
    s.out = pt(18, 15);
    s.corner = 1;
    FakeArt* a = addPath({s, s});
    open();
    params.settingsRandom = 1;
    params.mathsRandom = 1;
    params.pointsRandom = 1;
    params.inScaleH = 100;
    params.inScaleV = 200;
    params.outScaleH = 300;
    params.outScaleV = 400;
    params.shiftH = 8;
    params.shiftV = 16;
    // Per run: sOutH, sOutV, sInH, sInV, dH, dV.
    const QvReal run[6] = {0.5f, 0.25f, 0.75f, 0.125f, 0.5f, 0.25f};
    // Per segment: sign and size for in.h, in.v, out.h, out.v scales, then for the four
    // shifts (a sign draw above 0.5 negates), then the write draw.
    const QvReal seg0[17] = {0.2f,  0.5f, 0.8f, 0.25f, 0.1f,   0.75f, 0.6f,   0.5f, 0.3f,
                             0.25f, 0.9f, 0.5f, 0.0f,  0.875f, 0.7f,  0.125f, 0.4f};
    QvReal seg1[17];
    for (int k = 0; k < 16; ++k) seg1[k] = 0.3f;
    seg1[16] = 0.6f;  // not written, yet every factor was drawn
    for (QvReal r : run) host.draws.push_back(r);
    for (QvReal r : seg0) host.draws.push_back(r);
    for (QvReal r : seg1) host.draws.push_back(r);

    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host.drawsTaken, 6 + 17 + 17);

    const QvReal sOutH = 3.0f * 0.5f, sOutV = 4.0f * 0.25f, sInH = 1.0f * 0.75f,
                 sInV = 2.0f * 0.125f, dH = 8.0f * 0.5f, dV = 16.0f * 0.25f;
    const QvReal fiH = 0.5f, fiV = -0.25f, foH = 0.75f, foV = -0.5f;  // scale factors
    const QvReal fsIH = 0.25f, fsIV = -0.5f, fsOH = 0.875f, fsOV = -0.125f;
    QvPathSegment want;
    want.p = s.p + pt(dH, dV);
    want.in = pt(dH * fsIH + (s.in.h - s.p.h) * sInH * fiH + s.p.h,
                 dV * fsIV + (s.in.v - s.p.v) * sInV * fiV + s.p.v);
    want.out = pt(dH * fsOH + (s.out.h - s.p.h) * sOutH * foH + s.p.h,
                  dV * fsOV + (s.out.v - s.p.v) * sOutV * foV + s.p.v);
    want.corner = 1;
    EXPECT_TRUE(are_near(a->segs[0], want)) << show(a->segs[0]) << "\n" << show(want);
    EXPECT_TRUE(same(a->segs[1], s)) << show(a->segs[1]);
}

TEST_F(AngulonEngineTest, DrawsPerSegmentFollowTheSwitches) {
    struct Case {
        const char* name;
        int32_t linkMode;
        QvBool32 maths, points;
        int drawsPerSegment;
    };
    const Case cases[] = {
        {"no random switch", 0, 0, 0, 0},
        {"maths, a scaling link", 3, 1, 0, 16},
        {"maths, link 5: shift factors only", 5, 1, 0, 8},
        {"maths and points", 0, 1, 1, 17},
        {"points only", 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        addPath(wave(4));
        addPath(wave(5));
        open();
        host.drawsMayRunOut = true;
        params = defaultParams();
        params.linkMode = c.linkMode;
        params.mathsRandom = c.maths;
        params.pointsRandom = c.points;
        ASSERT_EQ(preview(), kQvNoErr);
        EXPECT_EQ(host.drawsTaken, 9 * c.drawsPerSegment);
    }
}

// Paths run from the last entry of the list to the first; null entries are passed over.
TEST_F(AngulonEngineTest, WalksTheListFromTheLastEntry) {
    FakeArt* first = addPath(wave(1));
    host.matched.push_back(nullptr);
    FakeArt* last = addPath(wave(1, 50.0f));
    open();
    params.pointsRandom = 1;
    host.draws = {0.9f, 0.1f};  // the last entry draws first

    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(transformedMask(last, original(last)), "_");
    EXPECT_EQ(transformedMask(first, original(first)), "T");
}

// ---------------------------------------------------------------------------------------
// Rotation, even-odd, warp

TEST_F(AngulonEngineTest, RotatesEachPathAboutItsCentre) {
    std::vector<QvPathSegment> square;
    for (QvRealPoint q : {pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10)})
        square.push_back({q, q + pt(-1, 0), q + pt(1, 0), 0});
    FakeArt* a = addPath(square);
    open();
    params.linkMode = 5;  // segments keep their shape
    params.rotate = 90;

    ASSERT_EQ(preview(), kQvNoErr);
    ASSERT_EQ(host.transforms.size(), 1u);
    EXPECT_EQ(host.transforms[0].flags, kQvTransformObjects);
    EXPECT_EQ(host.transforms[0].lineScale, 1.0f);
    EXPECT_GE(host.degreeCalls, 1) << "degrees convert through the host";
    // Counter-clockwise quarter turn about (5, 5): (h, v) -> (10 - v, h).
    for (size_t j = 0; j < square.size(); ++j) {
        const QvRealPoint o = square[j].p;
        EXPECT_TRUE(are_near(a->segs[j].p, pt(10 - o.v, o.h))) << j;
        EXPECT_TRUE(are_near(a->segs[j].in - a->segs[j].p, pt(0, -1))) << j;
    }

    // No rotation: no transform at all.
    params.rotate = 0;
    host.transforms.clear();
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_TRUE(host.transforms.empty());
}

TEST_F(AngulonEngineTest, SetsEvenOddAndKeepsTheRestOfTheStyle) {
    FakeArt* a = addPath(wave(3));
    a->style.fillPaint = 1;
    a->style.fill.color = {kQvThreeColor, {0.2f, 0.4f, 0.6f, 0.0f}};
    a->style.stroke.width = 3.5f;
    open();
    params.evenOdd = 1;

    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(a->style.evenOdd, 1);
    EXPECT_EQ(a->style.fill.color.c[1], 0.4f);
    EXPECT_EQ(a->style.stroke.width, 3.5f);

    // A style that cannot be read is not written; the run goes on.
    host.failOp = "GetPathStyle";
    host.failAt = host.calls["GetPathStyle"] + 1;
    host.failCode = kQvBadParameterErr;
    host.styleWrites = 0;
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host.styleWrites, 0);
    EXPECT_EQ(transformedMask(a, original(a)), "TTT");
}

TEST_F(AngulonEngineTest, WrapsEveryPathInAnEnvelopeAndWarpsStylesOneToFifteen) {
    FakeArt* paths[4];
    for (int k = 0; k < 4; ++k) paths[k] = addPath(wave(2, 30.0f * static_cast<QvReal>(k)));
    open();
    params.warpRandom = 1;
    params.linkMode = 5;  // no segment draws
    // Eight draws per path, the last path first: style, bend sign and size, horizontal
    // sign and size, vertical sign and size, rotate-90.
    const QvReal style0[8] = {0.0f, 0.1f, 0.5f, 0.1f, 0.5f, 0.1f, 0.5f, 0.9f};     // style 0
    const QvReal style1[8] = {0.06f, 0.7f, 0.25f, 0.2f, 0.5f, 0.9f, 0.75f, 0.4f};  // 1
    const QvReal style15[8] = {0.85f, 0.3f, 0.125f, 0.6f, 0.5f, 0.5f, 0.25f, 0.6f};
    const QvReal style17[8] = {0.99f, 0.1f, 0.5f, 0.1f, 0.5f, 0.1f, 0.5f, 0.1f};
    for (const QvReal* d : {style0, style1, style15, style17})
        for (int k = 0; k < 8; ++k) host.draws.push_back(d[k]);

    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host.drawsTaken, 32);
    ASSERT_EQ(host.duplicates.size(), 4u);
    ASSERT_EQ(host.envelopes.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const Host::Duplicate& dup = host.duplicates[static_cast<size_t>(k)];
        const Host::Envelope& env = host.envelopes[static_cast<size_t>(k)];
        FakeArt* path = paths[3 - k];
        EXPECT_EQ(dup.art, path);
        EXPECT_EQ(dup.prep, path);
        EXPECT_EQ(dup.order, kQvPlaceAboveAll);
        EXPECT_EQ(env.art, path);
        EXPECT_EQ(env.shape, dup.copy);
        EXPECT_EQ(env.options.flags, 0);
        EXPECT_EQ(env.options.fidelity, 50);
    }
    ASSERT_EQ(host.warps.size(), 2u);
    EXPECT_EQ(host.warps[0].envelope, host.envelopes[1].envelope);
    EXPECT_EQ(host.warps[0].style, 1);
    EXPECT_FLOAT_EQ(host.warps[0].bend, -0.25f);
    EXPECT_FLOAT_EQ(host.warps[0].horizontal, 0.5f);
    EXPECT_FLOAT_EQ(host.warps[0].vertical, -0.75f);
    EXPECT_EQ(host.warps[0].rotate90, 0);
    EXPECT_EQ(host.warps[1].envelope, host.envelopes[2].envelope);
    EXPECT_EQ(host.warps[1].style, 15);
    EXPECT_FLOAT_EQ(host.warps[1].bend, 0.125f);
    EXPECT_FLOAT_EQ(host.warps[1].horizontal, -0.5f);
    EXPECT_FLOAT_EQ(host.warps[1].vertical, 0.25f);
    EXPECT_EQ(host.warps[1].rotate90, 1);
}

// ---------------------------------------------------------------------------------------
// The preview cycle

TEST_F(AngulonEngineTest, PreviewsReplaceEachOtherAndKeepTheList) {
    FakeArt* a = addPath(wave(4));
    open();
    params.linkMode = 5;
    params.shiftH = 10;

    ASSERT_EQ(preview(), kQvNoErr);
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host.undoCalls, 2);
    EXPECT_EQ(host.redrawCalls, 2);
    EXPECT_EQ(host.matchCalls, 1) << "a gathered list is kept between previews";
    EXPECT_EQ(globals.selectionCount, 1);
    const std::vector<QvPathSegment> old = original(a);
    for (size_t j = 0; j < old.size(); ++j)
        EXPECT_TRUE(are_near(a->segs[j].p, old[j].p + pt(10, 0))) << "previews accumulate";
}

TEST_F(AngulonEngineTest, FinalRunAfterACurrentPreviewKeepsIt) {
    FakeArt* a = addPath(wave(4));
    open();
    params.pointsRandom = 1;
    host.draws = {0.1f, 0.9f, 0.1f, 0.9f};
    ASSERT_EQ(preview(), kQvNoErr);
    const std::vector<QvPathSegment> previewed = a->segs;
    host.calls.clear();
    host.undoCalls = host.redrawCalls = 0;

    ASSERT_EQ(finalRun(), kQvNoErr);  // previewCurrent is still 1
    EXPECT_EQ(params.previewCurrent, 0);
    EXPECT_EQ(host.undoCalls, 0);
    EXPECT_EQ(host.redrawCalls, 0);
    EXPECT_EQ(host.drawsTaken, 4);
    EXPECT_TRUE(host.calls.empty()) << "no segment was read or written";
    EXPECT_TRUE(released());
    for (size_t j = 0; j < previewed.size(); ++j) EXPECT_TRUE(same(a->segs[j], previewed[j]));
}

TEST_F(AngulonEngineTest, FinalRunWithoutAPreviewTransformsOnceAndReleases) {
    FakeArt* a = addPath(wave(3));
    host.beginMessage();  // the list is not gathered: the engine gathers it
    params.linkMode = 5;
    params.shiftV = 4;
    params.previewCurrent = 0;

    ASSERT_EQ(finalRun(), kQvNoErr);
    EXPECT_EQ(host.undoCalls, 1);
    EXPECT_EQ(host.matchCalls, 1);
    EXPECT_EQ(host.redrawCalls, 0);
    EXPECT_TRUE(released());
    const std::vector<QvPathSegment> old = original(a);
    for (size_t j = 0; j < old.size(); ++j)
        EXPECT_TRUE(are_near(a->segs[j].p, old[j].p + pt(0, 4)));
}

TEST_F(AngulonEngineTest, NothingSelectedRunsEmpty) {
    open();
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host.redrawCalls, 1);
    EXPECT_TRUE(released());
    EXPECT_EQ(finalRun(), kQvNoErr);
}

// ---------------------------------------------------------------------------------------
// Failures

TEST_F(AngulonEngineTest, AFailingHostCallReleasesTheListAndReturnsItsCode) {
    struct Case {
        const char* op;
        int at;
        std::function<void(AngulonParams&)> set;
        int writtenBefore;  // segments of the last path written before the failure
    };
    const std::vector<Case> cases = {
        {"UndoChanges", 1, [](AngulonParams&) {}, 0},
        {"GetPathSegmentCount", 1, [](AngulonParams&) {}, 0},
        {"GetArtBounds", 1, [](AngulonParams& p) { p.anchorCenter = 1; }, 0},
        // A path's segments are read in one call and written in one call per run.
        {"GetPathSegments", 1, [](AngulonParams&) {}, 0},
        {"SetPathSegments", 1, [](AngulonParams&) {}, 0},
        {"SetPathSegments", 2,
         [](AngulonParams& p) {
             p.patternRun = 2;
             p.patternSkip = 1;
         },
         2},
        {"GetArtBounds", 1, [](AngulonParams& p) { p.rotate = 45; }, 5},
        {"TransformArt", 1, [](AngulonParams& p) { p.rotate = 45; }, 5},
        {"DuplicateArt", 1, [](AngulonParams& p) { p.warpRandom = 1; }, 5},
        {"MakeEnvelope", 1, [](AngulonParams& p) { p.warpRandom = 1; }, 5},
        {"SetEnvelopeWarp", 1, [](AngulonParams& p) { p.warpRandom = 1; }, 5},
    };
    const QvErr code = kQvLockedErr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        fresh();
        addPath(wave(5));
        FakeArt* last = addPath(wave(5, 100.0f));
        open();
        params = defaultParams();
        c.set(params);
        host.draws.assign(8, 0.5f);  // warp style 9 for the first envelope
        host.drawsMayRunOut = true;
        host.failOp = c.op;
        host.failAt = c.at;
        host.failCode = code;

        EXPECT_EQ(preview(), code);
        EXPECT_TRUE(released());
        EXPECT_EQ(host.redrawCalls, 0);
        const std::string mask = transformedMask(last, original(last));
        EXPECT_EQ(mask, std::string(static_cast<size_t>(c.writtenBefore), 'T') +
                            std::string(5 - static_cast<size_t>(c.writtenBefore), '_'))
            << "segments written before the failure stay";
    }
}

TEST_F(AngulonEngineTest, AMissingSuiteIsAnErrorNotACrash) {
    struct Case {
        const char* name;
        std::function<void()> remove;
        std::function<void(AngulonParams&)> set;
    };
    const std::vector<Case> cases = {
        {"maths", [] { sRealMath = nullptr; }, [](AngulonParams&) {}},
        {"path", [] { sPath = nullptr; }, [](AngulonParams&) {}},
        {"random, points", [] { sRandom = nullptr; }, [](AngulonParams& p) { p.pointsRandom = 1; }},
        {"random, settings", [] { sRandom = nullptr; },
         [](AngulonParams& p) { p.settingsRandom = 1; }},
        {"art, anchor centre", [] { sArt = nullptr; },
         [](AngulonParams& p) { p.anchorCenter = 1; }},
        {"transform, rotate", [] { sTransformArt = nullptr; },
         [](AngulonParams& p) { p.rotate = 30; }},
        {"path style, even-odd", [] { sPathStyle = nullptr; },
         [](AngulonParams& p) { p.evenOdd = 1; }},
        {"envelope, warp", [] { sEnvelope = nullptr; }, [](AngulonParams& p) { p.warpRandom = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        suites.install();
        fresh();
        FakeArt* a = addPath(wave(3));
        open();
        params = defaultParams();
        c.set(params);
        c.remove();

        EXPECT_NE(preview(), kQvNoErr);
        EXPECT_TRUE(released());
        EXPECT_EQ(transformedMask(a, original(a)), "___");
    }

    // A suite the settings do not need may be missing.
    fresh();
    suites.install();
    FakeArt* a = addPath(wave(3));
    open();
    params = defaultParams();
    sRandom = nullptr;
    sTransformArt = nullptr;
    sEnvelope = nullptr;
    sPathStyle = nullptr;
    EXPECT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(transformedMask(a, original(a)), "TTT");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The engine on the host's own services and document, from a small SVG fixture.

namespace {

// Two curved open paths and a closed one with corners and smooth anchors.
const char* const kFixtureSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="120">
  <path d="M10 60 C20 20 50 20 60 60 S100 100 110 60" fill="none" stroke="black"/>
  <path d="M20 100 C40 80 60 120 80 100 C100 80 120 120 140 100" fill="none" stroke="black"/>
  <path d="M130 20 C150 0 180 10 180 40 L150 60 C140 50 120 40 130 20 Z" fill="red"/>
</svg>)";

// The host side of one filter message: a document with every path selected, the
// services bound, the suites acquired and a transaction open.
struct HostMessage {
    explicit HostMessage(std::uint64_t seed) {
        auto imported = qv::svg::importSvgText(kFixtureSvg, "fixture.svg");
        if (!imported) {
            ADD_FAILURE() << imported.error().message;
            return;
        }
        document = std::move(imported.value());
        for (qv::doc::ArtId id : document.walk(document.root())) {
            if (document.find(id)->type == qv::doc::ArtType::Path) {
                document.modify(id).selected = true;
                paths.push_back(id);
            }
        }
        original = document;
        services = std::make_unique<qv::host::HostServices>(&document, seed);
        qv::host::registerHostSuites(registry);
        scope = std::make_unique<qv::host::HostServices::Scope>(*services);
        bindSuites();
        globals.selectionCount = -1;
        gGlobals = &globals;
        document.begin();
    }
    ~HostMessage() {
        selectionRelease();
        gGlobals = nullptr;
        Suites::uninstall();
        if (document.inTransaction()) document.rollback();
    }
    template <class Suite>
    void bind(const Suite*& pointer, const char* name, int32_t version) {
        pointer = static_cast<const Suite*>(registry.find(name, version));
        EXPECT_NE(pointer, nullptr) << name;
    }
    void bindSuites() {
        bind(sMdMemory, kQvMdMemorySuite, kQvMdMemorySuiteVersion);
        bind(sMatchingArt, kQvMatchingArtSuite, kQvMatchingArtSuiteVersion);
        bind(sUndo, kQvUndoSuite, kQvUndoSuiteVersion);
        bind(sDocument, kQvDocumentSuite, kQvDocumentSuiteVersion);
        bind(sArt, kQvArtSuite, kQvArtSuiteVersion);
        bind(sPath, kQvPathSuite, kQvPathSuiteVersion);
        bind(sPathStyle, kQvPathStyleSuite, kQvPathStyleSuiteVersion);
        bind(sRandom, kQvRandomSuite, kQvRandomSuiteVersion);
        bind(sRealMath, kQvRealMathSuite, kQvRealMathSuiteVersion);
        bind(sTransformArt, kQvTransformArtSuite, kQvTransformArtSuiteVersion);
        bind(sEnvelope, kQvEnvelopeSuite, kQvEnvelopeSuiteVersion);
    }
    QvErr preview(AngulonParams& p) {
        p.finalRun = 0;
        p.previewCurrent = 1;
        return angulonEngine(&p);
    }

    qv::doc::Document document;
    qv::doc::Document original;
    std::vector<qv::doc::ArtId> paths;
    std::unique_ptr<qv::host::HostServices> services;
    qv::host::SuiteRegistry registry;
    std::unique_ptr<qv::host::HostServices::Scope> scope;
    QvGlobals globals{};
};

// Every switch and amount at once, warp included.
AngulonParams everything() {
    AngulonParams p = defaultParams();
    p.inScaleH = 400;
    p.inScaleV = -400;
    p.outScaleH = -400;
    p.outScaleV = 400;
    p.patternSkip = 1;
    p.rotate = 30;
    p.shiftH = 5;
    p.interpolateDirection = 20;
    p.evenOdd = 1;
    p.mathsRandom = 1;
    p.pointsRandom = 1;
    p.settingsRandom = 1;
    p.warpRandom = 1;
    return p;
}

float f(double x) {
    return static_cast<float>(x);
}

TEST(AngulonEngineOnHost, DefaultsLeaveNoAnchorWithACurve) {
    HostMessage m(1);
    AngulonParams p = defaultParams();
    ASSERT_EQ(m.preview(p), kQvNoErr);
    ASSERT_EQ(m.paths.size(), 3u);
    for (qv::doc::ArtId id : m.paths) {
        const qv::doc::Art& now = *m.document.find(id);
        const qv::doc::Art& was = *m.original.find(id);
        ASSERT_EQ(now.segments.size(), was.segments.size());
        for (size_t j = 0; j < now.segments.size(); ++j) {
            const qv::doc::Segment& s = now.segments[j];
            EXPECT_EQ(s.p, was.segments[j].p) << "anchors stay";
            EXPECT_EQ(f(s.in.h), f(s.p.h));
            EXPECT_EQ(f(s.in.v), f(s.p.v));
            EXPECT_EQ(f(s.out.h), f(s.p.h));
            EXPECT_EQ(f(s.out.v), f(s.p.v));
            EXPECT_EQ(s.corner, was.segments[j].corner);
        }
    }
}

// The saved document, byte for byte.
std::string saved(const qv::doc::Document& document) {
    auto text = qv::svg::exportSvgText(document);
    EXPECT_TRUE(text.ok());
    return text.ok() ? text.value() : std::string();
}

TEST(AngulonEngineOnHost, SameSeedSameResult) {
    std::string first;
    {
        HostMessage m(7);
        AngulonParams p = everything();
        ASSERT_EQ(m.preview(p), kQvNoErr);
        first = saved(m.document);
        EXPECT_NE(first, saved(m.original));
    }
    {
        HostMessage m(7);
        AngulonParams p = everything();
        ASSERT_EQ(m.preview(p), kQvNoErr);
        EXPECT_EQ(saved(m.document), first);
    }
    {
        HostMessage m(8);
        AngulonParams p = everything();
        ASSERT_EQ(m.preview(p), kQvNoErr);
        EXPECT_NE(saved(m.document), first);
    }
}

TEST(AngulonEngineOnHost, FinalRunKeepsTheLastPreviewAndUndoRestoresTheDocument) {
    HostMessage m(3);
    AngulonParams p = everything();
    ASSERT_EQ(m.preview(p), kQvNoErr);
    p.rotate = -45;
    p.warpRandom = 0;
    ASSERT_EQ(m.preview(p), kQvNoErr);
    const qv::doc::Document previewed = m.document;

    p.finalRun = 1;  // OK on a current preview, then Go
    ASSERT_EQ(angulonEngine(&p), kQvNoErr);
    EXPECT_TRUE(m.document.sameContent(previewed));
    EXPECT_EQ(m.services->liveHandleCount(), 0u) << "the list is given back";

    // Cancel instead: the host's undo of the message gives back the document as it was.
    m.document.revert();
    EXPECT_TRUE(m.document.sameContent(m.original));
}

}  // namespace
