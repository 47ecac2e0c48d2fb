// Plug-in geometry on the host's records: points, rectangles and matrices as small values.
// Single precision throughout, as the host's reals; each formula is written once, here.
// Comparisons of computed values go through are_near, never ==.
#pragma once

#include "api/types.h"

inline QvRealPoint operator+(QvRealPoint a, QvRealPoint b) {
    return {a.h + b.h, a.v + b.v};
}
inline QvRealPoint operator-(QvRealPoint a, QvRealPoint b) {
    return {a.h - b.h, a.v - b.v};
}
inline QvRealPoint operator*(QvReal k, QvRealPoint a) {
    return {k * a.h, k * a.v};
}
inline QvRealPoint& operator+=(QvRealPoint& a, QvRealPoint b) {
    a.h += b.h;
    a.v += b.v;
    return a;
}

// The point a fraction t of the way from a to b: a + (b − a)·t.
inline QvRealPoint pointLerp(QvRealPoint a, QvRealPoint b, QvReal t) {
    return {a.h + (b.h - a.h) * t, a.v + (b.v - a.v) * t};
}

// Centre of a rectangle (vertical axis up): (left + (right − left)/2, bottom + (top − bottom)/2).
inline QvRealPoint rectCentre(const QvRealRect& r) {
    return {r.left + (r.right - r.left) / 2.0f, r.bottom + (r.top - r.bottom) / 2.0f};
}
inline QvReal rectWidth(const QvRealRect& r) {
    return r.right - r.left;
}
inline QvReal rectHeight(const QvRealRect& r) {
    return r.top - r.bottom;
}
// The smallest rectangle holding both: the smaller left and bottom, the larger right and top.
inline QvRealRect rectUnion(const QvRealRect& a, const QvRealRect& b) {
    return {b.left < a.left ? b.left : a.left, b.top > a.top ? b.top : a.top,
            b.right > a.right ? b.right : a.right, b.bottom < a.bottom ? b.bottom : a.bottom};
}

// A point through a matrix: h' = a·h + c·v + tx, v' = b·h + d·v + ty.
inline QvRealPoint matrixApply(const QvRealMatrix& m, QvRealPoint p) {
    return {m.a * p.h + m.c * p.v + m.tx, m.b * p.h + m.d * p.v + m.ty};
}

// Equality within `eps`, per type.
inline bool are_near(QvReal a, QvReal b, QvReal eps = 1e-4f) {
    const QvReal d = a - b;
    return d <= eps && -d <= eps;
}
inline bool are_near(QvRealPoint a, QvRealPoint b, QvReal eps = 1e-4f) {
    return are_near(a.h, b.h, eps) && are_near(a.v, b.v, eps);
}
inline bool are_near(const QvRealRect& a, const QvRealRect& b, QvReal eps = 1e-4f) {
    return are_near(a.left, b.left, eps) && are_near(a.top, b.top, eps) &&
           are_near(a.right, b.right, eps) && are_near(a.bottom, b.bottom, eps);
}
inline bool are_near(const QvPathSegment& a, const QvPathSegment& b, QvReal eps = 1e-4f) {
    return are_near(a.p, b.p, eps) && are_near(a.in, b.in, eps) && are_near(a.out, b.out, eps) &&
           a.corner == b.corner;
}
