// Geometry value types of the document: points, rectangles, path segments, affine matrices
// and cubic Béziers, in double precision, with `are_near` for comparisons.
//
// Coordinates are artwork coordinates in points, vertical axis up.
#pragma once

#include <cmath>
#include <optional>

namespace qv::doc {

inline constexpr double kDefaultTolerance = 1e-9;

struct Point {
    double h = 0, v = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

inline Point operator+(Point a, Point b) {
    return {a.h + b.h, a.v + b.v};
}
inline Point operator-(Point a, Point b) {
    return {a.h - b.h, a.v - b.v};
}
inline Point operator*(double s, Point p) {
    return {s * p.h, s * p.v};
}

// |a − b| ≤ eps in each coordinate.
inline bool are_near(Point a, Point b, double eps = kDefaultTolerance) {
    return std::abs(a.h - b.h) <= eps && std::abs(a.v - b.v) <= eps;
}

inline bool isFinite(Point p) {
    return std::isfinite(p.h) && std::isfinite(p.v);
}

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;  // top > bottom
    friend bool operator==(const Rect&, const Rect&) = default;

    static Rect of(Point p) { return {p.h, p.v, p.h, p.v}; }
    void include(Point p) {
        if (p.h < left) left = p.h;
        if (p.h > right) right = p.h;
        if (p.v > top) top = p.v;
        if (p.v < bottom) bottom = p.v;
    }
    void include(const Rect& r) {
        include(Point{r.left, r.top});
        include(Point{r.right, r.bottom});
    }
    // Edges included; false for a point with a NaN coordinate.
    bool contains(Point p) const {
        return p.h >= left && p.h <= right && p.v >= bottom && p.v <= top;
    }
    Point center() const { return {left + (right - left) / 2, bottom + (top - bottom) / 2}; }
};

inline bool are_near(const Rect& a, const Rect& b, double eps = kDefaultTolerance) {
    return std::abs(a.left - b.left) <= eps && std::abs(a.top - b.top) <= eps &&
           std::abs(a.right - b.right) <= eps && std::abs(a.bottom - b.bottom) <= eps;
}

// Union of two optional rectangles (nullopt = empty).
inline std::optional<Rect> unite(const std::optional<Rect>& a, const std::optional<Rect>& b) {
    if (!a) return b;
    if (!b) return a;
    Rect r = *a;
    r.include(*b);
    return r;
}

struct Segment {
    Point p, in, out;
    bool corner = false;
    friend bool operator==(const Segment&, const Segment&) = default;
};

inline bool are_near(const Segment& a, const Segment& b, double eps = kDefaultTolerance) {
    return are_near(a.p, b.p, eps) && are_near(a.in, b.in, eps) && are_near(a.out, b.out, eps) &&
           a.corner == b.corner;
}

// Affine map: h' = a·h + c·v + tx, v' = b·h + d·v + ty.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const Matrix&, const Matrix&) = default;

    Point apply(Point p) const { return {a * p.h + c * p.v + tx, b * p.h + d * p.v + ty}; }
    bool finite() const {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
               std::isfinite(tx) && std::isfinite(ty);
    }
};

inline bool are_near(const Matrix& m, const Matrix& n, double eps = kDefaultTolerance) {
    return std::abs(m.a - n.a) <= eps && std::abs(m.b - n.b) <= eps && std::abs(m.c - n.c) <= eps &&
           std::abs(m.d - n.d) <= eps && std::abs(m.tx - n.tx) <= eps &&
           std::abs(m.ty - n.ty) <= eps;
}

// Cubic Bézier B(t) = (1−t)³p0 + 3(1−t)²t·p1 + 3(1−t)t²·p2 + t³p3.
struct Bezier {
    Point p0, p1, p2, p3;

    // The polynomial at any t (outside [0, 1] it extrapolates).
    Point at(double t) const;
    // B'(t) = 3[(1−t)²(p1−p0) + 2(1−t)t(p2−p1) + t²(p3−p2)].
    Point derivative(double t) const;
    // de Casteljau split at t into the pieces 0..t and t..1; valid for any t, so a t
    // outside [0, 1] yields the extrapolated polynomial's pieces.
    void divide(double t, Bezier& first, Bezier& second) const;
    // Exact bounds: end points and the extrema where a coordinate of B'(t) vanishes.
    Rect bounds() const;
    // Arc length ∫₀¹ |B'(t)| dt by adaptive Gauss–Legendre quadrature, relative tolerance
    // `tolerance`.
    double length(double tolerance = 1e-10) const;
};

}  // namespace qv::doc
