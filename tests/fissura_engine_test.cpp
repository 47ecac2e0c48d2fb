// The path cutting engine on the host's own services and document, through the test host:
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
using qv::doc::ArtType;
using qv::doc::Point;
using qv::doc::Segment;
using qv::testhost::describe;
using qv::testhost::PathOptions;
using qv::testhost::TestHost;
using qv::testhost::When;

// Tests of the cutting engine, run through a TestHost whose seeded generator and call hooks make
// each run repeatable and observable. Each test builds paths in the host's document, calls open()
// to begin the transaction and gather the selection, adjusts `params`, then calls preview() or
// finalRun(). It checks the pieces recorded by the NewArt observer, the draws taken, the counted
// host calls and the disposals. Table-driven tests call fresh() per case, which ends the previous
// host (running its leak check) and resets the recorded art and the params. defaultParams gives
// the engine's own defaults through fissuraFillDefaults, and every test starts from them.
FissuraParams defaultParams() {
    FissuraParams p{};
    fissuraFillDefaults(&p);
    return p;
}

// Straight segments through the given anchors.
std::vector<Segment> straight(const std::vector<Point>& anchors) {
    // In and out handles sit on the anchor and every anchor is a corner, so each piece is a
    // straight line between anchors.
    std::vector<Segment> segs;
    for (const Point& a : anchors) segs.push_back({a, a, a, true});
    return segs;
}

// `n` anchors on a row, 10 points apart, with handles off the anchors.
std::vector<Segment> row(int n, double v = 0) {
    std::vector<Segment> segs;
    for (int j = 0; j < n; ++j) {
        // Odd anchors are raised by 4, making a zigzag: row(3) gives (0,0), (10,4), (20,0), each
        // with its in handle at p+(-2,1) and its out handle at p+(3,-1). Only even anchors are
        // corners.
        const Point p{10.0 * j, v + (j % 2 ? 4.0 : 0.0)};
        segs.push_back({p, p + Point{-2, 1}, p + Point{3, -1}, j % 2 == 0});
    }
    return segs;
}

// Piece j of this square joins kSquare[j] to kSquare[(j + 1) % 4], so piece 3 runs from (0,100)
// back to (0,0).
const std::vector<Point> kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};

// No shift, no bend: every piece lies on the anchors it joins.
void still(FissuraParams& p) {
    // Both the random size and the fixed offsets of each anchor are zeroed. The tests that use
    // this then compare pieces straight against the source segments.
    p.shiftRandom = 0;
    p.shiftH1 = p.shiftV1 = p.shiftH2 = p.shiftV2 = 0;
}

class FissuraEngineTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    void TearDown() override { finish(); }

    // The default seed of 1 gives every fresh host the same draw sequence. finish() runs first, so
    // a replaced host still has its leak check.
    void fresh(std::uint64_t seed = 1) {
        finish();
        host = std::make_unique<TestHost>(
            qv::testhost::TestHostOptions{.seed = seed, .deliverable = "QV27_Fissura"});
        // Counting is switched on only for these three calls, which is what host->calls() reports
        // on.
        host->count(&QvUndoSuite::UndoChanges);
        host->count(&QvDocumentSuite::RedrawDocument);
        host->count(&QvMatchingArtSuite::GetMatchingArt);
        // Only successful creations are recorded, so `created` holds ids in creation order, and
        // pieces() depends on that order.
        host->observe(&QvArtSuite::NewArt,
                      [this](QvErr result, int16_t, int16_t, QvArtHandle, QvArtHandle* art) {
                          if (result == kQvNoErr) created.push_back(qv::host::artIdOf(*art));
                      });
        // Every disposal is kept with its result, failures included. This lets a test see art
        // disposed after it was already gone.
        host->observe(&QvArtSuite::DisposeArt, [this](QvErr result, QvArtHandle art) {
            disposals.push_back({qv::host::artIdOf(art), result});
        });
        // Params go back to defaults here, so settings from an earlier table case never carry into
        // the next.
        disposals.clear();
        created.clear();
        params = defaultParams();
    }
    // The selection is released before the count, so only handles the run itself left open count
    // as a leak.
    void finish() {
        if (!host) return;
        host->releaseSelection();
        EXPECT_EQ(host->services().liveHandleCount(), 0u) << "a handle leaked";
        host.reset();
    }

    void open() {
        // The transaction opens before the snapshot. `original` therefore holds the document as it
        // was before any piece, and the alignment test reads the source path's bounds from it.
        host->document().begin();
        original = host->document();
        // The selection is gathered once, inside a plug-in message. Later previews reuse it, which
        // the GetMatchingArt count of 1 checks.
        ASSERT_EQ(host->run([] { return selectionGather(); }), kQvNoErr);
    }
    QvErr preview() { return host->preview(&params); }
    QvErr finalRun() { return host->finalRun(&params); }
    bool released() const { return host->selectionReleased(); }

    // The pieces in the document, in the order they were made.
    std::vector<ArtId> pieces() {
        std::vector<ArtId> made;
        for (ArtId id : created)
            if (host->document().alive(id)) made.push_back(id);
        return made;
    }
    // Dereferences without a check, so the id must be alive in the document.
    const qv::doc::Art& art(ArtId id) { return *host->document().find(id); }

    struct Disposal {
        ArtId art;
        QvErr result;
    };

    std::unique_ptr<TestHost> host;
    qv::doc::Document original;
    FissuraParams params{};
    std::vector<Disposal> disposals;
    std::vector<ArtId> created;  // art made through NewArt, in order
};

// A draw above 0.5 gives +1, and anything else, 0.5 included, gives −1.
float signOfShift(float draw) {
    return draw > 0.5f ? 1.0f : -1.0f;
}

// ---------------------------------------------------------------------------------------
// Pieces

TEST_F(FissuraEngineTest, DefaultsCutAClosedSquareIntoFourShiftedPiecesAboveAllArt) {
    const ArtId square = host->addPath(straight(kSquare), PathOptions{.closed = true});
    open();
    // Per piece: the creation draw, the shift's sign and its size.
    const std::vector<float> draws = host->upcomingDraws(12);
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->drawsTaken(), 12);

    const std::vector<ArtId> made = pieces();
    ASSERT_EQ(made.size(), 4u);
    const auto& layer = art(host->layer()).children;
    const auto at = [&](ArtId id) { return std::find(layer.begin(), layer.end(), id); };
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const qv::doc::Art& piece = art(made[j]);
        EXPECT_FALSE(piece.closed);
        EXPECT_FALSE(piece.style.fillPaint);
        // Children are ordered front to back, so "above" means an earlier position in the layer
        // than the source square.
        EXPECT_LT(at(made[j]), at(square)) << "above the art";
        ASSERT_EQ(piece.segments.size(), 2u);
        // With the defaults the shift is sign × size × 20. For example, draws 0.7 and 0.25 give
        // +5, moving both anchors of the piece by (5,5).
        const double d = signOfShift(draws[3 * j + 1]) * draws[3 * j + 2] * 20.0f;
        EXPECT_LE(std::fabs(d), 20.0);
        const Point shift{d, d};
        EXPECT_TRUE(are_near(piece.segments[0].p, kSquare[j] + shift, 1e-3))
            << describe(piece.segments[0]);
        EXPECT_TRUE(are_near(piece.segments[1].p, kSquare[(j + 1) % 4] + shift, 1e-3))
            << describe(piece.segments[1]);
    }
    EXPECT_TRUE(host->document().alive(square)) << "a preview keeps the selected path";
    // One redraw per preview, after all pieces are made.
    EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 1);

    // OK: the preview is the result, and the selected path goes.
    host->resetCounts();
    ASSERT_EQ(finalRun(), kQvNoErr);
    // The final run takes no draws and makes no new art; it keeps the preview's pieces, the same
    // ids in the same order.
    EXPECT_EQ(host->drawsTaken(), 0);
    EXPECT_EQ(pieces(), made);
    EXPECT_FALSE(host->document().alive(square));
    EXPECT_TRUE(released());
}

TEST_F(FissuraEngineTest, PiecesJoinTheAnchorsTheCutPointRuleNames) {
    struct Case {
        const char* name;
        int anchors;
        bool closed;
        int32_t mode;
        std::vector<std::pair<int, int>> joins;
    };
    // Point to point joins anchor j to j+1. Two points joins j to (j + 2) mod n: with five
    // anchors, piece 3 joins anchor 3 to anchor 0. Both wrap past the end even on an open path.
    const std::vector<Case> cases = {
        {"point to point, open path: the last joins back to the first",
         4,
         false,
         0,
         {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
        {"two points, three anchors", 3, true, 1, {{0, 2}, {1, 0}, {2, 1}}},
        {"two points, two anchors: each anchor to itself", 2, false, 1, {{0, 0}, {1, 1}}},
        // The rule's k = 1 names no segment of a one-anchor path; it wraps to the anchor.
        {"two points, one anchor", 1, false, 1, {{0, 0}}},
        {"point to point, one anchor", 1, false, 0, {{0, 0}}},
        {"two points, five anchors", 5, true, 1, {{0, 2}, {1, 3}, {2, 4}, {3, 0}, {4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const std::vector<Segment> source = row(c.anchors);
        host->addPath(source, PathOptions{.closed = c.closed});
        open();
        still(params);
        params.cutPointMode = c.mode;
        ASSERT_EQ(preview(), kQvNoErr);
        const std::vector<ArtId> made = pieces();
        ASSERT_EQ(made.size(), c.joins.size());
        for (size_t i = 0; i < made.size(); ++i) {
            const qv::doc::Art& piece = art(made[i]);
            ASSERT_EQ(piece.segments.size(), 2u);
            // Whole segments are compared, handles and corner flag included, so still() leaves
            // handles exactly as written.
            EXPECT_TRUE(are_near(piece.segments[0], source[c.joins[i].first], 1e-3))
                << i << ": " << describe(piece.segments[0]);
            EXPECT_TRUE(are_near(piece.segments[1], source[c.joins[i].second], 1e-3))
                << i << ": " << describe(piece.segments[1]);
        }
    }
}

TEST_F(FissuraEngineTest, OneOrTwoPointsChoosesPerPieceByItsDraw) {
    const std::vector<Segment> source = row(6);
    host->addPath(source);
    open();
    still(params);
    params.cutPointMode = 2;
    // Per piece: the creation draw and the cut-point draw.
    const std::vector<float> draws = host->upcomingDraws(12);
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->drawsTaken(), 12);
    const std::vector<ArtId> made = pieces();
    ASSERT_EQ(made.size(), 6u);
    for (int j = 0; j < 6; ++j) {
        // The draw is scaled to 100; above 50 the piece steps one anchor, otherwise two. For
        // example, 0.62 gives 62, so piece j ends on anchor j+1, and 0.3 ends it on j+2, wrapping
        // mod 6.
        const int step = 100.0f * draws[2 * j + 1] > 50.0f ? 1 : 2;
        EXPECT_TRUE(are_near(art(made[j]).segments[1], source[(j + step) % 6], 1e-3)) << j;
    }
}

TEST_F(FissuraEngineTest, PatternsAndChanceDecideWherePiecesAreMade) {
    struct Case {
        const char* name;
        int32_t skip, run;
        float create;
        std::vector<int> at;  // segments with a piece
    };
    // A pattern makes `run` pieces, then skips `skip` segments. With skip 1 and run 2 on ten
    // segments, 0 and 1 are made, 2 is skipped, 3 and 4 are made, and so on up to 9.
    const std::vector<Case> cases = {
        {"skip 2, run 1", 2, 1, 100, {0, 3, 6, 9}},
        {"skip 1, run 2", 1, 2, 100, {0, 1, 3, 4, 6, 7, 9}},
        {"skip 0: no pattern", 0, 3, 100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"create 0: none", 0, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const std::vector<Segment> source = row(10);
        host->addPath(source, PathOptions{.closed = true});
        open();
        still(params);
        params.patternSkip = c.skip;
        params.patternRun = c.run;
        params.randomCreate = c.create;
        ASSERT_EQ(preview(), kQvNoErr);
        const std::vector<ArtId> made = pieces();
        ASSERT_EQ(made.size(), c.at.size());
        for (size_t i = 0; i < made.size(); ++i)
            EXPECT_TRUE(are_near(art(made[i]).segments[0], source[c.at[i]], 1e-3)) << i;
        // Skipped segments take no draw.
        EXPECT_EQ(host->drawsTaken(), c.skip == 0 ? 10 : static_cast<int>(c.at.size()));
    }
}

TEST_F(FissuraEngineTest, GenerationFactorsScaleTheShiftsOfEachPass) {
    host->addPath(straight(kSquare), PathOptions{.closed = true});
    open();
    params.shiftRandom = 0;
    params.generations = 3;
    params.shiftFactor = 50;
    ASSERT_EQ(preview(), kQvNoErr);
    const std::vector<ArtId> made = pieces();
    ASSERT_EQ(made.size(), 12u);
    // With shiftRandom 0 the first pass shifts by the full 20, and shiftFactor 50 halves it for
    // each later pass: 20, 10, 5. Every pass still cuts the original square's anchors.
    const double shift[3] = {20, 10, 5};
    for (int g = 0; g < 3; ++g)
        for (int j = 0; j < 4; ++j) {
            const qv::doc::Art& piece = art(made[4 * g + j]);
            const Point d{shift[g], shift[g]};
            EXPECT_TRUE(are_near(piece.segments[0].p, kSquare[j] + d, 1e-3)) << g << "," << j;
            EXPECT_TRUE(are_near(piece.segments[1].p, kSquare[(j + 1) % 4] + d, 1e-3));
        }
}

TEST_F(FissuraEngineTest, UnlinkedShiftsBendsAndTheElementRunTakeTheirOwnValues) {
    const std::vector<Segment> source = row(3);
    host->addPath(source);
    open();
    params.shiftRandom = 0;
    params.directionRandom = 0;
    params.linkShift = 0;
    params.shiftH1 = 1, params.shiftV1 = 2, params.shiftH2 = 3, params.shiftV2 = 4;
    params.direction = 5;
    ASSERT_EQ(preview(), kQvNoErr);
    const std::vector<ArtId> made = pieces();
    ASSERT_EQ(made.size(), 3u);
    // Unlinked, the first anchor moves by (shiftH1, shiftV1) = (1,2) and the second by (3,4).
    // Direction 5 with no randomness also moves each handle a further (5,5) off its anchor.
    const Point bendBy{5, 5};
    for (int j = 0; j < 3; ++j) {
        const Segment& a = source[j];
        const Segment& b = source[(j + 1) % 3];
        const Point d1{1, 2}, d2{3, 4};
        const Segment want0{a.p + d1, a.in + bendBy + d1, a.out + bendBy + d1, a.corner};
        const Segment want1{b.p + d2, b.in + bendBy + d2, b.out + bendBy + d2, b.corner};
        EXPECT_TRUE(are_near(art(made[j]).segments[0], want0, 1e-3))
            << describe(art(made[j]).segments[0]);
        EXPECT_TRUE(are_near(art(made[j]).segments[1], want1, 1e-3))
            << describe(art(made[j]).segments[1]);
    }
}

TEST_F(FissuraEngineTest, RotationGrowsByTheElementFactorAcrossSegmentsAndGenerations) {
    host->addPath(straight({{0, 0}, {10, 0}, {20, 0}}));
    open();
    still(params);
    params.rotate = 10;
    params.rotatePerElement = 110;
    params.generations = 2;
    std::vector<QvReal> angles;
    host->observe(&QvRealMathSuite::MatrixConcatRotate,
                  [&](QvRealMatrix*, QvReal radians) { angles.push_back(radians); });
    ASSERT_EQ(preview(), kQvNoErr);
    // Three pieces over two generations give six rotations.
    ASSERT_EQ(angles.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        // The angle grows by 110% per piece and keeps growing into the second generation. Piece 2
        // gets 10 × 1.1² = 12.1°, passed to the host in radians.
        const double want = 10.0 * std::pow(1.1, i) * 3.14159265358979 / 180.0;
        EXPECT_NEAR(angles[i], want, 1e-4) << "piece " << i;
    }
}

// Every switch on: the draws of a piece, in order, land where they belong.
TEST_F(FissuraEngineTest, TakesEachDrawOfAPieceInItsPlace) {
    const ArtId source = host->addPath(row(2));
    {
        // The source gets a stroke, so the width and colour variations act on a painted stroke of
        // width 4.
        qv::doc::Art& a = host->document().modify(source);
        a.style.strokePaint = true;
        a.style.stroke = qv::doc::Color{5, {0.1, 0.2, 0.3, 0}, {}};
        a.style.strokeWidth = 4;
    }
    open();
    FissuraParams& p = params;
    p.cutPointMode = 2;
    p.linkShift = 0;
    p.direction = 3;
    p.widthRandom = 10;
    p.strokeRandom = 1;
    p.radial = 7;
    p.radialRandom = 1;
    p.resizeRandom = 1;
    p.rotateRandom = 1;
    p.rotate = 20;
    p.opacityRandom = 1;
    p.blendRandom = 1;
    p.warpRandom = 1;
    // create, cut, 2 × 2 shift, 2 × 4 bend, 2 × 2 shift, width, 3 colour, radial, 2 scale,
    // rotation, opacity, blending mode, 8 warp.
    constexpr int kPerPiece = 36;
    // Both pieces' draws are read before the preview, so each piece's block of 36 can be matched
    // against what it received.
    const std::vector<float> draws = host->upcomingDraws(2 * kPerPiece);
    std::vector<QvReal> opacities;
    host->observe(&QvBlendStyleSuite::SetOpacity,
                  [&](QvErr, QvArtHandle, QvReal o) { opacities.push_back(o); });
    std::vector<int32_t> modes;
    host->observe(&QvBlendStyleSuite::SetBlendingMode,
                  [&](QvErr, QvArtHandle, int32_t m) { modes.push_back(m); });
    std::vector<int16_t> styles;
    host->observe(&QvEnvelopeSuite::SetEnvelopeWarp,
                  [&](QvErr, QvArtHandle, int16_t s, QvReal, QvReal, QvReal, QvBool8) {
                      styles.push_back(s);
                  });
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->drawsTaken(), 2 * kPerPiece);
    ASSERT_EQ(opacities.size(), 2u);
    ASSERT_EQ(modes.size(), 2u);
    const std::vector<ArtId> made = pieces();
    ASSERT_EQ(made.size(), 2u);
    int warped = 0;
    for (int i = 0; i < 2; ++i) {
        // Offsets within a piece's block: 18 is width, 19–21 colour, 26 opacity, 27 blending mode,
        // and 28 the first warp draw, which picks the warp style.
        const float* d = draws.data() + i * kPerPiece;
        EXPECT_EQ(opacities[i], d[26]);
        // The mode is the draw times 20, truncated. Modes above 15 fall back to 0: a draw of 0.85
        // gives 17, so mode 0 is expected.
        const int mode = static_cast<int>(20.0f * d[27]);
        EXPECT_EQ(modes[i], mode > 15 ? 0 : mode);
        // The style is the draw times 18, truncated, and only styles 1 to 15 lead to a
        // SetEnvelopeWarp call. A draw of 0.03 gives style 0, with no warp.
        const int style = static_cast<int>(18.0f * d[28]);
        if (style >= 1 && style <= 15) ++warped;
        const qv::doc::Art& piece = art(made[i]);
        EXPECT_FLOAT_EQ(static_cast<float>(piece.style.stroke.c[0]), d[19]);
        EXPECT_FLOAT_EQ(static_cast<float>(piece.style.stroke.c[1]), d[20]);
        EXPECT_FLOAT_EQ(static_cast<float>(piece.style.stroke.c[2]), d[21]);
        // With widthRandom 10, the width draw is added once to the source width of 4: a draw of
        // 0.4 gives 4.4.
        EXPECT_FLOAT_EQ(static_cast<float>(piece.style.strokeWidth), 4.0f + d[18] * 1.0f);
    }
    EXPECT_EQ(static_cast<int>(styles.size()), warped);
}

TEST_F(FissuraEngineTest, NegativeWidthThinsStrokesButNeverBelowZero) {
    const ArtId source = host->addPath(row(4));
    host->document().modify(source).style.strokeWidth = 1;
    open();
    still(params);
    // A −200 spread could take the width below zero; the test expects a result between 0 and the
    // source width of 1.
    params.widthRandom = -200;
    ASSERT_EQ(preview(), kQvNoErr);
    for (ArtId id : pieces()) {
        EXPECT_GE(art(id).style.strokeWidth, 0.0);
        EXPECT_LE(art(id).style.strokeWidth, 1.0);
    }
}

TEST_F(FissuraEngineTest, AlignmentTurnsEachPieceAboutItsCentre) {
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<std::pair<Point, Point>> ends;  // per piece: first and second anchor
    };
    // Pieces of the open path (0,0) (10,0) (20,0): 0→1, 1→2 and 2→0.
    const std::vector<Case> cases = {
        {"5: by the piece's own direction",
         5,
         {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{0, 0}, {20, 0}}}},
        {"6: a quarter turn more",
         6,
         {{{5, -5}, {5, 5}}, {{15, -5}, {15, 5}}, {{10, -10}, {10, 10}}}},
        {"11: j·2π/(n − 1)", 11, {{{0, 0}, {10, 0}}, {{20, 0}, {10, 0}}, {{20, 0}, {0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        host->addPath(straight({{0, 0}, {10, 0}, {20, 0}}));
        open();
        still(params);
        params.alignmentMode = c.mode;
        ASSERT_EQ(preview(), kQvNoErr);
        const std::vector<ArtId> made = pieces();
        ASSERT_EQ(made.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const qv::doc::Art& piece = art(made[i]);
            EXPECT_TRUE(are_near(piece.segments[0].p, c.ends[i].first, 1e-3))
                << i << ": " << describe(piece.segments[0]);
            EXPECT_TRUE(are_near(piece.segments[1].p, c.ends[i].second, 1e-3))
                << i << ": " << describe(piece.segments[1]);
        }
    }
}

TEST_F(FissuraEngineTest, AlignmentElevenOnAOneAnchorPathTurnsNothing) {
    const std::vector<Segment> source = row(1);
    host->addPath(source);
    open();
    still(params);
    // On a one-anchor path the divisor n − 1 is zero. The test expects the single piece left
    // exactly on its anchor.
    params.alignmentMode = 11;
    ASSERT_EQ(preview(), kQvNoErr);
    const std::vector<ArtId> made = pieces();
    ASSERT_EQ(made.size(), 1u);
    for (const Segment& s : art(made[0]).segments)
        EXPECT_TRUE(are_near(s, source[0], 1e-3)) << describe(s);
}

// The host's angle of the vector from a to b, in [0, 2π).
double angleOf(Point a, Point b) {
    double t = std::atan2(b.v - a.v, b.h - a.h);
    // atan2 returns (−π, π]; adding 2π to negatives maps it onto [0, 2π), the range the band rules
    // below are written in.
    if (t < 0) t += 2 * M_PI;
    return t;
}

// The exact bounds of an open path's anchors and pieces.
qv::doc::Rect boundsOf(const std::vector<Segment>& segs) {
    // Needs at least one segment. The box starts at the first anchor and grows by every anchor and
    // by each cubic between consecutive segments. There is no closing curve, so it fits open paths
    // only.
    qv::doc::Rect r = qv::doc::Rect::of(segs[0].p);
    for (const Segment& seg : segs) r.include(seg.p);
    for (std::size_t i = 0; i + 1 < segs.size(); ++i)
        r.include(qv::doc::Bezier{segs[i].p, segs[i].out, segs[i + 1].in, segs[i + 1].p}.bounds());
    return r;
}

// `m` applied to every point of the segments.
void mapSegments(std::vector<Segment>& segs, const std::function<Point(Point)>& m) {
    // Handles move with the same map as their anchor; the corner flag is kept.
    for (Segment& seg : segs) seg = {m(seg.p), m(seg.in), m(seg.out), seg.corner};
}

// What an alignment angle is worked out from (the piece's centres, its anchors as written,
// the path's centre, the view's centre, the segment and the count).
struct AlignmentInputs {
    // c is the piece's centre after push, scale and turn; c0 its centre before; o the source
    // path's centre; p1 and p2 its anchors as written; v the view centre; j the piece's index; n
    // the anchor count.
    Point c, c0, o, p1, p2, v;
    int j, n;
};

// Every alignment entry on a ring of curved segments around its centre, whose pieces are
// pushed outwards, scaled and turned before they are aligned: the pieces' centres lie in
// every band of the angle rules, and the centre after the push and the turn differs from
// the one before.
TEST_F(FissuraEngineTest, EveryAlignmentTurnsEachPieceByItsAngle) {
    constexpr double pi = M_PI;
    struct Case {
        int32_t mode;
        std::function<double(const AlignmentInputs&)> alpha;
    };
    // Each case turns the inputs into the expected turn angle for its mode, within the angle
    // ranges of angleOf.
    const std::vector<Case> cases = {
        {1, [](const AlignmentInputs& x) { return angleOf(x.c, x.o); }},
        {2, [](const AlignmentInputs& x) { return angleOf(x.p1, x.o); }},
        {3, [](const AlignmentInputs& x) { return angleOf(x.p2, x.o); }},
        {4, [](const AlignmentInputs& x) { return angleOf(x.c0, x.o); }},
        {5, [](const AlignmentInputs& x) { return angleOf(x.p1, x.p2); }},
        {6, [](const AlignmentInputs& x) { return angleOf(x.p1, x.p2) + pi / 2; }},
        {7,
         [](const AlignmentInputs& x) {
             const double a = angleOf(x.c, x.o);
             return a > pi / 2 ? a - pi / 2 : a;
         }},
        {8, [](const AlignmentInputs& x) { return angleOf(x.c, x.v); }},
        {9,
         [](const AlignmentInputs& x) {
             const double a = angleOf(x.c, x.o);
             return a > pi ? a - pi : a;
         }},
        {10,
         [](const AlignmentInputs& x) {
             const double a = angleOf(x.c0, x.o);
             return a > pi ? a - pi : a;
         }},
        {11, [](const AlignmentInputs& x) { return x.j * 2 * pi / (x.n - 1); }},
        {12,
         [](const AlignmentInputs& x) {
             const double a = angleOf(x.c, x.o);
             if (a >= pi / 4 && a <= 3 * pi / 4) return a - pi / 4;
             // Angles from 5π/4 up to 7π/4 are lowered by 3π, giving a negative turn.
             if (a > 5 * pi / 4 && a <= 7 * pi / 4) return a - 3 * pi;
             return a;
         }},
        {13,
         [](const AlignmentInputs& x) {
             const double a = angleOf(x.c, x.o);
             if (a > pi / 2 && a <= pi) return a - pi / 2;
             if (a > pi && a <= 3 * pi / 2) return a - pi;
             if (a > 3 * pi / 2 && a <= 2 * pi) return a - 3 * pi / 2;
             return a;
         }},
        {14,
         [](const AlignmentInputs& x) {
             const double a = angleOf(x.c, x.o);
             if (a >= 0 && a <= pi / 2) return a - pi / 2;
             if (a > pi && a <= 3 * pi / 2) return a + pi / 2;
             return a;
         }},
    };
    // Eight anchors on an uneven ring, with handles along it.
    std::vector<Segment> ring;
    const int n = 8;
    for (int j = 0; j < n; ++j) {
        // Radii cycle 60, 69, 78, the ring starts 0.21 rad round, and it is squashed to 0.8
        // vertically, so no two pieces share a centre distance or direction.
        const double a = 2 * pi * j / n + 0.21, r = 60.0 + 9.0 * (j % 3);
        const Point p{150 + r * std::cos(a), 110 + 0.8 * r * std::sin(a)};
        const Point along{-std::sin(a), std::cos(a)};
        // Handles lie along the tangent, 14 behind and 17 ahead, so pieces are curves whose bounds
        // differ from their anchors' box.
        ring.push_back({p, p - 14.0 * along, p + 17.0 * along, false});
    }
    const Point view{400, -35};
    // These mirror the params set below: radial 12, rotate 25°, and resize 120 and 90 as factors
    // 1.2 and 0.9.
    const double radial = 12, turn = 25 * pi / 180, sh = 1.2, sv = 0.9;

    for (const Case& c : cases) {
        SCOPED_TRACE("alignment " + std::to_string(c.mode));
        fresh();
        // Mode 8 aims at the view centre, so a centre is set and marked as set before the run.
        host->services().view().center = {view.h, view.v};
        host->services().view().centerSet = true;
        const ArtId source = host->addPath(ring);
        open();
        still(params);
        params.radial = static_cast<QvReal>(radial);
        params.rotate = 25;
        params.resizeH = 120;
        params.resizeV = 90;
        params.alignmentMode = c.mode;
        ASSERT_EQ(preview(), kQvNoErr);
        const std::vector<ArtId> made = pieces();
        ASSERT_EQ(made.size(), static_cast<std::size_t>(n));
        // The source's centre comes from the snapshot taken before the run.
        const Point o = original.bounds(source)->center();
        for (int j = 0; j < n; ++j) {
            SCOPED_TRACE("piece " + std::to_string(j));
            std::vector<Segment> want = {ring[static_cast<std::size_t>(j)],
                                         ring[static_cast<std::size_t>((j + 1) % n)]};
            // c is left empty here and filled once the push, scale and turn are applied.
            AlignmentInputs x{{}, boundsOf(want).center(), o, want[0].p, want[1].p, view, j, n};
            // The push away from the path's centre.
            const double a = angleOf(o, x.c0);
            // The push runs radial points from the path's centre through the piece's centre before
            // any change.
            const Point push{radial * std::cos(a), radial * std::sin(a)};
            mapSegments(want, [&](Point q) { return q + push; });
            // Scale and rotation about the centre after the push.
            const Point c1 = boundsOf(want).center();
            mapSegments(want, [&](Point q) {
                const double h = sh * (q.h - c1.h), v = sv * (q.v - c1.v);
                return c1 + Point{std::cos(turn) * h - std::sin(turn) * v,
                                  std::sin(turn) * h + std::cos(turn) * v};
            });
            // The alignment about the centre after both.
            x.c = boundsOf(want).center();
            // A centre angle within 1e-3 of a band limit could land in the other band by rounding.
            // Such a layout stops the case instead of giving a flaky result.
            for (double banded : {angleOf(x.c, x.o), angleOf(x.c0, x.o)})
                for (double limit : {0.0, pi / 4, pi / 2, 3 * pi / 4, pi, 5 * pi / 4, 3 * pi / 2,
                                     7 * pi / 4, 2 * pi})
                    ASSERT_GT(std::fabs(banded - limit), 1e-3) << "too near a band limit";
            const double alpha = c.alpha(x);
            mapSegments(want, [&](Point q) {
                const Point d = q - x.c;
                return x.c + Point{std::cos(alpha) * d.h - std::sin(alpha) * d.v,
                                   std::sin(alpha) * d.h + std::cos(alpha) * d.v};
            });
            const std::vector<Segment>& got = art(made[static_cast<std::size_t>(j)]).segments;
            ASSERT_EQ(got.size(), 2u);
            // Handles are compared as well as anchors, because alignment turns the whole curve.
            for (std::size_t q = 0; q < 2; ++q)
                EXPECT_TRUE(are_near(got[q].p, want[q].p, 2e-3) &&
                            are_near(got[q].in, want[q].in, 2e-3) &&
                            are_near(got[q].out, want[q].out, 2e-3))
                    << "anchor " << q << "\n got  " << describe(got[q]) << "\n want "
                    << describe(want[q]);
        }
    }
}

TEST_F(FissuraEngineTest, OnlyPathsAreCutAndCompoundPathsGoWithTheirMembersSafely) {
    // A selected compound path of two members, both selected too, and a plain path.
    qv::doc::Document& d = host->document();
    const ArtId layer = host->layer();
    const ArtId compound = d.create(ArtType::CompoundPath, layer, 0);
    d.modify(compound).selected = true;
    ArtId members[2];
    for (int i = 0; i < 2; ++i) {
        members[i] = d.create(ArtType::Path, compound, static_cast<size_t>(i));
        qv::doc::Art& m = d.modify(members[i]);
        m.segments = row(3, 50.0 * i);
        m.closed = true;
        m.selected = true;
    }
    const ArtId plain = host->addPath(row(2, 200));
    open();
    // The compound path and both members are listed, along with the plain path: four items.
    ASSERT_EQ(gGlobals->selectionCount, 4) << "the compound path and its members are listed";

    ASSERT_EQ(preview(), kQvNoErr);
    // Each closed three-anchor member gives three pieces and the open two-anchor path gives two,
    // with the compound path itself giving none.
    EXPECT_EQ(pieces().size(), 3u + 3u + 2u) << "one piece per segment of every path";

    ASSERT_EQ(finalRun(), kQvNoErr);
    EXPECT_FALSE(d.alive(compound));
    EXPECT_FALSE(d.alive(members[0]));
    EXPECT_FALSE(d.alive(members[1]));
    EXPECT_FALSE(d.alive(plain));
    // Members go with their compound path and are never disposed on their own. Each disposal that
    // happens must succeed, and the count of 2 is the compound path and the plain path.
    for (const Disposal& x : disposals) {
        EXPECT_EQ(x.result, kQvNoErr) << "art " << x.art << " was disposed after it was gone";
        EXPECT_NE(x.art, members[0]);
        EXPECT_NE(x.art, members[1]);
    }
    EXPECT_EQ(disposals.size(), 2u);
    EXPECT_EQ(pieces().size(), 8u) << "the pieces stay";
    EXPECT_TRUE(released());
}

TEST_F(FissuraEngineTest, KeepOriginalKeepsTheSelectedArt) {
    for (QvBool32 remove : {0, 1}) {
        SCOPED_TRACE(remove);
        fresh();
        const ArtId a = host->addPath(row(3));
        open();
        params.deleteOriginal = remove;
        // No preview has been run and previewCurrent is 0, yet the final run still yields the
        // three pieces.
        params.previewCurrent = 0;
        ASSERT_EQ(finalRun(), kQvNoErr);
        EXPECT_EQ(host->document().alive(a), remove == 0);
        EXPECT_EQ(pieces().size(), 3u);
        EXPECT_TRUE(released());
    }
}

TEST_F(FissuraEngineTest, PlacedBelowAllArtWhenAsked) {
    const ArtId a = host->addPath(row(3));
    open();
    params.placeAbove = 0;
    ASSERT_EQ(preview(), kQvNoErr);
    const auto& layer = art(host->layer()).children;
    const auto at = [&](ArtId id) { return std::find(layer.begin(), layer.end(), id); };
    // Below means a later position in the layer's front-to-back children than the source.
    for (ArtId id : pieces()) EXPECT_GT(at(id), at(a));
}

TEST_F(FissuraEngineTest, PreviewsReplaceEachOtherAndAnEmptySelectionRunsEmpty) {
    host->addPath(row(4));
    open();
    ASSERT_EQ(preview(), kQvNoErr);
    ASSERT_EQ(preview(), kQvNoErr);
    // The second preview's pieces replace the first's, so only four are alive.
    EXPECT_EQ(pieces().size(), 4u) << "previews do not accumulate";
    EXPECT_EQ(host->calls(&QvMatchingArtSuite::GetMatchingArt), 1);

    fresh();
    open();
    // An empty selection still redraws once, and its final run makes and disposes nothing.
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 1);
    params.previewCurrent = 0;
    EXPECT_EQ(finalRun(), kQvNoErr);
    EXPECT_TRUE(pieces().empty());
    EXPECT_TRUE(disposals.empty());
}

// ---------------------------------------------------------------------------------------
// Failures

TEST_F(FissuraEngineTest, AFailingHostCallStopsTheRunWhereItIs) {
    struct Case {
        const char* name;
        std::function<void(TestHost&, QvErr)> fail;
        std::function<void(FissuraParams&)> set;
        size_t piecesLeft;  // pieces in the document after the failure
    };
    // Two paths of three anchors; the last one is cut first.
    const std::vector<Case> cases = {
        {"UndoChanges", [](TestHost& h, QvErr e) { h.fail(&QvUndoSuite::UndoChanges, e); },
         [](FissuraParams&) {}, 0},
        {"GetArtBounds of the path",
         [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::GetArtBounds, e); }, [](FissuraParams&) {},
         0},
        {"GetPathSegmentCount",
         [](TestHost& h, QvErr e) { h.fail(&QvPathSuite::GetPathSegmentCount, e); },
         [](FissuraParams&) {}, 0},
        {"NewArt, second piece",
         [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::NewArt, e, When::nth(2)); },
         [](FissuraParams&) {}, 1},
        // Each piece writes segment 0, then segment 1: a failed write leaves the piece as
        // far as it got (here the second, with its segment 0) in the document.
        {"SetPathSegments, second piece's segment 1",
         [](TestHost& h, QvErr e) { h.fail(&QvPathSuite::SetPathSegments, e, When::nth(4)); },
         [](FissuraParams&) {}, 2},
        {"SetPathSegments, third piece's segment 0",
         [](TestHost& h, QvErr e) { h.fail(&QvPathSuite::SetPathSegments, e, When::nth(5)); },
         [](FissuraParams&) {}, 3},
        {"GetArtBounds of a piece",
         [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::GetArtBounds, e, When::nth(2)); },
         [](FissuraParams&) {}, 1},
        {"TransformArt, radial push",
         [](TestHost& h, QvErr e) { h.fail(&QvTransformArtSuite::TransformArt, e); },
         [](FissuraParams& p) { p.radial = 5; }, 1},
        {"TransformArt, alignment",
         [](TestHost& h, QvErr e) { h.fail(&QvTransformArtSuite::TransformArt, e, When::nth(2)); },
         [](FissuraParams& p) { p.alignmentMode = 5; }, 1},
        {"DuplicateArt", [](TestHost& h, QvErr e) { h.fail(&QvArtSuite::DuplicateArt, e); },
         [](FissuraParams& p) { p.warpRandom = 1; }, 1},
        {"MakeEnvelope", [](TestHost& h, QvErr e) { h.fail(&QvEnvelopeSuite::MakeEnvelope, e); },
         [](FissuraParams& p) { p.warpRandom = 1; }, 1},
    };
    // Any non-success code works; the run must hand back this same code.
    const QvErr code = kQvLockedErr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        host->addPath(row(3));
        host->addPath(row(3, 40));
        open();
        c.set(params);
        c.fail(*host, code);
        // On failure the code is returned as is, the selection is still released, nothing is
        // redrawn, and pieces made before the failure stay in the document.
        EXPECT_EQ(preview(), code);
        EXPECT_TRUE(released());
        EXPECT_EQ(host->calls(&QvDocumentSuite::RedrawDocument), 0);
        EXPECT_EQ(pieces().size(), c.piecesLeft);
    }
}

TEST_F(FissuraEngineTest, ResultsTheRunDoesNotCheckDoNotStopIt) {
    host->addPath(row(3));
    open();
    params.opacityRandom = 1;
    params.blendRandom = 1;
    // These results go unchecked, so even with every one failing the preview succeeds and makes
    // all three pieces.
    host->fail(&QvPathStyleSuite::SetPathStyle, kQvLockedErr);
    host->fail(&QvPathStyleSuite::GetPathStyle, kQvLockedErr);
    host->fail(&QvBlendStyleSuite::SetOpacity, kQvLockedErr);
    host->fail(&QvBlendStyleSuite::SetBlendingMode, kQvLockedErr);
    host->fail(&QvPathSuite::SetPathClosed, kQvLockedErr);
    ASSERT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(pieces().size(), 3u);
}

TEST_F(FissuraEngineTest, AFailedDisposalEndsTheFinalRunWithItsCode) {
    const ArtId a = host->addPath(row(2));
    const ArtId b = host->addPath(row(2, 30));
    open();
    ASSERT_EQ(preview(), kQvNoErr);
    // The first disposal removes `a`; the second, of `b`, fails, and the run returns its code with
    // `b` still alive and the four pieces kept.
    host->fail(&QvArtSuite::DisposeArt, kQvLockedErr, When::nth(2));
    EXPECT_EQ(finalRun(), kQvLockedErr);
    EXPECT_FALSE(host->document().alive(a));
    EXPECT_TRUE(host->document().alive(b));
    EXPECT_EQ(pieces().size(), 4u);
    EXPECT_TRUE(released());
}

TEST_F(FissuraEngineTest, AMissingSuiteIsRefusedBeforeAnythingChanges) {
    struct Case {
        const char* name;
        const char* missing;
        std::function<void(FissuraParams&)> set;
    };
    // Blend and envelope suites are required only when the settings use them, so each of these
    // cases switches on its option.
    const std::vector<Case> cases = {
        {"art", kQvArtSuite, [](FissuraParams&) {}},
        {"path", kQvPathSuite, [](FissuraParams&) {}},
        {"path style", kQvPathStyleSuite, [](FissuraParams&) {}},
        {"maths", kQvRealMathSuite, [](FissuraParams&) {}},
        {"random", kQvRandomSuite, [](FissuraParams&) {}},
        {"transform", kQvTransformArtSuite, [](FissuraParams&) {}},
        {"blend style, opacity", kQvBlendStyleSuite, [](FissuraParams& p) { p.opacityRandom = 1; }},
        {"blend style, blending", kQvBlendStyleSuite, [](FissuraParams& p) { p.blendRandom = 1; }},
        {"envelope, warp", kQvEnvelopeSuite, [](FissuraParams& p) { p.warpRandom = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        host->addPath(row(3));
        open();
        c.set(params);
        host->removeSuite(c.missing);
        // The run is refused before it touches anything: no piece made, no draw taken, selection
        // released.
        EXPECT_EQ(preview(), kQvSuiteNotFoundErr);
        EXPECT_TRUE(released());
        EXPECT_TRUE(pieces().empty());
        EXPECT_EQ(host->drawsTaken(), 0);
    }

    // Suites the settings do not use may be missing.
    fresh();
    host->addPath(row(3));
    open();
    // Opacity, blending and warp stay at their defaults, so removing these two suites changes
    // nothing and all three pieces are made.
    host->removeSuite(kQvBlendStyleSuite);
    host->removeSuite(kQvEnvelopeSuite);
    EXPECT_EQ(preview(), kQvNoErr);
    EXPECT_EQ(pieces().size(), 3u);
}

}  // namespace
