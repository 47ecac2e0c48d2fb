// Geometry of SVG content: affine matrices and transform lists, path data (parsing every
// command into cubic segments, and writing), basic shapes as paths, and the number format
// the exporter prints.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace qv::svg {

// x' = a·x + c·y + e, y' = b·x + d·y + f
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    doc::Point apply(doc::Point p) const { return {a * p.h + c * p.v + e, b * p.h + d * p.v + f}; }
    // (this · m)(p) = this(m(p)): m applies first.
    Matrix operator*(const Matrix& m) const {
        return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
                b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
    }
    bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
    std::optional<Matrix> inverse() const;
    friend bool operator==(const Matrix&, const Matrix&) = default;
};

// White space of SVG's micro-syntax and of CSS: space, tab, line feed, carriage return, form
// feed.
inline bool isWsp(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f';
}

// Parses an SVG transform list ("translate(10) rotate(30 5 5) matrix(...)"), applied left
// to right as nested coordinate systems. An error message on malformed text.
std::optional<Matrix> parseTransform(std::string_view text, std::string* error);

// One subpath: anchors with their handles (in = incoming control point, out = outgoing).
struct Subpath {
    std::vector<doc::Segment> segments;
    bool closed = false;
    friend bool operator==(const Subpath&, const Subpath&) = default;
};

// An ASCII letter, what the C library's isalpha says in the "C" locale, without the call:
// the letters of path data, transforms and units are ASCII whatever the locale.
constexpr bool isAsciiLetter(char c) {
    return static_cast<unsigned char>((static_cast<unsigned char>(c) | 0x20u) - 'a') < 26;
}

// Parses path data into subpaths, in the path's own coordinates. Lines keep their handles
// on the anchors; quadratic curves become the equal cubics; elliptical arcs become cubics
// of at most a quarter turn each. A subpath closed on a point equal (to rounding) to its start
// drops that last anchor (the closing segment then carries its handles). Returns false and an error
// message naming the offset on malformed data; with `errorAt`, the message is only what is
// wrong and the offset into `d` goes there.
bool parsePathData(std::string_view d, std::vector<Subpath>& out, std::string* error,
                   std::size_t* errorAt = nullptr);

// Numbers of a list ("points", "stroke-dasharray"): separated by white space and/or commas.
bool parseNumberList(std::string_view text, std::vector<double>& out);
// One number with nothing around it but white space.
std::optional<double> parseNumber(std::string_view text);

// Arc from `from` to `to` (SVG's endpoint parameters) as cubic segments appended to `sp`
// (whose last anchor is `from`).
void appendArc(Subpath& sp, doc::Point from, double rx, double ry, double angleDeg, bool large,
               bool sweep, doc::Point to);

// Marks anchors as corners unless both handles stand out of the anchor on one straight line.
void setCorners(Subpath& sp);

// Number printing: at most `decimals` decimals and 15 significant digits, no trailing
// zeros, never "-0". Decimals are chosen per document so that the float noise of matrix
// arithmetic never shows while every coordinate keeps far more precision than the
// drawing needs.
std::string formatNumber(double v, int decimals);
// The same text appended to `out`.
void appendNumber(std::string& out, double v, int decimals);
// The same text written at `at`, which has room for kNumberRoom characters; returns its end.
inline constexpr std::size_t kNumberRoom = 400;
char* writeNumber(char* at, double v, int decimals);
// A value that is exactly a single-precision float (what a filter computed) as the double
// of the shortest decimal that reads back as that float: 500.44 rather than 500.440002441.
// Any other value is returned unchanged.
double shortestSingle(double v);
int decimalsFor(double documentExtent);

// Absolute path data: "M x,y", "L x,y" where both handles lie on the anchors, "C" otherwise,
// "Z" for closed subpaths (a closing curve is written out before it).
std::string writePathData(const std::vector<Subpath>& subpaths, int decimals);

}  // namespace qv::svg
