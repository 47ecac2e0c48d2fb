// The document model: exact undo with surviving handles, journal cost, exact Bézier
// bounds, walk order, paint-order placement, envelopes and transformations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "document/document.h"

namespace {

using namespace qv::doc;

constexpr Status kLocked = 0x5345474D;  // 'SEGM'

// A path from anchors without handles (each handle on its anchor).
ArtId addPath(Document& d, ArtId parent, std::vector<Point> anchors, bool closed = false) {
    const ArtId id = d.create(ArtType::Path, parent, d.find(parent)->children.size());
    Art& a = d.modify(id);
    for (Point p : anchors) a.segments.push_back(Segment{p, p, p, true});
    a.closed = closed;
    return id;
}

ArtId addLayer(Document& d, std::string name) {
    const ArtId id = d.create(ArtType::Layer, d.root(), d.find(d.root())->children.size());
    d.modify(id).name = std::move(name);
    return id;
}

// A small drawing: layer with a path, a compound path of two members and a group.
struct Drawing {
    Document d;
    ArtId layer, path, compound, member1, member2, group, inGroup;
    Drawing() {
        layer = addLayer(d, "Layer 1");
        path = addPath(d, layer, {{0, 0}, {10, 0}, {10, 10}}, true);
        compound = d.create(ArtType::CompoundPath, layer, 1);
        member1 = addPath(d, compound, {{20, 20}, {30, 20}, {30, 30}}, true);
        member2 = addPath(d, compound, {{22, 22}, {28, 22}, {28, 28}}, true);
        group = d.create(ArtType::Group, layer, 2);
        inGroup = addPath(d, group, {{-5, -5}, {5, 5}});
        d.modify(path).svgId = "p1";
    }
};

TEST(DocumentUndo, RevertRestoresExactlyAndHandlesSurvive) {
    Drawing w;
    Document& d = w.d;
    const Document before = d;
    d.begin();
    d.modify(w.path).segments[1].p = {99, 99};  // changed
    d.modify(w.path).style.strokeWidth = 7;
    ASSERT_EQ(d.move(w.inGroup, w.layer, 0), 0);  // moved
    ASSERT_EQ(d.dispose(w.compound), 0);          // disposed with its members
    const ArtId created = addPath(d, w.layer, {{1, 1}, {2, 2}});
    const ArtId copy = d.duplicate(w.path, w.layer, 0);
    ArtId env = kNoArt;
    const ArtId group = w.group;
    ASSERT_EQ(d.makeEnvelope(std::span(&group, 1), copy, Warp{}, env), 0);  // enveloped
    d.addSymbol(d.copyAsSymbol(w.path, "s"));
    ASSERT_FALSE(d.alive(w.member1));

    d.revert();
    EXPECT_TRUE(d.sameContent(before));
    for (ArtId id : {w.path, w.compound, w.member1, w.member2, w.group, w.inGroup})
        EXPECT_TRUE(d.alive(id)) << id;
    for (ArtId id : {created, copy, env}) EXPECT_FALSE(d.alive(id)) << id;
    EXPECT_EQ(d.journalSize(), 0u);
    EXPECT_TRUE(d.inTransaction());

    // Ids of reverted art stay dead: new art never takes them over.
    const ArtId fresh = addPath(d, w.layer, {{0, 0}});
    EXPECT_NE(fresh, created);
    EXPECT_NE(fresh, copy);
    d.rollback();
    EXPECT_TRUE(d.sameContent(before));
    EXPECT_EQ(d.undoDepth(), 0u);
}

TEST(DocumentUndo, UndoAndRedoStepOverWholeTransactions) {
    Drawing w;
    Document& d = w.d;
    const Document start = d;
    d.begin();
    d.modify(w.path).segments[0].p = {-1, -1};
    d.revert();  // a preview taken back
    d.modify(w.path).segments[0].p = {-2, -2};
    ASSERT_EQ(d.dispose(w.member2), 0);
    const ArtId made = addPath(d, w.layer, {{5, 5}});
    d.commit();
    const Document first = d;

    d.begin();
    d.modify(made).segments[0].p = {6, 6};
    d.commit();
    const Document second = d;

    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(d.sameContent(first));
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(d.sameContent(start));
    EXPECT_FALSE(d.alive(made));
    EXPECT_TRUE(d.alive(w.member2));
    EXPECT_FALSE(d.undo());
    ASSERT_TRUE(d.redo());
    EXPECT_TRUE(d.sameContent(first));
    ASSERT_TRUE(d.redo());
    EXPECT_TRUE(d.sameContent(second));
    EXPECT_FALSE(d.redo());

    // An empty transaction leaves no step; a new step clears the redo history.
    d.begin();
    d.commit();
    EXPECT_EQ(d.undoDepth(), 2u);
    ASSERT_TRUE(d.undo());
    d.begin();
    d.modify(w.path).closed = false;
    d.commit();
    EXPECT_EQ(d.redoDepth(), 0u);
}

TEST(DocumentUndo, JournalHoldsOnlyTouchedArt) {
    Document d;
    const ArtId layer = addLayer(d, "L");
    std::vector<ArtId> paths;
    for (int i = 0; i < 500; ++i) paths.push_back(addPath(d, layer, {{double(i), 0}, {0, 1}}));
    d.begin();
    // Many previews, each undoing the one before and touching the same three paths.
    for (int preview = 0; preview < 50; ++preview) {
        d.revert();
        for (int k = 0; k < 3; ++k) d.modify(paths[k * 100]).segments[0].p.v = preview;
        for (int k = 0; k < 3; ++k) d.modify(paths[k * 100]).segments[1].p.v = preview;
        EXPECT_EQ(d.journalSize(), 3u);
    }
    d.commit();
    EXPECT_EQ(d.find(paths[100])->segments[0].p.v, 49);
}

// Previews that each undo the one before: the records a revert frees are reused for other
// art of the next preview, of other sizes, and of the next transaction, and every revert and
// undo still restores exactly.
TEST(DocumentUndo, PreviewsReuseFreedImagesWithoutMixingArt) {
    Document d;
    const ArtId layer = addLayer(d, "L");
    std::vector<ArtId> paths;
    for (int i = 0; i < 6; ++i) {
        const std::vector<Point> anchors(static_cast<std::size_t>(2 + 3 * i), Point{double(i), 0});
        paths.push_back(addPath(d, layer, anchors));
    }
    const Document start = d;
    d.begin();
    for (int preview = 0; preview < 8; ++preview) {
        d.revert();
        EXPECT_TRUE(d.sameContent(start)) << preview;
        // Another pair of paths each time, grown or cut.
        for (int k : {preview % 6, (preview + 3) % 6}) {
            Art& a = d.modify(paths[static_cast<std::size_t>(k)]);
            a.segments.resize(static_cast<std::size_t>(1 + preview));
            a.segments[0].p = {-1.0 * preview, 1};
            a.svgId = "changed";
        }
        EXPECT_EQ(d.journalSize(), 2u);
    }
    const Document last = d;
    d.commit();
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(d.sameContent(start));
    ASSERT_TRUE(d.redo());
    EXPECT_TRUE(d.sameContent(last));

    // A cancelled transaction leaves its records for the next one's previews.
    d.begin();
    for (ArtId p : paths) d.modify(p).segments.clear();
    d.rollback();
    EXPECT_TRUE(d.sameContent(last));
    d.begin();
    for (ArtId p : paths) d.modify(p).closed = true;
    d.revert();
    EXPECT_TRUE(d.sameContent(last));
    d.modify(paths[1]).svgId = "again";
    d.commit();
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(d.sameContent(last));
}

// What SVG carried along is shared by copies and undo images, never changed through one.
TEST(DocumentUndo, KeptAttributesAreSharedButNeverChangedThroughACopy) {
    Document d;
    const ArtId layer = addLayer(d, "L");
    const ArtId path = addPath(d, layer, {{0, 0}, {1, 1}});
    d.modify(path).svgAttributes = std::vector<std::pair<std::string, std::string>>{{"d", "M 0 0"}};
    Art copy = *d.find(path);
    copy.svgAttributes.edit().front().second = "M 9 9";
    EXPECT_EQ(d.find(path)->svgAttributes->front().second, "M 0 0");
    EXPECT_FALSE(copy == *d.find(path));
    copy.svgAttributes = std::vector<std::pair<std::string, std::string>>{{"d", "M 0 0"}};
    EXPECT_TRUE(copy == *d.find(path));  // equal values, not the same holder

    d.begin();
    d.modify(path).segments[0].p.h = 5;
    d.commit();
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.find(path)->segments[0].p.h, 0);
    EXPECT_EQ(d.find(path)->svgAttributes->front().second, "M 0 0");
}

TEST(DocumentUndo, BeginTwiceIsRefused) {
    Document d;
    d.begin();
    EXPECT_THROW(d.begin(), std::logic_error);
    EXPECT_FALSE(d.undo());  // not while a transaction is open
}

// Art is found by its id in each of two documents built in turn, whose ids interleave; a
// copy of a document is deep; art of one document is never found in the other.
TEST(DocumentTree, ArtIsFoundByIdInDocumentsBuiltInTurn) {
    Document a, b;
    const ArtId layerA = addLayer(a, "A"), layerB = addLayer(b, "B");
    std::vector<ArtId> inA, inB;
    for (int i = 0; i < 50; ++i) {
        inA.push_back(addPath(a, layerA, {{double(i), 0}, {1, 1}}));
        inB.push_back(addPath(b, layerB, {{0, double(i)}, {2, 2}}));
    }
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(a.find(inA[i]));
        EXPECT_EQ(a.find(inA[i])->segments[0].p.h, i);
        EXPECT_EQ(b.find(inB[i])->segments[0].p.v, i);
        EXPECT_FALSE(a.find(inB[i]));
        EXPECT_FALSE(b.find(inA[i]));
    }
    EXPECT_FALSE(a.find(kNoArt));
    EXPECT_FALSE(a.find(inB.back() + 1000));

    Document copy = a;
    EXPECT_TRUE(copy.sameContent(a));
    EXPECT_NE(copy.find(inA[7]), a.find(inA[7]));
    copy.begin();
    copy.modify(inA[7]).segments[0].p.h = 99;
    ASSERT_EQ(copy.dispose(inA[8]), 0);
    copy.commit();
    EXPECT_EQ(a.find(inA[7])->segments[0].p.h, 7);
    EXPECT_TRUE(a.find(inA[8]));
    EXPECT_FALSE(copy.sameContent(a));
    EXPECT_EQ(copy.artCount() + 1, a.artCount());
    ASSERT_TRUE(copy.undo());
    EXPECT_TRUE(copy.sameContent(a));
}

TEST(DocumentTree, WalkListsParentsBeforeChildrenFrontToBack) {
    Drawing w;
    const std::vector<ArtId> expected = {w.layer,   w.path,  w.compound, w.member1,
                                         w.member2, w.group, w.inGroup};
    EXPECT_EQ(w.d.walk(w.d.root()), expected);
    EXPECT_EQ(w.d.layerOf(w.inGroup), w.layer);
}

// Children keep room at both ends; every mix of insertions and removals at the front, the
// back and in between must list the same order as a plain vector, copies and moves included.
TEST(DocumentTree, ChildrenKeepTheirOrderUnderEveryInsertionAndRemoval) {
    Children kids;
    std::vector<ArtId> model;
    std::uint32_t x = 12345;
    auto next = [&] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    for (ArtId id = 1; id <= 3000; ++id) {
        const std::uint32_t r = next();
        const std::size_t where = r % 4 == 0   ? 0
                                  : r % 4 == 1 ? model.size()
                                               : (r >> 4) % (model.size() + 1);
        kids.insert(where, id);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(where), id);
        if (next() % 3 == 0 && !model.empty()) {
            const std::size_t gone = next() % model.size();
            kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(gone));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(gone));
        }
        if (id % 500 == 0) {
            const Children copy = kids;
            ASSERT_EQ(copy, model);
            Children moved = std::move(kids);
            ASSERT_EQ(moved, model);
            ASSERT_TRUE(kids.empty());  // NOLINT(bugprone-use-after-move): reset on purpose
            kids = std::move(moved);
        }
        ASSERT_EQ(kids.size(), model.size());
        if (!model.empty()) {  // found from wherever the last search ended
            const std::size_t k = next() % model.size();
            ASSERT_EQ(kids.indexOf(model[k]), k);
            if (k + 1 < model.size()) {
                ASSERT_EQ(kids.indexOf(model[k + 1]), k + 1);
            }
        }
        ASSERT_EQ(kids.indexOf(100000), kids.size());
    }
    ASSERT_EQ(kids, model);
    EXPECT_EQ(std::vector<ArtId>(kids.rbegin(), kids.rend()),
              std::vector<ArtId>(model.rbegin(), model.rend()));
    kids.insert(kids.size() + 10, 9999);  // past the end: appended
    EXPECT_EQ(kids.back(), 9999u);
}

TEST(DocumentTree, DuplicateCopiesDeeplyWithFreshIds) {
    Drawing w;
    Document& d = w.d;
    d.modify(w.member1).svgId = "m1";
    const ArtId copy = d.duplicate(w.compound, w.layer, 0);
    ASSERT_NE(copy, kNoArt);
    const Art& c = *d.find(copy);
    ASSERT_EQ(c.children.size(), 2u);
    EXPECT_NE(c.children[0], w.member1);
    EXPECT_EQ(d.find(c.children[0])->segments, d.find(w.member1)->segments);
    EXPECT_EQ(d.find(c.children[0])->parent, copy);
    EXPECT_TRUE(d.find(c.children[0])->svgId.empty());
    EXPECT_EQ(d.find(w.layer)->children.front(), copy);
    EXPECT_EQ(d.find(w.member1)->svgId, "m1");
}

// Adopted art keeps its content; the document gives it its id, place and empty children,
// whatever the record said, and a reverted transaction takes it out again.
TEST(DocumentTree, AdoptedArtGetsAFreshIdAndPlace) {
    Drawing w;
    Document& d = w.d;
    auto art = std::make_unique<Art>();
    art->type = ArtType::Path;
    art->id = w.member1;  // stale bookkeeping, replaced
    art->parent = w.group;
    art->children = {w.member2};
    art->segments = {Segment{{1, 2}, {1, 2}, {1, 2}, false}};
    art->svgId = "kept";
    const Art* record = art.get();
    d.begin();
    const ArtId id = d.adopt(std::move(art), w.layer, 1);
    EXPECT_EQ(d.find(id), record);  // taken over, not copied
    ASSERT_NE(id, w.member1);
    const Art& a = *d.find(id);
    EXPECT_EQ(a.id, id);
    EXPECT_EQ(a.parent, w.layer);
    EXPECT_TRUE(a.children.empty());
    EXPECT_EQ(a.segments.size(), 1u);
    EXPECT_EQ(a.svgId, "kept");
    EXPECT_EQ(d.find(w.layer)->children[1], id);
    EXPECT_EQ(d.find(w.member1)->parent, w.compound);  // the stale ids changed nothing
    d.rollback();
    EXPECT_FALSE(d.alive(id));
    EXPECT_EQ(d.find(w.layer)->children.indexOf(id), d.find(w.layer)->children.size());
    EXPECT_THROW(d.adopt(nullptr, w.layer, 0), std::invalid_argument);
}

TEST(DocumentTree, MoveRefusesACycle) {
    Drawing w;
    EXPECT_NE(w.d.move(w.group, w.group, 0), 0);
    EXPECT_NE(w.d.move(w.layer, w.group, 0), 0);
}

// Bounds against hand-derived values. For v = (0, 1, 0, 0): B(t) = 3(1−t)²t, whose
// derivative vanishes at t = 1/3, where B = 4/9. For (0, 0), (0, 1), (1, 1), (1, 0):
// v peaks at t = 1/2 with 3/8 + 3/8 = 3/4.
TEST(DocumentBounds, CubicExtremaAreExact) {
    struct Case {
        Bezier b;
        Rect expected;
    };
    const Case cases[] = {
        {{{0, 0}, {1, 1}, {2, 0}, {3, 0}}, {0, 4.0 / 9, 3, 0}},
        {{{0, 0}, {1, -1}, {2, 0}, {3, 0}}, {0, 0, 3, -4.0 / 9}},
        {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 0.75, 1, 0}},
        {{{0, 0}, {-1, 0}, {-1, 0}, {0, 0}}, {-0.75, 0, 0, 0}},  // h turns back
        {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {0, 3, 3, 0}},        // straight: no interior extremum
    };
    for (const Case& c : cases) EXPECT_TRUE(are_near(c.b.bounds(), c.expected, 1e-12));
}

TEST(DocumentBounds, PathsUseHandlesClosingCurveAndIgnoreStroke) {
    Document d;
    const ArtId layer = addLayer(d, "L");
    const ArtId p = d.create(ArtType::Path, layer, 0);
    {
        Art& a = d.modify(p);
        // Open: the curve A→B with handles (0, 1) and (3, 1) peaks at v = 3/4.
        a.segments = {Segment{{0, 0}, {0, -1}, {0, 1}, false},
                      Segment{{3, 0}, {3, 1}, {3, -1}, false}};
        a.style.strokeWidth = 100;
    }
    EXPECT_TRUE(are_near(*d.bounds(p), Rect{0, 0.75, 3, 0}, 1e-12));
    d.modify(p).closed = true;  // the closing curve B→A dips to −3/4
    EXPECT_TRUE(are_near(*d.bounds(p), Rect{0, 0.75, 3, -0.75}, 1e-12));

    // A circle of four cubics touches ±r exactly at its anchors.
    const double k = 0.5522847498 * 10;
    const ArtId circle = d.create(ArtType::Path, layer, 0);
    d.modify(circle).segments = {Segment{{10, 0}, {10, -k}, {10, k}, false},
                                 Segment{{0, 10}, {k, 10}, {-k, 10}, false},
                                 Segment{{-10, 0}, {-10, k}, {-10, -k}, false},
                                 Segment{{0, -10}, {-k, -10}, {k, -10}, false}};
    d.modify(circle).closed = true;
    EXPECT_TRUE(are_near(*d.bounds(circle), Rect{-10, 10, 10, -10}, 1e-9));

    // Containers: the union of their members; empty art has none.
    const ArtId group = d.create(ArtType::Group, layer, 0);
    ASSERT_EQ(d.move(p, group, 0), 0);
    ASSERT_EQ(d.move(circle, group, 1), 0);
    EXPECT_TRUE(are_near(*d.bounds(group), Rect{-10, 10, 10, -10}, 1e-9));
    d.modify(circle).segments[0].p = {20, 0};
    EXPECT_NEAR(d.bounds(group)->right, 20, 1e-9);
    EXPECT_FALSE(d.bounds(d.create(ArtType::Path, layer, 0)).has_value());
}

// A path's box is the union of its pieces' boxes, however many of its handles stick out of
// its anchors' box: random paths, open and closed, with handles from tight to far out.
TEST(DocumentBounds, PathBoxIsTheUnionOfItsPieces) {
    Document d;
    const ArtId layer = addLayer(d, "L");
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int round = 0; round < 300; ++round) {
        const double reach = round % 3 == 0 ? 0.1 : round % 3 == 1 ? 1 : 8;
        const int anchors = 1 + round % 9;
        std::vector<Segment> segments;
        for (int i = 0; i < anchors; ++i) {
            const Point p{10 * unit(random), 10 * unit(random)};
            segments.push_back({p,
                                {p.h + reach * unit(random), p.v + reach * unit(random)},
                                {p.h + reach * unit(random), p.v + reach * unit(random)},
                                false});
        }
        const bool closed = round % 2 == 0;
        Rect expected = Rect::of(segments[0].p);
        for (std::size_t i = 0; i < segments.size(); ++i) {
            if (i + 1 == segments.size() && !closed) break;
            const Segment& a = segments[i];
            const Segment& b = segments[(i + 1) % segments.size()];
            expected.include(Bezier{a.p, a.out, b.in, b.p}.bounds());
        }
        const ArtId p = d.create(ArtType::Path, layer, 0);
        d.modify(p).segments = segments;
        d.modify(p).closed = closed;
        EXPECT_TRUE(are_near(*d.bounds(p), expected, 1e-12)) << "round " << round;
    }
}

TEST(DocumentGeometry, BezierDivideAndLength) {
    const Bezier line{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    Bezier a, b;
    line.divide(0.5, a, b);
    EXPECT_TRUE(are_near(a.p3, Point{1.5, 0}));
    EXPECT_TRUE(are_near(b.p0, Point{1.5, 0}));
    EXPECT_NEAR(line.length(), 3, 1e-12);
    line.divide(2, a, b);  // extrapolates the polynomial
    EXPECT_TRUE(are_near(a.p3, Point{6, 0}));
    EXPECT_TRUE(are_near(a.at(0.25), line.at(0.5)));

    // The parabola x = 2t, y = 4t(1 − t) as a cubic (degree-elevated quadratic
    // (0,0), (1,2), (2,0)): length ∫₀² √(1 + u²) du = √5 + asinh(2)/2.
    const Bezier parabola{{0, 0}, {2.0 / 3, 4.0 / 3}, {4.0 / 3, 4.0 / 3}, {2, 0}};
    EXPECT_NEAR(parabola.length(), std::sqrt(5.0) + std::asinh(2.0) / 2, 1e-9);
    for (double t : {0.2, 0.5, 0.9}) {
        parabola.divide(t, a, b);
        EXPECT_TRUE(are_near(a.p3, parabola.at(t), 1e-12));
        EXPECT_TRUE(are_near(a.at(0.5), parabola.at(t / 2), 1e-12));
        EXPECT_TRUE(are_near(b.at(0.5), parabola.at((1 + t) / 2), 1e-12));
        EXPECT_NEAR(a.length() + b.length(), parabola.length(), 1e-9);
    }
    // A cusp: a closed loop whose derivative vanishes mid-way.
    const Bezier cusp{{0, 0}, {2, 2}, {0, 2}, {2, 0}};
    double polyline = 0;
    for (int i = 0; i < 200000; ++i) {
        const Point p = cusp.at(i / 200000.0), q = cusp.at((i + 1) / 200000.0);
        polyline += std::hypot(q.h - p.h, q.v - p.v);
    }
    EXPECT_NEAR(cusp.length(), polyline, 1e-6);
}

TEST(DocumentPlacement, PaintOrdersFiveAndSixUseTheCurrentLayer) {
    Document d;
    const ArtId front = addLayer(d, "front");
    const ArtId back = addLayer(d, "back");
    const ArtId a = addPath(d, front, {{0, 0}});
    const ArtId b1 = addPath(d, back, {{0, 0}});
    const ArtId b2 = addPath(d, back, {{1, 1}});
    Placement p;

    // With a reference: its layer.
    ASSERT_EQ(d.placement(kPlaceAboveAll, b2, p), 0);
    EXPECT_EQ(p.parent, back);
    EXPECT_EQ(p.index, 0u);
    ASSERT_EQ(d.placement(kPlaceBelowAll, b1, p), 0);
    EXPECT_EQ(p.parent, back);
    EXPECT_EQ(p.index, 2u);
    // Without one: the layer of the frontmost selected art...
    d.modify(b2).selected = true;
    ASSERT_EQ(d.placement(kPlaceAboveAll, kNoArt, p), 0);
    EXPECT_EQ(p.parent, back);
    // ... else the frontmost unlocked visible layer.
    d.modify(b2).selected = false;
    d.modify(front).locked = true;
    ASSERT_EQ(d.placement(kPlaceAboveAll, kNoArt, p), 0);
    EXPECT_EQ(p.parent, back);
    // A reference on a locked layer, or no usable layer at all: 'SEGM'.
    EXPECT_EQ(d.placement(kPlaceAboveAll, a, p), kLocked);
    d.modify(back).hidden = true;
    EXPECT_EQ(d.placement(kPlaceBelowAll, kNoArt, p), kLocked);
    // Relative orders.
    d.modify(back).hidden = false;
    ASSERT_EQ(d.placement(kPlaceAbove, b2, p), 0);
    EXPECT_EQ(p.index, 1u);
    ASSERT_EQ(d.placement(kPlaceBelow, b2, p), 0);
    EXPECT_EQ(p.index, 2u);
    EXPECT_NE(d.placement(kPlaceInsideOnTop, b2, p), 0);  // a path holds no children
}

// currentLayer keeps its last answer while art is only added in front; each change that
// can move the frontmost selected art gives the answer the full search gives.
TEST(DocumentPlacement, TheCurrentLayerFollowsEveryChangeAfterNewArt) {
    struct Layers {
        ArtId front, back, a, b;
    };
    struct Case {
        const char* name;
        std::function<void(Document&, const Layers&)> change;
        bool wantFront;
    };
    const std::vector<Case> cases = {
        {"new unselected art in front",
         [](Document& d, const Layers& l) {
             for (int i = 0; i < 3; ++i) d.create(ArtType::Path, l.front, 0);
         },
         false},
        {"a new art in front, then selected",
         [](Document& d, const Layers& l) {
             const ArtId n = d.create(ArtType::Path, l.front, 0);
             d.modify(n).selected = true;
         },
         true},
        {"the art found deselected: the frontmost layer",
         [](Document& d, const Layers& l) { d.modify(l.b).selected = false; }, true},
        {"the art found disposed", [](Document& d, const Layers& l) { d.dispose(l.b); }, true},
        {"its layer locked", [](Document& d, const Layers& l) { d.modify(l.back).locked = true; },
         true},
        {"moved into the front layer",
         [](Document& d, const Layers& l) { d.move(l.b, l.front, 0); }, true},
        {"a copy of selected art in front",
         [](Document& d, const Layers& l) {
             d.modify(l.a).selected = false;
             d.duplicate(l.b, l.front, 0);
         },
         true},
        {"back to the transaction's start",
         [](Document& d, const Layers& l) {
             d.revert();
             d.modify(l.a).selected = true;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        Layers l;
        l.front = addLayer(d, "front");
        l.back = addLayer(d, "back");
        l.a = addPath(d, l.front, {{0, 0}});
        l.b = addPath(d, l.back, {{1, 1}});
        d.modify(l.b).selected = true;
        d.begin();
        ASSERT_EQ(d.currentLayer(kNoArt), l.back);
        d.create(ArtType::Path, l.back, 0);  // art made in front of the selected art
        ASSERT_EQ(d.currentLayer(kNoArt), l.back);
        c.change(d, l);
        EXPECT_EQ(d.currentLayer(kNoArt), c.wantFront ? l.front : l.back);
    }
}

TEST(DocumentPlacement, ADocumentWithoutLayersGetsOne) {
    Document d;
    d.begin();
    Placement p;
    ASSERT_EQ(d.placement(kPlaceAboveAll, kNoArt, p), 0);
    const Art* layer = d.find(p.parent);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->type, ArtType::Layer);
    d.revert();  // the new layer is part of the transaction
    EXPECT_FALSE(d.alive(p.parent));
}

TEST(DocumentTree, EditableFollowsLockedAndHiddenLayers) {
    Document d;
    const ArtId outer = addLayer(d, "outer");
    const ArtId inner = d.create(ArtType::Layer, outer, 0);
    const ArtId p = addPath(d, inner, {{0, 0}});
    EXPECT_TRUE(d.editable(p));
    d.modify(outer).hidden = true;
    EXPECT_FALSE(d.editable(p));
    d.modify(outer).hidden = false;
    d.modify(inner).locked = true;
    EXPECT_FALSE(d.editable(p));
    EXPECT_EQ(d.layerOf(p), inner);
}

TEST(DocumentEnvelope, TakesTheFirstArtsPlaceAndKeepsIds) {
    Drawing w;
    Document& d = w.d;
    const ArtId shape = d.duplicate(w.path, w.layer, 0);
    ArtId env = kNoArt;
    const ArtId arts[] = {w.path};
    Warp options;
    options.fidelity = 50;
    ASSERT_EQ(d.makeEnvelope(arts, shape, options, env), 0);
    const Art& e = *d.find(env);
    EXPECT_EQ(e.type, ArtType::Envelope);
    EXPECT_EQ(e.children, (std::vector<ArtId>{shape, w.path}));
    EXPECT_EQ(d.find(w.layer)->children.front(), env);  // where the path was (after the copy left)
    EXPECT_EQ(d.find(w.path)->parent, env);
    // Repeated, nested or dead ids are refused.
    ArtId none = kNoArt;
    const ArtId twice[] = {w.group, w.group};
    EXPECT_NE(d.makeEnvelope(twice, w.member1, options, none), 0);
    const ArtId nested[] = {w.compound};
    EXPECT_NE(d.makeEnvelope(nested, w.member1, options, none), 0);
    EXPECT_EQ(none, kNoArt);
}

TEST(DocumentEnvelope, EnvelopedArtKeepsThePaintItWasDrawnWith) {
    // A compound path at half opacity, multiplied, even-odd, red: its member drawn alone in
    // an envelope is painted the same; a lone path keeps its own paint. Undo puts it back.
    Drawing w;
    Document& d = w.d;
    {
        Art& c = d.modify(w.compound);
        c.opacity = 0.5;
        c.blendMode = 1;
        c.style.evenOdd = true;
        c.style.fill = Color{5, {1, 0, 0, 0}, {}};
        Art& p = d.modify(w.path);
        p.opacity = 0.25;
        p.blendMode = 3;
        p.style.strokePaint = true;
    }
    const Art compoundBefore = *d.find(w.compound);
    const Art pathBefore = *d.find(w.path);
    const Art memberBefore = *d.find(w.member1);
    struct Case {
        ArtId art;
        const Art& paintedAs;
    };
    for (const Case& c : {Case{w.member1, compoundBefore}, Case{w.path, pathBefore}}) {
        d.begin();
        const ArtId shape = d.duplicate(c.art, w.layer, 0);
        ArtId env = kNoArt;
        ASSERT_EQ(d.makeEnvelope(std::span(&c.art, 1), shape, Warp{}, env), 0);
        d.commit();
        const Art& a = *d.find(c.art);
        EXPECT_EQ(a.parent, env);
        EXPECT_EQ(a.opacity, c.paintedAs.opacity);
        EXPECT_EQ(a.blendMode, c.paintedAs.blendMode);
        EXPECT_EQ(a.style, c.paintedAs.style);
        EXPECT_EQ(d.find(env)->opacity, 1);  // applied once, not twice
        ASSERT_TRUE(d.undo());
    }
    EXPECT_EQ(*d.find(w.member1), memberBefore);
    EXPECT_EQ(*d.find(w.compound), compoundBefore);
}

TEST(DocumentTransform, MapsPointsAndScalesWidthsOnlyWhenAsked) {
    Drawing w;
    Document& d = w.d;
    d.modify(w.compound).style.strokeWidth = 2;
    const Matrix m{0, 1, -1, 0, 5, 0};  // quarter turn, then +5 in h
    ASSERT_EQ(d.transform(w.compound, m, std::nullopt), 0);
    EXPECT_TRUE(are_near(d.find(w.member1)->segments[1].p, Point{-20 + 5, 30}));
    EXPECT_EQ(d.find(w.compound)->style.strokeWidth, 2);
    ASSERT_EQ(d.transform(w.compound, Matrix{}, 3.0), 0);
    EXPECT_EQ(d.find(w.compound)->style.strokeWidth, 6);
    // A result that overflows changes nothing.
    const auto before = d.find(w.path)->segments;
    EXPECT_NE(d.transform(w.path, Matrix{1e308, 0, 0, 1e308, 0, 0}, std::nullopt), 0);
    EXPECT_EQ(d.find(w.path)->segments, before);
    EXPECT_NE(d.transform(w.path, Matrix{NAN, 0, 0, 1, 0, 0}, std::nullopt), 0);
}

TEST(DocumentSwatches, DefaultListStartsWithTheNonColourSwatches) {
    Document d;
    ASSERT_GE(d.swatches.size(), 24u);
    EXPECT_EQ(d.swatches[0].name, "[None]");
    EXPECT_EQ(d.swatches[1].name, "[Registration]");
    EXPECT_EQ(d.swatches[2].color.c, (std::array<double, 4>{1, 1, 1, 0}));
    EXPECT_EQ(d.swatches[3].color.c, (std::array<double, 4>{0, 0, 0, 0}));
}

}  // namespace
