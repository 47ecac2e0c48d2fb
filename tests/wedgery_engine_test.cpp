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
using qv::doc::Segment;
using qv::testhost::describe;
using qv::testhost::PathOptions;
using qv::testhost::TestHost;
using qv::testhost::When;

// Straight segments through the given anchors.
std::vector<Segment> straight(const std::vector<Point>& anchors) {
    std::vector<Segment> segs;
    for (const Point& a : anchors) segs.push_back({a, a, a, true});
    return segs;
}

// `n` anchors on a row, 10 points apart.
std::vector<Segment> row(int n, double v = 0) {
    std::vector<Point> anchors;
    for (int j = 0; j < n; ++j) anchors.push_back({10.0 * j, v});
    return straight(anchors);
}

const std::vector<Point> kRect = {{50, 50}, {150, 50}, {150, 150}, {50, 150}};

Point mid(Point a, Point b) {
    return {(a.h + b.h) / 2, (a.v + b.v) / 2};
}

class WedgeryEngineTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    void TearDown() override { finish(); }

    void fresh(std::uint64_t seed = 1) {
        finish();
        host = std::make_unique<TestHost>(
            qv::testhost::TestHostOptions{.seed = seed, .deliverable = "QV27_Wedgery"});
        host->count(&QvUndoSuite::UndoChanges);
        host->count(&QvDocumentSuite::RedrawDocument);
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
        if (!host) return;
        host->releaseSelection();
        EXPECT_EQ(host->services().liveHandleCount(), 0u) << "a handle leaked";
        host.reset();
    }
    void open() {
        host->document().begin();
        ASSERT_EQ(host->run([] { return selectionGather(); }), kQvNoErr);
    }
    QvErr preview() { return host->preview(&params); }
    QvErr finalRun() { return host->finalRun(&params); }
    bool released() const { return host->selectionReleased(); }
    std::vector<ArtId> slices() {
        std::vector<ArtId> made;
        for (ArtId id : created)
            if (host->document().alive(id)) made.push_back(id);
        return made;
    }
    const qv::doc::Art& art(ArtId id) { return *host->document().find(id); }

    std::unique_ptr<TestHost> host;
    WedgeryParams params{};
    std::vector<ArtId> created;
};

// ---------------------------------------------------------------------------------------
// Slices

TEST_F(WedgeryEngineTest, DefaultsMakeFourWedgesOfARectangleHalfwayToItsCentre) {
    const ArtId rect = host->addPath(straight(kRect), PathOptions{.closed = true});
    open();
    ASSERT_EQ(preview(), kQvNoErr);
    // The run's warp style, then one creation draw per set and anchor.
    EXPECT_EQ(host->drawsTaken(), 1 + 4 * 12);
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
        EXPECT_TRUE(s.segments[2].corner);
        EXPECT_EQ(s.style.fillPaint, art(rect).style.fillPaint);
    }
    EXPECT_TRUE(host->document().alive(rect));
    EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 1);

    // OK keeps the preview's slices, draws nothing more, and deletes the selected path.
    host->resetCounts();
    ASSERT_EQ(finalRun(), kQvNoErr);
    EXPECT_EQ(host->drawsTaken(), 0);
    EXPECT_EQ(slices(), made);
    EXPECT_FALSE(host->document().alive(rect));
    EXPECT_TRUE(released());
}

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
        params.approach[0] = c.approach;
        ASSERT_EQ(preview(), kQvNoErr);
        const std::vector<ArtId> made = slices();
        ASSERT_EQ(made.size(), 4u);
        for (int j = 0; j < 4; ++j) {
            const Point d = mid(kRect[j], kRect[(j + 1) % 4]);
            const Point want{d.h + c.t * (100 - d.h), d.v + c.t * (100 - d.v)};
            EXPECT_TRUE(are_near(art(made[j]).segments[2].p, want, 1e-3)) << j;
        }
    }
}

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
        fresh();
        host->addPath(c.path);
        open();
        c.set(params);
        ASSERT_EQ(preview(), kQvNoErr);
        EXPECT_EQ(slices().size(), c.slices);
    }
}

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
    params.shiftMode[0] = 5;  // accumulate: the n-th kept slice moves by n·(H, V)
    params.shiftH[0] = params.shiftV[0] = 4;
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
    params.randomCreate[0] = 50;
    const std::vector<float> r = host->upcomingDraws(1 + 36);
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->drawsTaken(), 1 + 36);
    size_t want = 0;
    for (int k = 0; k < 3; ++k) want += 100.0f * r[1 + 12 * k] <= 50.0f ? 1 : 0;
    EXPECT_EQ(slices().size(), want);
}

// Per slice, in order: creation, shift (u1, u2), second anchor, centre offset (u1, u2), tip,
// opacity; then the creation draws of the other eleven sets.
TEST_F(WedgeryEngineTest, EachSliceTakesItsDrawsInOrder) {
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
    params.sliceMode[0] = 5;
    params.opacityRandom = 1;
    const std::vector<float> r = host->upcomingDraws(1 + 4 * 19);
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->drawsTaken(), 1 + 4 * 19);
    const std::vector<ArtId> made = slices();
    ASSERT_EQ(made.size(), 4u);
    const Point z{15, 0};  // the centre of the path's bounds
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const float* u = &r[1 + 19 * k];
        const Point shift{u[1] * 8.0f, u[2] * 6.0f};
        int m = k + static_cast<int>(u[3] * 4.0f);
        if (m >= 4) m -= 4;
        const Point zc{z.h + u[4] * 20.0f, z.v + u[5] * 10.0f};
        const double t = u[6] * 0.5f;
        const Point d = mid(path[k].p, path[m].p);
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
    for (std::size_t count : {6u, 3u, 2u, 0u}) {
        SCOPED_TRACE(count);
        fresh(4);
        host->document().swatches.clear();
        for (std::size_t i = 0; i < count; ++i)
            host->document().swatches.push_back(
                {"s" + std::to_string(i), {5, {0.1 * static_cast<double>(i), 0.5, 0.25, 0}, {}}});
        const ArtId source = host->addPath(row(2));
        open();
        params.swatchesRandom = 1;
        const std::vector<float> r = host->upcomingDraws(3);
        ASSERT_EQ(preview(), kQvNoErr);
        const std::vector<ArtId> made = slices();
        ASSERT_EQ(made.size(), 2u);
        const qv::doc::Color& got = art(made[0]).style.fill;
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
        host->addPath(row(32767));
        open();
        params.pointStep = step;
        // Only the last anchor's slice back to the first is longer than 100 points: the run
        // stays small.
        params.thresholdGap = 1000;
        ASSERT_EQ(preview(), kQvNoErr);
        EXPECT_EQ(host->drawsTaken(), 1 + 12 * ((32767 + step - 1) / step));
        EXPECT_EQ(slices().size(), 32766 % step == 0 ? 1u : 0u);
    }
}

TEST_F(WedgeryEngineTest, CancelledPreviewIsUndoneAndAnEmptySelectionMakesNothing) {
    open();
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->calls(&QvUndoSuite::UndoChanges), 1);
    EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 1);
    EXPECT_TRUE(slices().empty());
    ASSERT_EQ(finalRun(), kQvNoErr);
    EXPECT_TRUE(released());
}

// ---------------------------------------------------------------------------------------
// Failures

TEST_F(WedgeryEngineTest, AFailingHostCallStopsTheRunWhereItIs) {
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
    const QvErr code = kQvLockedErr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const ArtId source = host->addPath(row(3));
        open();
        c.set(params);
        c.fail(*host, code);
        EXPECT_EQ(preview(), code);
        EXPECT_TRUE(released());
        EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 0);
        EXPECT_EQ(slices().size(), c.slicesLeft);
        EXPECT_TRUE(host->document().alive(source));
    }
}

TEST_F(WedgeryEngineTest, AFailedDisposalEndsTheFinalRunWithItsCode) {
    const ArtId a = host->addPath(row(2));
    const ArtId b = host->addPath(row(2, 30));
    open();
    ASSERT_EQ(preview(), kQvNoErr);
    host->fail(&QvArtSuite::DisposeArt, kQvLockedErr, When::nth(2));
    EXPECT_EQ(finalRun(), kQvLockedErr);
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
        EXPECT_EQ(preview(), kQvSuiteNotFoundErr);
        EXPECT_TRUE(released());
        EXPECT_TRUE(slices().empty());
        EXPECT_EQ(host->drawsTaken(), 0);
    }
}

}  // namespace
