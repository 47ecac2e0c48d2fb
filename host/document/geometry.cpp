#include "geometry.h"

#include <algorithm>
#include <array>

namespace qv::doc {

namespace {

// Roots of a·t² + b·t + c = 0 that lie strictly inside (0, 1). The stable form
// q = −(b + sign(b)·√(b² − 4ac))/2, roots q/a and c/q, keeps its precision when a is tiny
// (a nearly quadratic-free derivative) and when b² ≫ 4ac.
int rootsInUnit(double a, double b, double c, std::array<double, 2>& roots) {
    int n = 0;
    auto keep = [&](double t) {
        if (t > 0 && t < 1) roots[n++] = t;
    };
    if (a == 0) {
        if (b != 0) keep(-c / b);
        return n;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return 0;
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    keep(q / a);
    if (q != 0) {
        const double t = c / q;
        if (n == 0 || t != roots[0]) keep(t);
    }
    return n;
}

// 5-point Gauss–Legendre nodes and weights on [−1, 1].
constexpr std::array<double, 5> kNodes = {0.0, -0.5384693101056831, 0.5384693101056831,
                                          -0.9061798459386640, 0.9061798459386640};
constexpr std::array<double, 5> kWeights = {0.5688888888888889, 0.4786286704993665,
                                            0.4786286704993665, 0.2369268850561891,
                                            0.2369268850561891};

double speed(const Bezier& b, double t) {
    const Point d = b.derivative(t);
    return std::hypot(d.h, d.v);
}

double gaussLegendre(const Bezier& b, double t0, double t1) {
    const double half = (t1 - t0) / 2, mid = (t0 + t1) / 2;
    double sum = 0;
    for (std::size_t i = 0; i < kNodes.size(); ++i)
        sum += kWeights[i] * speed(b, mid + half * kNodes[i]);
    return sum * half;
}

// Accept a piece when splitting it changes the estimate by less than its share of the
// tolerance; otherwise split both halves further.
double adaptive(const Bezier& b, double t0, double t1, double whole, double tol, int depth) {
    const double mid = (t0 + t1) / 2;
    const double left = gaussLegendre(b, t0, mid);
    const double right = gaussLegendre(b, mid, t1);
    if (depth >= 40 || std::abs(left + right - whole) <= tol) return left + right;
    return adaptive(b, t0, mid, left, tol / 2, depth + 1) +
           adaptive(b, mid, t1, right, tol / 2, depth + 1);
}

}  // namespace

Point Bezier::at(double t) const {
    const double s = 1 - t;
    const double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
    return {b0 * p0.h + b1 * p1.h + b2 * p2.h + b3 * p3.h,
            b0 * p0.v + b1 * p1.v + b2 * p2.v + b3 * p3.v};
}

Point Bezier::derivative(double t) const {
    const double s = 1 - t;
    const Point a = p1 - p0, b = p2 - p1, c = p3 - p2;
    return 3 * (s * s * a + 2 * s * t * b + t * t * c);
}

void Bezier::divide(double t, Bezier& first, Bezier& second) const {
    // de Casteljau: lerp(x, y) = x + t·(y − x) at each level.
    auto lerp = [t](Point x, Point y) { return x + t * (y - x); };
    const Point a = lerp(p0, p1), b = lerp(p1, p2), c = lerp(p2, p3);
    const Point ab = lerp(a, b), bc = lerp(b, c);
    const Point m = lerp(ab, bc);
    const Bezier left{p0, a, ab, m}, right{m, bc, c, p3};
    first = left;
    second = right;
}

Rect Bezier::bounds() const {
    Rect r = Rect::of(p0);
    r.include(p3);
    // B'(t)/3 = t²(−p0 + 3p1 − 3p2 + p3) + 2t(p0 − 2p1 + p2) + (p1 − p0), per coordinate.
    auto extrema = [&](double q0, double q1, double q2, double q3) {
        // A monotone control polygon makes a monotone curve (whose derivative has no root
        // inside): the end points bound it, as most pieces of a drawn path are.
        if ((q0 <= q1 && q1 <= q2 && q2 <= q3) || (q0 >= q1 && q1 >= q2 && q2 >= q3)) return;
        std::array<double, 2> roots{};
        const int n =
            rootsInUnit(-q0 + 3 * q1 - 3 * q2 + q3, 2 * (q0 - 2 * q1 + q2), q1 - q0, roots);
        for (int i = 0; i < n; ++i) r.include(at(roots[i]));
    };
    extrema(p0.h, p1.h, p2.h, p3.h);
    extrema(p0.v, p1.v, p2.v, p3.v);
    return r;
}

double Bezier::length(double tolerance) const {
    // The control polygon is at least as long as the curve: it scales the tolerance.
    auto dist = [](Point a, Point b) { return std::hypot(a.h - b.h, a.v - b.v); };
    const double scale = dist(p0, p1) + dist(p1, p2) + dist(p2, p3);
    if (scale == 0) return 0;
    const double tol = std::max(tolerance, 1e-15) * scale;
    return adaptive(*this, 0, 1, gaussLegendre(*this, 0, 1), tol, 0);
}

}  // namespace qv::doc
