// The anchor-point engine on the host's own services and document, through the test host:
// paths built in the document, the session's random generator seeded, failures made in
// chosen host calls and suites made missing.
//
// The engine reaches the host only through the shell's suite pointers and the shell's
// selection list and run steps; the filter record is the deliverable's own. Each message of
// a test is one call of the engine inside a plug-in message; the document transaction
// opened by open() is the filter invocation the previews belong to (the host's undo goes
// back to its start).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine.h"
#include "filter.h"
#include "globals.h"
#include "params.h"
#include "shell/selection.h"
#include "svg/svg.h"
#include "test_host.h"

namespace {

using qv::doc::ArtId;
using qv::doc::Point;
using qv::doc::Segment;
using qv::testhost::describe;
using qv::testhost::TestHost;
using qv::testhost::TestHostOptions;
using qv::testhost::When;

// The block as a new filter gets it.
AngulonParams defaultParams() {
    // Value-initialised first, so any field that angulonFillDefaults leaves alone is zero rather
    // than indeterminate.
    AngulonParams p{};
    angulonFillDefaults(&p);
    return p;
}

// A wavy open path: every anchor has distinct in and out offsets, some are corners.
std::vector<Segment> wave(int anchors, double originH = 0) {
    std::vector<Segment> segs;
    for (int j = 0; j < anchors; ++j) {
        Segment s;
        // Anchors alternate between heights of -2 and 6, ten units apart. For j = 2 the anchor is
        // (20, -2), the in handle is (15, 0) and the out handle is (24, -1.5); it is smooth,
        // because only j = 0, 3, 6 and so on are corners.
        s.p = {originH + 10.0 * j, (j % 2) ? 6.0 : -2.0};
        s.in = s.p + Point{-3.0 - j, 2.0};
        s.out = s.p + Point{4.0, -1.5 + j};
        s.corner = j % 3 == 0;
        segs.push_back(s);
    }
    return segs;
}

// The sign a draw gives: −1 above 0.5, else +1.
float signOf(float draw) {
    // This mirrors the engine's sign rule, so expected values can be rebuilt from the raw draws
    // the host reveals in advance.
    return draw > 0.5f ? -1.0f : 1.0f;
}

// Where a draw leads a "Points [R]" segment: 'W' written (at most 0.5), 'K' kept.
std::string writeDraws(const std::vector<float>& draws) {
    std::string pattern;
    // For example, the draws 0.7 and 0.3 give "KW": the first segment is kept and the second is
    // written.
    for (float d : draws) pattern += d > 0.5f ? 'K' : 'W';
    return pattern;
}

// The engine of the deliverable, its selection list and the document of one invocation.
class AngulonEngineTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    void TearDown() override { finish(); }

    // A new host and document for the next case of a table.
    void fresh() {
        // Finishing first gives the previous host's selection back and checks it for leaks before
        // the host is replaced, so each table case starts with no live handles.
        finish();
        host = std::make_unique<TestHost>();
        // Only the operations registered here are counted, so every host->calls assertion below
        // depends on its operation appearing in this list.
        host->count(&QvUndoSuite::UndoChanges);
        host->count(&QvDocumentSuite::RedrawDocument);
        host->count(&QvMatchingArtSuite::GetMatchingArt);
        host->count(&QvRealMathSuite::DegreeToRadian);
        host->count(&QvPathSuite::GetPathSegmentCount);
        host->count(&QvPathSuite::GetPathSegments);
        host->count(&QvPathSuite::SetPathSegments);
        host->count(&QvArtSuite::GetArtBounds);
        host->count(&QvPathStyleSuite::GetPathStyle);
        host->count(&QvPathStyleSuite::SetPathStyle);
        host->count(&QvEnvelopeSuite::MakeEnvelope);
        // The observers store ArtIds rather than handles, so the records can still be compared
        // after the call has returned.
        host->observe(
            &QvTransformArtSuite::TransformArt,
            [this](QvErr, QvArtHandle art, const QvRealMatrix* m, QvReal lineScale, int32_t flags) {
                transforms.push_back({qv::host::artIdOf(art), *m, lineScale, flags});
            });
        host->observe(
            &QvArtSuite::DuplicateArt, [this](QvErr result, QvArtHandle art, int16_t order,
                                              QvArtHandle prep, QvArtHandle* copy) {
                // Only successful duplications are recorded, which is why the failure cases can
                // leave these vectors shorter than the number of paths.
                if (result == kQvNoErr)
                    duplicates.push_back({qv::host::artIdOf(art), order, qv::host::artIdOf(prep),
                                          qv::host::artIdOf(*copy)});
            });
        host->observe(
            &QvEnvelopeSuite::MakeEnvelope,
            [this](QvErr result, QvArtHandle* arts, int32_t n, QvArtHandle shape,
                   const QvEnvelopeOptions* options, QvArtHandle* envelope) {
                // The engine envelopes one art at a time; any other count fails here, inside the
                // host call.
                EXPECT_EQ(n, 1);
                if (result == kQvNoErr)
                    envelopes.push_back({qv::host::artIdOf(arts[0]), qv::host::artIdOf(shape),
                                         *options, qv::host::artIdOf(*envelope)});
            });
        host->observe(
            &QvEnvelopeSuite::SetEnvelopeWarp,
            [this](QvErr result, QvArtHandle envelope, int16_t style, QvReal bend, QvReal h,
                   QvReal v, QvBool8 rotate90) {
                if (result == kQvNoErr)
                    warps.push_back({qv::host::artIdOf(envelope), style, bend, h, v, rotate90});
            });
        // fresh() runs again for each case of a table, so records left from the previous case must
        // not count towards the next one.
        transforms.clear();
        duplicates.clear();
        envelopes.clear();
        warps.clear();
        params = defaultParams();
    }
    void finish() {
        if (!host) return;
        // The selection is released first so that the handle count that follows reflects a leak by
        // the engine, not the test's own open list.
        host->releaseSelection();
        EXPECT_EQ(host->services().liveHandleCount(), 0u) << "selection handle leaked";
        host.reset();
    }

    ArtId addPath(std::vector<Segment> segs) { return host->addPath(segs); }
    // The invocation begins (the state the host's undo returns to).
    void begin() {
        host->document().begin();
        // This snapshot is the baseline for transformedMask, originalSegs and the expected
        // segments. Any path added after begin() has no entry in it.
        original = host->document();
    }
    // ... and the dialog gathers the list.
    void open() {
        begin();
        // Gathering runs inside a host message, the way the dialog would do it, so the suites are
        // held during the call and the list outlives it.
        ASSERT_EQ(host->run([] { return selectionGather(); }), kQvNoErr);
    }
    QvErr preview() { return host->preview(&params); }
    QvErr finalRun() { return host->finalRun(&params); }
    const std::vector<Segment>& segs(ArtId art) { return host->segments(art); }
    const std::vector<Segment>& originalSegs(ArtId art) const {
        return original.find(art)->segments;
    }
    bool released() const { return host->selectionReleased(); }
    // Calls of the host's segment and art operations since the counts were reset.
    int segmentCalls() {
        // The sum of these four counts is used to show that a final run on a current preview
        // neither read nor wrote any segment.
        return host->calls(&QvPathSuite::GetPathSegmentCount) +
               host->calls(&QvPathSuite::GetPathSegments) +
               host->calls(&QvPathSuite::SetPathSegments) + host->calls(&QvArtSuite::GetArtBounds);
    }
    // 'T' where the segment was transformed, '_' where it is as it was.
    std::string transformedMask(ArtId art) {
        const std::vector<Segment>& now = segs(art);
        const std::vector<Segment>& old = originalSegs(art);
        std::string mask;
        // The at() call throws if the path now has fewer segments than before, rather than reading
        // past its end.
        for (size_t j = 0; j < old.size(); ++j) mask += now.at(j) == old[j] ? '_' : 'T';
        return mask;
    }

    // The structs below are the observed arguments of host calls, with handles replaced by
    // document ids.
    struct Transform {
        ArtId art;
        QvRealMatrix matrix;
        QvReal lineScale;
        int32_t flags;
    };
    struct Duplicate {
        ArtId art;
        int16_t order;
        ArtId prep, copy;
    };
    struct Envelope {
        ArtId art, shape;
        QvEnvelopeOptions options;
        ArtId envelope;
    };
    struct Warp {
        ArtId envelope;
        int16_t style;
        QvReal bend, horizontal, vertical;
        QvBool8 rotate90;
    };

    // The recorded vectors below are filled by the observers installed in fresh() and emptied at
    // each fresh().
    std::unique_ptr<TestHost> host;
    qv::doc::Document original;
    AngulonParams params{};
    std::vector<Transform> transforms;
    std::vector<Duplicate> duplicates;
    std::vector<Envelope> envelopes;
    std::vector<Warp> warps;
};

// ---------------------------------------------------------------------------------------
// What happens to a segment

struct SegmentCase {
    const char* name;
    std::function<void(AngulonParams&)> set;
    std::function<Segment(const Segment&, const Point& centre)> expect;
};

TEST_F(AngulonEngineTest, TransformsEverySegmentAsTheSettingsSay) {
    // The expected offset of the cases that use a shift of (7, -3).
    const Point d{7, -3};
    const std::vector<SegmentCase> cases = {
        {"all amounts 0: handles onto the anchor", [](AngulonParams&) {},
         [](const Segment& o, const Point&) {
             // With every amount at 0 both handles collapse onto the anchor. For wave anchor 1 at
             // (10, 6), in and out both become (10, 6).
             return Segment{o.p, o.p, o.p, o.corner};
         }},
        {"interpolate 100 / 100: unchanged",
         [](AngulonParams& p) {
             // Full interpolation of both anchor and direction restores the original, so the
             // nonzero scales and shift set here must have no effect.
             p.interpolateAnchor = 100;
             p.interpolateDirection = 100;
             p.inScaleH = 300;
             p.outScaleV = -50;
             p.shiftH = 12;
         },
         [](const Segment& o, const Point&) { return o; }},
        {"interpolate direction 200, scales 0: handles twice as far",
         [](AngulonParams& p) { p.interpolateDirection = 200; },
         [](const Segment& o, const Point&) {
             // Anchor 0 sits at (0, -2) with its in offset at (-3, 2). Doubling that offset gives
             // an in handle at (-6, 2), and doubling the out offset (4, -1.5) gives (8, -5).
             return Segment{o.p, o.p + 2.0 * (o.in - o.p), o.p + 2.0 * (o.out - o.p), o.corner};
         }},
        {"link 2, out scale v 100: out kept, in mirrored",
         [](AngulonParams& p) {
             p.linkMode = 2;
             p.outScaleV = 100;
         },
         [](const Segment& o, const Point&) {
             // The in handle becomes the old in handle reflected through the anchor; the out
             // handle stays where it was.
             return Segment{o.p, o.p - (o.in - o.p), o.out, o.corner};
         }},
        {"link 1, out scale v 50: both handles halved",
         [](AngulonParams& p) {
             p.linkMode = 1;
             p.outScaleV = 50;
             p.inScaleH = 900;  // not used by this link
         },
         [](const Segment& o, const Point&) {
             // Under link 1 the single factor 0.5, taken from out scale v, shrinks both components
             // of both handles, and the in scale is ignored.
             return Segment{o.p, o.p + 0.5 * (o.in - o.p), o.p + 0.5 * (o.out - o.p), o.corner};
         }},
        {"link 3: the out scales for both handles",
         [](AngulonParams& p) {
             p.linkMode = 3;
             p.outScaleH = 200;
             p.outScaleV = 50;
         },
         [](const Segment& o, const Point&) {
             const Point i = o.in - o.p, u = o.out - o.p;
             // Horizontal offsets are doubled and vertical ones halved, for the in and the out
             // handle alike.
             return Segment{o.p, o.p + Point{2.0 * i.h, 0.5 * i.v},
                            o.p + Point{2.0 * u.h, 0.5 * u.v}, o.corner};
         }},
        {"link 0: each component its own scale",
         [](AngulonParams& p) {
             p.inScaleH = 100;
             p.inScaleV = -100;
             p.outScaleH = 300;
             p.outScaleV = 0;
         },
         [](const Segment& o, const Point&) {
             const Point i = o.in - o.p, u = o.out - o.p;
             // The in handle keeps its horizontal offset and flips its vertical one. The out
             // handle triples horizontally and flattens onto the anchor's height.
             return Segment{o.p, o.p + Point{i.h, -i.v}, o.p + Point{3.0 * u.h, 0.0}, o.corner};
         }},
        {"link 5: offsets kept, everything shifted",
         [](AngulonParams& p) {
             p.linkMode = 5;
             p.shiftH = 7;
             p.shiftV = -3;
         },
         [d](const Segment& o, const Point&) {
             return Segment{o.p + d, o.in + d, o.out + d, o.corner};
         }},
        {"shift with anchor blend 50: anchor half way, handles on the shifted anchor",
         [](AngulonParams& p) {
             p.shiftH = 7;
             p.shiftV = -3;
             p.interpolateAnchor = 50;
         },
         [d](const Segment& o, const Point&) {
             // The anchor moves only half of (7, -3), while the zero scales put both handles on
             // the fully shifted anchor.
             return Segment{o.p + 0.5 * d, o.p + d, o.p + d, o.corner};
         }},
        // The centre is that of the host's bounds of the path: its curves' extent.
        {"anchor centre: anchors at the path's centre plus the shift",
         [](AngulonParams& p) {
             p.anchorCenter = 1;
             p.linkMode = 5;
             p.shiftH = 7;
             p.shiftV = -3;
         },
         [d](const Segment& o, const Point& centre) {
             return Segment{centre + d, o.in + d, o.out + d, o.corner};
         }},
    };

    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Two paths of different lengths are used; the second is 100 units to the right, so it has
        // its own centre.
        const ArtId a = addPath(wave(6));
        const ArtId b = addPath(wave(3, 100));
        open();
        // The settings change after the list is gathered; the engine reads them only at preview
        // time.
        c.set(params);

        ASSERT_EQ(preview(), kQvNoErr);
        for (ArtId art : {a, b}) {
            const std::vector<Segment>& old = originalSegs(art);
            // The centre comes from the original document, that is from the bounds before the
            // preview moved anything.
            const Point centre = original.bounds(art)->center();
            ASSERT_EQ(segs(art).size(), old.size());
            for (size_t j = 0; j < old.size(); ++j) {
                const Segment want = c.expect(old[j], centre);
                EXPECT_TRUE(qv::doc::are_near(segs(art)[j], want, 1e-4))
                    << "segment " << j << "\n got  " << describe(segs(art)[j]) << "\n want "
                    << describe(want);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// The skip/run pattern

TEST_F(AngulonEngineTest, FollowsTheSkipRunPatternOnEveryPath) {
    struct Case {
        int32_t run, skip;
        const char* mask;
    };
    // {2, 3} gives two transformed and then three left alone. {0, 1} treats the first run as 1,
    // skips one segment, and then never ends its second run. A skip of 0 or below leaves nothing
    // out.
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
        const ArtId a = addPath(wave(10));
        const ArtId b = addPath(wave(10, 200));
        open();
        params.patternRun = c.run;
        params.patternSkip = c.skip;

        ASSERT_EQ(preview(), kQvNoErr);
        // The pattern starts afresh on each path.
        EXPECT_EQ(transformedMask(a), c.mask);
        EXPECT_EQ(transformedMask(b), c.mask);
    }
}

// "Points [R]": one draw per visited segment; the pattern counts unwritten segments too.
TEST_F(AngulonEngineTest, PointsRandomDrawsForEveryVisitedSegment) {
    const ArtId a = addPath(wave(7));
    open();
    params.pointsRandom = 1;
    params.patternRun = 2;
    params.patternSkip = 1;
    // Segments 0 1 | 2 skipped | 3 4 | 5 skipped | 6: five draws.
    host->seed(150);
    // Skipped segments take no draw. The draws K W W K W go to segments 0, 1, 3, 4 and 6, so only
    // 1, 3 and 6 are written, which gives "_T_T__T".
    ASSERT_EQ(writeDraws(host->upcomingDraws(5)), "KWWKW");

    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(transformedMask(a), "_T_T__T");
    EXPECT_EQ(host->drawsTaken(), 5);
}

// ---------------------------------------------------------------------------------------
// Random draws: order and placement

TEST_F(AngulonEngineTest, TakesEachDrawWhereItBelongs) {
    Segment s;
    s.p = {10, 20};
    s.in = {4, 23};
    s.out = {18, 15};
    s.corner = true;
    // Two identical segments, so any difference between them after the preview comes from the
    // draws alone.
    const ArtId a = addPath({s, s});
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
    // Per run: sOutH, sOutV, sInH, sInV, dH, dV. Per segment: sign and size for in.h, in.v,
    // out.h, out.v scales, then for the four shifts (a sign draw above 0.5 negates), then
    // the write draw: segment 0 is written, segment 1 is not, yet every factor was drawn.
    host->seed(1);
    // Six draws per run, then seventeen for each of the two segments.
    const std::vector<float> r = host->upcomingDraws(6 + 17 + 17);
    // r[22] (6 + 16) is segment 0's write draw and r[39] (6 + 17 + 16) is segment 1's. The seed is
    // checked to write the first and keep the second.
    ASSERT_LE(r[22], 0.5f);
    ASSERT_GT(r[39], 0.5f);

    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->drawsTaken(), 6 + 17 + 17);

    // Each run-level value is its amount divided by 100 and then scaled by a draw. An in scale h
    // of 100 gives 1·r[2]; a shift v of 16 gives 16·r[5].
    const float sOutH = 3.0f * r[0], sOutV = 4.0f * r[1], sInH = 1.0f * r[2], sInV = 2.0f * r[3],
                dH = 8.0f * r[4], dV = 16.0f * r[5];
    auto factor = [&r](int k) {
        // A factor takes its sign from draw k and its size from draw k + 1, so a sign draw of 0.8
        // followed by 0.3 gives -0.3.
        return signOf(r[static_cast<size_t>(k)]) * r[static_cast<size_t>(k) + 1];
    };
    const float fiH = factor(6), fiV = factor(8), foH = factor(10), foV = factor(12);
    const float fsIH = factor(14), fsIV = factor(16), fsOH = factor(18), fsOV = factor(20);
    Segment want;
    want.p = s.p + Point{dH, dV};
    // Each new handle is the shift times its shift factor, plus the old offset times the run scale
    // and the segment factor, all placed back on the old anchor.
    want.in = {dH * fsIH + (s.in.h - s.p.h) * sInH * fiH + s.p.h,
               dV * fsIV + (s.in.v - s.p.v) * sInV * fiV + s.p.v};
    want.out = {dH * fsOH + (s.out.h - s.p.h) * sOutH * foH + s.p.h,
                dV * fsOV + (s.out.v - s.p.v) * sOutV * foV + s.p.v};
    want.corner = true;
    EXPECT_TRUE(qv::doc::are_near(segs(a)[0], want, 1e-4)) << describe(segs(a)[0]) << "\n"
                                                           << describe(want);
    // Segment 1 spent all its seventeen draws, yet it comes back exactly as it was.
    EXPECT_EQ(segs(a)[1], s) << describe(segs(a)[1]);
}

TEST_F(AngulonEngineTest, DrawsPerSegmentFollowTheSwitches) {
    struct Case {
        const char* name;
        int32_t linkMode;
        QvBool32 maths, points;
        int drawsPerSegment;
    };
    // Each random factor is a sign and size pair. Eight factors make 16 draws; link 5 keeps
    // offsets and uses only the four shift factors, so 8; the points switch adds one write draw
    // per segment.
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
        params.linkMode = c.linkMode;
        params.mathsRandom = c.maths;
        params.pointsRandom = c.points;
        ASSERT_EQ(preview(), kQvNoErr);
        // The two paths have 4 + 5 = 9 segments, and no run-level draws are taken because
        // settingsRandom stays 0.
        EXPECT_EQ(host->drawsTaken(), 9 * c.drawsPerSegment);
    }
}

// Paths run from the last entry of the list to the first; blank entries (members of a
// selected compound path) are passed over.
TEST_F(AngulonEngineTest, WalksTheListFromTheLastEntry) {
    const ArtId first = addPath(wave(1));
    const ArtId blanked = addPath(wave(1, 25));
    const ArtId last = addPath(wave(1, 50));
    open();
    ASSERT_EQ(host->run([] {
        // Entry 1 of the gathered handle list is blanked inside a message, standing in for a
        // member of a selected compound path.
        static_cast<QvArtHandle*>(*gGlobals->selection)[1] = nullptr;
        return kQvNoErr;
    }),
              kQvNoErr);
    params.pointsRandom = 1;
    host->seed(6);
    // The last path draws K and is kept, the first draws W and is written, and the blank entry
    // takes no draw, so exactly two draws are taken.
    ASSERT_EQ(writeDraws(host->upcomingDraws(2)), "KW");  // the last entry draws first

    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(transformedMask(last), "_");
    EXPECT_EQ(transformedMask(first), "T");
    EXPECT_EQ(transformedMask(blanked), "_");
    EXPECT_EQ(host->drawsTaken(), 2);
}

// ---------------------------------------------------------------------------------------
// Rotation, even-odd, warp

TEST_F(AngulonEngineTest, RotatesEachPathAboutItsCentre) {
    // A closed square whose handles run along the horizontal: its curves' bounds are
    // symmetric about (5, 5).
    std::vector<Segment> square;
    for (Point q : {Point{0, 0}, Point{10, 0}, Point{10, 10}, Point{0, 10}})
        square.push_back({q, q + Point{-1, 0}, q + Point{1, 0}, false});
    // The square is added selected and closed, so it enters the gathered list and its bounds close
    // the shape.
    const ArtId a = host->addPath(square, {.selected = true, .closed = true});
    open();
    params.linkMode = 5;  // segments keep their shape
    params.rotate = 90;

    ASSERT_EQ(preview(), kQvNoErr);
    ASSERT_EQ(transforms.size(), 1u);
    // A single transform of the whole object, with line scale 1, rather than a segment rewrite.
    EXPECT_EQ(transforms[0].flags, kQvTransformObjects);
    EXPECT_EQ(transforms[0].lineScale, 1.0f);
    EXPECT_GE(host->calls(&QvRealMathSuite::DegreeToRadian), 1)
        << "degrees convert through the host";
    // Counter-clockwise quarter turn about (5, 5): (h, v) -> (10 - v, h).
    for (size_t j = 0; j < square.size(); ++j) {
        const Point o = square[j].p;
        // For example, the corner (10, 0) ends at (10, 10), and (0, 0) ends at (10, 0).
        EXPECT_TRUE(qv::doc::are_near(segs(a)[j].p, Point{10 - o.v, o.h}, 1e-4)) << j;
        // The in offset (-1, 0) turns a quarter to (0, -1); the anchor moves, but the handle keeps
        // its length.
        EXPECT_TRUE(qv::doc::are_near(segs(a)[j].in - segs(a)[j].p, Point{0, -1}, 1e-4)) << j;
    }

    // No rotation: no transform at all.
    params.rotate = 0;
    // The transforms are cleared so that the emptiness check covers only the second preview.
    transforms.clear();
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_TRUE(transforms.empty());
}

TEST_F(AngulonEngineTest, SetsEvenOddAndKeepsTheRestOfTheStyle) {
    const ArtId a = addPath(wave(3));
    // The style is set before begin(), so the original snapshot and the host's undo both include
    // the fill and the stroke width.
    qv::doc::Style& style = host->document().modify(a).style;
    style.fillPaint = true;
    style.fill = {kQvThreeColor, {0.2, 0.4, 0.6, 0.0}, {}};
    style.strokeWidth = 3.5;
    open();
    params.evenOdd = 1;

    ASSERT_EQ(preview(), kQvNoErr);
    const qv::doc::Style& now = host->document().find(a)->style;
    EXPECT_TRUE(now.evenOdd);
    // Exact equality holds because a kept colour component is copied, never recomputed.
    EXPECT_EQ(now.fill.c[1], 0.4);
    EXPECT_EQ(now.strokeWidth, 3.5);

    // A style that cannot be read is not written; the run goes on.
    host->fail(&QvPathStyleSuite::GetPathStyle, kQvBadParameterErr, When::nth(1));
    // With the counts reset, the SetPathStyle count covers only this second preview.
    host->resetCounts();
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->calls(&QvPathStyleSuite::SetPathStyle), 0);
    // The segments are still transformed even though the style step was skipped.
    EXPECT_EQ(transformedMask(a), "TTT");
}

TEST_F(AngulonEngineTest, WrapsEveryPathInAnEnvelopeAndWarpsStylesOneToFifteen) {
    ArtId paths[4];
    for (int k = 0; k < 4; ++k) paths[k] = addPath(wave(2, 30.0 * k));
    open();
    params.warpRandom = 1;
    // With link 5 and a zero shift there are no segment draws, so all 32 draws belong to the four
    // warps.
    params.linkMode = 5;  // no segment draws
    // Eight draws per path, the last path first: style, bend sign and size, horizontal
    // sign and size, vertical sign and size, rotate-90. Styles 0 and 17 set no warp.
    host->seed(17205);
    const std::vector<float> r = host->upcomingDraws(32);
    auto style = [&r](size_t path) { return static_cast<int>(18.0f * r[8 * path]); };
    ASSERT_EQ(style(0), 0);
    ASSERT_EQ(style(1), 1);
    ASSERT_EQ(style(2), 15);
    ASSERT_EQ(style(3), 17);

    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->drawsTaken(), 32);
    ASSERT_EQ(duplicates.size(), 4u);
    ASSERT_EQ(envelopes.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        const Duplicate& dup = duplicates[k];
        const Envelope& env = envelopes[k];
        // Paths are processed from the last one in the list, so record k belongs to paths[3 - k].
        const ArtId path = paths[3 - k];
        EXPECT_EQ(dup.art, path);
        EXPECT_EQ(dup.prep, path);
        EXPECT_EQ(dup.order, kQvPlaceAboveAll);
        EXPECT_EQ(env.art, path);
        // The envelope's shape is the copy that was just made, not the original art.
        EXPECT_EQ(env.shape, dup.copy);
        EXPECT_EQ(env.options.flags, 0);
        EXPECT_EQ(env.options.fidelity, 50);
    }
    // Only styles 1 and 15 produce a warp; those are the second and third paths processed.
    ASSERT_EQ(warps.size(), 2u);
    for (size_t w = 0; w < 2; ++w) {
        SCOPED_TRACE(w);
        const size_t k = w + 1;  // the envelope of the second and third path processed
        const float* d = &r[8 * k];
        EXPECT_EQ(warps[w].envelope, envelopes[k].envelope);
        EXPECT_EQ(warps[w].style, style(k));
        // Each distortion is its sign draw's sign times the draw that follows it.
        EXPECT_FLOAT_EQ(warps[w].bend, signOf(d[1]) * d[2]);
        EXPECT_FLOAT_EQ(warps[w].horizontal, signOf(d[3]) * d[4]);
        EXPECT_FLOAT_EQ(warps[w].vertical, signOf(d[5]) * d[6]);
        EXPECT_EQ(warps[w].rotate90, d[7] > 0.5f ? 1 : 0);
        // The document holds the warp on the envelope.
        const qv::doc::Art* envelope = host->document().find(envelopes[k].envelope);
        ASSERT_NE(envelope, nullptr);
        EXPECT_EQ(envelope->warp.style, style(k));
    }
}

// ---------------------------------------------------------------------------------------
// The preview cycle

TEST_F(AngulonEngineTest, PreviewsReplaceEachOtherAndKeepTheList) {
    const ArtId a = addPath(wave(4));
    open();
    params.linkMode = 5;
    params.shiftH = 10;

    ASSERT_EQ(preview(), kQvNoErr);
    ASSERT_EQ(preview(), kQvNoErr);
    // Every preview, the first included, undoes the transaction before applying itself, and it is
    // redrawn each time.
    EXPECT_EQ(host->calls(&QvUndoSuite::UndoChanges), 2);
    EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 2);
    EXPECT_EQ(host->calls(&QvMatchingArtSuite::GetMatchingArt), 1)
        << "a gathered list is kept between previews";
    EXPECT_EQ(gGlobals->selectionCount, 1);
    const std::vector<Segment>& old = originalSegs(a);
    for (size_t j = 0; j < old.size(); ++j)
        EXPECT_TRUE(qv::doc::are_near(segs(a)[j].p, old[j].p + Point{10, 0}, 1e-4))
            << "previews do not accumulate";
}

TEST_F(AngulonEngineTest, FinalRunAfterACurrentPreviewKeepsIt) {
    const ArtId a = addPath(wave(4));
    open();
    params.pointsRandom = 1;
    ASSERT_EQ(preview(), kQvNoErr);
    const std::vector<Segment> previewed = segs(a);
    // One write draw per segment for the four segments.
    EXPECT_EQ(host->drawsTaken(), 4);
    host->resetCounts();

    ASSERT_EQ(finalRun(), kQvNoErr);  // previewCurrent is still 1
    // The engine clears previewCurrent, so a second final run would no longer find a current
    // preview.
    EXPECT_EQ(params.previewCurrent, 0);
    EXPECT_EQ(host->calls(&QvUndoSuite::UndoChanges), 0);
    EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 0);
    EXPECT_EQ(host->drawsTaken(), 0) << "nothing drawn again";
    EXPECT_EQ(segmentCalls(), 0) << "no segment was read or written";
    EXPECT_TRUE(released());
    EXPECT_EQ(segs(a), previewed);
}

TEST_F(AngulonEngineTest, FinalRunWithoutAPreviewTransformsOnceAndReleases) {
    const ArtId a = addPath(wave(3));
    begin();  // the list is not gathered: the engine gathers it
    params.linkMode = 5;
    params.shiftV = 4;
    // previewCurrent at 0 makes the final run do its own transformation instead of trusting a
    // preview.
    params.previewCurrent = 0;

    ASSERT_EQ(finalRun(), kQvNoErr);
    // One undo, the final run's own, and no redraw, unlike a preview.
    EXPECT_EQ(host->calls(&QvUndoSuite::UndoChanges), 1);
    EXPECT_EQ(host->calls(&QvMatchingArtSuite::GetMatchingArt), 1);
    EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 0);
    EXPECT_TRUE(released());
    const std::vector<Segment>& old = originalSegs(a);
    for (size_t j = 0; j < old.size(); ++j)
        EXPECT_TRUE(qv::doc::are_near(segs(a)[j].p, old[j].p + Point{0, 4}, 1e-4));
}

TEST_F(AngulonEngineTest, NothingSelectedRunsEmpty) {
    // An empty gather is not an error. The preview still redraws and gives back the list, and the
    // final run after it also succeeds.
    open();
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 1);
    EXPECT_TRUE(released());
    EXPECT_EQ(finalRun(), kQvNoErr);
}

// ---------------------------------------------------------------------------------------
// Failures

TEST_F(AngulonEngineTest, AFailingHostCallReleasesTheListAndReturnsItsCode) {
    struct Case {
        const char* name;
        std::function<void(TestHost&, QvErr)> fail;
        std::function<void(AngulonParams&)> set;
        int writtenBefore;  // segments of the last path written before the failure
    };
    const std::vector<Case> cases = {
        {"UndoChanges", [](TestHost& h, QvErr e) { h.fail(&QvUndoSuite::UndoChanges, e); },
         [](AngulonParams&) {}, 0},
        {"GetPathSegmentCount",
         [](TestHost& h, QvErr e) { h.fail(&QvPathSuite::GetPathSegmentCount, e); },
         [](AngulonParams&) {}, 0},
        {"GetArtBounds, anchor centre",
         [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::GetArtBounds, e); },
         [](AngulonParams& p) { p.anchorCenter = 1; }, 0},
        // A path's segments are read in one call and written in one call per run.
        {"GetPathSegments", [](TestHost& h, QvErr e) { h.fail(&QvPathSuite::GetPathSegments, e); },
         [](AngulonParams&) {}, 0},
        {"SetPathSegments", [](TestHost& h, QvErr e) { h.fail(&QvPathSuite::SetPathSegments, e); },
         [](AngulonParams&) {}, 0},
        {"SetPathSegments, second run",
         [](TestHost& h, QvErr e) { h.fail(&QvPathSuite::SetPathSegments, e, When::nth(2)); },
         [](AngulonParams& p) {
             p.patternRun = 2;
             p.patternSkip = 1;
         },
         2},
        {"GetArtBounds, rotation",
         [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::GetArtBounds, e); },
         [](AngulonParams& p) { p.rotate = 45; }, 5},
        {"TransformArt",
         [](TestHost& h, QvErr e) { h.fail(&QvTransformArtSuite::TransformArt, e); },
         [](AngulonParams& p) { p.rotate = 45; }, 5},
        {"DuplicateArt", [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::DuplicateArt, e); },
         [](AngulonParams& p) { p.warpRandom = 1; }, 5},
        {"MakeEnvelope", [](TestHost& h, QvErr e) { h.fail(&QvEnvelopeSuite::MakeEnvelope, e); },
         [](AngulonParams& p) { p.warpRandom = 1; }, 5},
        {"SetEnvelopeWarp",
         [](TestHost& h, QvErr e) { h.fail(&QvEnvelopeSuite::SetEnvelopeWarp, e); },
         [](AngulonParams& p) { p.warpRandom = 1; }, 5},
    };
    // Any distinctive code works here; the test checks that the engine returns this same code
    // unchanged.
    const QvErr code = kQvLockedErr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        addPath(wave(5));
        const ArtId last = addPath(wave(5, 100));
        open();
        // The settings decide which host call is reached and how far the last path got before it
        // failed.
        c.set(params);
        // Seed 1 draws a warp style of 1 to 15 for the first envelope.
        const float styleDraw = host->upcomingDraws(1)[0];
        ASSERT_GE(static_cast<int>(18.0f * styleDraw), 1);
        ASSERT_LE(static_cast<int>(18.0f * styleDraw), 15);
        c.fail(*host, code);

        // The failing call's own code comes back, no redraw happens, and the list is given back in
        // every case.
        EXPECT_EQ(preview(), code);
        EXPECT_TRUE(released());
        EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 0);
        // The "second run" case uses run 2 and skip 1 on five segments, so segments 0 and 1 are
        // written before the second write fails. Rotation and warp failures come after all five
        // are written.
        EXPECT_EQ(transformedMask(last),
                  std::string(static_cast<size_t>(c.writtenBefore), 'T') +
                      std::string(5 - static_cast<size_t>(c.writtenBefore), '_'))
            << "segments written before the failure stay";
    }
}

TEST_F(AngulonEngineTest, AMissingSuiteIsAnErrorNotACrash) {
    struct Case {
        const char* name;
        std::vector<const char*> missing;
        std::function<void(AngulonParams&)> set;
    };
    const std::vector<Case> cases = {
        {"maths", {kQvRealMathSuite}, [](AngulonParams&) {}},
        {"path", {kQvPathSuite}, [](AngulonParams&) {}},
        {"random, points", {kQvRandomSuite}, [](AngulonParams& p) { p.pointsRandom = 1; }},
        {"random, settings", {kQvRandomSuite}, [](AngulonParams& p) { p.settingsRandom = 1; }},
        {"art, anchor centre", {kQvArtSuite}, [](AngulonParams& p) { p.anchorCenter = 1; }},
        {"transform, rotate", {kQvTransformArtSuite}, [](AngulonParams& p) { p.rotate = 30; }},
        {"path style, even-odd", {kQvPathStyleSuite}, [](AngulonParams& p) { p.evenOdd = 1; }},
        {"envelope, warp", {kQvEnvelopeSuite}, [](AngulonParams& p) { p.warpRandom = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const ArtId a = addPath(wave(3));
        open();
        c.set(params);
        // Suites are removed after the gather, so gathering still succeeds and the preview is what
        // meets the missing suite.
        for (const char* name : c.missing) host->removeSuite(name);

        // Only a nonzero code is required, not a particular one.
        EXPECT_NE(preview(), kQvNoErr);
        EXPECT_TRUE(released());
        EXPECT_EQ(transformedMask(a), "___");
    }

    // A suite the settings do not need may be missing.
    fresh();
    const ArtId a = addPath(wave(3));
    open();
    // None of these suites is used with the default settings, so the run succeeds without them.
    for (const char* name :
         {kQvRandomSuite, kQvTransformArtSuite, kQvEnvelopeSuite, kQvPathStyleSuite})
        host->removeSuite(name);
    EXPECT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(transformedMask(a), "TTT");
}

// ---------------------------------------------------------------------------------------
// The engine on a document read from SVG.

// Two curved open paths and a closed one with corners and smooth anchors.
const char* const kFixtureSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="120">
  <path d="M10 60 C20 20 50 20 60 60 S100 100 110 60" fill="none" stroke="black"/>
  <path d="M20 100 C40 80 60 120 80 100 C100 80 120 120 140 100" fill="none" stroke="black"/>
  <path d="M130 20 C150 0 180 10 180 40 L150 60 C140 50 120 40 130 20 Z" fill="red"/>
</svg>)";

// One filter invocation on the fixture: every path selected, the host seeded, the
// transaction open.
struct FixtureRun {
    // The seed goes in through the host options, so two runs built with the same seed draw the
    // same numbers.
    explicit FixtureRun(std::uint64_t seed) : host(TestHostOptions{.seed = seed}) {
        auto imported = qv::svg::importSvgText(kFixtureSvg, "fixture.svg");
        // A failed import records the failure and leaves no paths, so the tests' size and content
        // checks then fail as well.
        if (!imported) {
            ADD_FAILURE() << imported.error().message;
            return;
        }
        qv::doc::Document document = std::move(imported.value());
        // Every art is walked, but only paths are selected and remembered, in walk order.
        for (ArtId id : document.walk(document.root())) {
            if (document.find(id)->type == qv::doc::ArtType::Path) {
                document.modify(id).selected = true;
                paths.push_back(id);
            }
        }
        // The copy is taken before the document moves into the host, because afterwards the local
        // document is moved-from.
        original = document;
        host.setDocument(std::move(document));
        host.document().begin();
    }
    ~FixtureRun() {
        // The list is given back inside a message, so the suites are held during the release.
        host.run([] {
            selectionRelease();
            return kQvNoErr;
        });
    }
    QvErr preview(AngulonParams& p) {
        return host.run([&p] {
            // A preview is a non-final run marked current, which lets a later final run keep it.
            p.finalRun = 0;
            p.previewCurrent = 1;
            return angulonEngine(&p);
        });
    }
    QvErr finalRun(AngulonParams& p) {
        return host.run([&p] {
            // previewCurrent is left as the previous preview set it, so a final run after a
            // preview keeps that preview.
            p.finalRun = 1;
            return angulonEngine(&p);
        });
    }
    qv::doc::Document& document() { return host.document(); }

    TestHost host;
    qv::doc::Document original;
    std::vector<ArtId> paths;
};

// Every switch and amount at once, warp included.
AngulonParams everything() {
    // Every random switch is on, with nonzero amounts for every kind of change, so a different
    // seed is very likely to change the output.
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

// Narrowing to float lets handle and anchor coordinates be compared at the precision the engine
// writes them.
float f(double x) {
    return static_cast<float>(x);
}

TEST(AngulonEngineOnHost, DefaultsLeaveNoAnchorWithACurve) {
    FixtureRun m(1);
    AngulonParams p = defaultParams();
    ASSERT_EQ(m.preview(p), kQvNoErr);
    ASSERT_EQ(m.paths.size(), 3u);
    for (ArtId id : m.paths) {
        const qv::doc::Art& now = *m.document().find(id);
        const qv::doc::Art& was = *m.original.find(id);
        ASSERT_EQ(now.segments.size(), was.segments.size());
        for (size_t j = 0; j < now.segments.size(); ++j) {
            const Segment& s = now.segments[j];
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
    // An empty string on failure, so a failed export shows up as an EXPECT failure rather than a
    // crash.
    return text.ok() ? text.value() : std::string();
}

TEST(AngulonEngineOnHost, SameSeedSameResult) {
    std::string first;
    {
        FixtureRun m(7);
        AngulonParams p = everything();
        ASSERT_EQ(m.preview(p), kQvNoErr);
        first = saved(m.document());
        // The seeded result must differ from the untouched document, or the comparisons that
        // follow would prove nothing.
        EXPECT_NE(first, saved(m.original));
    }
    {
        FixtureRun m(7);
        AngulonParams p = everything();
        ASSERT_EQ(m.preview(p), kQvNoErr);
        EXPECT_EQ(saved(m.document()), first);
    }
    {
        FixtureRun m(8);
        AngulonParams p = everything();
        ASSERT_EQ(m.preview(p), kQvNoErr);
        // Another seed must give different bytes, which shows the output depends on the draws.
        EXPECT_NE(saved(m.document()), first);
    }
}

TEST(AngulonEngineOnHost, FinalRunKeepsTheLastPreviewAndUndoRestoresTheDocument) {
    FixtureRun m(3);
    AngulonParams p = everything();
    ASSERT_EQ(m.preview(p), kQvNoErr);
    // The second preview changes the settings and turns the warp off, so keeping it has to mean
    // replacing the first preview.
    p.rotate = -45;
    p.warpRandom = 0;
    ASSERT_EQ(m.preview(p), kQvNoErr);
    const qv::doc::Document previewed = m.document();

    // OK on a current preview, then Go.
    ASSERT_EQ(m.finalRun(p), kQvNoErr);
    // The final run keeps the second preview exactly as it was, including the first preview's
    // undo.
    EXPECT_TRUE(m.document().sameContent(previewed));
    EXPECT_EQ(m.host.services().liveHandleCount(), 0u) << "the list is given back";

    // Cancel instead: the host's undo of the message gives back the document as it was.
    m.document().revert();
    EXPECT_TRUE(m.document().sameContent(m.original));
}

}  // namespace
