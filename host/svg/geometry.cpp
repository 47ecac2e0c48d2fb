#include "svg/geometry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace qv::svg {

using doc::Point;
using doc::Segment;

std::optional<Matrix> Matrix::inverse() const {
    // inverse of [a c e; b d f]: 1/det · [d −c (c·f − d·e); −b a (b·e − a·f)]
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    return Matrix{
        d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
}

namespace {

// A cursor over SVG micro-syntax: numbers, flags, comma-whitespace.
class Scanner {
  public:
    explicit Scanner(std::string_view s) : s_(s) {}
    std::size_t pos() const { return i_; }
    // Whether the last number refused was well-formed but beyond what a double holds (a
    // number refused for its form leaves it false: a refused number ends the reading).
    bool outOfRange() const { return outOfRange_; }
    bool done() {
        skipWsp();
        return i_ >= s_.size();
    }
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void advance() { ++i_; }
    void skipWsp() {
        while (i_ < s_.size() && isWsp(s_[i_])) ++i_;
    }
    void skipCommaWsp() {
        skipWsp();
        if (i_ < s_.size() && s_[i_] == ',') {
            ++i_;
            skipWsp();
        }
    }
    // number ::= sign? (digits ('.' digits?)? | '.' digits) (('e'|'E') sign? digits)?
    // A non-finite value (overflow) is malformed.
    //
    // A number without exponent of at most 15 digits (what path data mostly holds) is the
    // integer of its digits divided by a power of ten: both are exact doubles, so the one
    // correctly rounded division gives what from_chars gives. Others go to from_chars.
    std::optional<double> number() {
        double v;
        return number(v) ? std::optional<double>(v) : std::nullopt;
    }
    // The same into `out`, true when there was a number. (What the reading of path data
    // calls: an optional returned from a call that is not inlined is put together in memory
    // by parts and read back whole, which the processor cannot forward and waits for.)
    bool number(double& out) {
        static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        skipWsp();
        const std::size_t start = i_, n = s_.size();
        const char* s = s_.data();
        std::size_t j = i_;
        const bool negative = j < n && s[j] == '-';
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        std::uint64_t mantissa = 0;  // wraps past 19 digits; used only up to 15
        const std::size_t intStart = j;
        for (; j < n && isDigit(s[j]); ++j) mantissa = mantissa * 10 + digitOf(s[j]);
        std::size_t count = j - intStart, decimals = 0;
        bool digits = count > 0;
        if (j < n && s[j] == '.') {
            std::size_t k = j + 1;
            std::uint64_t m = mantissa;
            for (; k < n && isDigit(s[k]); ++k) m = m * 10 + digitOf(s[k]);
            if (k > j + 1 || digits) {
                decimals = k - j - 1;
                digits = true;
                mantissa = m;
                j = k;
            }
        }
        if (!digits) return false;
        bool exponent = false;
        if (j < n && (s[j] == 'e' || s[j] == 'E')) {
            std::size_t k = j + 1;
            if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
            const std::size_t expDigits = k;
            while (k < n && isDigit(s[k])) ++k;
            if (k > expDigits) {  // else the 'e' belongs to what follows
                j = k;
                exponent = true;
            }
        }
        if (!exponent && count + decimals <= 15) {
            const double v = static_cast<double>(mantissa) / kTens[decimals];
            i_ = j;
            out = negative ? -v : v;
            return true;
        }
        std::size_t from = start;
        if (s[from] == '+') ++from;
        double v = 0;
        auto [ptr, ec] = std::from_chars(s + from, s + j, v);
        // Only this path can meet a number beyond a double (the short one above cannot),
        // and a refused number ends the reading: the mark is kept here, off the common path.
        outOfRange_ = ec == std::errc::result_out_of_range || (ptr == s + j && !std::isfinite(v));
        if (ec != std::errc() || ptr != s + j || !std::isfinite(v)) return false;
        i_ = j;
        out = v;
        return true;
    }
    std::optional<bool> flag() {
        skipWsp();
        if (i_ < s_.size() && (s_[i_] == '0' || s_[i_] == '1')) return s_[i_++] == '1';
        return std::nullopt;
    }

  private:
    static bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
    static std::uint64_t digitOf(char ch) { return static_cast<std::uint64_t>(ch - '0'); }

    std::string_view s_;
    std::size_t i_ = 0;
    bool outOfRange_ = false;
};

// Builds the subpaths of path data. The subpath being drawn grows in `work`, a vector whose
// room is kept from call to call; a finished subpath is copied out at its exact size, so
// the document's segments are allocated once, without the copies of a growing vector.
class Builder {
  public:
    Builder(std::vector<Subpath>& out, Subpath& work) : out_(out), work_(work) {
        work_.segments.clear();
        work_.closed = false;
    }
    // Room for a long path is kept; the room of an extraordinary one is given back.
    ~Builder() {
        if (work_.segments.capacity() > kKeptRoom)
            work_.segments = {};
        else
            work_.segments.clear();
    }

    void moveTo(Point p) {
        finish();
        append(p, p);
        open_ = true;
    }
    // After a closepath, drawing continues from the start in a new subpath.
    void ensureOpen(Point start) {
        if (!open_) moveTo(start);
    }
    void lineTo(Point p) {
        auto& segs = work_.segments;
        segs.back().out = segs.back().p;
        append(p, p);
    }
    void cubicTo(Point c1, Point c2, Point p) {
        work_.segments.back().out = c1;
        append(p, c2);
    }
    // Hands the subpath drawn last to the output.
    void finish() {
        if (work_.segments.empty()) return;
        out_.push_back(
            {std::vector<Segment>(work_.segments.begin(), work_.segments.end()), work_.closed});
        work_.segments.clear();
        work_.closed = false;
    }
    void close() {
        if (!open_) return;
        Subpath& sp = work_;
        auto& segs = sp.segments;
        sp.closed = true;
        // Two points the same up to the rounding of relative coordinates.
        auto same = [](Point a, Point b) {
            const double scale =
                1 + std::max({std::fabs(a.h), std::fabs(a.v), std::fabs(b.h), std::fabs(b.v)});
            return std::fabs(a.h - b.h) <= 1e-12 * scale && std::fabs(a.v - b.v) <= 1e-12 * scale;
        };
        // Zero-length lines before the closing line draw nothing.
        auto dropZeroLines = [&] {
            while (segs.size() > 1) {
                const Segment& prev = segs[segs.size() - 2];
                const Segment& last = segs.back();
                if (!(prev.out == prev.p && last.in == last.p && last.out == last.p &&
                      same(prev.p, last.p))) {
                    break;
                }
                segs.pop_back();
            }
        };
        dropZeroLines();
        // A last anchor on the first one is the same anchor: the closing segment then
        // carries its handles.
        if (segs.size() > 1 && same(segs.back().p, segs.front().p)) {
            const Segment& last = segs.back();
            segs.front().in = last.in == last.p ? segs.front().p : last.in;
            segs.pop_back();
            dropZeroLines();
        }
        open_ = false;
    }
    Subpath& current() { return work_; }

  private:
    static constexpr std::size_t kKeptRoom = 1 << 16;  // segments (3.5 MB)

    // A new anchor `p` with incoming handle `in`, its outgoing handle on it, written in its
    // place field by field (a whole segment built first is stored by halves and read back
    // by pieces that straddle them, which the processor cannot forward and waits for).
    void append(Point p, Point in) {
        Segment& s = work_.segments.emplace_back();
        s.p = p;
        s.in = in;
        s.out = p;
    }
    std::vector<Subpath>& out_;
    Subpath& work_;
    bool open_ = false;
};

}  // namespace

std::optional<double> parseNumber(std::string_view text) {
    Scanner sc(text);
    auto v = sc.number();
    if (!v || !sc.done()) return std::nullopt;
    return v;
}

bool parseNumberList(std::string_view text, std::vector<double>& out) {
    Scanner sc(text);
    out.clear();
    sc.skipWsp();
    while (!sc.done()) {
        auto v = sc.number();
        if (!v) return false;
        out.push_back(*v);
        sc.skipCommaWsp();
    }
    return true;
}

std::optional<Matrix> parseTransform(std::string_view text, std::string* error) {
    Matrix m;
    Scanner sc(text);
    auto fail = [&](std::string why) -> std::optional<Matrix> {
        if (error) *error = "malformed transform \"" + std::string(text) + "\": " + why;
        return std::nullopt;
    };
    sc.skipWsp();
    while (!sc.done()) {
        std::string name;
        while (isAsciiLetter(sc.peek())) {
            name += sc.peek();
            sc.advance();
        }
        sc.skipWsp();
        if (name.empty() || sc.peek() != '(') return fail("expected a transform name and '('");
        sc.advance();
        std::vector<double> args;
        sc.skipWsp();
        while (sc.peek() != ')') {
            auto v = sc.number();
            if (!v) return fail("bad number in " + name + "()");
            args.push_back(*v);
            sc.skipCommaWsp();
        }
        sc.advance();
        const std::size_t n = args.size();
        Matrix t;
        constexpr double deg = std::numbers::pi / 180;
        if (name == "matrix" && n == 6) {
            t = {args[0], args[1], args[2], args[3], args[4], args[5]};
        } else if (name == "translate" && (n == 1 || n == 2)) {
            t.e = args[0];
            t.f = n == 2 ? args[1] : 0;
        } else if (name == "scale" && (n == 1 || n == 2)) {
            t.a = args[0];
            t.d = n == 2 ? args[1] : args[0];
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            // rotate(a, cx, cy) = translate(cx, cy) rotate(a) translate(−cx, −cy)
            const double c = std::cos(args[0] * deg), s = std::sin(args[0] * deg);
            t = {c, s, -s, c, 0, 0};
            if (n == 3) {
                t = Matrix{1, 0, 0, 1, args[1], args[2]} * t *
                    Matrix{1, 0, 0, 1, -args[1], -args[2]};
            }
        } else if (name == "skewX" && n == 1) {
            t.c = std::tan(args[0] * deg);
        } else if (name == "skewY" && n == 1) {
            t.b = std::tan(args[0] * deg);
        } else {
            return fail("unknown transform " + name + " with " + std::to_string(n) + " arguments");
        }
        m = m * t;
        sc.skipCommaWsp();
    }
    return m;
}

void appendArc(Subpath& sp, Point from, double rx, double ry, double angleDeg, bool large,
               bool sweep, Point to) {
    auto lineTo = [&] {
        sp.segments.back().out = sp.segments.back().p;
        sp.segments.push_back({to, to, to, false});
    };
    if (from == to) return;  // an arc between equal points is omitted
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) return lineTo();
    // Endpoint to centre parameterisation:
    // (x1', y1') = R(−φ) · ((from − to) / 2)
    const double phi = std::fmod(angleDeg, 360) * std::numbers::pi / 180;
    const double cs = std::cos(phi), sn = std::sin(phi);
    const double dx = (from.h - to.h) / 2, dy = (from.v - to.v) / 2;
    const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    // Radii too small to reach: scale them up by sqrt(Λ), Λ = x1'²/rx² + y1'²/ry².
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    // (cx', cy') = ±sqrt((rx²ry² − rx²y1'² − ry²x1'²) / (rx²y1'² + ry²x1'²)) · (rx·y1'/ry,
    // −ry·x1'/rx)
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Radii whose fourth power overflows are so much larger than the chord that the small
    // arc cannot be told from it in double precision: it is drawn as its chord, as viewers
    // draw it. (The large arc runs around the whole ellipse and stays out of range.)
    if (!large && (!std::isfinite(num) || !std::isfinite(den))) return lineTo();
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    if (large == sweep) coef = -coef;
    const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    // centre = R(φ) · (cx', cy') + (from + to) / 2
    const double cx = cs * cxp - sn * cyp + (from.h + to.h) / 2;
    const double cy = sn * cxp + cs * cyp + (from.v + to.v) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
    const double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
    const double theta1 = angle(1, 0, ux, uy);
    double dtheta = angle(ux, uy, vx, vy);
    if (!sweep && dtheta > 0) dtheta -= 2 * std::numbers::pi;
    if (sweep && dtheta < 0) dtheta += 2 * std::numbers::pi;
    // Radii or points so large that their squares overflow leave no centre to compute:
    // such an arc is drawn as its chord.
    if (!std::isfinite(dtheta) || !std::isfinite(theta1) || !std::isfinite(cx) ||
        !std::isfinite(cy))
        return lineTo();

    // Pieces of at most 90°; each piece of angle δ on the unit circle has handles of length
    // k = 4/3 · tan(δ/4) along the tangents, mapped by scale (rx, ry), rotation φ and centre.
    const int n =
        std::max(1, static_cast<int>(std::ceil(std::fabs(dtheta) / (std::numbers::pi / 2) - 1e-9)));
    const double delta = dtheta / n;
    const double k = 4.0 / 3.0 * std::tan(delta / 4);
    auto map = [&](double ex, double ey) {
        return Point{cx + rx * ex * cs - ry * ey * sn, cy + rx * ex * sn + ry * ey * cs};
    };
    double t = theta1;
    for (int i = 0; i < n; ++i) {
        const double c0 = std::cos(t), s0 = std::sin(t);
        const double t1 = t + delta;
        const double c1 = std::cos(t1), s1 = std::sin(t1);
        const Point h1 = map(c0 - k * s0, s0 + k * c0);
        const Point h2 = map(c1 + k * s1, s1 - k * c1);
        const Point end = i == n - 1 ? to : map(c1, s1);
        sp.segments.back().out = h1;
        sp.segments.push_back({end, h2, end, false});
        t = t1;
    }
}

bool parsePathData(std::string_view d, std::vector<Subpath>& out, std::string* error,
                   std::size_t* errorAt) {
    out.clear();
    Scanner sc(d);
    thread_local Subpath work;
    Builder b(out, work);
    Point cur, start, lastC2, lastQ;
    char prev = 0;  // previous command, upper case
    char cmd = 0;
    auto fail = [&](const std::string& given) {
        // A number too large for a double is well-formed, and says so rather than what the
        // command missed.
        const std::string why = sc.outOfRange() ? "number out of range" : given;
        if (errorAt) {
            *errorAt = sc.pos();
            if (error) *error = why;
        } else if (error) {
            *error = "malformed path data at offset " + std::to_string(sc.pos()) + ": " + why;
        }
        out.clear();
        return false;
    };
    auto numbers = [&](double* v, int n) {
        for (int i = 0; i < n; ++i) {
            sc.skipCommaWsp();
            if (!sc.number(v[i])) return false;
        }
        return true;
    };
    sc.skipWsp();
    if (sc.done()) return true;
    while (!sc.done()) {
        const char ch = sc.peek();
        const bool explicitCmd = isAsciiLetter(ch);
        if (explicitCmd) {
            sc.advance();
            cmd = ch;
        } else if (cmd == 0 || cmd == 'Z' || cmd == 'z') {
            return fail(cmd == 0 ? "path data must start with a moveto" : "number after closepath");
        } else if (cmd == 'M') {
            cmd = 'L';  // coordinates after a moveto are implicit linetos
        } else if (cmd == 'm') {
            cmd = 'l';
        }
        if (prev == 0 && cmd != 'M' && cmd != 'm')
            return fail("path data must start with a moveto");
        const bool rel = cmd >= 'a' && cmd <= 'z';
        const char up = rel ? static_cast<char>(cmd - ('a' - 'A')) : cmd;
        const Point base = rel ? cur : Point{0, 0};
        double v[7];
        switch (up) {
            case 'M':
                if (!numbers(v, 2)) return fail("moveto needs x, y");
                cur = {base.h + v[0], base.v + v[1]};
                start = cur;
                b.moveTo(cur);
                break;
            case 'Z':
                b.close();
                cur = start;
                break;
            case 'L':
                if (!numbers(v, 2)) return fail("lineto needs x, y");
                b.ensureOpen(start);
                cur = {base.h + v[0], base.v + v[1]};
                b.lineTo(cur);
                break;
            case 'H':
                if (!numbers(v, 1)) return fail("horizontal lineto needs x");
                b.ensureOpen(start);
                cur = {(rel ? cur.h : 0) + v[0], cur.v};
                b.lineTo(cur);
                break;
            case 'V':
                if (!numbers(v, 1)) return fail("vertical lineto needs y");
                b.ensureOpen(start);
                cur = {cur.h, (rel ? cur.v : 0) + v[0]};
                b.lineTo(cur);
                break;
            case 'C': {
                if (!numbers(v, 6)) return fail("curveto needs six numbers");
                b.ensureOpen(start);
                const Point c1{base.h + v[0], base.v + v[1]}, c2{base.h + v[2], base.v + v[3]};
                cur = {base.h + v[4], base.v + v[5]};
                b.cubicTo(c1, c2, cur);
                lastC2 = c2;
                break;
            }
            case 'S': {
                if (!numbers(v, 4)) return fail("smooth curveto needs four numbers");
                b.ensureOpen(start);
                // First handle: the previous curve's second handle reflected about the
                // current point, or the current point itself.
                const Point c1 = (prev == 'C' || prev == 'S')
                                     ? Point{2 * cur.h - lastC2.h, 2 * cur.v - lastC2.v}
                                     : cur;
                const Point c2{base.h + v[0], base.v + v[1]};
                cur = {base.h + v[2], base.v + v[3]};
                b.cubicTo(c1, c2, cur);
                lastC2 = c2;
                break;
            }
            case 'Q':
            case 'T': {
                Point q;
                if (up == 'Q') {
                    if (!numbers(v, 4)) return fail("quadratic curveto needs four numbers");
                    q = {base.h + v[0], base.v + v[1]};
                    v[0] = v[2];
                    v[1] = v[3];
                } else {
                    if (!numbers(v, 2)) return fail("smooth quadratic curveto needs x, y");
                    q = (prev == 'Q' || prev == 'T')
                            ? Point{2 * cur.h - lastQ.h, 2 * cur.v - lastQ.v}
                            : cur;
                }
                b.ensureOpen(start);
                const Point p0 = cur, p{base.h + v[0], base.v + v[1]};
                // Degree elevation: c1 = p0 + 2/3 (q − p0), c2 = p + 2/3 (q − p)
                const Point c1{p0.h + 2.0 / 3.0 * (q.h - p0.h), p0.v + 2.0 / 3.0 * (q.v - p0.v)};
                const Point c2{p.h + 2.0 / 3.0 * (q.h - p.h), p.v + 2.0 / 3.0 * (q.v - p.v)};
                b.cubicTo(c1, c2, p);
                cur = p;
                lastQ = q;
                break;
            }
            case 'A': {
                double r[3];
                if (!numbers(r, 3)) return fail("arc needs rx, ry, rotation");
                sc.skipCommaWsp();
                auto large = sc.flag();
                sc.skipCommaWsp();
                auto sweep = large ? sc.flag() : std::nullopt;
                if (!large || !sweep) return fail("arc flags must be 0 or 1");
                if (!numbers(v, 2)) return fail("arc needs x, y");
                b.ensureOpen(start);
                const Point p{base.h + v[0], base.v + v[1]};
                appendArc(b.current(), cur, r[0], r[1], r[2], *large, *sweep, p);
                cur = p;
                break;
            }
            default:
                return fail(std::string("unknown command '") + cmd + "'");
        }
        prev = up;
        sc.skipCommaWsp();
    }
    b.finish();
    return true;
}

void setCorners(Subpath& sp) {
    for (Segment& s : sp.segments) {
        // Smooth when (p − in) × (out − p) ≈ 0 and (p − in) · (out − p) > 0:
        // |a × b| <= 1e-9 · |a| · |b| and a · b > 0, with a = p − in and b = out − p.
        const double ax = s.p.h - s.in.h, ay = s.p.v - s.in.v;
        const double bx = s.out.h - s.p.h, by = s.out.v - s.p.v;
        const double dot = ax * bx + ay * by;
        if (!(dot > 0)) {  // opposed or square handles, or one on its anchor
            s.corner = true;
            continue;
        }
        const double cross = ax * by - ay * bx;
        // Squared, the lengths need no root: (a × b)² against 1e-18 · |a|² · |b|². Where the
        // two sides are within a percent of each other (far beyond their rounding errors),
        // or out of the range where the squares are exact enough, the lengths decide.
        const double squares = (ax * ax + ay * ay) * (bx * bx + by * by);
        const double crossSquared = cross * cross;
        if (squares > 1e-200 && squares < 1e300) {
            if (crossSquared < 0.99e-18 * squares) {
                s.corner = false;
                continue;
            }
            if (crossSquared > 1.01e-18 * squares) {
                s.corner = true;
                continue;
            }
        }
        const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        s.corner = !(la > 0 && lb > 0 && std::fabs(cross) <= 1e-9 * la * lb);
    }
}

int decimalsFor(double extent) {
    if (!(extent > 0) || !std::isfinite(extent)) return 9;
    // About 12 significant digits of the document's size.
    const int d = 12 - static_cast<int>(std::floor(std::log10(extent)));
    return std::clamp(d, 3, 15);
}

namespace {

// nearbyint(x) in the default rounding mode (to nearest, ties to even), without a library
// call for |x| < 2^51: adding and subtracting 1.5 * 2^52 rounds away the fraction exactly.
double roundToNearest(double x) {
    constexpr double kShift = 6755399441055744.0;                        // 1.5 * 2^52
    if (!(std::fabs(x) < 2251799813685248.0)) return std::nearbyint(x);  // 2^51
    const double r = (x + kShift) - kShift;
    return r == 0 ? std::copysign(0.0, x) : r;
}

// 10^k for k = 0 .. 15, each exact.
constexpr double kTensToFifteen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Whether `d` lies exactly halfway between two neighbouring floats (of normal magnitude):
// its bits below single precision are a one followed by zeros.
bool halfwayBetweenFloats(double d) {
    constexpr std::uint64_t kBelow = (std::uint64_t{1} << 29) - 1;  // 52 - 23 bits
    return (std::bit_cast<std::uint64_t>(d) & kBelow) == (std::uint64_t{1} << 28);
}

}  // namespace

double shortestSingle(double v) {
    const float f = static_cast<float>(v);
    if (!std::isfinite(v) || static_cast<double>(f) != v) return v;
    // Between 10^-4 and 2^23 (where the floats are at most 0.5 apart, so no decimal with
    // fewer digits before the point can stand for one) the shortest decimal is the one with
    // the fewest decimals that reads back as `f`, the nearest of them: round(v · 10^k) / 10^k
    // for the least k, which is also the double that decimal reads as (one correctly rounded
    // division of exact values). Reading it as a float goes through that double, which
    // rounds as the decimal itself unless the double lies exactly halfway between floats.
    //
    // A decimal reads as `f` only within half a float step u of it. So k whose nearest
    // decimal lies further than that, |round(v · 10^k) − v · 10^k| > u/2 · 10^k, are passed
    // over without the division; the margin of 2^-10 covers the rounding of the product and
    // of the decimal read, each below 2^-28 u here.
    const double mag = std::fabs(v);
    if (mag >= 1e-4 && mag < 8388608.0) {
        const auto exponent = (std::bit_cast<std::uint32_t>(f) >> 23) & 0xffu;  // a normal f
        const double step = std::bit_cast<double>(std::uint64_t{exponent + 873} << 52);  // u
        const double reach = 0.5 * step * (1 + 1.0 / 1024);
        for (int k = 0; k <= 15; ++k) {
            const double product = v * kTensToFifteen[k];
            if (!(std::fabs(product) < 2251799813685248.0)) break;  // 2^51
            const double scaled = roundToNearest(product);
            if (scaled == 0) continue;
            // Exact: scaled and product are within a factor of two of each other.
            if (std::fabs(product - scaled) > reach * kTensToFifteen[k]) continue;
            const double d = scaled / kTensToFifteen[k];
            if (static_cast<float>(d) != f) continue;
            if (halfwayBetweenFloats(d)) break;
            return d;
        }
    }
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    if (ec != std::errc()) return v;
    // Read as path data is read (the same double from_chars gives, faster for plain decimals).
    Scanner text(std::string_view(buf, static_cast<std::size_t>(end - buf)));
    const std::optional<double> shortest = text.number();
    return shortest && text.done() ? *shortest : v;
}

namespace {

// 10^k for k = 0 .. 22, each exact in double precision.
constexpr std::array<double, 23> kPowersOfTen = [] {
    std::array<double, 23> p{};
    double x = 1;
    for (double& e : p) {
        e = x;
        x *= 10;
    }
    return p;
}();

// The number of digits before the decimal point as floor(log10(mag)) + 1 counts them (0 below
// 1). A table gives it for most values; where log10's rounding could differ from the exact
// count (a value within a few ulps below a power of ten, or beyond the table), log10 decides.
int integerDigits(double mag) {
    if (!(mag >= 1)) return 0;
    if (mag >= kPowersOfTen.back()) return static_cast<int>(std::floor(std::log10(mag))) + 1;
    // With 2^e <= mag < 2^(e+1) and g = floor(e · log10 2) (1233 / 4096 is log10 2 closely
    // enough for e <= 73): 10^g <= mag < 10^(g+2), so the count is g + 1 or g + 2.
    const int e = static_cast<int>(std::bit_cast<std::uint64_t>(mag) >> 52) - 1023;
    const int g = (e * 1233) >> 12;
    const auto index = static_cast<std::size_t>(g + 1);
    const int digits = g + 1 + (mag >= kPowersOfTen[index] ? 1 : 0);
    const double above = kPowersOfTen[static_cast<std::size_t>(digits)];
    if (mag == kPowersOfTen[static_cast<std::size_t>(digits - 1)] || mag > above * (1 - 1e-14))
        return static_cast<int>(std::floor(std::log10(mag))) + 1;
    return digits;
}

// Writes `v` at `at` rounded to `dec` decimals as printf's "%.*f" rounds it (the exact binary
// value, ties to even), trailing zeros and a bare point dropped, "-0" as "0"; returns the
// end. With v = M · 2^E, v · 10^dec = M · 5^dec · 2^(E + dec) is an exact 128-bit product
// shifted, so the rounding needs no text. Returns null, writing nothing, where the count of
// 10^-dec units does not fit in 64 bits (or v is not a finite normal number). The text is at
// most 22 characters (20 digits, the point and the sign), and 32 bytes at `at` are written.
char* writeRounded(char* at, double v, int dec) {
#ifdef __SIZEOF_INT128__
    using u128 = unsigned __int128;
    static constexpr std::array<std::uint64_t, 18> kFives = [] {
        std::array<std::uint64_t, 18> p{};
        std::uint64_t x = 1;
        for (auto& e : p) {
            e = x;
            x *= 5;
        }
        return p;
    }();
    if (dec < 0 || dec > 17) return nullptr;
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t units = 0;  // |v| in units of 10^-dec, rounded
    if (biased == 0x7ff || (biased == 0 && (bits << 1) != 0)) return nullptr;
    if (biased != 0) {
        const std::uint64_t mantissa =
            (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        const u128 product = static_cast<u128>(mantissa) * kFives[static_cast<std::size_t>(dec)];
        const int shift = biased - 1075 + dec;  // v · 10^dec = product · 2^shift
        u128 q;
        if (shift >= 0) {
            if (shift > 10) return nullptr;
            q = product << shift;
        } else if (-shift >= 127) {
            q = 0;  // below half a unit: product < 2^93
        } else {
            const int sh = -shift;
            q = product >> sh;
            const u128 rest = product - (q << sh);
            const u128 half = static_cast<u128>(1) << (sh - 1);
            if (rest > half || (rest == half && (q & 1) != 0)) ++q;
        }
        if ((q >> 64) != 0) return nullptr;
        units = static_cast<std::uint64_t>(q);
    }
    if (units == 0) {
        *at = '0';
        return at + 1;
    }
    // The trailing zeros of the decimals, eight at a time, then four, two and one: as many as
    // one at a time would drop, in fewer divisions.
    auto decimals = static_cast<std::size_t>(dec);
    while (decimals >= 8 && units % 100000000 == 0) {
        units /= 100000000;
        decimals -= 8;
    }
    const auto drop = [&](std::size_t zeros, std::uint64_t power) {
        if (decimals >= zeros && units % power == 0) {
            units /= power;
            decimals -= zeros;
        }
    };
    drop(4, 10000);
    drop(2, 100);
    drop(1, 10);
    // Written from the last digit back, two at a time: the decimals (with the zeros that
    // lead them, for a value below 1), the point, the whole part (at least "0"), the sign.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // The text ends 32 bytes into a buffer of 64, so that a copy of 32 bytes from its start
    // stays inside: one fixed move instead of a call.
    char text[64];
    char* const end = text + 32;
    char* t = end;
    const auto pair = [&t](std::uint64_t twoDigits) {
        t -= 2;
        std::memcpy(t, kPairs + 2 * twoDigits, 2);
    };
    for (std::size_t left = decimals; left > 0;) {
        if (left >= 2) {
            pair(units % 100);
            units /= 100;
            left -= 2;
        } else {
            *--t = static_cast<char>('0' + units % 10);
            units /= 10;
            left = 0;
        }
    }
    if (decimals > 0) *--t = '.';
    while (units >= 100) {
        pair(units % 100);
        units /= 100;
    }
    if (units >= 10)
        pair(units);
    else
        *--t = static_cast<char>('0' + units);
    if (std::signbit(v)) *--t = '-';
    std::memcpy(at, t, 32);
    return at + (end - t);
#else
    (void)at;
    (void)v;
    (void)dec;
    return nullptr;
#endif
}

}  // namespace

char* writeNumber(char* at, double v, int decimals) {
    const double mag = std::fabs(v);
    const int dec = std::clamp(std::min(decimals, 15 - integerDigits(mag)), 0, 17);
    // Exact rounding in integers covers every number of a drawing; the text below remains
    // for magnitudes beyond 64 bits of decimal units and where 128-bit integers are missing.
    if (char* end = writeRounded(at, v, dec)) return end;
    // Fixed notation with `dec` decimals prints the digits printf's "%.*f" prints.
    const auto [end, ec] = std::to_chars(at, at + kNumberRoom, v, std::chars_format::fixed, dec);
    if (ec != std::errc()) {  // only for magnitudes far beyond any drawing
        const int n = std::snprintf(at, kNumberRoom, "%.*f", dec, v);
        return at + std::clamp(n, 0, static_cast<int>(kNumberRoom) - 1);
    }
    char* last = end;
    if (std::find(at, end, '.') != end) {
        while (last[-1] == '0') --last;
        if (last[-1] == '.') --last;
    }
    if (last - at == 2 && at[0] == '-' && at[1] == '0') {
        at[0] = '0';
        return at + 1;
    }
    return last;
}

void appendNumber(std::string& out, double v, int decimals) {
    char text[kNumberRoom];
    out.append(text, static_cast<std::size_t>(writeNumber(text, v, decimals) - text));
}

std::string formatNumber(double v, int decimals) {
    std::string s;
    appendNumber(s, v, decimals);
    return s;
}

namespace {

// Text made in a buffer of this thread's, kept from call to call, with room made before each
// piece instead of checked for each character; the result is copied out at its size.
class PathText {
  public:
    PathText() : buffer_(scratch()), at_(buffer_.data()), end_(at_ + buffer_.size()) {}
    // Room for `n` more characters.
    void room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - at_) >= n) return;
        const auto used = static_cast<std::size_t>(at_ - buffer_.data());
        buffer_.resize(std::max(2 * buffer_.size(), used + n));
        at_ = buffer_.data() + used;
        end_ = buffer_.data() + buffer_.size();
    }
    void put(char c) { *at_++ = c; }
    void put(std::string_view s) {
        std::memcpy(at_, s.data(), s.size());
        at_ += s.size();
    }
    void number(double v, int decimals) { at_ = writeNumber(at_, v, decimals); }
    bool empty() const { return at_ == buffer_.data(); }
    std::string text() const {
        return std::string(buffer_.data(), static_cast<std::size_t>(at_ - buffer_.data()));
    }

  private:
    static std::vector<char>& scratch() {
        thread_local std::vector<char> buffer(std::size_t{1} << 16);
        return buffer;
    }
    std::vector<char>& buffer_;
    char* at_;
    char* end_;
};

}  // namespace

std::string writePathData(const std::vector<Subpath>& subpaths, int decimals) {
    PathText out;
    // A point: two numbers and the comma between them, and the blank that may follow.
    constexpr std::size_t kPointRoom = 2 * kNumberRoom + 8;
    auto pt = [&](Point p) {
        out.room(kPointRoom);
        out.number(p.h, decimals);
        out.put(',');
        out.number(p.v, decimals);
    };
    // Every segment is a cubic, absolute: a straight one has its handles on its anchors.
    auto seg = [&](const Segment& a, const Segment& b) {
        out.room(4);
        out.put(" C ");
        pt(a.out);
        out.put(' ');
        pt(b.in);
        out.put(' ');
        pt(b.p);
    };
    for (const Subpath& sp : subpaths) {
        if (sp.segments.empty()) continue;
        out.room(4);
        if (!out.empty()) out.put(' ');
        out.put("M ");
        pt(sp.segments.front().p);
        for (std::size_t i = 1; i < sp.segments.size(); ++i)
            seg(sp.segments[i - 1], sp.segments[i]);
        if (sp.closed) {
            const Segment& last = sp.segments.back();
            const Segment& first = sp.segments.front();
            if (!(last.out == last.p && first.in == first.p)) {
                seg(last, first);
            }
            out.room(2);
            out.put(" Z");
        }
    }
    return out.text();
}

}  // namespace qv::svg
