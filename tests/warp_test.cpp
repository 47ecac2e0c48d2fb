// Envelope warps: properties every one of the fifteen styles keeps, over a table of shapes
// (a rectangle, a circle, an open zigzag, a compound path): identity at zero, the mirror of
// a negative bend, the rotate flag, finite and bounded images, continuity, and the fitted
// cubics within the fidelity's tolerance of the exact mapped curve at a modest anchor count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "warp/warp.h"

namespace {

using qv::doc::Bezier;
using qv::doc::Point;
using qv::doc::Rect;
using qv::doc::Segment;
using qv::warp::Mirror;
using qv::warp::Warp;
using qv::warp::warpPath;

// Holds one segment per anchor; a closed subpath also joins its last anchor back to its first.
struct Subpath {
    std::vector<Segment> segments;
    bool closed = true;
};

struct Shape {
    std::string name;
    std::vector<Subpath> subpaths;
};

// Both handles sit on the anchor and the corner flag is set, so a run of these makes straight
// edges.
Segment corner(Point p) {
    return {p, p, p, true};
}

std::vector<Shape> shapes() {
    std::vector<Shape> out;
    out.push_back(
        {"rectangle",
         {{{corner({10, 20}), corner({210, 20}), corner({210, 120}), corner({10, 120})}, true}}});
    // A circle of radius 50 about (100, 100) from four quarter cubics.
    const double k = 50 * 0.5522847498;
    const Point c{100, 100};
    // Offsets are taken from the centre c; the first anchor is (150, 100) with its handles at
    // (150, 100 − k) and (150, 100 + k).
    auto at = [&](double dh, double dv, Point in, Point out) {
        return Segment{c + Point{dh, dv}, c + in, c + out, false};
    };
    out.push_back({"circle",
                   {{{at(50, 0, {50, -k}, {50, k}), at(0, 50, {k, 50}, {-k, 50}),
                      at(-50, 0, {-50, k}, {-50, -k}), at(0, -50, {-k, -50}, {k, -50})},
                     true}}});
    // Open path of seven corners at h 0, 30, …, 180, with v alternating 0 and 60, which gives six
    // straight segments.
    Subpath zigzag{{}, false};
    for (int i = 0; i < 7; ++i) zigzag.segments.push_back(corner({i * 30.0, i % 2 ? 60.0 : 0.0}));
    out.push_back({"zigzag", {zigzag}});
    // An outer rectangle holding an inner ring whose second and third anchors carry handles, so
    // that ring's right side is curved.
    out.push_back({"compound",
                   {{{corner({0, 0}), corner({120, 0}), corner({120, 80}), corner({0, 80})}, true},
                    {{corner({30, 20}), Segment{{90, 20}, {90, 20}, {100, 40}, false},
                      Segment{{90, 60}, {100, 50}, {90, 60}, false}, corner({30, 60})},
                     true}}});
    return out;
}

// Each cubic runs from anchor i's point and out handle to anchor i+1's in handle and point; the
// modulo wraps the closing cubic back to anchor 0, so the four-anchor rectangle gives 4 cubics and
// the open seven-anchor zigzag gives 6.
std::vector<Bezier> cubicsOf(const Subpath& sp) {
    std::vector<Bezier> out;
    const auto& s = sp.segments;
    const std::size_t n = sp.closed ? s.size() : s.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const Segment& a = s[i];
        const Segment& b = s[(i + 1) % s.size()];
        out.push_back({a.p, a.out, b.in, b.p});
    }
    return out;
}

// Starts from the first anchor and grows by each cubic's bounds, so the handles count only as far
// as the curve itself reaches.
Rect boxOf(const Shape& shape) {
    Rect r = Rect::of(shape.subpaths.front().segments.front().p);
    for (const Subpath& sp : shape.subpaths)
        for (const Bezier& b : cubicsOf(sp)) r.include(b.bounds());
    return r;
}

// Points of the shape's curves and a grid over its box (the box's inside and edges).
std::vector<Point> probes(const Shape& shape) {
    std::vector<Point> out;
    // Eight samples per cubic at t = 0, 1/8, …, 7/8; t = 1 is the next cubic's start. The
    // rectangle gives 32 curve points plus the 49 grid points.
    for (const Subpath& sp : shape.subpaths)
        for (const Bezier& b : cubicsOf(sp))
            for (int k = 0; k < 8; ++k) out.push_back(b.at(k / 8.0));
    const Rect r = boxOf(shape);
    // The steps i/6 and j/6 run from 0 to 1 inclusive, so the 7×7 grid covers the box's edges and
    // corners as well as its inside.
    for (int i = 0; i <= 6; ++i)
        for (int j = 0; j <= 6; ++j)
            out.push_back(
                {r.left + (r.right - r.left) * i / 6, r.bottom + (r.top - r.bottom) * j / 6});
    return out;
}

// Builds the warp record from the test's parameters; fidelity defaults to 50.
qv::doc::Warp numbers(int style, double bend, double h = 0, double v = 0, bool rotate = false,
                      int fidelity = 50) {
    qv::doc::Warp w;
    w.style = style;
    w.bend = bend;
    w.horizontal = h;
    w.vertical = v;
    w.rotate90 = rotate;
    w.fidelity = fidelity;
    return w;
}

double distance(Point a, Point b) {
    return std::hypot(a.h - b.h, a.v - b.v);
}

// Length of the box's diagonal, used to scale every tolerance to the shape (about 223.6 for the
// 200×100 rectangle).
double size(const Rect& r) {
    return std::hypot(r.right - r.left, r.top - r.bottom);
}

// Distance from q to a parametric curve f on [0, 1]: a coarse scan, then a narrowing search
// about the best sample.
template <class F>
double distanceToCurve(Point q, const F& f) {
    // The scan takes 25 samples, k = 0…24; the search then brackets the best sample with its two
    // neighbours.
    constexpr int kScan = 24;
    int best = 0;
    double bestD = distance(q, f(0.0));
    for (int k = 1; k <= kScan; ++k) {
        const double d = distance(q, f(static_cast<double>(k) / kScan));
        // The strict comparison keeps the earliest sample when two are equally close.
        if (d < bestD) bestD = d, best = k;
    }
    // The bracket spans two scan steps, clamped to [0, 1]; at best = 0 it is [0, 1/24].
    double lo = std::max(0.0, (best - 1.0) / kScan), hi = std::min(1.0, (best + 1.0) / kScan);
    for (int it = 0; it < 60; ++it) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        // When the point at a is closer, the minimum is taken to lie left of b, so [b, hi] is
        // dropped. Each pass keeps two thirds, and 60 passes shrink the bracket to well below
        // rounding.
        if (distance(q, f(a)) < distance(q, f(b)))
            hi = b;
        else
            lo = a;
    }
    // Taking the minimum with the scan's best means the result is never worse than the coarse
    // scan, even where the search picks the wrong side.
    return std::min(bestD, distance(q, f((lo + hi) / 2)));
}

constexpr int kStyles = 15;

// Style s sits at index s − 1, so the table holds every style from 1 to 15 once, in order.
TEST(WarpStyles, TableHasFifteenNumberedStyles) {
    ASSERT_EQ(qv::warp::styles().size(), 15u);
    for (int s = 1; s <= kStyles; ++s) {
        EXPECT_EQ(qv::warp::styles()[s - 1].style, s);
        EXPECT_FALSE(qv::warp::styles()[s - 1].description.empty());
    }
}

TEST(WarpStyles, ZeroParametersAreTheIdentityForEveryStyleAndShape) {
    for (const Shape& shape : shapes()) {
        const Rect box = boxOf(shape);
        for (int s = 1; s <= kStyles; ++s) {
            for (bool rotate : {false, true}) {
                const Warp w(numbers(s, 0, 0, 0, rotate), box);
                // The exact comparisons below require that a zero warp moves no point at all and
                // adds no anchor to a path.
                EXPECT_TRUE(w.identity()) << shape.name << " style " << s;
                for (Point p : probes(shape)) EXPECT_EQ(w.map(p), p);
                for (const Subpath& sp : shape.subpaths)
                    EXPECT_EQ(warpPath(w, sp.segments, sp.closed), sp.segments);
            }
        }
    }
    // Style 0 (no warp) and numbers out of the styles' range never warp.
    for (int s : {0, 16, 17, -1})
        EXPECT_TRUE(Warp(numbers(s, 0.5, 0.3, 0.2), {0, 10, 10, 0}).identity());
}

TEST(WarpStyles, NegativeBendMirrorsThePositiveOne) {
    for (const Shape& shape : shapes()) {
        const Rect box = boxOf(shape);
        const Point c = box.center();
        // The tolerance is relative: one billionth of the box diagonal.
        const double eps = 1e-9 * size(box);
        for (const auto& info : qv::warp::styles()) {
            for (double b : {0.2, 0.5, 0.95}) {
                const Warp plus(numbers(info.style, b), box), minus(numbers(info.style, -b), box);
                for (Point p : probes(shape)) {
                    const Point wp = plus.map(p), wm = minus.map(p);
                    // Displacement styles must move each point by the negated offset; the other
                    // styles must equal the positive warp conjugated by a vertical flip.
                    if (info.mirror == Mirror::Displacement) {
                        // Each point moves by the opposite amount.
                        EXPECT_NEAR(wm.h - p.h, -(wp.h - p.h), eps)
                            << shape.name << " " << info.style;
                        EXPECT_NEAR(wm.v - p.v, -(wp.v - p.v), eps)
                            << shape.name << " " << info.style;
                    } else {
                        // Flip top to bottom about the box's centre, warp, flip back.
                        auto flip = [&](Point q) { return Point{q.h, 2 * c.v - q.v}; };
                        // flip mirrors about the horizontal line through the centre; for the
                        // rectangle (centre v 70) a point at v 20 becomes v 120.
                        const Point mirrored = flip(plus.map(flip(p)));
                        EXPECT_NEAR(wm.h, mirrored.h, eps) << shape.name << " " << info.style;
                        EXPECT_NEAR(wm.v, mirrored.v, eps) << shape.name << " " << info.style;
                    }
                }
                // And it is a different warp, not the same one.
                double moved = 0;
                // The largest gap between the two images must exceed a thousandth of the diagonal,
                // so a warp that ignored the bend's sign fails here.
                for (Point p : probes(shape))
                    moved = std::max(moved, distance(plus.map(p), minus.map(p)));
                EXPECT_GT(moved, 1e-3 * size(box)) << shape.name << " style " << info.style;
            }
        }
    }
}

TEST(WarpStyles, RotateFlagIsTheSameWarpOnTheArtTurnedAQuarter) {
    // Turning a quarter to the left about the origin, and back.
    auto turn = [](Point p) { return Point{-p.v, p.h}; };
    // back undoes turn: turn sends (h, v) to (−v, h), and back returns it to (h, v).
    auto back = [](Point p) { return Point{p.v, -p.h}; };
    for (const Shape& shape : shapes()) {
        const Rect box = boxOf(shape);
        // The box turned with the art, in left, top, right, bottom order: the rectangle's box
        // (left 10, top 120, right 210, bottom 20) becomes {−120, 210, −20, 10}.
        const Rect turned{-box.top, box.right, -box.bottom, box.left};
        for (int s = 1; s <= kStyles; ++s) {
            for (double b : {-0.6, 0.4}) {
                const Warp rotated(numbers(s, b, 0, 0, true), box);
                const Warp plain(numbers(s, b), turned);
                double differs = 0;
                for (Point p : probes(shape)) {
                    // The expected point: turn it, warp it plainly in the turned box, then turn it
                    // back.
                    const Point want = back(plain.map(turn(p)));
                    const Point got = rotated.map(p);
                    EXPECT_NEAR(got.h, want.h, 1e-9 * size(box)) << shape.name << " style " << s;
                    EXPECT_NEAR(got.v, want.v, 1e-9 * size(box)) << shape.name << " style " << s;
                    // Distance from the same warp without the flag on the original box, used below
                    // to show that the flag does something.
                    differs = std::max(differs, distance(got, Warp(numbers(s, b), box).map(p)));
                }
                // The flag changes the warp, except for the styles that look the same after a
                // quarter turn of the box (fisheye, inflate, twist).
                if (shape.name == "rectangle" && s != 12 && s != 13 && s != 15) {
                    EXPECT_GT(differs, 1e-3 * size(box)) << "style " << s;
                }
            }
        }
    }
}

TEST(WarpStyles, ImagesStayFiniteAndNearTheBoxForAnyParameters) {
    // Every parameter on a grid up to `limit` in size: mapped points stay within the box
    // grown `growth` times about its centre.
    struct Row {
        double limit, growth;
    };
    // Parameters up to 0.5 must keep points within 3 half-sizes of the centre; up to 0.999 the
    // bound loosens to 12.
    for (const Row row : {Row{0.5, 3}, Row{0.999, 12}}) {
        // Five values each for bend, horizontal and vertical, with two rotate settings, give 250
        // warps per style and shape.
        const std::vector<double> values{-row.limit, -row.limit / 2, 0, row.limit / 2, row.limit};
        for (const Shape& shape : shapes()) {
            const Rect box = boxOf(shape);
            const Point c = box.center();
            // Offsets are divided by these half-sizes, so a point on the box's edge scores exactly
            // 1 (the zigzag's are 90 and 30).
            const double hw = (box.right - box.left) / 2, hh = (box.top - box.bottom) / 2;
            for (int s = 1; s <= kStyles; ++s) {
                double worst = 0;
                for (double b : values)
                    for (double h : values)
                        for (double v : values)
                            for (bool rotate : {false, true}) {
                                const Warp w(numbers(s, b, h, v, rotate), box);
                                for (Point p : probes(shape)) {
                                    const Point q = w.map(p);
                                    // ASSERT stops at the first non-finite point, which keeps the
                                    // later maxima meaningful.
                                    ASSERT_TRUE(std::isfinite(q.h) && std::isfinite(q.v));
                                    worst = std::max({worst, std::abs(q.h - c.h) / hw,
                                                      std::abs(q.v - c.v) / hh});
                                }
                            }
                EXPECT_LE(worst, row.growth)
                    << shape.name << " style " << s << " limit " << row.limit;
            }
        }
    }
}

TEST(WarpStyles, SmallChangesOfTheParametersMoveThePointsLittle) {
    for (const Shape& shape : shapes()) {
        const Rect box = boxOf(shape);
        for (int s = 1; s <= kStyles; ++s) {
            // −1e-9 and 0 straddle the sign change, where the mirrored styles switch between their
            // positive and negative forms.
            for (double b : {-0.7, -1e-9, 0.0, 0.3}) {
                // Bend, horizontal and vertical are each nudged by 1e-7; the points may move by at
                // most 1e-4 of the diagonal.
                const double d = 1e-7;
                const Warp w(numbers(s, b, 0.2, -0.3), box);
                const Warp near(numbers(s, b + d, 0.2 + d, -0.3 + d), box);
                for (Point p : probes(shape))
                    EXPECT_LT(distance(w.map(p), near.map(p)), 1e-4 * size(box)) << s << " " << b;
            }
        }
    }
}

// The fitted path against the exact image of the original: every sample of each side lies
// within the tolerance of the other.
struct FitCase {
    // Warp parameters for one fitting case.
    double bend, horizontal, vertical;
    bool rotate;
    int fidelity;
};

TEST(WarpPaths, FittedCubicsStayWithinTheFidelitysTolerance) {
    // Covers both signs of bend, the rotate flag, non-zero horizontal and vertical offsets, and
    // fidelity at 0, 50 and 100.
    const std::vector<FitCase> cases{
        {0.5, 0, 0, false, 50},     {-0.5, 0, 0, false, 50},      {0.5, 0.3, -0.2, true, 50},
        {0.9, -0.6, 0.5, false, 0}, {-0.3, 0.2, 0.2, false, 100},
    };
    for (const Shape& shape : shapes()) {
        const Rect box = boxOf(shape);
        for (int s = 1; s <= kStyles; ++s) {
            for (const FitCase& fc : cases) {
                const Warp w(
                    numbers(s, fc.bend, fc.horizontal, fc.vertical, fc.rotate, fc.fidelity), box);
                // A relative margin of 0.1% absorbs the error of the sampled distances.
                const double tol = w.tolerance() * 1.001;
                for (const Subpath& sp : shape.subpaths) {
                    const std::vector<Segment> out = warpPath(w, sp.segments, sp.closed);
                    const std::vector<Bezier> exactSegs = cubicsOf(sp);
                    const std::vector<Bezier> fitted = cubicsOf({out, sp.closed});
                    // Yields the exact image of an original cubic as a function of t; a straight
                    // segment (handles on its ends) is taken at even speed.
                    auto exactCurve = [&](const Bezier& b) {
                        // Straight segments run at even speed, as the fitter takes them.
                        const bool line = b.p1 == b.p0 && b.p2 == b.p3;
                        return [&w, b, line](double t) {
                            return w.map(line ? b.p0 + t * (b.p3 - b.p0) : b.at(t));
                        };
                    };
                    double worst = 0;
                    // The check runs both ways: 33 samples of each exact curve against the nearest
                    // fitted cubic, then 17 samples of each fitted cubic against the nearest exact
                    // curve.
                    for (const Bezier& e : exactSegs) {
                        const auto f = exactCurve(e);
                        for (int k = 0; k <= 32; ++k) {
                            const Point q = f(k / 32.0);
                            double best = INFINITY;
                            for (const Bezier& c : fitted)
                                best = std::min(
                                    best, distanceToCurve(q, [&c](double t) { return c.at(t); }));
                            worst = std::max(worst, best);
                        }
                    }
                    for (const Bezier& c : fitted) {
                        for (int k = 0; k <= 16; ++k) {
                            const Point q = c.at(k / 16.0);
                            double best = INFINITY;
                            for (const Bezier& e : exactSegs)
                                best = std::min(best, distanceToCurve(q, exactCurve(e)));
                            worst = std::max(worst, best);
                        }
                    }
                    EXPECT_LE(worst, tol) << shape.name << " style " << s << " bend " << fc.bend
                                          << " fidelity " << fc.fidelity;
                    // The original anchors stay anchors, in order, mapped.
                    std::size_t j = 0;
                    // j never goes back, so each original anchor's image must appear at or after
                    // the previous one's, and the check fails if it runs past the end.
                    for (const Segment& a : sp.segments) {
                        while (j < out.size() &&
                               !(distance(out[j].p, w.map(a.p)) < 1e-9 * size(box)))
                            ++j;
                        EXPECT_LT(j, out.size()) << shape.name << " style " << s;
                    }
                }
            }
        }
    }
}

// in grows by the shape's anchor count once per warp (30 warps), so the first bound limits the
// average to 4 anchors out per anchor in. For the rectangle that is out ≤ 480 and worst ≤ 32.
TEST(WarpPaths, ModerateBendsAddFewAnchors) {
    // Bend ±0.5 at the filters' fidelity: the anchors out per anchor in, over every style.
    for (const Shape& shape : shapes()) {
        const Rect box = boxOf(shape);
        std::size_t in = 0, out = 0, worst = 0;
        for (int s = 1; s <= kStyles; ++s) {
            for (double b : {-0.5, 0.5}) {
                const Warp w(numbers(s, b), box);
                std::size_t n = 0;
                for (const Subpath& sp : shape.subpaths) {
                    n += warpPath(w, sp.segments, sp.closed).size();
                    in += sp.segments.size();
                }
                out += n;
                worst = std::max(worst, n);
            }
        }
        std::size_t anchors = 0;
        for (const Subpath& sp : shape.subpaths) anchors += sp.segments.size();
        EXPECT_LE(out, 4 * in) << shape.name;         // on average
        EXPECT_LE(worst, 8 * anchors) << shape.name;  // at worst
    }
}

TEST(WarpPaths, OpenPathsKeepTheirEndsAndCornerFlags) {
    // A 200×100 box, holding a two-anchor open path whose first anchor is a corner and whose
    // second is smooth.
    const Rect box{0, 100, 200, 0};
    const std::vector<Segment> open{{{0, 50}, {-10, 40}, {20, 60}, true},
                                    {{200, 50}, {180, 40}, {210, 60}, false}};
    // Style 1 with bend 0.5.
    const Warp w(numbers(1, 0.5), box);
    const std::vector<Segment> out = warpPath(w, open, false);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.front().p, w.map(open.front().p));
    EXPECT_EQ(out.back().p, w.map(open.back().p));
    EXPECT_TRUE(out.front().corner);
    EXPECT_FALSE(out.back().corner);
    // The outer handles follow the warp's local direction.
    const Point in = out.front().in - out.front().p;
    const Point want = w.mapDirection(open.front().p, open.front().in - open.front().p);
    EXPECT_NEAR(in.h, want.h, 1e-9);
    EXPECT_NEAR(in.v, want.v, 1e-9);
    // Anchors added between the ends are smooth.
    for (std::size_t i = 1; i + 1 < out.size(); ++i) EXPECT_FALSE(out[i].corner);
}

TEST(WarpPaths, ArtFarOutsideItsBoxStopsSubdividing) {
    // A tiny box and art a thousand boxes away: the result stays finite and bounded in size.
    const Rect box{0, 1, 1, 0};
    std::vector<Segment> path;
    // A closed path of 100 corners at h 1000…1099 with v alternating ±1000, far outside the unit
    // box.
    for (int i = 0; i < 100; ++i) path.push_back(corner({1000.0 + i, i % 2 ? 1000.0 : -1000.0}));
    for (int s = 1; s <= kStyles; ++s) {
        const std::vector<Segment> out =
            warpPath(Warp(numbers(s, 0.9, 0.9, -0.9), box), path, true);
        // The bound allows the 100 original anchors, 64 added per anchor and 1024 more.
        EXPECT_LE(out.size(), 100u + 64u * 100u + 1024u) << s;
        for (const Segment& seg : out)
            ASSERT_TRUE(std::isfinite(seg.p.h) && std::isfinite(seg.p.v));
    }
}

}  // namespace
