// The radial distortion engine on the host's own services and document, through the test
// host, checked against a model of the distortion written here from the filter's rules:
// every measure, every distortion type, the centre modes, passes, jitter, pull-back and the
// overlay copy, draw for draw with the session's seeded generator.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine.h"
#include "filter.h"
#include "globals.h"
#include "params.h"
#include "shell/selection.h"
#include "test_host.h"

namespace {

using qv::doc::ArtId;
using qv::doc::Point;
using qv::doc::Rect;
using qv::doc::Segment;
using qv::testhost::describe;
using qv::testhost::TestHost;
using qv::testhost::TestHostOptions;
using qv::testhost::When;

// The struct is value-initialised first, so any field the defaults call leaves alone stays zero.
// The named-result tests below expect these defaults to move each point 30% of the way to distance
// 100 from the bounds centre, in a single pass.
PufforaParams defaultParams() {
    PufforaParams p{};
    pufforaFillDefaults(&p);
    return p;
}

// A wavy open path whose anchors and direction points lie at many distances and angles
// from its centre.
std::vector<Segment> wave(int anchors, Point origin) {
    // Anchor j sits 23 units right of anchor j−1 and alternates above and below, with handles
    // offset by amounts that grow with j. For j = 0 the anchor is origin + (0, −11), its in-point
    // is 7 left and 5 up of it, its out-point is 9 right and 4.5 down, and it is a corner. For j =
    // 1 the anchor is origin + (23, 37) and it is smooth.
    std::vector<Segment> segs;
    for (int j = 0; j < anchors; ++j) {
        Segment s;
        s.p = origin + Point{23.0 * j, (j % 2) ? 37.0 : -11.0 - 3.0 * j};
        s.in = s.p + Point{-7.0 - j, 5.0};
        s.out = s.p + Point{9.0, -4.5 + 2.0 * j};
        // Every third anchor is a corner. `near` compares the corner flag exactly, so the engine
        // must carry it through untouched.
        s.corner = j % 3 == 0;
        segs.push_back(s);
    }
    return segs;
}

// ---------------------------------------------------------------------------------------
// The model: the distortion of one path in double precision, taking the generator's draws
// in the order the rules give.

struct Draws {
    // `r` holds the generator's upcoming values, copied from the host before the run. `used`
    // counts how many the model has consumed, and each test compares it with the host's own count
    // of draws taken.
    std::vector<float> r;
    std::size_t used = 0;
    double next() {
        if (used >= r.size()) {
            // Running out is recorded as a non-fatal failure and yields 0, so the model keeps
            // going and the comparisons still report.
            ADD_FAILURE() << "the model ran out of draws";
            return 0;
        }
        return r[used++];
    }
    // Consumes exactly one draw: above 0.5 gives −1, otherwise +1. A sign therefore costs a draw
    // of its own before the value it multiplies.
    double sign() { return next() > 0.5 ? -1.0 : 1.0; }
};

// The settings in working units, as `workOf` fills them. The factor, repeat scaling and both
// pull-backs are divided by 100, and the overlay width by 10. For example, factor 30 gives `f`
// 0.3, and overlay width 5 gives `Wo` 0.5.
struct Work {
    double R, f, q, J, tA, tH, Wo, Ws;
};

Work workOf(const PufforaParams& p) {
    return {p.radius,
            p.factor / 100.0,
            p.repeatScaling / 100.0,
            p.jitter,
            p.interpolateAnchors / 100.0,
            p.interpolateHandles / 100.0,
            p.overlayWidth / 10.0,
            p.sketchWidth};
}

// Angle of `x` about `c` in [0, 2π). `atan2` returns (−π, π], so negative angles are lifted by 2π.
// A point straight below the centre gives −π/2, which becomes 3π/2.
double angleOf(Point c, Point x) {
    double a = std::atan2(x.v - c.v, x.h - c.h);
    if (a < 0) a += 2 * M_PI;
    return a;
}
double dist(Point a, Point b) {
    return std::hypot(b.h - a.h, b.v - a.v);
}

// Whole-run values. `Wd` and `Hd` are the document's width and height, and `unionCentre` is the
// centre of the union of the selected art's bounds. They are taken from the snapshot so that the
// run's own edits cannot move them.
struct RunContext {
    double Wd, Hd;
    Point unionCentre;
};

// The centre by mode, from the path's bounds.
Point modelCentre(int mode, const Rect& b, const RunContext& run, const PufforaParams& p,
                  Draws& d) {
    // Modes 6 and 7 take two draws, one for each axis, before any segment is touched. Every other
    // mode takes none. The rectangles have `top` above `bottom`, so mode 8 is the middle of the
    // bottom edge. Mode 4 is the document's far corner, mode 5 the origin, and any unlisted mode
    // the bounds centre.
    switch (mode) {
        case 1:
            return {run.Wd / 2, run.Hd / 2};
        case 2:
            return {p.userCenterH, p.userCenterV};
        case 3:
            return run.unionCentre;
        case 4:
            return {run.Wd, run.Hd};
        case 5:
            return {0, 0};
        case 6: {
            const double r1 = d.next(), r2 = d.next();
            return {b.left + r1 * (b.right - b.left), b.bottom + r2 * (b.top - b.bottom)};
        }
        case 7: {
            const double r1 = d.next(), r2 = d.next();
            return {r1 * run.Wd, r2 * run.Hd};
        }
        case 8:
            return {b.left + (b.right - b.left) / 2, b.bottom};
        default:
            return {b.left + (b.right - b.left) / 2, b.bottom + (b.top - b.bottom) / 2};
    }
}

// The passes over one path's segments.
std::vector<Segment> modelPath(std::vector<Segment> segs, const Rect& b, bool member,
                               const PufforaParams& p, const Work& w, const RunContext& run,
                               Draws& d) {
    // A zero factor or radius leaves the path as it is and takes no draws, not even for the
    // centre; the zero-factor test checks that no draws are taken. With per-path random settings,
    // `w` has already been scaled, so a zero draw also ends here.
    if (w.f == 0 || w.R == 0) return segs;
    // The centre is fixed once per path, before the passes, so later passes distort about the same
    // point even though the segments have moved.
    const Point c = modelCentre(p.centerMode, b, run, p, d);
    double S = 1;
    // The value that stands in for a zero measured distance before it is used as a divisor: 1 for
    // a compound path's member, 0.01 for a standalone path.
    const double guard = member ? 1.0 : 0.01;
    // The width-to-height ratio of the bounds, used by kind 5. A flat path, whose top equals its
    // bottom, takes 1 to avoid dividing by zero.
    const double aspect = b.top != b.bottom ? (b.right - b.left) / (b.top - b.bottom) : 1.0;
    // There are `repeatCount` + 1 passes. `S` is multiplied before each one, so even the first
    // pass is scaled. With scaling 50% and two repeats, the passes use 0.5, 0.25 and 0.125 of the
    // factor.
    for (int pass = 0; pass <= p.repeatCount; ++pass) {
        S *= w.q;
        const double passS = S;  // a zero scale replaced for one pass only
        // Segments are overwritten in place, so each pass measures from the previous pass's
        // result.
        for (std::size_t k = 0; k < segs.size(); ++k) {
            const Segment o = segs[k];
            // Index 0 is the anchor, 1 the in-point and 2 the out-point. Type 11 and the handle
            // adjustments of types 9 and 10 depend on this order.
            const Point X[3] = {o.p, o.in, o.out};
            double plain[3], dd[3];
            for (int i = 0; i < 3; ++i) plain[i] = dist(c, X[i]);
            // Segment parity drives kind 11, type 2 and type 6. It counts from zero, so the second
            // segment is the first odd one.
            const bool odd = k % 2 == 1;
            switch (p.distortionKind) {
                case 7:
                    dd[0] = 0.5 * plain[0], dd[1] = 0.25 * plain[1], dd[2] = 0.25 * plain[2];
                    break;
                case 8:
                    // Kind 8 takes one draw per segment, scaling only the anchor's distance.
                    dd[0] = d.next() * plain[0], dd[1] = plain[1], dd[2] = plain[2];
                    break;
                case 9:
                    // Kind 9 measures both handles at distance 1, whatever their actual distance.
                    dd[0] = plain[0], dd[1] = dd[2] = 1;
                    break;
                case 10:
                    // Kind 10 derives both handle distances from the anchor's. An anchor on the
                    // centre therefore makes all three zero, and all three are replaced by the
                    // guard.
                    dd[0] = plain[0], dd[1] = 0.5 * plain[0], dd[2] = 0.25 * plain[0];
                    break;
                case 11:
                case 12: {
                    // Kind 11 halves the odd segments. Kind 12 takes one draw per segment and
                    // halves the distances when that draw is at most 0.5.
                    const bool half = p.distortionKind == 11 ? odd : !(d.next() > 0.5);
                    for (int i = 0; i < 3; ++i) dd[i] = half ? 0.5 * plain[i] : plain[i];
                    break;
                }
                case 13:
                    // Kind 13 measures both handles from the centre to the document origin, so
                    // they do not depend on where the handles are.
                    dd[0] = plain[0], dd[1] = dd[2] = dist(c, {0, 0});
                    break;
                case 14:
                    dd[0] = plain[0], dd[1] = dist(c, {0, 0}), dd[2] = dist(c, {run.Wd, run.Hd});
                    break;
                default:
                    // The remaining kinds scale each point's distance by a function of its own
                    // angle about the centre.
                    for (int i = 0; i < 3; ++i) {
                        const double th = angleOf(c, X[i]);
                        double g;
                        switch (p.distortionKind) {
                            case 1:
                                g = std::cos(th);
                                // A zero cosine is replaced by 0.01 before use. For this kind it
                                // only keeps the cosine of `g` defined consistently with kinds 3
                                // and 4.
                                if (g == 0) g = 0.01;
                                dd[i] = plain[i] * std::cos(g);
                                break;
                            case 2: {
                                // The sine is used for angles in the second and fourth of these
                                // bands, and the cosine everywhere else.
                                const bool useSin = (th > 0.785398 && th <= 2.35619) ||
                                                    (th > 3.92699 && th <= 5.497787);
                                dd[i] = plain[i] * (useSin ? std::sin(th) : std::cos(th));
                                break;
                            }
                            case 3:
                                g = std::cos(th);
                                if (g == 0) g = 0.01;
                                // Dividing by the cosine makes distances grow sharply for points
                                // close to vertical from the centre. The 0.01 substitute only
                                // stops an exact zero from dividing.
                                dd[i] = plain[i] * 0.7071067 / g;
                                break;
                            case 4:
                                g = std::cos(std::fmod(th, 0.7071067));
                                if (g == 0) g = 0.01;
                                dd[i] = plain[i] * 0.7071067 / g;
                                break;
                            case 5:
                                // Kind 5 multiplies by the aspect ratio. For the flat path in the
                                // circular test, that ratio is 1, so distances stay as measured.
                                dd[i] = plain[i] * aspect;
                                break;
                            case 6:
                                dd[i] = -plain[i];
                                break;
                            default:
                                dd[i] = plain[i];
                                break;
                        }
                    }
            }
            // The guard replaces zero distances only after all the kinds have measured. Every
            // ratio below divides by `dx`, which this keeps nonzero.
            for (double& x : dd)
                if (x == 0) x = guard;
            Point off[3];
            double f = w.f;
            // Type 1 divides by `S` times `f`, so zero values of either are replaced here. The
            // replaced `S` persists for the rest of the pass, until it is restored after the pass.
            if (p.distortionType == 1) {
                if (f == 0) f = 0.01;
                if (S == 0) S = 0.01;
            }
            for (int i = 0; i < 3; ++i) {
                const double dx = dd[i];
                // `base` moves `dx` the fraction `S`·`f` of the way towards `R`. With `dx` 50, `R`
                // 100, `S` 1 and `f` 0.3, `base` is 65 and the ratio is 1.3, so a point measured
                // at its true distance ends up 65 from the centre.
                const double base = dx + (w.R - dx) * S * f;
                double ratio;
                switch (p.distortionType) {
                    case 1:
                        ratio = (dx + (w.R - dx) / (S * f)) / dx;
                        break;
                    case 2:
                        ratio = (dx + (w.R - dx) * S * (odd ? 0.5 * f : f)) / dx;
                        break;
                    case 3:
                        // Type 3 takes one draw per point, three per segment, in the order anchor,
                        // in-point, out-point.
                        ratio = (dx + d.next() * (w.R - dx) * S * f) / dx;
                        break;
                    case 4:
                        // Type 4 reverses the sign of the movement, pushing distances away from
                        // the radius instead of towards it.
                        ratio = (dx + (dx - w.R) * S * f) / dx;
                        break;
                    case 5:
                        // Type 5 scales the movement by a tenth of the segment index. Segment 0
                        // keeps ratio 1, and segment 3 gets 0.3 of the full movement.
                        ratio = (dx + (w.R - dx) * S * f * static_cast<double>(k) * 0.1) / dx;
                        break;
                    case 6:
                        // Type 6 draws per point. Odd segments move by `R` alone instead of by `R`
                        // − `dx`.
                        ratio = (dx + d.next() * (w.R - (odd ? 0 : dx)) * S * f) / dx;
                        break;
                    case 7:
                        // Type 7 inverts the ratio, and a zero `base` is replaced by 0.01.
                        ratio = dx / (base == 0 ? 0.01 : base);
                        break;
                    case 8:
                        // Type 8 keeps only the movement. With `dx` 50 and the default settings
                        // the ratio is 0.3, so the point lands 15 from the centre.
                        ratio = (base - dx) / dx;
                        break;
                    case 11:
                        // Type 11 adds the document width for the anchor and the document height
                        // for both handles.
                        ratio = ((w.R - dx) * S * f + ((i == 0 ? run.Wd : run.Hd) - dx)) / dx;
                        break;
                    default:
                        ratio = base / dx;
                        break;
                }
                // Each offset is scaled along its own ray from the centre. A positive ratio keeps
                // the angle, which is what the defaults test checks.
                off[i] = {(X[i].h - c.h) * ratio, (X[i].v - c.v) * ratio};
            }
            // Type 9 doubles both handle offsets after the ratio is applied. Type 10 stretches
            // them unevenly on each axis.
            if (p.distortionType == 9) off[1] = 2.0 * off[1], off[2] = 2.0 * off[2];
            if (p.distortionType == 10) off[1].h *= 3, off[2].h *= 2, off[2].v *= 0.5;
            // Reverse mirrors all three offsets through the centre.
            if (p.reverse == 1)
                for (Point& x : off) x = {-x.h, -x.v};
            Segment n = o;
            // Each segment takes four draws, in the order sign, value, sign, value, even when
            // jitter is zero. The initialisers run in this order, and the draw count does not
            // depend on `J`.
            const double s1 = d.sign(), r1 = d.next(), s2 = d.sign(), r2 = d.next();
            n.p = {c.h + off[0].h + s1 * r1 * w.J, c.v + off[0].v + s2 * r2 * w.J};
            // With fixed direction points the handles keep their values from the start of the
            // pass, because `n` was copied from `o`.
            if (p.fixedDirectionPoints == 0) n.in = c + off[1], n.out = c + off[2];
            // Following the centre is applied after the fixed-points step, so it wins when both
            // are set.
            if (p.directionPointsFollowCenter == 1) n.in = n.out = c;
            // The pull-back moves each point the fraction `tA` or `tH` back towards where it was
            // at the start of the pass. A value of 1 restores it exactly, whatever jitter or
            // offsets were applied.
            n.p = n.p + w.tA * (o.p - n.p);
            n.in = n.in + w.tH * (o.in - n.in);
            n.out = n.out + w.tH * (o.out - n.out);
            // With random points, one more draw is taken per segment. A draw above 0.5 puts back
            // the pass's starting segment, not the original one. When the setting is off,
            // short-circuiting skips the draw.
            if (p.pointsRandom == 1 && d.next() > 0.5) n = o;
            segs[k] = n;
        }
        // Restores `S` to the pass's cumulative value, so a type-1 substitute of 0.01 does not
        // feed into the next pass's scaling.
        S = passS;
    }
    return segs;
}

// ---------------------------------------------------------------------------------------

bool near(double got, double want) {
    // The tolerance is relative, with a floor of 1. Wanting 200 allows ±0.4, and wanting 0.5
    // allows ±0.002.
    return std::fabs(got - want) <= 2e-3 * std::max(1.0, std::fabs(want));
}
// All six coordinates must be near, and the corner flag must match exactly.
bool near(const Segment& a, const Segment& b) {
    return near(a.p.h, b.p.h) && near(a.p.v, b.p.v) && near(a.in.h, b.in.h) &&
           near(a.in.v, b.in.v) && near(a.out.h, b.out.h) && near(a.out.v, b.out.v) &&
           a.corner == b.corner;
}

// One invocation of the filter on a document of the test host.
class PufforaEngineTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    void TearDown() override { finish(); }

    // Each call builds a new host seeded with `seed`, so the generator's draws repeat for that
    // seed. Any previous host is finished first, which lets a test call this in a loop. The user
    // centre is set away from zero so that centre mode 2 differs from the others.
    void fresh(std::uint64_t seed = 1) {
        // Releases and leak-checks the previous host before it is replaced. Without this, a loop's
        // earlier iterations would go unchecked.
        finish();
        host = std::make_unique<TestHost>(
            TestHostOptions{.seed = seed, .deliverable = "QV27_Puffora"});
        host->count(&QvDocumentSuite::RedrawDocument);
        host->count(&QvUndoSuite::UndoChanges);
        host->count(&QvSymbolSuite::NewSymbolFromArt);
        host->count(&QvEnvelopeSuite::MakeEnvelope);
        params = defaultParams();
        params.userCenterH = 140;
        params.userCenterV = 60;
    }
    void finish() {
        // This is null when called from `fresh`'s first use in `SetUp`, and when `TearDown`
        // follows a `finish` that already ran.
        if (!host) return;
        host->releaseSelection();
        // Releasing the selection must leave no live handles on the host's services.
        EXPECT_EQ(host->services().liveHandleCount(), 0u) << "selection handle leaked";
        host.reset();
    }
    // A stroked path (process-coloured stroke), selected.
    ArtId addPath(std::vector<Segment> segs) {
        const ArtId id = host->addPath(segs);
        styleIt(id);
        return id;
    }
    void styleIt(ArtId id) {
        // The stroke colour is kind 1, with a last component of 0.1. The overlay tests check that
        // this 0.1 survives ("the black ink stays"). Fill is on so that the overlay copy's
        // fill-off can be seen.
        qv::doc::Style& s = host->document().modify(id).style;
        s.strokePaint = true;
        s.stroke = {1, {0.2, 0.3, 0.4, 0.1}, {}};
        s.fillPaint = true;
    }
    // A selected compound path of the members given.
    ArtId addCompound(const std::vector<std::vector<Segment>>& members,
                      std::vector<ArtId>* ids = nullptr) {
        // The compound is appended at the end of the layer's children and marked selected. Its
        // members are appended in the order given and are not selected themselves. When `ids` is
        // non-null, each member's id is pushed into it in that order.
        qv::doc::Document& d = host->document();
        const ArtId layer = host->layer();
        const ArtId compound =
            d.create(qv::doc::ArtType::CompoundPath, layer, d.find(layer)->children.size());
        d.modify(compound).selected = true;
        styleIt(compound);
        for (const auto& segs : members) {
            const ArtId m =
                d.create(qv::doc::ArtType::Path, compound, d.find(compound)->children.size());
            d.modify(m).segments = segs;
            if (ids) ids->push_back(m);
        }
        return compound;
    }
    // The document's change is begun before the snapshot, so `revert` later returns to the same
    // state `original` records. The selection is gathered after the snapshot, and must succeed for
    // the test to continue.
    void open() {
        host->document().begin();
        original = host->document();
        ASSERT_EQ(host->run([] { return selectionGather(); }), kQvNoErr);
    }
    QvErr preview() { return host->preview(&params); }
    QvErr finalRun() { return host->finalRun(&params); }
    bool released() const { return host->selectionReleased(); }
    // The context is built from the snapshot, so the run's edits cannot shift it. `selected` must
    // not be empty, since its front seeds the union. Union of (0,10,5,0) and (3,20,9,2), in the
    // order left, top, right, bottom, is (0,20,9,0), with centre (4.5,10).
    RunContext context(const std::vector<ArtId>& selected) {
        RunContext run{original.width, original.height, {}};
        Rect u = *original.bounds(selected.front());
        for (ArtId id : selected) {
            const Rect b = *original.bounds(id);
            u = {std::min(u.left, b.left), std::max(u.top, b.top), std::max(u.right, b.right),
                 std::min(u.bottom, b.bottom)};
        }
        run.unionCentre = {u.left + (u.right - u.left) / 2, u.bottom + (u.top - u.bottom) / 2};
        return run;
    }
    void expectSegments(ArtId id, const std::vector<Segment>& want) {
        // The size check is fatal, so the per-segment loop never indexes past either vector.
        const std::vector<Segment>& got = host->segments(id);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t j = 0; j < got.size(); ++j)
            EXPECT_TRUE(near(got[j], want[j])) << "segment " << j << "\n got  " << describe(got[j])
                                               << "\n want " << describe(want[j]);
    }
    // The art in front of the layer, newest first: the overlay copies.
    std::vector<ArtId> frontArt(std::size_t n) {
        // At most `n` ids are returned, fewer if the layer has fewer children.
        const auto& kids = host->document().find(host->layer())->children;
        return {kids.begin(), kids.begin() + static_cast<std::ptrdiff_t>(std::min(n, kids.size()))};
    }

    // Owned here and replaced by each `fresh`. `original` is the document as it was just before
    // the selection was gathered.
    std::unique_ptr<TestHost> host;
    qv::doc::Document original;
    PufforaParams params{};
};

// ---------------------------------------------------------------------------------------
// Against the model

struct ModelCase {
    std::string name;
    std::function<void(PufforaParams&)> set;
};

class PufforaModelTest : public PufforaEngineTest {
  public:
    // Each case gets a fresh host and two waves of different lengths. The settings are applied
    // after gathering but before the preview. The upcoming draws are copied and the counters reset
    // just before the preview, so the model and the host start from the same draw.
    void check(const ModelCase& c, std::uint64_t seed) {
        SCOPED_TRACE(c.name + ", seed " + std::to_string(seed));
        fresh(seed);
        const ArtId a = addPath(wave(6, {40, 50}));
        const ArtId b = addPath(wave(4, {150, 120}));
        open();
        c.set(params);
        Draws d{host->upcomingDraws(4000)};
        host->resetCounts();
        ASSERT_EQ(preview(), kQvNoErr);

        // The union centre covers both paths, as the engine sees them.
        const RunContext run = context({a, b});
        // The list holds a then b; the walk takes b first.
        for (ArtId id : {b, a}) {
            // `Work` is rebuilt per path, so the per-path random scaling of one path does not
            // compound into the next.
            Work w = workOf(params);
            if (params.settingsPerPathRandom == 1) {
                // With per-path random settings, each path takes eight draws, in this order,
                // before its centre's draws. The comma operator keeps them sequenced left to
                // right.
                w.R *= d.next(), w.J *= d.next(), w.f *= d.next(), w.q *= d.next();
                w.tA *= d.next(), w.tH *= d.next(), w.Wo *= d.next(), w.Ws *= d.next();
            }
            const auto want = modelPath(original.find(id)->segments, *original.bounds(id), false,
                                        params, w, run, d);
            SCOPED_TRACE(id == a ? "first path" : "second path");
            expectSegments(id, want);
        }
        // Matching totals catch extra or missing draws that the segment comparisons alone might
        // not show.
        EXPECT_EQ(static_cast<std::size_t>(host->drawsTaken()), d.used) << "draws taken";
    }
};

// One case per kind, type and centre mode, each changing that one setting from the defaults, all
// with seed 5.
TEST_F(PufforaModelTest, EveryMeasureAndEveryTypeFollowTheModel) {
    std::vector<ModelCase> cases;
    for (int kind = 0; kind < kPufforaKindCount; ++kind)
        cases.push_back({"kind " + std::to_string(kind),
                         [kind](PufforaParams& p) { p.distortionKind = kind; }});
    for (int type = 0; type < kPufforaTypeCount; ++type)
        cases.push_back({"type " + std::to_string(type),
                         [type](PufforaParams& p) { p.distortionType = type; }});
    for (int mode = 0; mode < kPufforaCenterCount; ++mode)
        cases.push_back(
            {"centre " + std::to_string(mode), [mode](PufforaParams& p) { p.centerMode = mode; }});
    for (const ModelCase& c : cases) check(c, 5);
}

// The settings come from a separately seeded `mt19937`, so the same 40 blocks are generated on
// every run. Each block gets its own host seed, 100 + i.
TEST_F(PufforaModelTest, RandomBlocksFollowTheModelDrawForDraw) {
    std::mt19937 gen(2027);
    // `pick(n)` gives an integer in [0, n).
    auto pick = [&gen](int n) { return static_cast<int32_t>(gen() % static_cast<unsigned>(n)); };
    auto real = [&gen](double lo, double hi) {
        // `real` picks one of 10000 even steps in [lo, hi). A remainder of 2500 with lo −100 and
        // hi 300 gives 0.
        return static_cast<float>(lo + (hi - lo) * (gen() % 10000) / 10000.0);
    };
    for (int i = 0; i < 40; ++i) {
        PufforaParams p = defaultParams();
        p.userCenterH = real(-100, 300);
        p.userCenterV = real(-100, 300);
        p.distortionKind = pick(kPufforaKindCount);
        p.distortionType = pick(kPufforaTypeCount);
        p.centerMode = pick(kPufforaCenterCount);
        p.radius = real(-50, 250);
        p.factor = real(-80, 150);
        // Jitter is zero for about half the blocks. The pull-backs are nonzero for about one block
        // in three.
        p.jitter = pick(2) ? real(-20, 20) : 0;
        p.interpolateAnchors = pick(3) ? 0 : real(-100, 200);
        p.interpolateHandles = pick(3) ? 0 : real(-100, 200);
        p.repeatCount = pick(4);
        p.repeatScaling = real(20, 130);
        p.reverse = pick(2);
        p.fixedDirectionPoints = pick(2);
        p.directionPointsFollowCenter = pick(3) == 0;
        p.pointsRandom = pick(2);
        p.settingsPerPathRandom = pick(3) == 0;
        // The lambda captures `p` by value, because `p` is replaced on the next iteration.
        check({"block " + std::to_string(i), [p](PufforaParams& q) { q = p; }},
              static_cast<std::uint64_t>(100 + i));
    }
}

// ---------------------------------------------------------------------------------------
// Named results

TEST_F(PufforaEngineTest, DefaultsMoveEveryPointThirtyPercentTowardsTheRadius) {
    // Every point is checked, handles included: it must end at the defaults' distance and on the
    // same ray from the bounds centre. A distance of 40 becomes 40 + 0.3·60 = 58.
    const ArtId a = addPath(wave(5, {10, 10}));
    open();
    ASSERT_EQ(preview(), kQvNoErr);
    const Rect b = *original.bounds(a);
    const Point c{b.left + (b.right - b.left) / 2, b.bottom + (b.top - b.bottom) / 2};
    const auto& was = original.find(a)->segments;
    const auto& now = host->segments(a);
    for (std::size_t j = 0; j < was.size(); ++j) {
        const Point before[3] = {was[j].p, was[j].in, was[j].out};
        const Point after[3] = {now[j].p, now[j].in, now[j].out};
        for (int i = 0; i < 3; ++i) {
            const double d0 = dist(c, before[i]);
            EXPECT_NEAR(dist(c, after[i]), d0 + 0.3 * (100 - d0), 1e-3) << j << "/" << i;
            EXPECT_NEAR(angleOf(c, after[i]), angleOf(c, before[i]), 1e-4) << "same ray";
        }
    }
}

// The path is symmetric about the origin, so its bounds centre is (0,0), and the second segment's
// anchor lies 50 along the positive horizontal. Its new h coordinate is therefore its new distance
// from the centre.
TEST_F(PufforaEngineTest, RepeatsScaleEveryPassFromTheFirst) {
    // A point on the horizontal through the centre at distance 50 (the path is symmetric).
    const std::vector<Segment> line = {{{-50, 0}, {-50, 0}, {-50, 0}, true},
                                       {{50, 0}, {50, 0}, {50, 0}, true},
                                       {{0, 10}, {0, 10}, {0, 10}, true},
                                       {{0, -10}, {0, -10}, {0, -10}, true}};
    struct Case {
        int32_t count;
        float scaling;
        double want;
    };
    double three = 50;
    // Three passes at full scaling: 50 goes to 65, then 75.5, then 82.85.
    for (int i = 0; i < 3; ++i) three += 0.3 * (100 - three);
    double halves = 50, f = 0.3;
    // Halving per pass, with the first pass already halved: factors 0.15, 0.075 and 0.0375 take 50
    // to 57.5, 60.6875 and about 62.16.
    for (int i = 0; i < 3; ++i) f *= 0.5, halves += f * (100 - halves);
    // Zero scaling zeroes `S` on the first pass, so the point stays at 50.
    const Case cases[] = {{0, 100, 65}, {2, 100, three}, {2, 50, halves}, {0, 0, 50}};
    for (const Case& c : cases) {
        // Labels each case by count·1000 + scaling, so {2, 50} shows as 2050.
        SCOPED_TRACE(c.count * 1000 + c.scaling);
        fresh();
        const ArtId a = addPath(line);
        open();
        params.repeatCount = c.count;
        params.repeatScaling = c.scaling;
        ASSERT_EQ(preview(), kQvNoErr);
        EXPECT_NEAR(host->segments(a)[1].p.h, c.want, 1e-3);
    }
}

TEST_F(PufforaEngineTest, DirectionCenterPutsEveryDirectionPointOnTheCentre) {
    const ArtId a = addPath(wave(5, {10, 10}));
    open();
    // The test expects preset 8 to put every direction point on the bounds centre, even with fixed
    // points switched on afterwards.
    pufforaApplyPreset(&params, 8);
    params.fixedDirectionPoints = 1;  // follow the centre wins
    ASSERT_EQ(preview(), kQvNoErr);
    const Rect b = *original.bounds(a);
    const Point c{b.left + (b.right - b.left) / 2, b.bottom + (b.top - b.bottom) / 2};
    for (const Segment& s : host->segments(a)) {
        EXPECT_NEAR(s.in.h, c.h, 1e-3);
        EXPECT_NEAR(s.in.v, c.v, 1e-3);
        EXPECT_NEAR(s.out.h, c.h, 1e-3);
        EXPECT_NEAR(s.out.v, c.v, 1e-3);
    }
}

TEST_F(PufforaEngineTest, FullPullBackGivesTheOriginalPointsBack) {
    const ArtId a = addPath(wave(5, {10, 10}));
    open();
    // Full pull-back for both anchors and handles must give back the original points exactly, even
    // with jitter and the handle doubling of type 9 in effect.
    params.interpolateAnchors = 100;
    params.interpolateHandles = 100;
    params.jitter = 15;
    params.distortionType = 9;
    ASSERT_EQ(preview(), kQvNoErr);
    expectSegments(a, original.find(a)->segments);
}

TEST_F(PufforaEngineTest, ZeroFactorOrRadiusLeavesThePathButStillMakesTheOverlay) {
    for (int which = 0; which < 2; ++which) {
        fresh();
        const ArtId a = addPath(wave(4, {10, 10}));
        open();
        (which == 0 ? params.factor : params.radius) = 0;
        params.overlayWidth = 10;
        ASSERT_EQ(preview(), kQvNoErr);
        EXPECT_EQ(host->segments(a), original.find(a)->segments);
        EXPECT_EQ(host->drawsTaken(), 0);
        // The overlay copy is made even though nothing is distorted. It is the frontmost art and
        // keeps the original segments.
        const ArtId copy = frontArt(1)[0];
        EXPECT_NE(copy, a);
        EXPECT_EQ(host->segments(copy), original.find(a)->segments);
    }
}

TEST_F(PufforaEngineTest, CompoundPathsAreDistortedMemberByMemberAboutTheirOwnCentres) {
    std::vector<ArtId> members;
    const ArtId compound = addCompound({wave(4, {10, 10}), wave(5, {200, 150})}, &members);
    // The second member is selected by itself too; it must not be distorted twice.
    host->document().modify(members[1]).selected = true;
    const ArtId alone = addPath(wave(3, {300, 40}));
    open();
    // Because the centres matter here, each member must be measured about its own bounds centre
    // and not the compound's.
    params.distortionKind = 6;  // negative distances: the guard never applies, centres matter
    Draws d{host->upcomingDraws(200)};
    host->resetCounts();
    ASSERT_EQ(preview(), kQvNoErr);
    // The union spans the compound and the lone path, not the members one by one.
    const RunContext run = context({compound, alone});
    const Work w = workOf(params);
    // The walk takes the last entry first: the lone path, then the compound's members.
    std::vector<Segment> want = modelPath(original.find(alone)->segments, *original.bounds(alone),
                                          false, params, w, run, d);
    expectSegments(alone, want);
    for (ArtId m : members) {
        SCOPED_TRACE(m);
        // Members take the guard of 1, and consume draws in child order after the lone path's.
        want = modelPath(original.find(m)->segments, *original.bounds(m), true, params, w, run, d);
        expectSegments(m, want);
    }
    EXPECT_EQ(static_cast<std::size_t>(host->drawsTaken()), d.used);
}

TEST_F(PufforaEngineTest, TheZeroGuardIsOneForAMemberAndAHundredthForAPath) {
    // " Inner distortion" measures direction points at distance 1; with " Match distortion"
    // an anchor on the centre measures 0 and its direction points too.
    const std::vector<Segment> onCentre = {{{0, 0}, {3, 4}, {-6, 8}, false},
                                           {{-10, -10}, {-10, -10}, {-10, -10}, true},
                                           {{10, 10}, {10, 10}, {10, 10}, true}};
    // The path's bounds run from −10 to 10 on both axes, so the first anchor sits exactly on the
    // centre. Its anchor offset is zero, so it stays at 0 whatever the ratio.
    for (bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "path");
        fresh();
        std::vector<ArtId> ids;
        const ArtId art = member ? addCompound({onCentre}, &ids) : addPath(onCentre);
        const ArtId path = member ? ids[0] : art;
        open();
        params.distortionKind = 10;
        ASSERT_EQ(preview(), kQvNoErr);
        // da = db = 0.5·0 → guard g; offset = (X − c)·(g + (100 − g)·0.3)/g.
        const double g = member ? 1.0 : 0.01;
        // For a path, with g 0.01, the ratio is (0.01 + 29.997)/0.01 ≈ 3000.7. For a member, with
        // g 1, it is 30.7. The tolerance scales with the ratio.
        const double ratio = (g + (100 - g) * 0.3) / g;
        const Segment& s = host->segments(path)[0];
        EXPECT_NEAR(s.p.h, 0, 1e-4);
        EXPECT_NEAR(s.in.h, 3 * ratio, 1e-2 * ratio);
        EXPECT_NEAR(s.out.v, 8 * ratio, 1e-2 * ratio);
    }
}

TEST_F(PufforaEngineTest, CircularDistortionOnAFlatPathLeavesTheDistancesAsMeasured) {
    const std::vector<Segment> flat = {{{0, 5}, {0, 5}, {0, 5}, true},
                                       {{40, 5}, {40, 5}, {40, 5}, true}};
    const ArtId a = addPath(flat);
    open();
    // Kind 5 multiplies by the aspect ratio. This path's top equals its bottom, so the aspect
    // ratio falls back to 1 instead of dividing by zero.
    params.distortionKind = 5;
    ASSERT_EQ(preview(), kQvNoErr);
    // Centre (20, 5); distance 20 moves to 20 + 0.3·80 = 44.
    EXPECT_NEAR(host->segments(a)[1].p.h, 20 + 44, 1e-3);
    // The first anchor lies on the other side of the centre, so it ends at 20 − 44 = −24.
    EXPECT_NEAR(host->segments(a)[0].p.h, 20 - 44, 1e-3);
}

// ---------------------------------------------------------------------------------------
// Overlay copies

TEST_F(PufforaEngineTest, SketchPresetsLeaveStrokedCopiesAboveAllArt) {
    struct Case {
        int32_t preset;
        double width;
        bool randomColour;
    };
    // Preset 6 is expected to draw the copies 1.2 wide in white, and preset 7 2.4 wide in a random
    // colour.
    for (const Case& c : {Case{6, 1.2, false}, Case{7, 2.4, true}}) {
        SCOPED_TRACE(c.preset);
        fresh(9);
        const ArtId a = addPath(wave(4, {10, 10}));
        const ArtId b = addPath(wave(3, {100, 60}));
        open();
        pufforaApplyPreset(&params, c.preset);
        // Set after the preset so that the preset cannot replace it.
        params.userCenterH = 140;
        Draws d{host->upcomingDraws(400)};
        host->resetCounts();
        ASSERT_EQ(preview(), kQvNoErr);
        const RunContext run = context({a, b});
        const Work w = workOf(params);
        // b first (its copy made first), then a, whose copy ends up frontmost.
        const std::vector<ArtId> copies = frontArt(2);
        // `frontArt` lists the newest first, so a's copy is at index 0 and b's at index 1. That is
        // why the copy for path i is looked up at 1 − i.
        const ArtId order[2] = {b, a};
        for (int i = 0; i < 2; ++i) {
            const ArtId path = order[i];
            const ArtId copy = copies[1 - static_cast<std::size_t>(i)];
            SCOPED_TRACE(path);
            expectSegments(path, modelPath(original.find(path)->segments, *original.bounds(path),
                                           false, params, w, run, d));
            // The sketch: σ·r·12 added to each of the six coordinates, in order.
            std::vector<Segment> sketched = original.find(path)->segments;
            for (Segment& s : sketched)
                for (double* x : {&s.p.h, &s.p.v, &s.in.h, &s.in.v, &s.out.h, &s.out.v}) {
                    const double sign = d.sign();
                    *x += sign * d.next() * 12;
                }
            expectSegments(copy, sketched);
            const qv::doc::Style& st = host->document().find(copy)->style;
            EXPECT_TRUE(st.strokePaint);
            EXPECT_FALSE(st.fillPaint);
            EXPECT_NEAR(st.strokeWidth, c.width, 1e-6);
            ASSERT_EQ(st.stroke.kind, 1);
            if (c.randomColour) {
                // A random colour takes three draws, one for each of the first three components,
                // after the sketch.
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(st.stroke.c[k], d.next(), 1e-6);
                EXPECT_NEAR(st.stroke.c[3], 0.1, 1e-6) << "the black ink stays";
            } else {
                // Without a random colour, all four components are 1.
                for (int k = 0; k < 4; ++k) EXPECT_EQ(st.stroke.c[k], 1.0);
            }
        }
        EXPECT_EQ(static_cast<std::size_t>(host->drawsTaken()), d.used);
    }
}

TEST_F(PufforaEngineTest, ColourRulesOnTheOverlayCopy) {
    struct Case {
        int32_t mode;
        int16_t kind;  // the path's stroke colour kind
        std::function<void(qv::doc::Color&, double& opacity, Draws&)> want;
    };
    // Black by colour kind: kind 1 sets all four components to 1, kind 5 zeroes the first three,
    // and kind 0 sets the first to 1. Any other kind is left as it is.
    auto black = [](qv::doc::Color& c) {
        if (c.kind == 1) c.c = {1, 1, 1, 1};
        if (c.kind == 5) c.c[0] = c.c[1] = c.c[2] = 0;
        if (c.kind == 0) c.c[0] = 1;
    };
    // Each case pairs a colour mode with the path's stroke kind, and gives the expected colour and
    // opacity. Draws are taken inside each expectation in the order the engine takes them.
    const std::vector<Case> cases = {
        {0, 5, [&](qv::doc::Color& c, double&, Draws&) { black(c); }},
        {0, 0, [&](qv::doc::Color& c, double&, Draws&) { black(c); }},
        {0, 3, [](qv::doc::Color&, double&, Draws&) {}},
        {1, 1, [](qv::doc::Color&, double&, Draws&) {}},
        {2, 0, [](qv::doc::Color& c, double&, Draws& d) { c.c[0] = d.next(); }},
        {4, 1,
         [](qv::doc::Color& c, double&, Draws&) {
             for (double& x : c.c) x *= 0.8;
         }},
        {5, 5,
         [](qv::doc::Color& c, double&, Draws& d) {
             // One draw decides whether the first three components darken to 80%.
             if (d.next() > 0.5) c.c[0] *= 0.8, c.c[1] *= 0.8, c.c[2] *= 0.8;
         }},
        {6, 5,
         [&](qv::doc::Color& c, double&, Draws& d) {
             // A draw above 0.5 gives black. Otherwise three more draws give the colour.
             if (d.next() > 0.5) {
                 black(c);
                 return;
             }
             for (int k = 0; k < 3; ++k) c.c[k] = d.next();
         }},
        {7, 1, [&](qv::doc::Color& c, double&, Draws&) { black(c); }},  // no sketch
        {8, 1,
         [&](qv::doc::Color& c, double& o, Draws& d) {
             // The opacity draw comes before any colour change.
             o = d.next();
             black(c);
         }},
        {9, 5,
         [](qv::doc::Color& c, double& o, Draws& d) {
             o = d.next();
             for (int k = 0; k < 3; ++k) c.c[k] = d.next();
         }},
        {10, 1, [](qv::doc::Color&, double& o, Draws&) { o = 0.8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 100 + c.kind);
        // A different seed per mode, so each mode sees different draws.
        fresh(c.mode + 31);
        const ArtId a = addPath(wave(3, {10, 10}));
        host->document().modify(a).style.stroke = {c.kind, {0.5, 0.25, 0.75, 0.1}, {}};
        open();
        params.overlayWidth = 5;
        params.colorMode = c.mode;
        // With factor 0 the model takes no draws, so every draw the host counts belongs to the
        // colour rule.
        params.factor = 0;  // no distortion draws before the colour's
        Draws d{host->upcomingDraws(20)};
        host->resetCounts();
        ASSERT_EQ(preview(), kQvNoErr);
        qv::doc::Color want = original.find(a)->style.stroke;
        double opacity = 1;
        c.want(want, opacity, d);
        const qv::doc::Art& copy = *host->document().find(frontArt(1)[0]);
        EXPECT_EQ(copy.style.stroke.kind, want.kind);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(copy.style.stroke.c[k], want.c[k], 1e-6) << k;
        EXPECT_NEAR(copy.opacity, opacity, 1e-6);
        // An overlay width of 5 gives a stroke width of 0.5.
        EXPECT_NEAR(copy.style.strokeWidth, 0.5, 1e-6);
        EXPECT_EQ(static_cast<std::size_t>(host->drawsTaken()), d.used);
    }
}

TEST_F(PufforaEngineTest, ShiftColourComesFromTheLastSegmentsSketch) {
    // The colour as the filter gives it to the host (which keeps components in 0 .. 1).
    std::vector<QvColor> written;
    // Records every colour written through the path-style call. Exactly one write is expected, for
    // the single copy.
    host->observe(&QvPathStyleSuite::SetPathStyle,
                  [&written](QvErr, QvArtHandle, const QvPathStyle* style) {
                      written.push_back(style->stroke.color);
                  });
    addPath(wave(3, {10, 10}));
    open();
    params.overlayWidth = 5;
    params.sketchWidth = 4;
    params.colorMode = 7;
    params.factor = 0;
    Draws d{host->upcomingDraws(40)};
    ASSERT_EQ(preview(), kQvNoErr);
    double shift[6] = {};
    // The `shift` array is rewritten for each of the three segments, so it ends holding only the
    // last segment's six sketch offsets, in the order p.h, p.v, in.h, in.v, out.h, out.v.
    for (int s = 0; s < 3; ++s)
        for (double& x : shift) {
            const double sign = d.sign();
            x = sign * d.next() * 4;
        }
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].kind, kQvProcessColor);
    // Dividing by the sketch width of 4 takes the offsets back to a factor in [−1, 1] of a draw.
    // The components come from the last segment's out.v, p.v and in.h, in that order.
    EXPECT_NEAR(written[0].c[0], shift[5] / 4, 1e-5);
    EXPECT_NEAR(written[0].c[1], shift[1] / 4, 1e-5);
    EXPECT_NEAR(written[0].c[2], shift[2] / 4, 1e-5);
    EXPECT_NEAR(written[0].c[3], 0.1, 1e-6) << "the black ink stays";
}

// Lists with fewer than three swatches leave the copy's colour as it was.
TEST_F(PufforaEngineTest, SwatchRuleStaysInsideTheList) {
    struct Case {
        std::size_t swatches;
        bool changes;
    };
    for (const Case& c : {Case{6, true}, Case{3, true}, Case{2, false}, Case{0, false}}) {
        SCOPED_TRACE(c.swatches);
        fresh(4);
        host->document().swatches.clear();
        // Each swatch's first component differs, so the chosen index can be told apart.
        for (std::size_t i = 0; i < c.swatches; ++i)
            host->document().swatches.push_back(
                {"s" + std::to_string(i), {5, {0.1 * static_cast<double>(i), 0.5, 0.5, 0}, {}}});
        const ArtId a = addPath(wave(3, {10, 10}));
        open();
        params.overlayWidth = 5;
        params.colorMode = 3;
        params.factor = 0;
        // With factor 0, the swatch pick takes the run's first draw.
        const float r = host->upcomingDraws(1)[0];
        ASSERT_EQ(preview(), kQvNoErr);
        const qv::doc::Color& got = host->document().find(frontArt(1)[0])->style.stroke;
        if (!c.changes) {
            EXPECT_EQ(got.kind, original.find(a)->style.stroke.kind);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got.c[k], original.find(a)->style.stroke.c[k], 1e-6) << k;
            continue;
        }
        const int count = static_cast<int>(c.swatches);
        // The index is ⌊r·count⌋ + 1, clamped to [2, count − 1]. With count 6 and r 0.7 that is 5.
        // With count 3 it is always 2.
        int n = static_cast<int>(r * static_cast<float>(count)) + 1;
        n = std::min(std::max(n, 2), count - 1);
        const qv::doc::Color& swatch = host->document().swatches[static_cast<std::size_t>(n)].color;
        EXPECT_EQ(got.kind, swatch.kind);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got.c[k], swatch.c[k], 1e-6) << k;
    }
}

// ---------------------------------------------------------------------------------------
// Warp, symbols, the preview cycle

TEST_F(PufforaEngineTest, WarpAndSymbolizeOncePerSelectedArt) {
    std::vector<ArtId> members;
    addCompound({wave(3, {10, 10}), wave(3, {60, 10})}, &members);
    addPath(wave(3, {200, 10}));
    open();
    params.warpRandom = 1;
    params.symbolize = 1;
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->calls(&QvEnvelopeSuite::MakeEnvelope), 2);
    EXPECT_EQ(host->calls(&QvSymbolSuite::NewSymbolFromArt), 2);
    EXPECT_EQ(host->document().symbols.size(), 2u);
}

TEST_F(PufforaEngineTest, FinalRunAfterACurrentPreviewKeepsItAndCancelRestores) {
    const ArtId a = addPath(wave(5, {10, 10}));
    open();
    params.jitter = 5;
    ASSERT_EQ(preview(), kQvNoErr);
    // A second preview with a different factor replaces the first. The final run must keep this
    // second result.
    params.factor = 55;
    ASSERT_EQ(preview(), kQvNoErr);
    const qv::doc::Document previewed = host->document();
    const int draws = host->drawsTaken();
    ASSERT_EQ(finalRun(), kQvNoErr);
    EXPECT_TRUE(host->document().sameContent(previewed));
    // No further draws are taken: the final run keeps the current preview rather than recomputing
    // it.
    EXPECT_EQ(host->drawsTaken(), draws) << "the final run computes nothing";
    EXPECT_EQ(params.previewCurrent, 0);
    EXPECT_TRUE(released());
    // `open` began the change, so reverting brings the path back to the snapshot.
    host->document().revert();
    EXPECT_EQ(host->segments(a), original.find(a)->segments);
}

TEST_F(PufforaEngineTest, FinalRunWithoutAPreviewDistortsOnceAndReleases) {
    const ArtId a = addPath(wave(4, {10, 10}));
    open();
    // With no current preview, the final run must compute. It distorts once, with no redraw call.
    params.previewCurrent = 0;
    ASSERT_EQ(finalRun(), kQvNoErr);
    EXPECT_TRUE(released());
    EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 0);
    const Rect b = *original.bounds(a);
    const Point c{b.left + (b.right - b.left) / 2, b.bottom + (b.top - b.bottom) / 2};
    const double d0 = dist(c, original.find(a)->segments[0].p);
    EXPECT_NEAR(dist(c, host->segments(a)[0].p), d0 + 0.3 * (100 - d0), 1e-3) << "one pass";
}

TEST_F(PufforaEngineTest, MemoryRunningOutStopsTheRunWithItsCode) {
    // The run's requests: the list of the entries' bounds, then the segment buffer.
    for (int request : {1, 2}) {
        SCOPED_TRACE(request);
        fresh();
        const ArtId a = addPath(wave(4, {10, 10}));
        open();
        host->runOutOfMemoryAt(request);
        EXPECT_EQ(preview(), -108);
        EXPECT_TRUE(released());
        EXPECT_EQ(host->segments(a), original.find(a)->segments);
    }
}

TEST_F(PufforaEngineTest, NothingSelectedRunsEmpty) {
    // The path is added unselected, so the gather finds nothing. The preview still succeeds with
    // one redraw and no change to the document.
    host->addPath(wave(3, {10, 10}), {.selected = false});
    open();
    EXPECT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 1);
    EXPECT_TRUE(host->document().sameContent(original));
}

// ---------------------------------------------------------------------------------------
// Failures

TEST_F(PufforaEngineTest, AFailingHostCallStopsTheRunAndReleasesTheList) {
    struct Case {
        const char* name;
        std::function<void(TestHost&, QvErr)> fail;
        std::function<void(PufforaParams&)> set;
        // The compound is added last, so the walk reaches it first.
        bool lastChanged;  // the path the walk takes first is distorted before the failure
    };
    const std::vector<Case> cases = {
        {"UndoChanges", [](TestHost& h, QvErr e) { h.fail(&QvUndoSuite::UndoChanges, e); },
         [](PufforaParams&) {}, false},
        {"GetArtBounds, union box",
         [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::GetArtBounds, e); }, [](PufforaParams&) {},
         false},
        {"GetDocumentSetup",
         [](TestHost& h, QvErr e) { h.fail(&QvDocumentSuite::GetDocumentSetup, e); },
         [](PufforaParams&) {}, false},
        {"GetArtBounds, the second member's centre",
         [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::GetArtBounds, e, When::after(3)); },
         [](PufforaParams&) {}, true},
        {"GetPathSegmentCount, second pass",
         [](TestHost& h, QvErr e) { h.fail(&QvPathSuite::GetPathSegmentCount, e, When::nth(2)); },
         [](PufforaParams& p) { p.repeatCount = 1; }, true},
        {"SetPathSegments", [](TestHost& h, QvErr e) { h.fail(&QvPathSuite::SetPathSegments, e); },
         [](PufforaParams&) {}, false},
        {"DuplicateArt, overlay",
         [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::DuplicateArt, e); },
         [](PufforaParams& p) { p.overlayWidth = 10; }, false},
        {"MakeEnvelope", [](TestHost& h, QvErr e) { h.fail(&QvEnvelopeSuite::MakeEnvelope, e); },
         [](PufforaParams& p) { p.warpRandom = 1; }, true},
        {"NewSymbolFromArt",
         [](TestHost& h, QvErr e) { h.fail(&QvSymbolSuite::NewSymbolFromArt, e); },
         [](PufforaParams& p) { p.symbolize = 1; }, true},
        {"GetArtFirstChild", [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::GetArtFirstChild, e); },
         [](PufforaParams&) {}, false},
    };
    // The same code is used for every case, so the test can check that the preview passes the
    // host's code through unchanged.
    const QvErr code = kQvLockedErr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const ArtId first = addPath(wave(4, {10, 10}));
        const ArtId compound = addCompound({wave(3, {100, 100}), wave(3, {140, 100})});
        open();
        c.set(params);
        c.fail(*host, code);
        EXPECT_EQ(preview(), code);
        EXPECT_TRUE(released());
        // No redraw is expected after a failure.
        EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 0);
        const ArtId member = host->document().find(compound)->children[0];
        EXPECT_EQ(host->segments(member) != original.find(member)->segments, c.lastChanged)
            << "what the run wrote before the failure stays";
        // The standalone path is walked last, so no failure leaves it changed.
        EXPECT_EQ(host->segments(first), original.find(first)->segments);
    }
}

TEST_F(PufforaEngineTest, AMissingSuiteIsRefusedBeforeAnythingChanges) {
    struct Case {
        const char* suite;
        std::function<void(PufforaParams&)> set;
    };
    const std::vector<Case> cases = {
        {kQvRealMathSuite, [](PufforaParams&) {}},
        {kQvPathSuite, [](PufforaParams&) {}},
        {kQvRandomSuite, [](PufforaParams&) {}},
        {kQvDocumentSuite, [](PufforaParams&) {}},
        {kQvPathStyleSuite, [](PufforaParams& p) { p.overlayWidth = 3; }},
        {kQvBlendStyleSuite, [](PufforaParams& p) { p.overlayWidth = 3; }},
        {kQvSwatchListSuite, [](PufforaParams& p) { p.overlayWidth = 3; }},
        {kQvEnvelopeSuite, [](PufforaParams& p) { p.warpRandom = 1; }},
        {kQvSymbolSuite, [](PufforaParams& p) { p.symbolize = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suite);
        fresh();
        addPath(wave(3, {10, 10}));
        open();
        c.set(params);
        // Each suite is removed only in a case that turns on a setting using it, apart from the
        // suites the defaults already need.
        host->removeSuite(c.suite);
        EXPECT_EQ(preview(), kQvSuiteNotFoundErr);
        EXPECT_TRUE(released());
        // A missing suite is refused before any write, so the document matches the snapshot.
        EXPECT_TRUE(host->document().sameContent(original));
    }
    // Suites the settings do not use may be missing.
    fresh();
    const ArtId a = addPath(wave(3, {10, 10}));
    open();
    // With default settings, the suites used only for the overlay, warp and symbols can be
    // missing, and the distortion still runs.
    for (const char* name : {kQvEnvelopeSuite, kQvSymbolSuite, kQvSwatchListSuite,
                             kQvBlendStyleSuite, kQvPathStyleSuite})
        host->removeSuite(name);
    EXPECT_EQ(preview(), kQvNoErr);
    EXPECT_NE(host->segments(a), original.find(a)->segments);
}

}  // namespace
