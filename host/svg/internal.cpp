/*
 * Turns an SVG element's attributes into subpaths in artwork coordinates and fingerprints the
 * result, so the importer and the exporter read an element the same way. shapeGeometry resolves
 * lengths against the viewport, builds anchors and handles for each shape kind, and ends with
 * placeShapeGeometry, which applies the recorded data-qv-ends handles before mapping every point
 * through the matrix. GeometryKey takes that matrix and viewport first, then each subpath by add,
 * and result folds its lanes into one ReadKey. rootFrame, elementTransform and the matrix text
 * helpers supply and keep the matrices these steps use.
 */
#include "svg/internal.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace qv::svg::detail {

using doc::Point;

// Drops everything up to the first colon, so "svg:rect" gives "rect" and a name without a colon
// comes back whole.
std::string localName(std::string_view qname) {
    const auto c = qname.find(':');
    return std::string(c == std::string_view::npos ? qname : qname.substr(c + 1));
}

bool isGradientElement(std::string_view l) {
    return l == "linearGradient" || l == "radialGradient" || l == "meshgradient" ||
           l == "meshGradient";
}

bool isShapeElement(std::string_view l) {
    return l == "path" || l == "rect" || l == "circle" || l == "ellipse" || l == "line" ||
           l == "polyline" || l == "polygon";
}

// Only the element name is reduced to its local part; the attribute name must match exactly, so a
// prefixed "svg:d" is not counted as geometry.
bool isGeometryAttribute(std::string_view element, std::string_view n) {
    const std::string l = localName(element);
    if (l == "path") return n == "d";
    if (l == "rect")
        return n == "x" || n == "y" || n == "width" || n == "height" || n == "rx" || n == "ry";
    if (l == "circle") return n == "cx" || n == "cy" || n == "r";
    if (l == "ellipse") return n == "cx" || n == "cy" || n == "rx" || n == "ry";
    if (l == "line") return n == "x1" || n == "y1" || n == "x2" || n == "y2";
    if (l == "polyline" || l == "polygon") return n == "points";
    return false;
}

// Names are compared as full qualified strings by a linear scan of the fixed list, so a different
// prefix bound to the same namespace does not match.
bool isDerivedGeometryAttribute(std::string_view n) {
    static const char* names[] = {
        "sodipodi:type",       "sodipodi:cx",        "sodipodi:cy",         "sodipodi:rx",
        "sodipodi:ry",         "sodipodi:start",     "sodipodi:end",        "sodipodi:open",
        "sodipodi:arc-type",   "sodipodi:sides",     "sodipodi:r1",         "sodipodi:r2",
        "sodipodi:arg1",       "sodipodi:arg2",      "inkscape:flatsided",  "inkscape:rounded",
        "inkscape:randomized", "sodipodi:nodetypes", "inkscape:original-d", "inkscape:path-effect",
        "sodipodi:argument",   "sodipodi:radius",    "sodipodi:expansion",  "sodipodi:revolution",
        "sodipodi:t0"};
    for (const char* x : names) {
        if (n == x) return true;
    }
    return false;
}

bool elementTransform(const Attributes& attrs, Matrix& out, std::string* error) {
    // Reset first, so a missing transform, and a transform that fails to parse, both leave out at
    // its default value.
    out = Matrix{};
    const std::string* t = findAttribute(attrs, "transform");
    if (!t) return true;
    auto m = parseTransform(*t, error);
    if (!m) return false;
    out = *m;
    return true;
}

namespace {

// Reads one length attribute, with percentages taken against base; an absent attribute is not an
// error and yields fallback. A value parseLength rejects gives "bad ..." when no unit was
// reported, or names the unsupported unit.
bool length(const Attributes& attrs, const char* name, double base, double& out, std::string* error,
            double fallback = 0) {
    const std::string* v = findAttribute(attrs, name);
    if (!v) {
        out = fallback;
        return true;
    }
    std::string bad;
    auto l = parseLength(*v, base, &bad);
    if (!l) {
        if (error) {
            *error = bad.empty() ? "bad " + std::string(name) + " \"" + *v + "\""
                                 : "unsupported unit '" + bad + "' in " + name + "=\"" + *v + "\"";
        }
        return false;
    }
    out = *l;
    return true;
}

// A whole ellipse as four quarter arcs, starting at (cx + rx, cy) as SVG defines it.
void ellipsePath(Subpath& sp, double cx, double cy, double rx, double ry) {
    // A starting anchor at the arc origin; each appendArc then adds segments ending at the next
    // quarter point.
    sp.segments.push_back({{cx + rx, cy}, {cx + rx, cy}, {cx + rx, cy}, false});
    appendArc(sp, {cx + rx, cy}, rx, ry, 0, false, true, {cx, cy + ry});
    appendArc(sp, {cx, cy + ry}, rx, ry, 0, false, true, {cx - rx, cy});
    appendArc(sp, {cx - rx, cy}, rx, ry, 0, false, true, {cx, cy - ry});
    appendArc(sp, {cx, cy - ry}, rx, ry, 0, false, true, {cx + rx, cy});
    sp.closed = true;
    // The last arc ends back on the start point, so its incoming handle moves to the first anchor
    // and the duplicate is removed, leaving a closed subpath without a repeated anchor.
    sp.segments.front().in = sp.segments.back().in;
    sp.segments.pop_back();
}

}  // namespace

// data-qv-ends: per subpath "-" or "inH inV outH outV", the first anchor's incoming and the
// last anchor's outgoing handle of an open subpath, which path data cannot hold.
static void applyEnds(const Attributes& attrs, std::vector<Subpath>& subpaths) {
    // Absent attribute: subpaths keep the handles their data gave them.
    const std::string* ends = findAttribute(attrs, "data-qv-ends");
    if (!ends) return;
    std::vector<std::string_view> parts;
    std::string_view rest(*ends);
    // Splitting on ';' always yields at least one part, so "" is one empty part and "a;" is two.
    for (;;) {
        const auto semi = rest.find(';');
        parts.push_back(rest.substr(0, semi));
        if (semi == std::string_view::npos) break;
        rest = rest.substr(semi + 1);
    }
    if (parts.size() != subpaths.size()) return;  // written for other path data
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::vector<double> v;
        Subpath& sp = subpaths[i];
        // Closed subpaths, "-" parts and any part without exactly four numbers are skipped,
        // leaving those handles as read.
        if (sp.closed || !parseNumberList(parts[i], v) || v.size() != 4) continue;
        sp.segments.front().in = {v[0], v[1]};
        sp.segments.back().out = {v[2], v[3]};
    }
}

// Example: a closed subpath followed by an open one whose end handles are off their anchors gives
// "-;1 2 3 4", while all-"-" output collapses to "" so that no attribute is written.
std::string endsText(const std::vector<Subpath>& subpaths, int decimals) {
    std::string out;
    bool any = false;
    for (std::size_t i = 0; i < subpaths.size(); ++i) {
        const Subpath& sp = subpaths[i];
        if (i > 0) out += ';';
        if (sp.closed || sp.segments.empty() ||
            (sp.segments.front().in == sp.segments.front().p &&
             sp.segments.back().out == sp.segments.back().p)) {
            out += '-';
            continue;
        }
        const doc::Segment& first = sp.segments.front();
        const doc::Segment& last = sp.segments.back();
        any = true;
        out += formatNumber(first.in.h, decimals) + ' ' + formatNumber(first.in.v, decimals) + ' ' +
               formatNumber(last.out.h, decimals) + ' ' + formatNumber(last.out.v, decimals);
    }
    return any ? out : std::string();
}

bool shapeGeometry(std::string_view qname, const Attributes& attrs, const Matrix& m, Viewport vp,
                   std::vector<Subpath>& out, std::string* error,
                   std::optional<std::string_view> pathData) {
    out.clear();
    const std::string l = localName(qname);
    // The normalized diagonal used for a circle's percentage radius: for a 300 by 400 viewport,
    // sqrt((90000 + 160000) / 2) ≈ 353.55, so r="10%" is about 35.36.
    const double diag = std::sqrt((vp.width * vp.width + vp.height * vp.height) / 2);
    if (l == "path") {
        if (!pathData) {
            // Path data passed in by the caller wins over the element's own "d"; with neither, the
            // path has no subpaths and still succeeds.
            if (const std::string* d = findAttribute(attrs, "d")) pathData = *d;
        }
        if (pathData && !parsePathData(*pathData, out, error)) return false;
    } else if (l == "rect") {
        double x, y, w, h, rx, ry;
        if (!length(attrs, "x", vp.width, x, error) || !length(attrs, "y", vp.height, y, error) ||
            !length(attrs, "width", vp.width, w, error) ||
            !length(attrs, "height", vp.height, h, error)) {
            return false;
        }
        // "auto" counts as absent, so that radius is derived from the other one below.
        const bool hasRx = findAttribute(attrs, "rx") && *findAttribute(attrs, "rx") != "auto";
        const bool hasRy = findAttribute(attrs, "ry") && *findAttribute(attrs, "ry") != "auto";
        if (hasRx && !length(attrs, "rx", vp.width, rx, error)) return false;
        if (hasRy && !length(attrs, "ry", vp.height, ry, error)) return false;
        if (w < 0 || h < 0) {
            if (error) *error = "negative rect size";
            return false;
        }
        // A zero width or height is not an error; it simply produces no subpath.
        if (w > 0 && h > 0) {
            // rx, ry: each defaults to the other, clamped to half the size.
            if (!hasRx) rx = hasRy ? ry : 0;
            if (!hasRy) ry = hasRx ? rx : 0;
            // Negative radii are taken by magnitude. Example: w = 10 with rx = 8 clamps to 5, and
            // an rx of 0 alone gives square corners.
            rx = std::clamp(std::fabs(rx), 0.0, w / 2);
            ry = std::clamp(std::fabs(ry), 0.0, h / 2);
            Subpath sp;
            sp.closed = true;
            auto add = [&](Point p) { sp.segments.push_back({p, p, p, false}); };
            if (rx == 0 || ry == 0) {
                add({x, y});
                add({x + w, y});
                add({x + w, y + h});
                add({x, y + h});
            } else {
                // Straight sides (where longer than the corners) and quarter-ellipse corners,
                // clockwise from the top side's start, as SVG defines the rounded rect.
                add({x + rx, y});
                // When the width is exactly twice rx the corners meet, and adding this anchor
                // would duplicate the arc's start; the other three conditional adds work the same
                // way.
                if (w > 2 * rx) add({x + w - rx, y});
                appendArc(sp, sp.segments.back().p, rx, ry, 0, false, true, {x + w, y + ry});
                if (h > 2 * ry) add({x + w, y + h - ry});
                appendArc(sp, sp.segments.back().p, rx, ry, 0, false, true, {x + w - rx, y + h});
                if (w > 2 * rx) add({x + rx, y + h});
                appendArc(sp, sp.segments.back().p, rx, ry, 0, false, true, {x, y + h - ry});
                if (h > 2 * ry) add({x, y + ry});
                appendArc(sp, sp.segments.back().p, rx, ry, 0, false, true, {x + rx, y});
                // The last corner ends on the first anchor, so its handle is moved there and the
                // repeat is dropped, as in ellipsePath.
                sp.segments.front().in = sp.segments.back().in;
                sp.segments.pop_back();
            }
            out.push_back(std::move(sp));
        }
    } else if (l == "circle" || l == "ellipse") {
        double cx, cy, rx, ry;
        if (!length(attrs, "cx", vp.width, cx, error) ||
            !length(attrs, "cy", vp.height, cy, error)) {
            return false;
        }
        if (l == "circle") {
            // Base diag, not width or height, so a percentage radius is scaled by the diagonal
            // computed above.
            if (!length(attrs, "r", diag, rx, error)) return false;
            ry = rx;
        } else if (!length(attrs, "rx", vp.width, rx, error) ||
                   !length(attrs, "ry", vp.height, ry, error)) {
            return false;
        }
        if (l == "ellipse") {
            // A missing radius ("auto") takes the other one.
            if (!findAttribute(attrs, "rx")) rx = ry;
            if (!findAttribute(attrs, "ry")) ry = rx;
        }
        if (rx < 0 || ry < 0) {
            if (error) *error = "negative radius";
            return false;
        }
        // A radius of zero is valid and yields no geometry rather than a degenerate ellipse.
        if (rx > 0 && ry > 0) {
            Subpath sp;
            ellipsePath(sp, cx, cy, rx, ry);
            out.push_back(std::move(sp));
        }
    } else if (l == "line") {
        double x1, y1, x2, y2;
        if (!length(attrs, "x1", vp.width, x1, error) ||
            !length(attrs, "y1", vp.height, y1, error) ||
            !length(attrs, "x2", vp.width, x2, error) ||
            !length(attrs, "y2", vp.height, y2, error)) {
            return false;
        }
        Subpath sp;
        // A line always yields a two-anchor open subpath, even when both ends coincide.
        sp.segments.push_back({{x1, y1}, {x1, y1}, {x1, y1}, false});
        sp.segments.push_back({{x2, y2}, {x2, y2}, {x2, y2}, false});
        out.push_back(std::move(sp));
    } else if (l == "polyline" || l == "polygon") {
        std::vector<double> v;
        const std::string* pts = findAttribute(attrs, "points");
        // An odd count of numbers is malformed; the message shows at most the first 40 characters
        // of the attribute.
        if (pts && (!parseNumberList(*pts, v) || v.size() % 2 != 0)) {
            if (error) *error = "malformed points \"" + pts->substr(0, 40) + "\"";
            return false;
        }
        if (v.size() >= 2) {
            Subpath sp;
            for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
                const Point p{v[i], v[i + 1]};
                sp.segments.push_back({p, p, p, false});
            }
            sp.closed = l == "polygon";
            // A polygon whose last point repeats its first is already closed, so the repeat is
            // removed; a single point is kept as is.
            if (sp.closed && sp.segments.size() > 1 &&
                sp.segments.back().p == sp.segments.front().p) {
                sp.segments.pop_back();
            }
            out.push_back(std::move(sp));
        }
    }
    // Runs for every kind, including paths and shapes that produced no subpaths.
    placeShapeGeometry(attrs, m, out);
    return true;
}

void placeShapeGeometry(const Attributes& attrs, const Matrix& toArtwork,
                        std::vector<Subpath>& subpaths) {
    // The recorded handles are applied before mapping, so the stored values are in the element's
    // own user space.
    applyEnds(attrs, subpaths);
    for (Subpath& sp : subpaths) {
        for (doc::Segment& s : sp.segments) {
            s.p = toArtwork.apply(s.p);
            s.in = toArtwork.apply(s.in);
            s.out = toArtwork.apply(s.out);
        }
        // Called only once the anchors and handles are in artwork coordinates.
        setCorners(sp);
    }
}

// Two halves of 64 bits with constants of their own (each run as three lanes, joined at the
// end), each word mixed in as one round of a multiply-rotate hash, and both finished by a full
// avalanche: equal 128-bit results from different geometry are as unlikely as from two random
// numbers.
namespace {
constexpr std::uint64_t kLowSeed = 0x9E3779B97F4A7C15ull, kHighSeed = 0xD6E8FEB86659FD93ull;

std::uint64_t rotl(std::uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}
std::uint64_t lowRound(std::uint64_t low, std::uint64_t w) {
    return rotl(low ^ (w * 0xC2B2AE3D27D4EB4Full), 31) * 0x9FB21C651E98DF25ull;
}
std::uint64_t highRound(std::uint64_t high, std::uint64_t w) {
    return rotl(high + (w ^ 0x94D049BB133111EBull) * 0xFF51AFD7ED558CCDull, 29) *
           0x94D049BB133111EBull;
}

// The finalizer of SplitMix64: every input bit flips each output bit with even odds.
std::uint64_t avalanche(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
}  // namespace

// The matrix and the viewport go into lane 0 of both halves, so the same subpaths read under a
// different placement or viewport give a different key.
GeometryKey::GeometryKey(const Matrix& m, Viewport viewport)
    : low_{kLowSeed, kLowSeed + 1, kLowSeed + 2}, high_{kHighSeed, kHighSeed + 1, kHighSeed + 2} {
    for (double x : {m.a, m.b, m.c, m.d, m.e, m.f, viewport.width, viewport.height}) {
        // Bit patterns are hashed rather than values, so 0.0 and -0.0 give different keys.
        low_[0] = lowRound(low_[0], std::bit_cast<std::uint64_t>(x));
        high_[0] = highRound(high_[0], std::bit_cast<std::uint64_t>(x));
    }
}

void GeometryKey::add(std::span<const doc::Segment> segments, bool closed) {
    auto [l0, l1, l2] = low_;
    auto [h0, h1, h2] = high_;
    // Count and closing in one word: three segments, closed, give 3 << 1 | 1 = 7, which keeps an
    // open and a closed subpath with equal anchors apart.
    const std::uint64_t head = static_cast<std::uint64_t>(segments.size()) << 1 | (closed ? 1 : 0);
    l0 = lowRound(l0, head);
    h0 = highRound(h0, head);
    const auto pair = [](std::uint64_t& low, std::uint64_t& high, doc::Point p) {
        const auto h = std::bit_cast<std::uint64_t>(p.h), v = std::bit_cast<std::uint64_t>(p.v);
        low = lowRound(lowRound(low, h), v);
        high = highRound(highRound(high, h), v);
    };
    for (const doc::Segment& s : segments) {
        // Anchors feed lane 0, incoming handles lane 1 and outgoing handles lane 2, so swapping a
        // handle between roles changes the key.
        pair(l0, h0, s.p);
        pair(l1, h1, s.in);
        pair(l2, h2, s.out);
    }
    low_ = {l0, l1, l2};
    high_ = {h0, h1, h2};
}

doc::ReadKey GeometryKey::result() const {
    const std::uint64_t low = lowRound(lowRound(low_[0], low_[1]), low_[2]);
    const std::uint64_t high = highRound(highRound(high_[0], high_[1]), high_[2]);
    // The high half also takes a rotated copy of the low result, so the two 64-bit words are not
    // finished independently.
    doc::ReadKey key{avalanche(low), avalanche(high ^ rotl(low, 17))};
    if (!key.set()) key.low = 1;  // zero stands for no key
    return key;
}

bool rootFrame(const Attributes& attrs, Frame& f, std::string* error) {
    f = Frame{};
    // A viewBox takes precedence: width and height are then not read at all.
    if (const std::string* vb = findAttribute(attrs, "viewBox")) {
        std::vector<double> v;
        // Writing the checks as !(v > 0) also rejects NaN sizes, which a plain v <= 0 would let
        // through.
        if (!parseNumberList(*vb, v) || v.size() != 4 || !(v[2] > 0) || !(v[3] > 0)) {
            if (error) *error = "invalid viewBox \"" + *vb + "\"";
            return false;
        }
        f.minX = v[0];
        f.minY = v[1];
        f.width = v[2];
        f.height = v[3];
        return true;
    }
    // Without a viewBox one user unit is one CSS pixel of the width and height.
    for (const char* name : {"width", "height"}) {
        const std::string* s = findAttribute(attrs, name);
        // A missing width or height keeps Frame's default for that dimension.
        if (!s) continue;
        std::string bad;
        auto l = parseLength(*s, 0, &bad);
        // Percentages are rejected explicitly, since with base 0 parseLength could turn them into
        // 0 rather than failing.
        if (!l || std::string_view(*s).find('%') != std::string_view::npos || !(*l > 0)) {
            if (error) {
                *error = !bad.empty() || s->find('%') != std::string::npos
                             ? "unsupported unit '" + (bad.empty() ? std::string("%") : bad) +
                                   "' in " + name + "=\"" + *s + "\" (without a viewBox)"
                             : "invalid " + std::string(name) + " \"" + *s + "\"";
            }
            return false;
        }
        (std::string_view(name) == "width" ? f.width : f.height) = *l;
    }
    return true;
}

std::string matrixText(const Matrix& m) {
    char buf[160];
    // %.17g keeps enough digits for parseMatrixText to read back the same doubles; six numbers of
    // at most 24 characters and five spaces take 149 bytes, within buf.
    std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g %.17g %.17g %.17g", m.a, m.b, m.c, m.d, m.e,
                  m.f);
    return buf;
}

bool parseMatrixText(std::string_view text, Matrix& out) {
    std::vector<double> v;
    // Anything other than exactly six numbers fails and leaves out unchanged.
    if (!parseNumberList(text, v) || v.size() != 6) return false;
    out = {v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

}  // namespace qv::svg::detail
