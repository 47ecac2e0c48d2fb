#include "warp/warp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qv::warp {

using doc::Point;

namespace {

constexpr double kPi = std::numbers::pi;

// --- The styles, in normalized box coordinates (u, v) ∈ [−1, 1]², bend b -------------------
// Every formula is continuous in (u, v, b) and gives (u, v) at b = 0. "Displacement" styles
// move each point by an amount odd in b; the others say how a negative bend mirrors.

// 1 Arc: the box bent along circular arcs about a centre below it (above for b < 0). Sweep
// half-angle Φ = b rad, mid-line radius R = 1/Φ, so the mid-line keeps its length:
//   u' = (R + v)·sin(uΦ) = sin(uΦ)/Φ + v·sin(uΦ)
//   v' = (R + v)·cos(uΦ) − R = (cos(uΦ) − 1)/Φ + v·cos(uΦ)
// With |Φ| ≤ 1 the inner radius R − 1 stays ≥ 0, so the box never folds.
Point arc(double u, double v, double b) {
    const double phi = b;
    if (phi == 0) return {u, v};
    const double s = std::sin(u * phi), c = std::cos(u * phi);
    const double half = std::sin(u * phi / 2);
    return {s / phi + v * s, -2 * half * half / phi + v * c};
}

// 2 Arc lower: only the lower edge bends (down for b > 0), the upper edge stays straight;
// the bend fades linearly towards the top:
//   v' = v − b·(1 − u²)·(1 − v)/2
Point arcLower(double u, double v, double b) {
    return {u, v - b * (1 - u * u) * (1 - v) / 2};
}

// 3 Arc upper: only the upper edge bends (up for b > 0):
//   v' = v + b·(1 − u²)·(1 + v)/2
Point arcUpper(double u, double v, double b) {
    return {u, v + b * (1 - u * u) * (1 + v) / 2};
}

// 4 Arch: every column rises by the same parabola, both edges bend alike:
//   v' = v + 0.6·b·(1 − u²)
Point arch(double u, double v, double b) {
    return {u, v + 0.6 * b * (1 - u * u)};
}

// 5 Bulge: the upper edge bows up and the lower one down (b > 0), the mid-line stays:
//   v' = v·(1 + 0.6·b·(1 − u²))
Point bulge(double u, double v, double b) {
    return {u, v * (1 + 0.6 * b * (1 - u * u))};
}

// 6 Shell lower: the lower part narrows and rounds off like the hinge of a shell, with
// weight w = ((1 − v)/2)² (1 at the lower edge, 0 at the upper one):
//   u' = u·(1 − 0.45·b·w),  v' = v − 0.6·b·w·(1 − u²)
Point shellLower(double u, double v, double b) {
    const double w = (1 - v) * (1 - v) / 4;
    return {u * (1 - 0.45 * b * w), v - 0.6 * b * w * (1 - u * u)};
}

// 7 Shell upper: the same at the upper edge, w = ((1 + v)/2)²:
//   u' = u·(1 − 0.45·b·w),  v' = v + 0.6·b·w·(1 − u²)
Point shellUpper(double u, double v, double b) {
    const double w = (1 + v) * (1 + v) / 4;
    return {u * (1 - 0.45 * b * w), v + 0.6 * b * w * (1 - u * u)};
}

// 8 Flag: a flag on a pole at the left edge; one wave whose height grows away from the pole:
//   v' = v + 0.45·b·((1 + u)/2)·sin(πu)
Point flag(double u, double v, double b) {
    return {u, v + 0.45 * b * ((1 + u) / 2) * std::sin(kPi * u)};
}

// 9 Wave: a wave of one and a half periods running across, its crests leaning with the
// height so that the upper and lower edges ripple out of step:
//   v' = v + 0.3·b·sin(π·(1.5·u + 0.5·v))
// (∂v'/∂v ≥ 1 − 0.15π > 0: no fold.)
Point wave(double u, double v, double b) {
    return {u, v + 0.3 * b * std::sin(kPi * (1.5 * u + 0.5 * v))};
}

// 10 Fish: a body swelling behind the head at the left and narrowing to the tail at the right:
//   v' = v·(1 + b·g(u)),  g(u) = 0.8·(1 − u²) − 0.35·(1 + u)
// (1 + b·g stays above 0.3 for |b| ≤ 1: no fold.)
Point fish(double u, double v, double b) {
    const double g = 0.8 * (1 - u * u) - 0.35 * (1 + u);
    return {u, v * (1 + b * g)};
}

// 11 Rise: the art climbs along a smooth S-curve from the left edge to the right one:
//   v' = v + 0.5·b·sin(πu/2)
Point rise(double u, double v, double b) {
    return {u, v + 0.5 * b * std::sin(kPi * u / 2)};
}

// 12 Fisheye: the middle magnified (shrunk for b < 0), the corners fixed; with
// s = (u² + v²)/2 (1 at the corners):
//   (u', v') = (u, v)·(1 + 0.7·b·(1 − s)²) for s < 1, (u, v) beyond
// The radius r·(1 + k(1 − s)²) grows with r for −1 < k < 1.25: no fold.
Point fisheye(double u, double v, double b) {
    const double s = (u * u + v * v) / 2;
    if (s >= 1) return {u, v};
    const double f = 1 + 0.7 * b * (1 - s) * (1 - s);
    return {u * f, v * f};
}

// 13 Inflate: all four edges bow outwards (inwards for b < 0):
//   u' = u·(1 + 0.35·b·(1 − v²)),  v' = v·(1 + 0.35·b·(1 − u²))
Point inflate(double u, double v, double b) {
    return {u * (1 + 0.35 * b * (1 - v * v)), v * (1 + 0.35 * b * (1 - u * u))};
}

// 14 Squeeze: the sides pinched in at mid-height while the upper and lower edges bow out:
//   u' = u·(1 − 0.35·b·(1 − v²)),  v' = v·(1 + 0.35·b·(1 − u²))
Point squeeze(double u, double v, double b) {
    return {u * (1 - 0.35 * b * (1 - v * v)), v * (1 + 0.35 * b * (1 - u * u))};
}

// 15 Twist: each point turns about the centre by an angle that is largest in the middle and
// fades to nothing at the corners; with s = (u² + v²)/2:
//   θ = (2π/3)·b·(1 − s)² for s < 1, 0 beyond;  (u', v') = rotation of (u, v) by θ
// Distances from the centre are kept, so the map is one to one.
Point twist(double u, double v, double b) {
    const double s = (u * u + v * v) / 2;
    if (s >= 1) return {u, v};
    const double theta = 2 * kPi / 3 * b * (1 - s) * (1 - s);
    const double c = std::cos(theta), sn = std::sin(theta);
    return {c * u - sn * v, sn * u + c * v};
}

using StyleFunction = Point (*)(double u, double v, double b);

constexpr std::array<StyleFunction, 15> kFunctions{
    arc,  arcLower, arcUpper, arch,    bulge,   shellLower, shellUpper, flag,
    wave, fish,     rise,     fisheye, inflate, squeeze,    twist,
};

constexpr std::array<StyleInfo, 15> kStyles{{
    {1, "Arc", "the box bent along circular arcs, wider at the top", Mirror::TopBottom},
    {2, "Arc lower", "the lower edge bends along an arc, the upper edge stays straight",
     Mirror::Displacement},
    {3, "Arc upper", "the upper edge bends along an arc, the lower edge stays straight",
     Mirror::Displacement},
    {4, "Arch", "every column lifted by the same arch", Mirror::Displacement},
    {5, "Bulge", "upper and lower edges bow apart, the mid-line stays", Mirror::Displacement},
    {6, "Shell lower", "the lower part narrows and rounds off like a shell", Mirror::Displacement},
    {7, "Shell upper", "the upper part narrows and rounds off like a shell", Mirror::Displacement},
    {8, "Flag", "a flag on a pole at the left, waving more towards the right",
     Mirror::Displacement},
    {9, "Wave", "a wave and a half across, the edges rippling out of step", Mirror::Displacement},
    {10, "Fish", "a body swelling behind the head, narrowing to the tail", Mirror::Displacement},
    {11, "Rise", "the art climbs along an S-curve from left to right", Mirror::Displacement},
    {12, "Fisheye", "the middle magnified, the corners fixed", Mirror::Displacement},
    {13, "Inflate", "all four edges bow outwards", Mirror::Displacement},
    {14, "Squeeze", "the sides pinched in, the upper and lower edges bowed out",
     Mirror::Displacement},
    {15, "Twist", "the middle turned about the centre, the corners fixed", Mirror::TopBottom},
}};

// --- The taper --------------------------------------------------------------------------
// Horizontal distortion d: with t = d/2, the projective map of the box onto a trapezoid
// whose right edge is 1 + t and left edge 1 − t times the box's height (at most 3 : 1),
// vertical lines staying vertical:
//   u' = (u − t)/(1 − t·u),  v' = v·(1 − t²)/(1 − t·u)      for |u| ≤ 1
// (the nearer, taller side takes more room, as in a perspective view). Beyond the box's
// edges both continue along their tangents at u = ±1, so the map stays finite and grows
// at most linearly for points that a style pushed outside the box.
Point taperAlong(double u, double v, double d) {
    const double t = d / 2;
    if (t == 0) return {u, v};
    if (u > 1) {
        const double k = (1 + t) / (1 - t);
        const double x = u - 1;
        return {1 + k * x, v * ((1 + t) + t * k * x)};
    }
    if (u < -1) {
        const double k = (1 - t) / (1 + t);
        const double x = u + 1;
        return {-1 + k * x, v * ((1 - t) + t * k * x)};
    }
    const double q = 1 - t * u;
    return {(u - t) / q, v * (1 - t * t) / q};
}

// Vertical distortion d: the same along the other axis (upper edge 1 + d/2 times the width).
Point taperAcross(double u, double v, double d) {
    const Point q = taperAlong(v, u, d);
    return {q.v, q.h};
}

double clampUnit(double x) {
    return std::isfinite(x) ? std::clamp(x, -1.0, 1.0) : 0.0;
}

}  // namespace

std::span<const StyleInfo> styles() {
    return kStyles;
}

bool warps(const doc::Warp& n) {
    return n.style >= kFirstStyle && n.style <= kLastStyle &&
           (n.bend != 0 || n.horizontal != 0 || n.vertical != 0);
}

double tolerance(int fidelity, const doc::Rect& box) {
    const double f = std::clamp(fidelity, 0, 100) / 100.0;
    const double diagonal = std::hypot(box.right - box.left, box.top - box.bottom);
    return std::max(diagonal * std::pow(10.0, -1.7 - 2 * f), 1e-9 * (1 + diagonal));
}

Warp::Warp(const doc::Warp& numbers, const doc::Rect& box) : numbers_(numbers) {
    numbers_.bend = clampUnit(numbers.bend);
    numbers_.horizontal = clampUnit(numbers.horizontal);
    numbers_.vertical = clampUnit(numbers.vertical);
    centre_ = box.center();
    double hw = (box.right - box.left) / 2, hh = (box.top - box.bottom) / 2;
    tolerance_ = qv::warp::tolerance(numbers.fidelity, box);
    // A box flat in one direction (a straight line) is warped as if it were as tall as it
    // is wide; a box without extent has nothing to warp.
    const double extent = std::max(hw, hh);
    if (!(extent > 0) || !std::isfinite(extent) || !warps(numbers_)) return;
    if (hw < 1e-6 * extent) hw = extent;
    if (hh < 1e-6 * extent) hh = extent;
    halfWidth_ = hw;
    halfHeight_ = hh;
    identity_ = false;
}

Point Warp::toBox(Point p) const {
    return {(p.h - centre_.h) / halfWidth_, (p.v - centre_.v) / halfHeight_};
}

Point Warp::fromBox(Point q) const {
    return {centre_.h + q.h * halfWidth_, centre_.v + q.v * halfHeight_};
}

Point Warp::mapNormalized(Point q) const {
    const StyleFunction f = kFunctions[static_cast<std::size_t>(numbers_.style - 1)];
    if (numbers_.rotate90) {
        // Turn a quarter to the left (u, v) -> (−v, u), warp, turn back (u, v) -> (v, −u).
        const Point r = f(-q.v, q.h, numbers_.bend);
        q = {r.v, -r.h};
    } else {
        q = f(q.h, q.v, numbers_.bend);
    }
    q = taperAlong(q.h, q.v, numbers_.horizontal);
    return taperAcross(q.h, q.v, numbers_.vertical);
}

Point Warp::map(Point p) const {
    if (identity_) return p;
    return fromBox(mapNormalized(toBox(p)));
}

Point Warp::mapDirection(Point p, Point d) const {
    if (identity_) return d;
    // Central difference along d in normalized coordinates; the maps are smooth away from
    // the few lines where they are only once differentiable, and there the two one-sided
    // slopes agree.
    const Point q = toBox(p);
    const Point dq{d.h / halfWidth_, d.v / halfHeight_};
    const double len = std::hypot(dq.h, dq.v);
    if (!(len > 0)) return {0, 0};
    const double step = 1e-6 / len;
    const Point a = mapNormalized(q + step * dq);
    const Point b = mapNormalized(q - (step * dq));
    const double k = 1 / (2 * step);
    return {(a.h - b.h) * k * halfWidth_, (a.v - b.v) * k * halfHeight_};
}

// --- Paths ------------------------------------------------------------------------------

namespace {

// One segment of the original path: a cubic, or a straight line taken at even speed (a
// cubic with both handles on its anchors stands still at its ends).
struct Piece {
    doc::Bezier curve;
    bool line = false;
    Point at(double t) const { return line ? curve.p0 + t * (curve.p3 - curve.p0) : curve.at(t); }
    Point velocity(double t) const { return line ? curve.p3 - curve.p0 : curve.derivative(t); }
};

double distance(Point a, Point b) {
    return std::hypot(a.h - b.h, a.v - b.v);
}

class Fitter {
  public:
    Fitter(const Warp& warp, std::size_t budget) : warp_(warp), budget_(budget) {}

    // Appends the cubics for `piece` to `out`: each new anchor's in handle and point, the
    // previous anchor's out handle set. out.back() is the mapped start anchor.
    void fit(const Piece& piece, std::vector<doc::Segment>& out) {
        const End a = end(piece, 0), b = end(piece, 1);
        split(piece, 0, 1, a, b, 0, out);
    }

  private:
    struct End {
        Point p, d;  // mapped point and mapped velocity
    };
    End end(const Piece& piece, double t) const {
        const Point x = piece.at(t);
        return {warp_.map(x), warp_.mapDirection(x, piece.velocity(t))};
    }

    void split(const Piece& piece, double t0, double t1, const End& a, const End& b, int depth,
               std::vector<doc::Segment>& out) {
        constexpr int kMaxDepth = 10;
        constexpr int kSamples = 7;
        const double dt = t1 - t0;
        const doc::Bezier cubic{a.p, a.p + (dt / 3) * a.d, b.p - (dt / 3) * b.d, b.p};
        bool close = true;
        if (depth < kMaxDepth && budget_ > 0) {
            for (int k = 1; k <= kSamples && close; ++k) {
                const double s = static_cast<double>(k) / (kSamples + 1);
                close =
                    distance(cubic.at(s), warp_.map(piece.at(t0 + s * dt))) <= warp_.tolerance();
            }
        }
        if (close) {
            out.back().out = cubic.p1;
            out.push_back({cubic.p3, cubic.p2, cubic.p3, false});
            return;
        }
        --budget_;
        const double tm = t0 + dt / 2;
        const End m = end(piece, tm);
        split(piece, t0, tm, a, m, depth + 1, out);
        split(piece, tm, t1, m, b, depth + 1, out);
    }

    const Warp& warp_;
    std::size_t budget_;  // splits left for the whole path
};

}  // namespace

std::vector<doc::Segment> warpPath(const Warp& warp, std::span<const doc::Segment> segments,
                                   bool closed) {
    if (warp.identity() || segments.empty()) return {segments.begin(), segments.end()};
    const std::size_t n = segments.size();
    // Enough splits for any moderate warp; a hostile case (art far outside its box) stops
    // subdividing here rather than growing without end.
    Fitter fitter(warp, 64 * n + 1024);
    std::vector<doc::Segment> out;
    out.reserve(3 * n);
    const doc::Segment& first = segments.front();
    out.push_back({warp.map(first.p), first.in, first.out, first.corner});
    const std::size_t pieces = closed ? n : n - 1;
    for (std::size_t i = 0; i < pieces; ++i) {
        const doc::Segment& s = segments[i];
        const doc::Segment& e = segments[(i + 1) % n];
        Piece piece{{s.p, s.out, e.in, e.p}, s.out == s.p && e.in == e.p};
        fitter.fit(piece, out);
        out.back().corner = e.corner;
    }
    if (closed) {
        // The last cubic ended on the first anchor again: its in handle belongs there.
        out.front().in = out.back().in;
        out.pop_back();
    } else {
        // The outer handles of an open path, which no segment defines, mapped as directions.
        out.front().in = out.front().p + warp.mapDirection(first.p, first.in - first.p);
        const doc::Segment& last = segments.back();
        out.back().out = out.back().p + warp.mapDirection(last.p, last.out - last.p);
    }
    return out;
}

}  // namespace qv::warp
