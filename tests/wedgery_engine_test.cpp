// The slice generator on the host's own services and document, through the test host:
// paths built in the document, the session's random generator seeded, failures made in
// chosen host calls and suites made missing.
//
// Each run of a test is one call of the engine inside a plug-in message; the document
// transaction opened by open() is the filter invocation the previews belong to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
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
using qv::testhost::PathOptions;
using qv::testhost::TestHost;
using qv::testhost::When;

// Straight segments through the given anchors.
std::vector<Segment> straight(const std::vector<Point>& anchors) {
    // Each segment puts its in and out handles on its own anchor and marks it a corner, so every
    // piece between anchors is a straight line.
    std::vector<Segment> segs;
    for (const Point& a : anchors) segs.push_back({a, a, a, true});
    return segs;
}

// `n` anchors on a row, 10 points apart.
std::vector<Segment> row(int n, double v = 0) {
    std::vector<Point> anchors;
    // Anchors run along the horizontal at 0, 10, 20 and so on. For example, row(4) gives anchors
    // at 0, 10, 20 and 30, so each piece is 10 points long and the closing piece from 30 back to 0
    // is 30 points long.
    for (int j = 0; j < n; ++j) anchors.push_back({10.0 * j, v});
    return straight(anchors);
}

// A square 100 points on a side, so the centre of its bounds is (100, 100) and its edge midpoints
// are (100, 50), (150, 100), (100, 150) and (50, 100).
const std::vector<Point> kRect = {{50, 50}, {150, 50}, {150, 150}, {50, 150}};

Point mid(Point a, Point b) {
    return {(a.h + b.h) / 2, (a.v + b.v) / 2};
}

// Gives each test its own seeded host, with call counters and a record of created art. Before the
// next host replaces it, each host is checked for leaked handles.
class WedgeryEngineTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    void TearDown() override { finish(); }

    // finish() runs first, so the previous host is leak-checked before it is replaced. The params
    // are zeroed and then filled by wedgeryFillDefaults inside host->run, so the defaults are set
    // from within a plug-in message just as the engine runs.
    void fresh(std::uint64_t seed = 1) {
        finish();
        host = std::make_unique<TestHost>(
            qv::testhost::TestHostOptions{.seed = seed, .deliverable = "QV27_Wedgery"});
        // These counters let tests ask host->calls() how often the preview undid and redrew.
        host->count(&QvUndoSuite::UndoChanges);
        host->count(&QvDocumentSuite::RedrawDocument);
        // Only art created without error is recorded, in creation order; slices() and every
        // comparison against made[j] rely on that order.
        host->observe(&QvArtSuite::NewArt,
                      [this](QvErr result, int16_t, int16_t, QvArtHandle, QvArtHandle* art) {
                          if (result == kQvNoErr) created.push_back(qv::host::artIdOf(*art));
                      });
        created.clear();
        params = WedgeryParams{};
        host->run([this] {
            wedgeryFillDefaults(&params);
            return kQvNoErr;
        });
    }
    void finish() {
        // SetUp's first call to fresh() comes before any host exists.
        if (!host) return;
        // The selection is released before the leak check, so handles still held by the gathered
        // selection are not counted as leaks.
        host->releaseSelection();
        EXPECT_EQ(host->services().liveHandleCount(), 0u) << "a handle leaked";
        host.reset();
    }
    void open() {
        // The document transaction is begun before the selection is gathered; the previews of a
        // test belong to this transaction. If the gather fails, the ASSERT returns from open()
        // only, and the caller continues.
        host->document().begin();
        ASSERT_EQ(host->run([] { return selectionGather(); }), kQvNoErr);
    }
    QvErr preview() { return host->preview(&params); }
    QvErr finalRun() { return host->finalRun(&params); }
    bool released() const { return host->selectionReleased(); }
    // Keeps the recorded art that is still in the document, in creation order. Art undone by the
    // host or disposed by the engine, for example a slice dropped under the threshold, falls out
    // here.
    std::vector<ArtId> slices() {
        std::vector<ArtId> made;
        for (ArtId id : created)
            if (host->document().alive(id)) made.push_back(id);
        return made;
    }
    // Dereferences the lookup without a check, so the id must still be alive.
    const qv::doc::Art& art(ArtId id) { return *host->document().find(id); }

    std::unique_ptr<TestHost> host;
    WedgeryParams params{};
    std::vector<ArtId> created;
};

// ---------------------------------------------------------------------------------------
// Slices

TEST_F(WedgeryEngineTest, DefaultsMakeFourWedgesOfARectangleHalfwayToItsCentre) {
    // A closed rectangle with default settings.
    const ArtId rect = host->addPath(straight(kRect), PathOptions{.closed = true});
    open();
    ASSERT_EQ(preview(), kQvNoErr);
    // The run's warp style, then one creation draw per set and anchor.
    EXPECT_EQ(host->drawsTaken(), 1 + 4 * 12);
    // With defaults only set 0 makes slices here: one slice per edge. For j = 0, a = (50, 50), b =
    // (150, 50), the edge midpoint is (100, 50) and the tip is halfway to (100, 100), at (100,
    // 75).
    const std::vector<ArtId> made = slices();
    ASSERT_EQ(made.size(), 4u);
    const Point centre{100, 100};
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const qv::doc::Art& s = art(made[j]);
        EXPECT_TRUE(s.closed);
        ASSERT_EQ(s.segments.size(), 3u);
        const Point a = kRect[j], b = kRect[(j + 1) % 4];
        EXPECT_TRUE(are_near(s.segments[0].p, a, 1e-3)) << describe(s.segments[0]);
        EXPECT_TRUE(are_near(s.segments[1].p, b, 1e-3)) << describe(s.segments[1]);
        EXPECT_TRUE(are_near(s.segments[2].p, mid(mid(a, b), centre), 1e-3))
            << describe(s.segments[2]);
        // The tip anchor is a corner and the slice's fill paint is taken from the source path.
        EXPECT_TRUE(s.segments[2].corner);
        EXPECT_EQ(s.style.fillPaint, art(rect).style.fillPaint);
    }
    EXPECT_TRUE(host->document().alive(rect));
    // The preview redraws the document once.
    EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 1);

    // OK keeps the preview's slices, draws nothing more, and deletes the selected path.
    host->resetCounts();
    ASSERT_EQ(finalRun(), kQvNoErr);
    EXPECT_EQ(host->drawsTaken(), 0);
    EXPECT_EQ(slices(), made);
    EXPECT_FALSE(host->document().alive(rect));
    EXPECT_TRUE(released());
}

// The tip lies at D + t·(Z − D), where D is the divide point on the edge, Z is the centre, and t
// is approach / 100.
TEST_F(WedgeryEngineTest, TipsFollowTheApproach) {
    struct Case {
        const char* name;
        QvReal approach;
        double t;  // fraction of the way from the divide point to the centre
    };
    const Case cases[] = {
        {"star effect: 2·D − Z", -100, -1}, {"on the centre", 100, 1}, {"a quarter", 25, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        host->addPath(straight(kRect), PathOptions{.closed = true});
        open();
        // Only set 0 is changed, and each case gets a fresh host with default params.
        params.approach[0] = c.approach;
        ASSERT_EQ(preview(), kQvNoErr);
        const std::vector<ArtId> made = slices();
        ASSERT_EQ(made.size(), 4u);
        for (int j = 0; j < 4; ++j) {
            const Point d = mid(kRect[j], kRect[(j + 1) % 4]);
            // Mirrors the tip formula with t taken from the case.
            const Point want{d.h + c.t * (100 - d.h), d.v + c.t * (100 - d.v)};
            EXPECT_TRUE(are_near(art(made[j]).segments[2].p, want, 1e-3)) << j;
        }
    }
}

// The anchors visited are k = 0, step, 2·step and so on while k < n. Every set at each anchor may
// make a slice, every pass repeats all of this, and a slice shorter than thresholdGap / 10 is
// dropped.
TEST_F(WedgeryEngineTest, StepRepeatsThresholdAndSetsDecideHowManySlices) {
    struct Case {
        const char* name;
        std::vector<Segment> path;
        std::function<void(WedgeryParams&)> set;
        size_t slices;
    };
    const std::vector<Case> cases = {
        {"step 2 on five anchors", row(5), [](WedgeryParams& p) { p.pointStep = 2; }, 3},
        {"step 2, two sets", row(5),
         [](WedgeryParams& p) {
             p.pointStep = 2;
             p.approach[7] = 30;
         },
         6},
        {"step 0 counts as 1", row(5), [](WedgeryParams& p) { p.pointStep = 0; }, 5},
        {"negative step counts as 1", row(5), [](WedgeryParams& p) { p.pointStep = -3; }, 5},
        {"repeats 3", row(4), [](WedgeryParams& p) { p.repeats = 3; }, 12},
        {"repeats 0: no pass", row(4), [](WedgeryParams& p) { p.repeats = 0; }, 0},
        {"random create 0", row(4), [](WedgeryParams& p) { p.randomCreate[0] = 0; }, 0},
        // Curves of 10 points (k to k + 1) stay; the last anchor joins back to the first
        // over 30 points.
        {"threshold 100 keeps curves of 10 points", row(4),
         [](WedgeryParams& p) { p.thresholdGap = 100; }, 4},
        {"threshold 101 removes them", row(4), [](WedgeryParams& p) { p.thresholdGap = 101; }, 1},
        {"one anchor: length 0 goes under any threshold", row(1),
         [](WedgeryParams& p) { p.thresholdGap = 1; }, 0},
        {"one anchor without threshold", row(1), [](WedgeryParams&) {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh host and default params, so the settings of one case do
        // not carry into the next.
        fresh();
        host->addPath(c.path);
        open();
        c.set(params);
        ASSERT_EQ(preview(), kQvNoErr);
        EXPECT_EQ(slices().size(), c.slices);
    }
}

// Each pass repeats the first pass's slices exactly: made[i] is compared anchor for anchor with
// made[i % 4].
TEST_F(WedgeryEngineTest, RepeatsWithoutRandomSettingsStackIdenticalSets) {
    host->addPath(straight(kRect), PathOptions{.closed = true});
    open();
    params.repeats = 3;
    ASSERT_EQ(preview(), kQvNoErr);
    const std::vector<ArtId> made = slices();
    ASSERT_EQ(made.size(), 12u);
    for (size_t i = 4; i < 12; ++i)
        for (size_t j = 0; j < 3; ++j)
            EXPECT_TRUE(are_near(art(made[i]).segments[j], art(made[i % 4]).segments[j], 1e-4));
}

// Expected second anchors for each pointsMode, worked by hand. Mode 3 on four anchors: k + 5 gives
// 5, 6, 7 and 8, one wrap gives 1, 2, 3 and 4, and 4 is then held to the last anchor, 3. Mode 2 on
// two anchors gives 3 → 1 and 4 → 2 → 1.
TEST_F(WedgeryEngineTest, SecondAnchorRulesWrapIntoThePath) {
    struct Case {
        int32_t mode;
        int n;
        std::vector<int> m;  // second anchor for k = 0 .. n − 1
    };
    const Case cases[] = {
        {0, 4, {1, 2, 3, 0}},    {1, 4, {2, 3, 0, 1}},           {2, 4, {3, 0, 1, 2}},
        {9, 4, {3, 0, 1, 2}},    {3, 4, {1, 2, 3, 3}},           {6, 5, {3, 2, 0, 4, 2}},
        {7, 5, {2, 2, 4, 4, 1}}, {10, 7, {3, 2, 3, 6, 5, 6, 2}}, {2, 2, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.n << " anchors");
        fresh();
        // Open paths on a row, so each second anchor can be told apart by its position.
        const std::vector<Segment> path = row(c.n);
        host->addPath(path);
        open();
        params.pointsMode = c.mode;
        ASSERT_EQ(preview(), kQvNoErr);
        const std::vector<ArtId> made = slices();
        ASSERT_EQ(made.size(), c.m.size());
        for (size_t k = 0; k < made.size(); ++k)
            EXPECT_TRUE(are_near(art(made[k]).segments[1].p, path[c.m[k]].p, 1e-4)) << k;
    }
}

TEST_F(WedgeryEngineTest, ShiftAndHandleOffsetsMoveTheWholeSlice) {
    host->addPath(straight(kRect), PathOptions{.closed = true});
    open();
    // The count n is taken before each kept slice adds to it, so the first slice is not moved and
    // slice j moves by (4j, 4j).
    params.shiftMode[0] = 5;  // accumulate: the n-th kept slice moves by n·(H, V)
    params.shiftH[0] = params.shiftV[0] = 4;
    // A handle offset is added to both coordinates of a handle. On straight anchors the in handle
    // ends up at p + shift + (1, 1) and the out handle at p + shift + (−2, −2).
    params.handleOffsetIn[0] = 1;
    params.handleOffsetOut[0] = -2;
    ASSERT_EQ(preview(), kQvNoErr);
    const std::vector<ArtId> made = slices();
    ASSERT_EQ(made.size(), 4u);
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const Point shift{4.0 * j, 4.0 * j};
        const Segment& a = art(made[j]).segments[0];
        EXPECT_TRUE(are_near(a.p, kRect[j] + shift, 1e-3)) << describe(a);
        EXPECT_TRUE(are_near(a.in, kRect[j] + shift + Point{1, 1}, 1e-3)) << describe(a);
        EXPECT_TRUE(are_near(a.out, kRect[j] + shift + Point{-2, -2}, 1e-3)) << describe(a);
    }
}

TEST_F(WedgeryEngineTest, SwitchedOffSetsStillTakeTheirCreationDraw) {
    host->addPath(row(3));
    open();
    // Set 0 keeps a slice only when 100·u ≤ 50 for its creation draw.
    params.randomCreate[0] = 50;
    // Thirty-seven draws: one for the warp style, then 12 creation draws at each of the three
    // anchors. The draws are read before the preview takes them.
    const std::vector<float> r = host->upcomingDraws(1 + 36);
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->drawsTaken(), 1 + 36);
    size_t want = 0;
    // Set 0's creation draw at anchor k is r[1 + 12k], after the warp draw and the 12 draws of
    // each earlier anchor.
    for (int k = 0; k < 3; ++k) want += 100.0f * r[1 + 12 * k] <= 50.0f ? 1 : 0;
    EXPECT_EQ(slices().size(), want);
}

// Per slice, in order: creation, shift (u1, u2), second anchor, centre offset (u1, u2), tip,
// opacity; then the creation draws of the other eleven sets.
TEST_F(WedgeryEngineTest, EachSliceTakesItsDrawsInOrder) {
    // Every random rule of set 0 is switched on, so each slice takes eight draws and the 11 other
    // sets take one each: 19 per anchor.
    const std::vector<Segment> path = row(4);
    host->addPath(path);
    open();
    params.shiftMode[0] = 4;
    params.shiftH[0] = 8;
    params.shiftV[0] = 6;
    params.pointsMode = 4;
    params.centerVariantMode[0] = 4;
    params.variantH[0] = 20;
    params.variantV[0] = 10;
    // Slice mode 5 scales the tip fraction by a draw, t = u·approach / 100. The 0.5 in the check
    // below is set 0's default approach, which puts the tip halfway as in the first test.
    params.sliceMode[0] = 5;
    params.opacityRandom = 1;
    const std::vector<float> r = host->upcomingDraws(1 + 4 * 19);
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->drawsTaken(), 1 + 4 * 19);
    const std::vector<ArtId> made = slices();
    ASSERT_EQ(made.size(), 4u);
    // row(4) spans 0 to 30 across and 0 down, so its bounds centre is (15, 0).
    const Point z{15, 0};  // the centre of the path's bounds
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // u[0] is the creation draw, u[1..2] the shift, u[3] the second anchor, u[4..5] the centre
        // offset, u[6] the tip and u[7] the opacity.
        const float* u = &r[1 + 19 * k];
        const Point shift{u[1] * 8.0f, u[2] * 6.0f};
        // Mode 4 adds trunc(u·n) to k and wraps once. For example, k = 3 and u = 0.6 give 3 + 2 =
        // 5, which wraps to 1.
        int m = k + static_cast<int>(u[3] * 4.0f);
        if (m >= 4) m -= 4;
        const Point zc{z.h + u[4] * 20.0f, z.v + u[5] * 10.0f};
        const double t = u[6] * 0.5f;
        const Point d = mid(path[k].p, path[m].p);
        // The tip is worked out from the unshifted edge point and the offset centre, and then
        // moved by the same shift as the anchors.
        const Point tip{d.h + t * (zc.h - d.h) + shift.h, d.v + t * (zc.v - d.v) + shift.v};
        const qv::doc::Art& s = art(made[k]);
        EXPECT_TRUE(are_near(s.segments[0].p, path[k].p + shift, 1e-3)) << describe(s.segments[0]);
        EXPECT_TRUE(are_near(s.segments[1].p, path[m].p + shift, 1e-3)) << describe(s.segments[1]);
        EXPECT_TRUE(are_near(s.segments[2].p, tip, 1e-3)) << describe(s.segments[2]);
        EXPECT_NEAR(s.opacity, u[7], 1e-6);
    }
}

// "Swatches [R]": swatch trunc(u·count) + 1, held to 2 .. count; an index past the host's
// list (numbered from 0) leaves the fill as it was.
TEST_F(WedgeryEngineTest, SwatchFillStaysInsideTheList) {
    // A count of 2 or 0 always leaves the source fill. For 0, min gives 0, which is raised to 2
    // and is not below the count.
    for (std::size_t count : {6u, 3u, 2u, 0u}) {
        SCOPED_TRACE(count);
        // Seed 4 is used for every count; each count gets a fresh document with its own swatch
        // list.
        fresh(4);
        host->document().swatches.clear();
        for (std::size_t i = 0; i < count; ++i)
            host->document().swatches.push_back(
                {"s" + std::to_string(i), {5, {0.1 * static_cast<double>(i), 0.5, 0.25, 0}, {}}});
        const ArtId source = host->addPath(row(2));
        open();
        params.swatchesRandom = 1;
        // r[0] is the warp draw, r[1] set 0's creation draw at anchor 0, and r[2] the swatch draw
        // of the first slice.
        const std::vector<float> r = host->upcomingDraws(3);
        ASSERT_EQ(preview(), kQvNoErr);
        const std::vector<ArtId> made = slices();
        ASSERT_EQ(made.size(), 2u);
        const qv::doc::Color& got = art(made[0]).style.fill;
        // For example, with count 6 and u = 0.5, 3 + 1 = 4 picks swatch 4. The indexes 0 and 1 are
        // never chosen.
        int i = static_cast<int>(r[2] * static_cast<float>(count)) + 1;
        i = std::min(i, static_cast<int>(count));
        if (i < 2) i = 2;
        const qv::doc::Color& want =
            i < static_cast<int>(count)
                ? host->document().swatches[static_cast<std::size_t>(i)].color
                : art(source).style.fill;
        EXPECT_EQ(got.kind, want.kind);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got.c[k], want.c[k], 1e-6) << k;
    }
}

// The visit counts beyond 16 bits: a path at the segment limit with any step ends.
TEST_F(WedgeryEngineTest, TheVisitEndsOnAPathAtTheSegmentLimit) {
    for (int32_t step : {1, 7, 20}) {
        SCOPED_TRACE(step);
        fresh();
        // 32767 anchors, the largest a 16-bit signed count can hold.
        host->addPath(row(32767));
        open();
        params.pointStep = step;
        // Only the last anchor's slice back to the first is longer than 100 points: the run
        // stays small.
        params.thresholdGap = 1000;
        ASSERT_EQ(preview(), kQvNoErr);
        // The visit count is the ceiling of 32767 / step. For step 20 that is 1639 anchors, so 1 +
        // 12·1639 = 19669 draws.
        EXPECT_EQ(host->drawsTaken(), 1 + 12 * ((32767 + step - 1) / step));
        // Only anchor 32766 can make the long slice, and it is visited only when the step divides
        // 32766. That holds for step 1 but not for 7 or 20.
        EXPECT_EQ(slices().size(), 32766 % step == 0 ? 1u : 0u);
    }
}

TEST_F(WedgeryEngineTest, CancelledPreviewIsUndoneAndAnEmptySelectionMakesNothing) {
    // Nothing is selected.
    open();
    ASSERT_EQ(preview(), kQvNoErr);
    // Even with nothing selected, the preview calls UndoChanges once and redraws once.
    EXPECT_EQ(host->calls(&QvUndoSuite::UndoChanges), 1);
    EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 1);
    EXPECT_TRUE(slices().empty());
    // The final run still releases the selection.
    ASSERT_EQ(finalRun(), kQvNoErr);
    EXPECT_TRUE(released());
}

// ---------------------------------------------------------------------------------------
// Failures

TEST_F(WedgeryEngineTest, AFailingHostCallStopsTheRunWhereItIs) {
    // Each case makes one host call fail with a chosen error and says how many slices remain
    // afterwards.
    struct Case {
        const char* name;
        std::function<void(TestHost&, QvErr)> fail;
        std::function<void(WedgeryParams&)> set;
        size_t slicesLeft;
    };
    const std::vector<Case> cases = {
        {"UndoChanges", [](TestHost& h, QvErr e) { h.fail(&QvUndoSuite::UndoChanges, e); },
         [](WedgeryParams&) {}, 0},
        {"GetArtBounds of the path",
         [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::GetArtBounds, e); }, [](WedgeryParams&) {},
         0},
        {"GetPathSegmentCount",
         [](TestHost& h, QvErr e) { h.fail(&QvPathSuite::GetPathSegmentCount, e); },
         [](WedgeryParams&) {}, 0},
        {"NewArt, second slice",
         [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::NewArt, e, When::nth(2)); },
         [](WedgeryParams&) {}, 1},
        {"SetPathSegments, the fourth write",
         [](TestHost& h, QvErr e) { h.fail(&QvPathSuite::SetPathSegments, e, When::nth(4)); },
         [](WedgeryParams&) {}, 2},
        {"TransformArt",
         [](TestHost& h, QvErr e) { h.fail(&QvTransformArtSuite::TransformArt, e); },
         [](WedgeryParams& p) { p.sliceRotate[0] = 30; }, 1},
        {"DisposeArt under the threshold",
         [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::DisposeArt, e); },
         [](WedgeryParams& p) { p.thresholdGap = 1000; }, 1},
        {"MakeEnvelope", [](TestHost& h, QvErr e) { h.fail(&QvEnvelopeSuite::MakeEnvelope, e); },
         [](WedgeryParams& p) { p.warpRandom = 1; }, 1},
    };
    // The host's locked error code is used as the injected failure.
    const QvErr code = kQvLockedErr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // row(3) is open and would make three slices if nothing failed.
        const ArtId source = host->addPath(row(3));
        open();
        c.set(params);
        c.fail(*host, code);
        // The failure code is returned as the result of the preview.
        EXPECT_EQ(preview(), code);
        EXPECT_TRUE(released());
        // A failed preview takes no redraw, releases the selection and keeps the source path.
        EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 0);
        EXPECT_EQ(slices().size(), c.slicesLeft);
        EXPECT_TRUE(host->document().alive(source));
    }
}

TEST_F(WedgeryEngineTest, AFailedDisposalEndsTheFinalRunWithItsCode) {
    // Two paths of two anchors each, so the preview makes four slices.
    const ArtId a = host->addPath(row(2));
    const ArtId b = host->addPath(row(2, 30));
    open();
    ASSERT_EQ(preview(), kQvNoErr);
    // The final run disposes the selected paths. Here the second disposal fails.
    host->fail(&QvArtSuite::DisposeArt, kQvLockedErr, When::nth(2));
    EXPECT_EQ(finalRun(), kQvLockedErr);
    // The first path is already gone and the second stays, the slices from the preview stay, and
    // the error code is returned.
    EXPECT_FALSE(host->document().alive(a));
    EXPECT_TRUE(host->document().alive(b));
    EXPECT_EQ(slices().size(), 4u);
    EXPECT_TRUE(released());
}

TEST_F(WedgeryEngineTest, AMissingSuiteIsRefusedBeforeAnythingChanges) {
    struct Case {
        const char* name;
        const char* missing;
        std::function<void(WedgeryParams&)> set;
    };
    const std::vector<Case> cases = {
        {"art", kQvArtSuite, [](WedgeryParams&) {}},
        {"path", kQvPathSuite, [](WedgeryParams&) {}},
        {"bezier", kQvRealBezierSuite, [](WedgeryParams&) {}},
        {"random", kQvRandomSuite, [](WedgeryParams&) {}},
        {"opacity", kQvBlendStyleSuite, [](WedgeryParams& p) { p.opacityRandom = 1; }},
        {"warp", kQvEnvelopeSuite, [](WedgeryParams& p) { p.warpRandom = 1; }},
        {"swatches", kQvSwatchListSuite, [](WedgeryParams& p) { p.swatchesRandom = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        host->addPath(row(3));
        open();
        c.set(params);
        host->removeSuite(c.missing);
        // A missing suite returns kQvSuiteNotFoundErr before any draw is taken or any slice is
        // made, and the selection is still released.
        EXPECT_EQ(preview(), kQvSuiteNotFoundErr);
        EXPECT_TRUE(released());
        EXPECT_TRUE(slices().empty());
        EXPECT_EQ(host->drawsTaken(), 0);
    }
}

// ---------------------------------------------------------------------------------------
// Against a model: the slices of random blocks, worked out here in double precision from the
// placement rules, taking the generator's draws in the order the rules give. Decisions on a
// draw (a chance, a sign, a truncated index) are taken in single precision, as the filter
// takes them from the host's real.

struct Draws {
    std::vector<float> r;
    std::size_t used = 0;
    float next() {
        if (used >= r.size()) {
            // Records a failure that does not stop the test and returns 0, so the model can finish
            // its run and the comparisons still report.
            ADD_FAILURE() << "the model ran out of draws";
            return 0;
        }
        return r[used++];
    }
};

int truncOf(float u, int n) {
    // Multiplies in single precision before truncating, as the filter does. For example, u = 0.74
    // and n = 4 give 2.96, which truncates to 2.
    return static_cast<int>(u * static_cast<float>(n));
}

// The exact bounds of a path's anchors and pieces, as the host measures them.
Rect boundsOf(const std::vector<Segment>& segs, bool closed) {
    // The first anchor seeds the rectangle, so segs must not be empty.
    Rect r = Rect::of(segs[0].p);
    for (const Segment& seg : segs) r.include(seg.p);
    // Every piece's curve bounds are included, because handles can bend a piece outside the box of
    // its anchors. A closed path adds its closing piece from the last anchor to the first.
    for (std::size_t i = 0; i + 1 < segs.size(); ++i)
        r.include(qv::doc::Bezier{segs[i].p, segs[i].out, segs[i + 1].in, segs[i + 1].p}.bounds());
    if (closed)
        r.include(qv::doc::Bezier{segs.back().p, segs.back().out, segs[0].in, segs[0].p}.bounds());
    return r;
}

// A source path for the model: its segments, its bounds measured with boundsOf, and its style.
struct ModelSource {
    std::vector<Segment> segs;
    Rect bounds;
    qv::doc::Style style;
};

// A predicted slice. fillPaint and opacity start at true and 1, so a slice with no random fill or
// opacity is compared against those.
struct ModelSlice {
    std::vector<Segment> segs;
    qv::doc::Color fill;
    bool fillPaint = true;
    double opacity = 1;
    // What made it, for the coverage of the rules.
    int centerMode = 0, pointsMode = 0, shiftMode = 0, variantMode = 0, sliceMode = 0;
    int fillKind = 0;
    bool transformed = false;
};

// Replays the engine's placement rules on prerecorded draws. It shares the Draws passed in, reads
// the pre-preview document for page size and swatches, and keeps per-set state (kept count c_,
// centre offset offset_ and centre z_) that is reset for each source path.
class WedgeryModel {
  public:
    WedgeryModel(const WedgeryParams& p, const qv::doc::Document& doc, Draws& d)
        : p_(p), doc_(doc), d_(d) {}

    // Every slice a preview keeps, in the order they are made.
    std::vector<ModelSlice> run(const std::vector<ModelSource>& sources) {
        // The warp draw comes first, so every later draw index lines up with the host's.
        d_.next();  // the warp style, drawn whether or not it is used
        // A repeats value of 0 or below runs no pass. Sources are visited from last to first, and
        // pos is the source's index, which the parity rules read.
        for (int pass = 1; pass <= p_.repeats; ++pass)
            for (int pos = static_cast<int>(sources.size()) - 1; pos >= 0; --pos)
                slicePath(sources[static_cast<std::size_t>(pos)], pos);
        return kept_;
    }

  private:
    void slicePath(const ModelSource& src, int pos) {
        // Kept counts and centre offsets restart for each path and each pass, so the alternating
        // and accumulating rules begin again.
        for (int s = 0; s < kWedgerySetCount; ++s) {
            c_[s] = 0;
            offset_[s] = {0, 0};
        }
        // All twelve centres are fixed before the first anchor. Centre mode 4 takes its two draws
        // here, in set order, ahead of any creation draw of the path.
        for (int s = 0; s < kWedgerySetCount; ++s) z_[s] = centre(s, src.bounds, pos);
        const int n = static_cast<int>(src.segs.size());
        // Steps below 1 become 1, which is why step 0 and −3 visit every anchor.
        const int step = std::max(1, p_.pointStep);
        // At each visited anchor, every set is tried in set order.
        for (int k = 0; k < n; k += step)
            for (int s = 0; s < kWedgerySetCount; ++s) trySet(src, s, k, n, pos);
    }

    // Chooses a set's centre. Mode 1 uses the user's point, mode 2 the page centre, mode 3 the
    // bounds' horizontal middle at the page height, mode 4 a random point in the bounds, mode 5 a
    // height that switches with the path's parity, and any other mode the bounds centre.
    Point centre(int s, const Rect& b, int pos) {
        const double w = doc_.width, h = doc_.height;
        const double midH = b.left + (b.right - b.left) / 2;
        switch (p_.centerMode[s]) {
            case 1:
                return {p_.userCenterH[s], p_.userCenterV[s]};
            case 2:
                return {w / 2, h / 2};
            case 3:
                return {midH, h};
            case 4: {
                const double u1 = d_.next(), u2 = d_.next();
                return {b.left + u1 * (b.right - b.left), b.bottom + u2 * (b.top - b.bottom)};
            }
            case 5:
                return {midH, pos % 2 == 0 ? h : 0.0};
            default:
                return b.center();
        }
    }

    // Chooses the slice's shift from the set's kept count c. The shift alternates on or off (mode
    // 1), scales one or both axes by draws (modes 2 to 4), accumulates as c·(H, V) (mode 5), flips
    // sign by c (mode 6) or by path parity (mode 7), and is otherwise the constant (H, V).
    Point shift(int s, int pos) {
        const double H = p_.shiftH[s], V = p_.shiftV[s];
        const int c = c_[s];
        switch (p_.shiftMode[s]) {
            case 1:
                return c % 2 == 0 ? Point{H, V} : Point{0, 0};
            case 2:
                return {d_.next() * H, V};
            case 3:
                return {H, d_.next() * V};
            case 4: {
                const double u1 = d_.next(), u2 = d_.next();
                return {u1 * H, u2 * V};
            }
            case 5:
                return {c * H, c * V};
            case 6:
                return c % 2 == 0 ? Point{H, V} : Point{-H, -V};
            case 7: {
                const double u1 = d_.next(), u2 = d_.next();
                return pos % 2 == 0 ? Point{u1 * H, u2 * V} : Point{-u1 * H, -u2 * V};
            }
            default:
                return {H, V};
        }
    }

    // The result is wrapped once and then held to 0 .. n − 1. Mode 5 at k = 0 gives −1, which is
    // held to 0 rather than wrapped to the last anchor. Modes 4 and 8 take a draw; mode 8 takes
    // one only on odd k.
    int secondAnchor(int k, int n) {
        int m = k + 1;
        switch (p_.pointsMode) {
            case 0:
                m = k == n - 1 ? 0 : k + 1;
                break;
            case 1:
                m = k == n - 2 ? 0 : k == n - 1 ? 1 : k + 2;
                break;
            case 2:
            case 9:
                m = k + 3;
                break;
            case 3:
                m = k + 5;
                break;
            case 4:
                m = k + truncOf(d_.next(), n);
                break;
            case 5:
                m = d_.next() > 0.5f ? k - 1 : k + 1;
                break;
            case 6:
                m = k % 2 == 0 ? k + 3 : k + 1;
                break;
            case 7:
                m = k % 2 == 0 ? k + 2 : k + 1;
                break;
            case 8:
                m = k % 2 == 0 ? k + 1 : k + truncOf(d_.next(), n);
                break;
            case 10:
                m = k % 3 == 0 ? k + 3 : k + 1;
                break;
        }
        if (m >= n) m -= n;
        if (m >= n) m = n - 1;
        if (m < 0) m = 0;
        return m;
    }

    // Sets the set's centre offset before its tip is placed. Mode 2 adds (X, Y) again on every
    // slice that passes its creation draw, including slices later dropped by the threshold. Mode 5
    // triples each axis when its draw is over one half.
    void updateOffset(int s, int pos) {
        const double X = p_.variantH[s], Y = p_.variantV[s];
        const int c = c_[s];
        Point& o = offset_[s];
        switch (p_.centerVariantMode[s]) {
            case 1:
                o = c % 2 == 0 ? Point{X, Y} : Point{0, 0};
                break;
            case 2:
                o = {o.h + X, o.v + Y};
                break;
            case 3:
                o = (c + pos) % 2 == 0 ? Point{X, Y} : Point{0, 0};
                break;
            case 4: {
                const double u1 = d_.next(), u2 = d_.next();
                o = {u1 * X, u2 * Y};
                break;
            }
            case 5: {
                const double fh = d_.next() > 0.5f ? 3 : 1;
                const double fv = d_.next() > 0.5f ? 3 : 1;
                o = {fh * X, fv * Y};
                break;
            }
            default:
                o = {X, Y};
                break;
        }
    }

    // Finds the tip fraction t and the aim point a. Modes 1 and 2 aim along one axis of the second
    // anchor. Modes 3, 4, 9 and 10 alternate by parity. Modes 5, 6 and 11 use draws. Mode 7 lowers
    // t by 0.01 per anchor index, and mode 8 restarts every 20 anchors: with t0 = 0.5 and k = 30,
    // mode 7 gives 0.2 and mode 8 gives 0.4. Mode 12 flips t on the right half of the bounds.
    Point tip(int s, int k, int pos, Point d, Point zc, Point pm, const Rect& bounds) {
        const double t0 = p_.approach[s] / 100.0;
        const int c = c_[s];
        Point a = zc;
        double t = t0;
        switch (p_.sliceMode[s]) {
            case 1:
                a = {zc.h, pm.v};
                break;
            case 2:
                a = {pm.h, zc.v};
                break;
            case 3:
                t = c % 2 == 0 ? t0 : -t0;
                break;
            case 4:
                t = c % 2 == 0 ? t0 : t0 / 2;
                break;
            case 5:
                t = d_.next() * t0;
                break;
            case 6:
                t = d_.next() > 0.5f ? t0 : -t0;
                break;
            case 7:
                t = t0 - 0.01 * k;
                break;
            case 8:
                t = t0 - 0.01 * (k % 20);
                break;
            case 9:
                t = (c + s) % 2 == 0 ? t0 : -t0;
                break;
            case 10:
                t = (c + s + pos) % 2 == 0 ? t0 : -t0;
                break;
            case 11: {
                const float u1 = d_.next();
                const double u2 = d_.next();
                // The comparison is made on the float draw, as the filter decides in single
                // precision, while u2 is added as a double.
                t = u1 <= 0.5f ? t0 + u2 : t0 - u2;
                break;
            }
            case 12:
                t = d.h > bounds.left + (bounds.right - bounds.left) / 2 ? -t0 : t0;
                break;
        }
        return d + t * (a - d);
    }

    // Moves the anchor and both of its handles by the shift, adds the handle offsets equally to
    // both coordinates of each handle, and always makes the anchor a corner.
    Segment anchor(int s, Point p, Point in, Point out, Point shift) const {
        const double oi = p_.handleOffsetIn[s], oo = p_.handleOffsetOut[s];
        Segment seg;
        seg.p = p + shift;
        seg.in = in + shift + Point{oi, oi};
        seg.out = out + shift + Point{oo, oo};
        seg.corner = true;
        return seg;
    }

    // Tries one set at one anchor. The creation draw is always taken, even when the set is off.
    // After it come draws in a fixed order: shift, second anchor, centre offset, tip, fill, swatch
    // and opacity. A slice dropped by the threshold has already taken all of its draws.
    void trySet(const ModelSource& src, int s, int k, int n, int pos) {
        const float u = d_.next();
        // A set is off when its approach is 0. Otherwise it makes a slice only when 100·u ≤
        // randomCreate; a randomCreate of 100 or more therefore always passes.
        if (p_.approach[s] == 0 || !(100.0f * u <= p_.randomCreate[s])) return;
        const Point sh = shift(s, pos);
        const Segment& pk = src.segs[static_cast<std::size_t>(k)];
        const int m = secondAnchor(k, n);
        const Segment& pm = src.segs[static_cast<std::size_t>(m)];

        ModelSlice slice;
        slice.segs.push_back(anchor(s, pk.p, pk.in, pk.out, sh));
        slice.segs.push_back(anchor(s, pm.p, pm.in, pm.out, sh));
        // The length and the divide point are measured on the unshifted source piece from anchor k
        // to anchor m. The divide point is read at dividePoint / 100 along the piece's parameter.
        const qv::doc::Bezier curve{pk.p, pk.out, pm.in, pm.p};
        const double length = curve.length();
        const Point d = curve.at(p_.dividePoint[s] / 100.0);
        updateOffset(s, pos);
        const Point t = tip(s, k, pos, d, z_[s] + offset_[s], pm.p, src.bounds);
        slice.segs.push_back(anchor(s, t, t, t, sh));

        slice.fill = src.style.fill;
        slice.fillPaint = src.style.fillPaint;
        slice.fillKind = slice.fill.kind;
        if (p_.fillRandom == 1) {
            // Random fill replaces three components for kinds 1 and 5 and the first component for
            // kind 0, and leaves any other kind as it is.
            if (slice.fill.kind == 1 || slice.fill.kind == 5) {
                for (int i = 0; i < 3; ++i) slice.fill.c[static_cast<std::size_t>(i)] = d_.next();
            } else if (slice.fill.kind == 0) {
                slice.fill.c[0] = d_.next();
            }
        }
        if (p_.swatchesRandom == 1) {
            const int count = static_cast<int>(doc_.swatches.size());
            int i = truncOf(d_.next(), count) + 1;
            i = std::max(2, std::min(i, count));
            // Indexes 2 .. count − 1 take that swatch's colour and switch fill paint on. The index
            // count itself keeps the source fill.
            if (i < count) {
                slice.fill = doc_.swatches[static_cast<std::size_t>(i)].color;
                slice.fillPaint = true;
            }
        }
        // The slice counts as transformed unless its rotation is 0 and both scales equal 100% in
        // single precision.
        slice.transformed = !(p_.sliceRotate[s] == 0 && p_.scaleH[s] / 100.0f == 1.0f &&
                              p_.scaleV[s] / 100.0f == 1.0f);
        if (slice.transformed) transform(s, slice.segs);
        // The opacity draw is taken before the threshold check, so it is used up even when the
        // slice is dropped.
        if (p_.opacityRandom == 1) slice.opacity = d_.next();

        // For example, thresholdGap 900 drops every slice shorter than 90 points. Dropped slices
        // do not raise the kept count c_.
        if (p_.thresholdGap / 10.0 > std::fabs(length)) return;
        ++c_[s];
        slice.centerMode = p_.centerMode[s];
        slice.pointsMode = p_.pointsMode;
        slice.shiftMode = p_.shiftMode[s];
        slice.variantMode = p_.centerVariantMode[s];
        slice.sliceMode = p_.sliceMode[s];
        kept_.push_back(std::move(slice));
    }

    // Scaled, then rotated about the centre of the slice's bounds.
    void transform(int s, std::vector<Segment>& segs) const {
        const Point c = boundsOf(segs, true).center();
        const double sx = p_.scaleH[s] / 100.0, sy = p_.scaleV[s] / 100.0;
        const double theta = p_.sliceRotate[s] * M_PI / 180.0;
        const double cs = std::cos(theta), sn = std::sin(theta);
        auto map = [&](Point q) {
            const double h = sx * (q.h - c.h), v = sy * (q.v - c.v);
            return Point{c.h + cs * h - sn * v, c.v + sn * h + cs * v};
        };
        for (Segment& seg : segs) seg = {map(seg.p), map(seg.in), map(seg.out), seg.corner};
    }

    const WedgeryParams& p_;
    const qv::doc::Document& doc_;
    Draws& d_;
    // Per-set state, one entry for each of the kWedgerySetCount sets: c_ is the kept-slice count,
    // offset_ the centre offset and z_ the centre of the current path.
    int c_[kWedgerySetCount] = {};
    Point offset_[kWedgerySetCount] = {};
    Point z_[kWedgerySetCount] = {};
    std::vector<ModelSlice> kept_;
};

// Single precision keeps the slices of these drawings (coordinates up to a few thousand
// points) within a few ten-thousandths of a point of the model.
bool nearly(double got, double want) {
    return std::fabs(got - want) <= std::max(2e-3, 2e-6 * std::fabs(want));
}
bool nearly(Point got, Point want) {
    return nearly(got.h, want.h) && nearly(got.v, want.v);
}

// Wavy paths of every fill kind the random fill reads, the third one unfilled (as the host
// reads a path without fill: paint off, the colour black in RGB).
std::vector<ModelSource> modelSources() {
    // Anchors lie on an ellipse of the given reach around the origin, drifting 7 points to the
    // right per anchor. The handles vary with j, so every piece curves differently, and the corner
    // flags alternate.
    auto wavy = [](int anchors, Point origin, double reach) {
        std::vector<Segment> segs;
        for (int j = 0; j < anchors; ++j) {
            Segment seg;
            const double a = 2 * M_PI * j / anchors + 0.3;
            seg.p = origin + Point{reach * std::cos(a) + 7.0 * j, 0.8 * reach * std::sin(a)};
            seg.in = seg.p + Point{-9.0 + j, 6.5 - 2.0 * j};
            seg.out = seg.p + Point{11.0, -3.5 + 1.5 * j};
            seg.corner = j % 2 == 0;
            segs.push_back(seg);
        }
        return segs;
    };
    std::vector<ModelSource> sources(4);
    sources[0].segs = wavy(5, {120, 140}, 60);
    // The fill kinds are 5, 1, unfilled kind 5 in black, and 0. These cover every kind the random
    // fill changes and leave one path with paint off.
    sources[0].style.fill = {5, {0.2, 0.4, 0.6, 0}, {}};
    sources[1].segs = wavy(4, {330, 420}, 45);
    sources[1].style.fill = {1, {0.1, 0.2, 0.3, 0.4}, {}};
    sources[2].segs = wavy(3, {200, 600}, 80);
    sources[2].style.fillPaint = false;
    sources[2].style.fill = {5, {0, 0, 0, 0}, {}};
    sources[3].segs = wavy(6, {470, 180}, 70);
    sources[3].style.fill = {0, {0.35, 0, 0, 0}, {}};
    // The bounds are measured as closed, because the paths are added closed below.
    for (ModelSource& src : sources) src.bounds = boundsOf(src.segs, true);
    return sources;
}

TEST_F(WedgeryEngineTest, RandomBlocksFollowTheModelDrawForDraw) {
    // The fixed generator makes the 66 blocks of settings the same on every run, while each host
    // gets its own seed, 300 + i.
    std::mt19937 gen(2029);
    // pick(n) gives 0 .. n − 1, and real gives one of 10000 even steps from lo toward hi.
    auto pick = [&gen](int n) { return static_cast<int32_t>(gen() % static_cast<unsigned>(n)); };
    auto real = [&gen](double lo, double hi) {
        return static_cast<float>(lo + (hi - lo) * (gen() % 10000) / 10000.0);
    };
    std::set<int> centres, seconds, shifts, variants, tips, fills;
    int transformed = 0;
    const std::vector<ModelSource> sources = modelSources();
    for (int i = 0; i < 66; ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        fresh(static_cast<std::uint64_t>(300 + i));
        host->document().swatches.clear();
        // Five swatches, so a swatch draw can pick index 2, 3 or 4, and index 5 keeps the source
        // fill.
        for (int j = 0; j < 5; ++j)
            host->document().swatches.push_back(
                {"s" + std::to_string(j), {5, {0.15 * j, 0.5, 1 - 0.2 * j, 0}, {}}});
        for (const ModelSource& src : sources) {
            const ArtId id = host->addPath(src.segs, PathOptions{.closed = true});
            host->document().modify(id).style = src.style;
        }
        open();
        // The document is copied after the selection is gathered but before the preview adds
        // slices. The model reads its page size and swatches from this copy.
        const qv::doc::Document original = host->document();

        WedgeryParams& p = params;
        for (int s = 0; s < kWedgerySetCount; ++s) {
            // Half of the sets are switched off with approach 0 on average; the others approach
            // anywhere from −150 to 150 percent.
            p.approach[s] = pick(2) ? 0 : real(-150, 150);
            p.dividePoint[s] = real(-20, 120);
            p.sliceMode[s] = pick(kWedgerySliceModeCount);
            p.centerMode[s] = pick(kWedgeryCenterCount);
            p.userCenterH[s] = real(-100, 700);
            p.userCenterV[s] = real(-100, 900);
            p.centerVariantMode[s] = pick(kWedgeryVariantCount);
            p.variantH[s] = real(-60, 60);
            p.variantV[s] = real(-60, 60);
            p.shiftMode[s] = pick(kWedgeryShiftCount);
            p.shiftH[s] = real(-30, 30);
            p.shiftV[s] = real(-30, 30);
            const bool turn = pick(2);
            // A set is rotated, and possibly scaled, in about half of the cases, which drives the
            // transform count checked at the end.
            p.sliceRotate[s] = turn ? real(-180, 180) : 0;
            p.scaleH[s] = turn && pick(2) ? real(20, 200) : 100;
            p.scaleV[s] = turn && pick(2) ? real(20, 200) : 100;
            p.randomCreate[s] = pick(2) ? 100 : real(20, 100);
            p.handleOffsetIn[s] = pick(3) ? 0 : real(-10, 10);
            p.handleOffsetOut[s] = pick(3) ? 0 : real(-10, 10);
        }
        // pointsMode cycles through every rule across the blocks, since it is shared by all sets.
        p.pointsMode = i % kWedgeryPointsCount;
        p.pointStep = 1 + pick(3);
        p.repeats = 1 + pick(2);
        p.thresholdGap = pick(2) ? 0 : real(0, 900);
        p.fillRandom = pick(3) != 0;
        p.swatchesRandom = pick(4) == 0;
        p.opacityRandom = pick(2);

        // 12000 upcoming draws are recorded before the preview takes them, and the model replays
        // them after it.
        Draws d{host->upcomingDraws(12000)};
        host->resetCounts();
        ASSERT_EQ(preview(), kQvNoErr);
        const std::vector<ModelSlice> want = WedgeryModel(p, original, d).run(sources);
        // The host's draw count must equal the model's, so a draw taken out of order or left out
        // shows up here even when the slices agree.
        EXPECT_EQ(static_cast<std::size_t>(host->drawsTaken()), d.used) << "draws taken";
        const std::vector<ArtId> made = slices();
        ASSERT_EQ(made.size(), want.size());
        for (std::size_t j = 0; j < made.size(); ++j) {
            SCOPED_TRACE("slice " + std::to_string(j));
            const qv::doc::Art& got = art(made[j]);
            const ModelSlice& w = want[j];
            EXPECT_TRUE(got.closed);
            ASSERT_EQ(got.segments.size(), 3u);
            for (std::size_t q = 0; q < 3; ++q) {
                const Segment& g = got.segments[q];
                const Segment& e = w.segs[q];
                EXPECT_TRUE(nearly(g.p, e.p) && nearly(g.in, e.in) && nearly(g.out, e.out))
                    << "anchor " << q << "\n got  " << describe(g) << "\n want " << describe(e);
            }
            EXPECT_EQ(got.style.fillPaint, w.fillPaint);
            EXPECT_EQ(got.style.fill.kind, w.fill.kind);
            for (std::size_t q = 0; q < 4; ++q)
                EXPECT_NEAR(got.style.fill.c[q], w.fill.c[q], 1e-6) << "fill component " << q;
            EXPECT_NEAR(got.opacity, w.opacity, 1e-6);
            centres.insert(w.centerMode);
            seconds.insert(w.pointsMode);
            shifts.insert(w.shiftMode);
            variants.insert(w.variantMode);
            tips.insert(w.sliceMode);
            // A fill kind is recorded only when random fill is on and swatches are off, so the set
            // shows which kinds the random fill actually changed.
            if (p.fillRandom == 1 && p.swatchesRandom == 0) fills.insert(w.fillKind);
            transformed += w.transformed;
        }
    }
    // Every rule was exercised by slices that were kept.
    EXPECT_EQ(centres.size(), static_cast<std::size_t>(kWedgeryCenterCount));
    // Each rule must appear on at least one kept slice across all blocks, or the comparison would
    // not have tested it.
    EXPECT_EQ(seconds.size(), static_cast<std::size_t>(kWedgeryPointsCount));
    EXPECT_EQ(shifts.size(), static_cast<std::size_t>(kWedgeryShiftCount));
    EXPECT_EQ(variants.size(), static_cast<std::size_t>(kWedgeryVariantCount));
    EXPECT_EQ(tips.size(), static_cast<std::size_t>(kWedgerySliceModeCount));
    EXPECT_EQ(fills, (std::set<int>{0, 1, 5}));
    // More than 100 kept slices must have been rotated or scaled.
    EXPECT_GT(transformed, 100);
}

}  // namespace
