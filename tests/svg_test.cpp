// SVG import and export: path data, transforms, styles and colours, layers, compound paths,
// order, round trips of real-world files, bad input, envelopes and symbols, PNG previews.
#include <cairo.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "document/document.h"
#include "svg/geometry.h"
#include "svg/path_data_ahead.h"
#include "svg/style.h"
#include "svg/svg.h"
#include "warp/warp.h"

namespace fs = std::filesystem;
using namespace qv;
using doc::ArtId;
using doc::ArtType;
using doc::Point;
using svg::Subpath;

namespace {

const fs::path kData = fs::path(QV_TEST_DATA_DIR) / "svg";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

// A scratch folder per test.
class TempDir {
  public:
    TempDir() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        dir_ =
            fs::temp_directory_path() / ("qv-svg-test-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~TempDir() { fs::remove_all(dir_); }
    fs::path operator/(const std::string& n) const { return dir_ / n; }
    std::size_t count() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }

  private:
    fs::path dir_;
};

doc::Document load(const std::string& text) {
    auto r = svg::importSvgText(text, "test.svg");
    if (!r) ADD_FAILURE() << r.error().message;
    return r ? std::move(r.value()) : doc::Document{};
}

std::string wrap(const std::string& body, const std::string& size = "viewBox=\"0 0 100 100\"") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
           "xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\" " +
           size + ">" + body + "</svg>";
}

// Every art of the document, parents before children, front to back.
std::vector<const doc::Art*> arts(const doc::Document& d, ArtType type) {
    std::vector<const doc::Art*> out;
    for (ArtId id : d.walk(d.root())) {
        const doc::Art* a = d.find(id);
        if (a->type == type) out.push_back(a);
    }
    return out;
}

const doc::Art* byId(const doc::Document& d, const std::string& svgId) {
    for (ArtId id : d.walk(d.root())) {
        if (d.find(id)->svgId == svgId) return d.find(id);
    }
    return nullptr;
}

std::vector<Subpath> parse(const std::string& d) {
    std::vector<Subpath> out;
    std::string err;
    EXPECT_TRUE(svg::parsePathData(d, out, &err)) << d << ": " << err;
    return out;
}

bool near(Point a, Point b, double tol = 1e-9) {
    return std::fabs(a.h - b.h) <= tol && std::fabs(a.v - b.v) <= tol;
}

bool nearGeometry(const std::vector<Subpath>& a, const std::vector<Subpath>& b, double tol) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].closed != b[i].closed || a[i].segments.size() != b[i].segments.size())
            return false;
        for (std::size_t j = 0; j < a[i].segments.size(); ++j) {
            const auto& s = a[i].segments[j];
            const auto& t = b[i].segments[j];
            if (!near(s.p, t.p, tol) || !near(s.in, t.in, tol) || !near(s.out, t.out, tol))
                return false;
        }
    }
    return true;
}

// The geometry of every path of the document, in walk order.
std::vector<Subpath> geometry(const doc::Document& d) {
    std::vector<Subpath> out;
    for (const doc::Art* a : arts(d, ArtType::Path)) out.push_back({a->segments, a->closed});
    return out;
}

// Element names, attributes (name=value) and non-blank texts of an XML file, counted.
std::multiset<std::string> xmlMultiset(const std::string& text) {
    pugi::xml_document x;
    EXPECT_TRUE(x.load_string(text.c_str(), pugi::parse_full));
    std::multiset<std::string> out;
    struct Walker : pugi::xml_tree_walker {
        std::multiset<std::string>* out;
        bool for_each(pugi::xml_node& n) override {
            if (n.type() == pugi::node_element) {
                out->insert(std::string("<") + n.name());
                for (auto a : n.attributes()) {
                    out->insert(std::string(n.name()) + "@" + a.name() + "=" + a.value());
                }
            } else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata ||
                       n.type() == pugi::node_comment) {
                std::string v = n.value();
                if (v.find_first_not_of(" \t\r\n") != std::string::npos) out->insert("#" + v);
            }
            return true;
        }
    } w;
    w.out = &out;
    x.traverse(w);
    return out;
}

}  // namespace

// --- Path data ---------------------------------------------------------------------------

// Each pair describes the same geometry; the second uses only absolute M, L, C and Z.
TEST(PathData, CommandsMatchTheirAbsoluteCubicForms) {
    const struct {
        const char* d;
        const char* same;
    } cases[] = {
        {"M 1,2 L 3,4", "M1 2L3 4"},
        {"m 1,2 l 2,2", "M 1,2 L 3,4"},
        {"M 1,1 2,2 3,3", "M 1,1 L 2,2 L 3,3"},  // implicit lineto after moveto
        {"m 1,1 1,1 1,1", "M 1,1 L 2,2 L 3,3"},  // relative implicit lineto
        {"M 0,0 H 10 V 5 h -4 v 2", "M 0,0 L 10,0 L 10,5 L 6,5 L 6,7"},
        {"M 0,0 C 1,1 2,1 3,0 4,-1 5,-1 6,0", "M 0,0 C 1,1 2,1 3,0 C 4,-1 5,-1 6,0"},
        {"M 0,0 c 1,1 2,1 3,0", "M 0,0 C 1,1 2,1 3,0"},
        {"M 0,0 C 1,1 2,1 3,0 S 5,-1 6,0", "M 0,0 C 1,1 2,1 3,0 C 4,-1 5,-1 6,0"},
        {"M 0,0 L 3,0 S 5,1 6,0", "M 0,0 L 3,0 C 3,0 5,1 6,0"},  // S without a curve before
        {"M 0,0 Q 3,3 6,0", "M 0,0 C 2,2 4,2 6,0"},
        {"M 0,0 q 3,3 6,0 t 6,0", "M 0,0 C 2,2 4,2 6,0 C 8,-2 10,-2 12,0"},
        {"M 0,0 T 6,0", "M 0,0 C 0,0 2,0 6,0"},  // T without a quadratic before
        {"M1.5.5L-2-3", "M 1.5,0.5 L -2,-3"},
        {"M 1e1,2E-1 L .5,-.5e1", "M 10,0.2 L 0.5,-5"},
        {"M 0,0 L 10,0 L 10,10 L 0,0 Z", "M 0,0 L 10,0 L 10,10 Z"},  // closing point merged
        {"M 0,0 L 10,0 Z L 0,10", "M 0,0 L 10,0 Z M 0,0 L 0,10"},    // drawing after Z
        // Zero-length lines before the close draw nothing; a curve back to the start is kept.
        {"M 0,0 C 1,1 2,1 3,0 L 0,0 L 0,0 Z", "M 0,0 C 1,1 2,1 3,0 Z"},
        {"M 0,0 L 5,0 C 5,5 0,5 0,0 L 0,0 Z", "M 0,0 L 5,0 C 5,5 0,5 0,0 Z"},
        {"M 0,0 L 5,0 L 5,5 L 5,5 L 0,0 Z", "M 0,0 L 5,0 L 5,5 Z"},
        {"m 0.1,0.1 0.2,0 0,0.2 -0.2,-0.2 z", "M 0.1,0.1 L 0.3,0.1 L 0.3,0.3 Z"},  // rounding
        {"M 0,0 L 1,0 z m 2,0 l 1,0", "M 0,0 L 1,0 Z M 2,0 L 3,0"},  // m after z: from start
        {"M 0,0 A 5,5 0 0 1 10,0 a 0,3 0 0 1 5,0", "M 0,0 A 5,5 0 0 1 10,0 L 15,0"},
        {"M 0,0 a5,5 0 1110,0", "M 0,0 A 5,5 0 1 1 10,0"},     // compact arc flags
        {"M 0,0 A 1,1 0 0 1 10,0", "M 0,0 A 5,5 0 0 1 10,0"},  // radii scaled up to reach
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(nearGeometry(parse(c.d), parse(c.same), 1e-12)) << c.d << " vs " << c.same;
    }
    // Quadratic to cubic is exact: handles at 2/3 of the way to the control point.
    auto q = parse("M 0,0 Q 3,9 9,0");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].segments[0].out, (Point{2, 6}));
    EXPECT_EQ(q[0].segments[1].in, (Point{5, 6}));
    // A figure eight through its start keeps both loops.
    auto eight = parse("M 0,0 C 5,5 -5,5 0,0 C 5,-5 -5,-5 0,0 Z");
    ASSERT_EQ(eight[0].segments.size(), 2u);
    EXPECT_EQ(eight[0].segments[1].out, (Point{5, -5}));
    EXPECT_EQ(eight[0].segments[0].in, (Point{-5, -5}));
    // Several subpaths, one closed.
    auto two = parse("M 0,0 L 1,1 Z M 5,5 L 6,6");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(two[0].closed);
    EXPECT_FALSE(two[1].closed);
}

// Arcs: every anchor lies on the ellipse, the end is exact, the middle of each cubic stays
// within the approximation's error, and no piece spans more than a quarter turn.
TEST(PathData, ArcsFollowTheirEllipse) {
    const struct {
        double x0, y0, rx, ry, phi;
        int large, sweep;
        double x1, y1;
    } arcs[] = {
        {0, 0, 5, 5, 0, 0, 1, 10, 0},     {0, 0, 5, 5, 0, 1, 1, 10, 0},
        {0, 0, 8, 4, 30, 0, 0, 6, 5},     {0, 0, 8, 4, 30, 1, 0, 6, 5},
        {3, 4, 20, 10, -45, 1, 1, -7, 2}, {10, 0, 10, 10, 0, 1, 0, 9.99, 0},
    };
    for (const auto& a : arcs) {
        std::vector<Subpath> sp;
        std::ostringstream d;
        d.precision(17);
        d << "M " << a.x0 << "," << a.y0 << " A " << a.rx << "," << a.ry << " " << a.phi << " "
          << a.large << " " << a.sweep << " " << a.x1 << "," << a.y1;
        sp = parse(d.str());
        ASSERT_EQ(sp.size(), 1u);
        const auto& segs = sp[0].segments;
        EXPECT_EQ(segs.back().p, (Point{a.x1, a.y1})) << d.str();
        const double phi = a.phi * std::numbers::pi / 180;
        auto toFrame = [&](Point p) {  // rotate by −φ, then scale to the unit circle
            const double x = std::cos(phi) * p.h + std::sin(phi) * p.v;
            const double y = -std::sin(phi) * p.h + std::cos(phi) * p.v;
            return Point{x / a.rx, y / a.ry};
        };
        // In the ellipse's unit frame the arc is on a unit circle through both ends (or, with
        // radii too small, on the circle whose diameter joins them): two possible centres.
        const Point p1 = toFrame(segs.front().p), p3 = toFrame(segs.back().p);
        const Point mid{(p1.h + p3.h) / 2, (p1.v + p3.v) / 2};
        const double half = std::hypot(p3.h - p1.h, p3.v - p1.v) / 2;
        const double off = half < 1 ? std::sqrt(1 - half * half) : 0;
        const Point nrm{-(p3.v - p1.v) / (2 * half), (p3.h - p1.h) / (2 * half)};
        const Point centres[] = {{mid.h + off * nrm.h, mid.v + off * nrm.v},
                                 {mid.h - off * nrm.h, mid.v - off * nrm.v}};
        // The centre: the one the middle of the first cubic lies closer to the circle around.
        const Point m0 =
            toFrame({(segs[0].p.h + 3 * segs[0].out.h + 3 * segs[1].in.h + segs[1].p.h) / 8,
                     (segs[0].p.v + 3 * segs[0].out.v + 3 * segs[1].in.v + segs[1].p.v) / 8});
        auto miss = [&](Point c) {
            return std::fabs(std::hypot(m0.h - c.h, m0.v - c.v) - std::max(1.0, half));
        };
        const Point c = miss(centres[0]) < miss(centres[1]) ? centres[0] : centres[1];
        // Swept angle, from the signed area of the anchors around the centre: more than a
        // half turn exactly when the large-arc flag is set.
        double swept = 0;
        for (std::size_t i = 1; i < segs.size(); ++i) {
            const Point u = toFrame(segs[i - 1].p), w = toFrame(segs[i].p);
            swept += std::atan2((u.h - c.h) * (w.v - c.v) - (u.v - c.v) * (w.h - c.h),
                                (u.h - c.h) * (w.h - c.h) + (u.v - c.v) * (w.v - c.v));
        }
        if (half < 1) {
            EXPECT_EQ(std::fabs(swept) > std::numbers::pi, a.large == 1) << d.str();
        }
        EXPECT_EQ(swept > 0, a.sweep == 1) << d.str();
        const double r = std::max(1.0, half);
        for (std::size_t i = 0; i < segs.size(); ++i) {
            const Point p = toFrame(segs[i].p);
            EXPECT_NEAR(std::hypot(p.h - c.h, p.v - c.v), r, 1e-9) << d.str() << " anchor " << i;
            if (i == 0) continue;
            // Cubic at t = 1/2: (p0 + 3 c1 + 3 c2 + p3) / 8
            const auto& s0 = segs[i - 1];
            const auto& s1 = segs[i];
            const Point m{(s0.p.h + 3 * s0.out.h + 3 * s1.in.h + s1.p.h) / 8,
                          (s0.p.v + 3 * s0.out.v + 3 * s1.in.v + s1.p.v) / 8};
            const Point mf = toFrame(m);
            EXPECT_NEAR(std::hypot(mf.h - c.h, mf.v - c.v), r, 3e-4 * r) << d.str();
            // At most a quarter turn per piece.
            const Point q0 = toFrame(s0.p), q1 = toFrame(s1.p);
            const double turn = std::acos(std::clamp(
                ((q0.h - c.h) * (q1.h - c.h) + (q0.v - c.v) * (q1.v - c.v)) / (r * r), -1.0, 1.0));
            EXPECT_LE(turn, std::numbers::pi / 2 + 1e-9);
        }
    }
    // The large-arc flag picks the longer way round: more pieces.
    EXPECT_GT(parse("M 0,0 A 5,5 0 1 1 5,5")[0].segments.size(),
              parse("M 0,0 A 5,5 0 0 1 5,5")[0].segments.size());
}

// Path data read ahead on several threads gives each element what reading it alone gives,
// in whatever order the walk asks, and the import still names the first malformed path in
// document order.
TEST(PathData, ReadAheadOnThreadsMatchesReadingEachPath) {
    std::string body, ring = "M 0,0";
    for (int i = 1; i < 60; ++i)
        ring += " C 1.5," + std::to_string(i) + " 2,3 4.25,-" + std::to_string(i);
    ring += " Z";
    for (int i = 0; i < 400; ++i) {
        body += i % 7 == 0 ? "<g><path d=\"" + ring + "\"/></g>" : "<path d=\"" + ring + "\"/>";
        if (i == 150)
            body += "<svg:path d=\"M 1 2 L 3\"/><path/><defs><path d=\"M 5 5 h 1\"/></defs>";
        if (i == 250) body += "<q:path xmlns:q=\"urn:q\" d=\"not data\"/>";
        // A value the parser keeps apart from the file's text is left to the walk.
        if (i == 300) body += "<path id=\"apart\" d=\"M 1 1 L 2 2\"/>";
    }
    std::string text =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:svg=\"http://www.w3.org/2000/svg\">" +
        body + "</svg>";
    ASSERT_GT(text.size(), svg::detail::PathDataAhead::kParallelFrom);
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_buffer_inplace(text.data(), text.size()));
    ASSERT_TRUE(
        xml.select_node("//path[@id='apart']")
            .node()
            .attribute("d")
            .set_value("M 1 1 L 2 2 L 3 3 L 4 4"));  // longer: not written over the old value
    std::vector<const char*> values;
    for (pugi::xpath_node x : xml.select_nodes("//*[local-name()='path'][@d]"))
        values.push_back(x.node().attribute("d").value());
    const char* apart = xml.select_node("//path[@id='apart']").node().attribute("d").value();

    struct Order {
        const char* name;
        std::function<void(std::vector<const char*>&)> arrange;
    };
    const Order orders[] = {
        {"document order", [](auto&) {}},
        {"reversed", [](auto& v) { std::reverse(v.begin(), v.end()); }},
        {"odd ones first",
         [](auto& v) {
             std::vector<const char*> odd, even;
             for (std::size_t i = 0; i < v.size(); ++i) (i % 2 ? odd : even).push_back(v[i]);
             v = odd;
             v.insert(v.end(), even.begin(), even.end());
         }},
    };
    for (const Order& order : orders) {
        for (unsigned threads : {1u, 2u, 3u, 8u}) {
            std::vector<const char*> asked = values;
            order.arrange(asked);
            svg::detail::PathDataAhead ahead(xml.document_element(), text, threads);
            std::size_t taken = 0;
            for (const char* d : asked) {
                auto parsed = ahead.take(d);
                if (d == apart) {
                    EXPECT_FALSE(parsed);
                    continue;
                }
                ASSERT_TRUE(parsed) << order.name << ", " << threads << " threads: " << d;
                EXPECT_EQ(parsed->text.data(), d);
                EXPECT_EQ(parsed->text, std::string_view(d));
                std::vector<Subpath> alone;
                std::string error;
                std::size_t errorAt = 0;
                const bool ok = svg::parsePathData(d, alone, &error, &errorAt);
                EXPECT_EQ(parsed->ok, ok) << d;
                EXPECT_EQ(parsed->error, error) << d;
                EXPECT_EQ(parsed->errorAt, errorAt) << d;
                ASSERT_EQ(parsed->subpaths.size(), alone.size()) << d;
                for (std::size_t k = 0; k < alone.size(); ++k)
                    EXPECT_EQ(parsed->subpaths[k].segments, alone[k].segments) << d;
                EXPECT_FALSE(ahead.take(d)) << "taken twice: " << d;
                ++taken;
            }
            EXPECT_EQ(taken, 400u + 3u) << order.name << ", " << threads << " threads";
        }
    }
    // Left with most of it unread, the helpers stop.
    for (unsigned threads : {2u, 8u}) {
        svg::detail::PathDataAhead ahead(xml.document_element(), text, threads);
        EXPECT_TRUE(ahead.take(values[1]));
    }

    // Two malformed paths far apart: the first one is named, with its line.
    std::string lines = "<svg xmlns=\"http://www.w3.org/2000/svg\">\n";
    for (int i = 0; i < 400; ++i)
        lines += i == 120   ? "<path id=\"first\" d=\"M 0,0 L 1\"/>\n"
                 : i == 380 ? "<path id=\"second\" d=\"M 0,0 Q\"/>\n"
                            : "<path d=\"" + ring + "\"/>\n";
    auto r = svg::importSvgText(lines + "</svg>\n", "two.svg");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("two.svg:122"), std::string::npos) << r.error().message;
    EXPECT_NE(r.error().message.find("<path id=\"first\">"), std::string::npos)
        << r.error().message;
}

TEST(PathData, MalformedDataIsRefusedWithItsOffset) {
    for (const char* d : {"L 1 2", "M 1", "M 1 2 Z 3", "M 1 2 A 1 1 0 2 0 3 3", "M 1e999 0",
                          "M 1 2 X 3", "M 1 2 L 3", "M 1,,2", "10 10"}) {
        std::vector<Subpath> out;
        std::string err;
        EXPECT_FALSE(svg::parsePathData(d, out, &err)) << d;
        EXPECT_NE(err.find("offset"), std::string::npos) << d << ": " << err;
    }
    std::vector<Subpath> out;
    EXPECT_TRUE(svg::parsePathData("", out, nullptr));
    EXPECT_TRUE(out.empty());
}

TEST(PathData, WrittenDataReadsBackTheSameCoordinates) {
    for (const char* d :
         {"M 0.1,0.2 C 1,1 2,1 3.3333333333,0 L 5,5 Z M 7,7 L 8,8", "M 0,0 C 1,2 3,4 0,0 Z",
          "M -1e-7,12345.678901 L 3,4 C 5,6 7,8 -1,-1 Z", "M 5,5"}) {
        const auto a = parse(d);
        const auto b = parse(svg::writePathData(a, 11));
        EXPECT_TRUE(nearGeometry(a, b, 1e-11)) << d << " -> " << svg::writePathData(a, 11);
    }
    // Absolute M, C and Z only: a line is a cubic with its handles on its anchors; no "-0".
    EXPECT_EQ(svg::writePathData(parse("M 0,0 L -0.0000000000001,5 Q 5,5 5,0 Z"), 9),
              "M 0,0 C 0,0 0,5 0,5 C 3.333333333,5 5,3.333333333 5,0 Z");
}

// Numbers read as the double from_chars makes of their text, bit for bit: runs of digits of
// every length on either side of the point, alone and inside path data, and a run cut by
// each byte that is not a digit.
TEST(PathData, NumbersReadAsFromCharsReadsThem) {
    std::mt19937 random(20261213);
    auto digits = [&](int n) {
        std::string t;
        for (int i = 0; i < n; ++i) t += static_cast<char>('0' + random() % 10);
        return t;
    };
    auto exact = [](std::string_view text) {
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    };
    for (int whole = 0; whole <= 20; ++whole) {
        for (int fraction = 0; fraction <= 20; ++fraction) {
            if (whole + fraction == 0) continue;
            for (int round = 0; round < 4; ++round) {
                std::string text = (round % 2 ? "-" : "") + digits(whole);
                if (fraction > 0 || round == 2) text += "." + digits(fraction);
                const auto read = svg::parseNumber(text);
                ASSERT_TRUE(read) << text;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(*read),
                          std::bit_cast<std::uint64_t>(exact(text)))
                    << text;
                // Inside path data, with more after it.
                const auto path = parse("M " + text + "," + text + " L 1 2 3 4");
                ASSERT_EQ(path.size(), 1u) << text;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(path[0].segments[0].p.h),
                          std::bit_cast<std::uint64_t>(exact(text)))
                    << text;
            }
        }
    }
    for (int c = 0; c < 256; ++c) {
        const std::string text = std::string("1234") + static_cast<char>(c) + "5678901234";
        const auto read = svg::parseNumber(text);
        if (c >= '0' && c <= '9') {
            ASSERT_TRUE(read) << c;
            EXPECT_EQ(*read, exact(text)) << c;
        } else if (c == '.') {
            ASSERT_TRUE(read);
            EXPECT_EQ(*read, exact(text));
        } else {
            EXPECT_FALSE(read) << "byte " << c;
        }
    }
}

// Numbers print as "%.*f" with at most `decimals` decimals and 15 significant digits, trailing
// zeros and "-0" dropped: the rule written out with printf, checked on values of every
// magnitude, near powers of ten and at the ends of float noise. Each text reads back as the
// double from_chars makes of it.
TEST(PathData, NumbersPrintTheDigitsOfThePrintfRule) {
    auto reference = [](double v, int decimals) {
        const double mag = std::fabs(v);
        const int intDigits = mag >= 1 ? static_cast<int>(std::floor(std::log10(mag))) + 1 : 0;
        const int dec = std::clamp(std::min(decimals, 15 - intDigits), 0, 17);
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.*f", dec, v);
        std::string s(buf);
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        return s == "-0" ? std::string("0") : s;
    };
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1,
                                  -1,
                                  0.5,
                                  2.5,
                                  1e-7,
                                  -1e-13,
                                  0.125,
                                  99.99999,
                                  999.9999999999999,
                                  1e15,
                                  1e16,
                                  1e21,
                                  1e22,
                                  1e23,
                                  1e300,
                                  -1e300,
                                  5e-324,
                                  612,
                                  792,
                                  0.1 + 0.2,
                                  1.0 / 3,
                                  2.0 / 3,
                                  1e-9,
                                  4.5e-10,
                                  123456.5,
                                  9.5,
                                  -9.5e-4};
    for (int k = -10; k <= 25; ++k) {
        const double p = std::pow(10.0, k);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308), -p});
    }
    std::uint64_t x = 88172645463325252u;  // xorshift: reproducible values of every size
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const double unit = static_cast<double>(x >> 11) / 9007199254740992.0;
        const double v = (unit - 0.5) * std::pow(10.0, static_cast<int>(x % 24) - 8);
        values.push_back(v);
        values.push_back(static_cast<float>(v));
        values.push_back(std::round(v * 1000) / 1000);  // as files hold them
        values.push_back(std::round(v * 1e9) / 1e9);
    }
    for (double v : values) {
        for (int decimals : {0, 1, 3, 6, 9, 11, 15}) {
            std::string appended = "x";
            svg::appendNumber(appended, v, decimals);
            ASSERT_EQ(svg::formatNumber(v, decimals), reference(v, decimals))
                << std::hexfloat << v << " with " << decimals << " decimals";
            ASSERT_EQ(appended, "x" + reference(v, decimals));
            // Read back: the same double as from_chars gives for the text.
            const std::string text = reference(v, decimals);
            double expected = 0;
            std::from_chars(text.data(), text.data() + text.size(), expected);
            const auto read = svg::parseNumber(text);
            ASSERT_TRUE(read) << text;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(expected))
                << text;
        }
    }
}

// A coordinate a filter wrote in single precision reads as the double of the float's
// shortest decimal (what to_chars prints for it), for floats of every size.
TEST(PathData, SinglePrecisionValuesReadAsTheirShortestDecimal) {
    auto reference = [](float f) {
        char buf[32];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
        double d = 0;
        std::from_chars(buf, end, d);
        return d;
    };
    std::vector<float> values = {0.0f,        1e-4f,      -1e-4f, 8388608.0f, 8388607.5f,
                                 16777216.0f, 0.1f,       0.3f,   2.3f,       97.7f,
                                 1e-30f,      3.4e38f,    -0.5f,  1.0f / 3,   9.9999995f,
                                 0.00099999f, 123456.79f, 1e7f,   1e-5f,      5e-5f};
    for (int k = -12; k <= 12; ++k) {
        const float p = std::pow(10.0f, static_cast<float>(k));
        values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e30f), -p});
    }
    std::uint32_t x = 2463534242u;  // xorshift: reproducible floats of every size
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const float f = std::bit_cast<float>(x);
        if (std::isfinite(f)) values.push_back(f);
        // Coordinates of drawings: 0.001 to 100,000.
        values.push_back(static_cast<float>((x % 100000000u) / 1000.0) * (x % 2 ? 1 : -1));
    }
    for (float f : values) {
        const double got = svg::shortestSingle(static_cast<double>(f));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(reference(f)))
            << std::hexfloat << f;
    }
    // Doubles that are not floats stay as they are.
    EXPECT_EQ(svg::shortestSingle(0.1), 0.1);
    EXPECT_EQ(svg::shortestSingle(29.899), 29.899);
}

// An anchor is smooth when its handles stand out of it on one line, to a relative 1e-9 of
// their lengths: checked on both sides of that bound, across sizes from the tiny to the
// huge, and for handles of very different lengths.
TEST(PathData, AnchorsAreSmoothOnlyWithinTheBoundOfAStraightLine) {
    const struct {
        double turn;  // of the outgoing handle against the incoming direction, radians
        bool corner;
    } turns[] = {{0, false},        {0.5e-9, false}, {0.98e-9, false}, {1.02e-9, true},
                 {2e-9, true},      {1e-6, true},    {0.5, true},      {std::numbers::pi, true},
                 {-0.98e-9, false}, {-1.02e-9, true}};
    const double sizes[] = {1e-90, 1e-7, 1, 3.5e4, 1e60};
    for (const auto& t : turns) {
        for (double in : sizes) {
            for (double out : {in, in * 1e3, in * 1e-5}) {
                const Point p{12.5, -7.25};
                const double a = 0.3;  // direction of the incoming handle's line
                Subpath sp;
                sp.segments.push_back(
                    {p,
                     {p.h - in * std::cos(a), p.v - in * std::sin(a)},
                     {p.h + out * std::cos(a + t.turn), p.v + out * std::sin(a + t.turn)},
                     false});
                svg::setCorners(sp);
                // Sizes whose handles vanish against the anchor's coordinates stand apart.
                const doc::Segment& s = sp.segments.front();
                if (s.in == s.p || s.out == s.p) {
                    EXPECT_TRUE(s.corner);
                    continue;
                }
                const double ax = s.p.h - s.in.h, ay = s.p.v - s.in.v;
                const double bx = s.out.h - s.p.h, by = s.out.v - s.p.v;
                const double sine = (ax * by - ay * bx) / (std::hypot(ax, ay) * std::hypot(bx, by));
                if (std::fabs(std::fabs(sine) - 1e-9) < 1e-11) continue;  // too near to call
                EXPECT_EQ(s.corner, std::fabs(sine) > 1e-9 || t.turn > 3)
                    << "turn " << t.turn << " in " << in << " out " << out;
            }
        }
    }
}

// --- Transforms --------------------------------------------------------------------------

TEST(Transforms, NestedTransformsAreBakedIntoArtworkCoordinates) {
    const struct {
        const char* outer;
        const char* inner;
        Point svgPoint;  // where (1, 2) of the path lands in the root's user space
    } cases[] = {
        {"translate(10,20)", "scale(2)", {12, 24}},
        {"translate(10)", "scale(2,3)", {12, 6}},
        {"rotate(90)", "translate(1,1)", {-3, 2}},
        {"rotate(90 10 10)", "", {18, 1}},
        {"skewX(45)", "", {3, 2}},
        {"skewY(45)", "", {1, 3}},
        {"matrix(1,2,3,4,5,6)", "", {12, 16}},
        {"translate(5,5) scale(2)", "rotate(-90)", {9, 3}},
    };
    for (const auto& c : cases) {
        auto d = load(wrap(std::string("<g transform=\"") + c.outer + "\"><g transform=\"" +
                               c.inner + "\"><path d=\"M 1,2 L 3,4\"/></g></g>",
                           "viewBox=\"-10 -20 100 200\""));
        auto paths = arts(d, ArtType::Path);
        ASSERT_EQ(paths.size(), 1u) << c.outer;
        // h = x − minX, v = minY + height − y
        const Point want{c.svgPoint.h + 10, -20 + 200 - c.svgPoint.v};
        EXPECT_TRUE(near(paths[0]->segments[0].p, want, 1e-9))
            << c.outer << " " << c.inner << ": " << paths[0]->segments[0].p.h << ","
            << paths[0]->segments[0].p.v;
    }
    std::string err;
    EXPECT_FALSE(svg::parseTransform("rotate(1,2)", &err));
    EXPECT_FALSE(svg::parseTransform("translate(1", &err));
    EXPECT_FALSE(svg::parseTransform("shear(1)", &err));
}

TEST(Transforms, ShapesBecomePathsOnTheirGeometry) {
    auto d = load(wrap(R"~(<rect id="r" x="10" y="10" width="30" height="20"/>
        <rect id="rr" x="0" y="0" width="40" height="20" rx="5"/>
        <circle id="c" cx="50" cy="50" r="10"/>
        <ellipse id="e" cx="50" cy="50" rx="20" ry="10"/>
        <line id="l" x1="0" y1="0" x2="10" y2="10"/>
        <polyline id="pl" points="0,0 10,0 10,10"/>
        <polygon id="pg" points="0,0 10,0 10,10"/>
        <rect id="empty" width="0" height="10"/>)~"));
    struct Want {
        const char* id;
        std::size_t anchors;
        bool closed;
    } wants[] = {{"r", 4, true},  {"rr", 8, true},  {"c", 4, true}, {"e", 4, true},
                 {"l", 2, false}, {"pl", 3, false}, {"pg", 3, true}};
    for (const auto& w : wants) {
        const doc::Art* a = byId(d, w.id);
        ASSERT_TRUE(a) << w.id;
        EXPECT_EQ(a->type, ArtType::Path) << w.id;
        EXPECT_EQ(a->segments.size(), w.anchors) << w.id;
        EXPECT_EQ(a->closed, w.closed) << w.id;
    }
    // Circle anchors on the circle (artwork: centre 50, 50).
    for (const auto& s : byId(d, "c")->segments) {
        EXPECT_NEAR(std::hypot(s.p.h - 50, s.p.v - 50), 10, 1e-12);
        EXPECT_FALSE(s.corner);
    }
    for (const auto& s : byId(d, "r")->segments) EXPECT_TRUE(s.corner);
    // A shape that draws nothing is kept as it is.
    EXPECT_EQ(byId(d, "empty")->type, ArtType::Opaque);
}

// --- Styles and colours ------------------------------------------------------------------

// A paint reference names a gradient or another paint server by the last element that
// carries its id, whatever comes before it and whatever its prefix.
TEST(Styles, PaintServersAreToldByTheLastElementWithTheirId) {
    const struct {
        const char* ref;
        int kind;
    } cases[] = {{"radial", 4},   {"twice", 3}, {"again", 4},
                 {"prefixed", 4}, {"mesh", 4},  {"nowhere", 3}};
    std::string paths;
    for (const auto& c : cases)
        paths += std::string("<path id=\"to-") + c.ref + "\" fill=\"url(#" + c.ref +
                 ")\" d=\"M 0,0 L 1,1\"/>";
    const auto d = load(wrap(R"~(<defs xmlns:s="http://www.w3.org/2000/svg">
          <radialGradient id="radial"/><linearGradient id="twice"/><pattern id="again"/>
          <s:linearGradient id="prefixed"/><meshgradient id="mesh"/>
        </defs>
        <rect id="twice" width="1" height="1"/>
        <defs><linearGradient id="again"/></defs>)~" +
                             paths));
    for (const auto& c : cases)
        EXPECT_EQ(byId(d, std::string("to-") + c.ref)->style.fill.kind, c.kind) << c.ref;
}

TEST(Styles, PropertiesColoursAndInheritance) {
    auto d = load(wrap(R"~(<defs><linearGradient id="g"/><pattern id="p"/></defs>
        <g style="fill:#00ff00;stroke:blue;stroke-width:3" color="#123456">
          <path id="inherit" d="M 0,0 L 1,1"/>
          <path id="named" fill="red" style="fill:rebeccapurple" d="M 0,0 L 1,1"/>
          <path id="twice" style="fill:#ff0000;stroke-width:5;fill:#0000ff" d="M 0,0 L 1,1"/>
          <path id="comments" style="FILL: #ff0000 /* red */; stroke-width:/* wide */ 4" d="M 0,0 L 1,1"/>
          <path id="short" style="fill:#f80;stroke:none" d="M 0,0 L 1,1"/>
          <path id="func" fill="rgb(255, 0, 51)" stroke="rgb(100%,50%,0%)" d="M 0,0 L 1,1"/>
          <path id="current" fill="currentColor" d="M 0,0 L 1,1"/>
          <path id="none" fill="none" d="M 0,0 L 1,1"/>
          <path id="grad" fill="url(#g)" stroke="url(#p) none" d="M 0,0 L 1,1"/>
          <path id="strokes" style="stroke-dasharray:4, 2 1;stroke-dashoffset:1.5;stroke-linecap:round;stroke-linejoin:bevel;stroke-miterlimit:8;stroke-width:2pt" d="M 0,0 L 1,1"/>
          <path id="rule" fill-rule="evenodd" opacity="0.5" style="mix-blend-mode:color-dodge" d="M 0,0 L 1,1"/>
          <path id="icc" style="fill:#ff0000 icc-color(Generic-CMYK, 0, 1, 1, 0.25);stroke:#808080 icc-color(gray, 0.5)" d="M 0,0 L 1,1"/>
        </g>)~"));
    auto style = [&](const char* id) { return byId(d, id)->style; };
    auto rgb = [](double r, double g, double b) { return doc::Color{5, {r, g, b, 0}, {}}; };
    EXPECT_EQ(style("inherit").fill, rgb(0, 1, 0));
    EXPECT_EQ(style("inherit").stroke, rgb(0, 0, 1));
    EXPECT_TRUE(style("inherit").strokePaint);
    EXPECT_EQ(style("inherit").strokeWidth, 3);
    EXPECT_EQ(style("named").fill, rgb(0x66 / 255.0, 0x33 / 255.0, 0x99 / 255.0));  // style wins
    EXPECT_EQ(style("twice").fill, rgb(0, 0, 1));  // the last declaration wins
    EXPECT_EQ(style("twice").strokeWidth, 5);
    EXPECT_EQ(style("comments").fill, rgb(1, 0, 0));  // names in any case, comments left out
    EXPECT_EQ(style("comments").strokeWidth, 4);
    EXPECT_EQ(style("short").fill, rgb(1, 0x88 / 255.0, 0));
    EXPECT_FALSE(style("short").strokePaint);
    EXPECT_EQ(style("func").fill, rgb(1, 0, 0.2));
    EXPECT_EQ(style("func").stroke, rgb(1, 0.5, 0));
    EXPECT_EQ(style("current").fill, rgb(0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0));
    EXPECT_FALSE(style("none").fillPaint);
    EXPECT_EQ(style("grad").fill.kind, 4);
    EXPECT_EQ(style("grad").fill.ref, "url(#g)");
    EXPECT_EQ(style("grad").stroke.kind, 3);
    EXPECT_EQ(style("grad").stroke.ref, "url(#p) none");
    const auto s = style("strokes");
    EXPECT_EQ(s.dash, (std::vector<double>{4, 2, 1}));
    EXPECT_EQ(s.dashOffset, 1.5);
    EXPECT_EQ(s.cap, 1);
    EXPECT_EQ(s.join, 2);
    EXPECT_EQ(s.miterLimit, 8);
    EXPECT_DOUBLE_EQ(s.strokeWidth, 2 * 96.0 / 72);
    EXPECT_TRUE(style("rule").evenOdd);
    EXPECT_EQ(byId(d, "rule")->opacity, 0.5);
    EXPECT_EQ(byId(d, "rule")->blendMode, 6);
    EXPECT_EQ(byId(d, "inherit")->opacity, 1);  // opacity is not inherited
    EXPECT_EQ(style("icc").fill, (doc::Color{1, {0, 1, 1, 0.25}, {}}));
    EXPECT_EQ(style("icc").stroke, (doc::Color{0, {0.5, 0, 0, 0}, {}}));
}

// Hexadecimal colours of three, four, six and eight digits (alpha read and dropped); other
// lengths and other characters are no colour.
TEST(Styles, HexadecimalColoursOfEveryLength) {
    auto rgb = [](double r, double g, double b) { return doc::Color{5, {r, g, b, 0}, {}}; };
    const doc::Color orange = rgb(1, 0x88 / 255.0, 0);
    const struct {
        const char* text;
        std::optional<doc::Color> colour;
    } cases[] = {
        {"#f80", orange},
        {" #F80c ", orange},
        {"#ff8800", orange},
        {"#FF8800cc", orange},
        {"#123456", rgb(0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0)},
        {"#", std::nullopt},
        {"#f8", std::nullopt},
        {"#ff880", std::nullopt},
        {"#ff88000", std::nullopt},
        {"#ff88000cc", std::nullopt},
        {"#fg0", std::nullopt},
        {"#ff 800", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(svg::parseColor(c.text), c.colour) << c.text;
}

// Rules of style sheets that select by element, id and class take part in the cascade.
TEST(Styles, StyleSheetRulesApply) {
    const std::string src = wrap(R"~(<style>
        /* a comment */ @import 'other.css';
        path { stroke: #00ff00 }
        .warn, .alert { fill: #ff0000 } #special { fill: #0000ff }
        g.box path { fill: #123456 }
      </style><style><![CDATA[ .cdata { stroke-width: 7 } ]]></style>
      <path id="a" class="warn" d="M 0,0 L 1,1"/>
      <path id="special" class="warn" d="M 0,0 L 1,1"/>
      <path id="b" class="alert cdata" style="fill:#ffffff" d="M 0,0 L 1,1"/>
      <path id="c" fill="#ffffff" class="warn" d="M 0,0 L 1,1"/>)~");
    auto d = load(src);
    auto rgb = [](double r, double g, double b) { return doc::Color{5, {r, g, b, 0}, {}}; };
    EXPECT_EQ(byId(d, "a")->style.fill, rgb(1, 0, 0));
    EXPECT_EQ(byId(d, "a")->style.stroke, rgb(0, 1, 0));
    EXPECT_EQ(byId(d, "special")->style.fill, rgb(0, 0, 1));  // id beats class
    EXPECT_EQ(byId(d, "b")->style.fill, rgb(1, 1, 1));        // style attribute beats rules
    EXPECT_EQ(byId(d, "b")->style.strokeWidth, 7);
    EXPECT_EQ(byId(d, "c")->style.fill, rgb(1, 0, 0));  // rules beat presentation attributes
    // Unchanged: written as it was. Changed: the style attribute overrides the rule.
    EXPECT_EQ(xmlMultiset(*svg::exportSvgText(d)), xmlMultiset(src));
    d.modify(byId(d, "a")->id).style.fill = rgb(0, 0, 0);
    auto e = load(*svg::exportSvgText(d));
    EXPECT_EQ(byId(e, "a")->style.fill, rgb(0, 0, 0));
    EXPECT_EQ(byId(e, "special")->style.fill, rgb(0, 0, 1));
}

// Colours, opacity, blend mode and the fill rule set on the document come back after a
// save and a new import, gray and process colours included.
TEST(Styles, ChangedPaintsRoundTrip) {
    auto d = load(wrap(R"~(<g fill="#00f"><path id="a" d="M 0,0 L 10,0 L 10,10 Z"/>
        <path id="b" style="fill:red;stroke:none" d="M 0,0 L 5,5"/></g>)~"));
    const ArtId a = byId(d, "a")->id, b = byId(d, "b")->id;
    const doc::Color gray{0, {0.25, 0, 0, 0}, {}};
    const doc::Color cmyk{1, {0.1, 0.2, 0.3, 0.4}, {}};
    const doc::Color odd{5, {0.123456789, 0.5, 1.0 / 3, 0}, {}};
    {
        auto& art = d.modify(a);
        art.style.fill = gray;
        art.style.strokePaint = true;
        art.style.stroke = cmyk;
        art.style.strokeWidth = 0.75;
        art.style.dash = {3, 1.5};
        art.style.evenOdd = true;
        art.opacity = 0.3;
        art.blendMode = 15;
        auto& bb = d.modify(b);
        bb.style.fill = odd;
        bb.style.cap = 2;
        bb.style.join = 1;
    }
    auto text = svg::exportSvgText(d);
    ASSERT_TRUE(text) << text.error().message;
    auto e = load(*text);
    const doc::Art* a2 = byId(e, "a");
    ASSERT_TRUE(a2);
    EXPECT_EQ(a2->style.fill, gray);
    EXPECT_EQ(a2->style.stroke, cmyk);
    EXPECT_TRUE(a2->style.strokePaint);
    EXPECT_EQ(a2->style.strokeWidth, 0.75);
    EXPECT_EQ(a2->style.dash, (std::vector<double>{3, 1.5}));
    EXPECT_TRUE(a2->style.evenOdd);
    EXPECT_EQ(a2->opacity, 0.3);
    EXPECT_EQ(a2->blendMode, 15);
    const doc::Art* b2 = byId(e, "b");
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(b2->style.fill.c[i], odd.c[i], 1e-12);
    EXPECT_EQ(b2->style.cap, 2);
    EXPECT_EQ(b2->style.join, 1);
    // The sRGB paint beside the exact colour is its equivalent (what other viewers show).
    EXPECT_NE(text->find("fill:#bfbfbf"), std::string::npos) << *text;
    EXPECT_NE(text->find("data-qv-fill=\"gray 0.25\""), std::string::npos);
    // An exact colour whose sRGB paint was changed by another editor is not used.
    auto stale =
        load(wrap(R"~(<path id="s" fill="#ff0000" data-qv-fill="gray 0.25" d="M 0,0 L 1,1"/>)~"));
    EXPECT_EQ(byId(stale, "s")->style.fill.kind, 5);
}

// --- Layers, compound paths, order --------------------------------------------------------

TEST(Layers, LockedAndHiddenStatesRoundTrip) {
    auto d = load(wrap(
        R"~(<g id="L1" inkscape:groupmode="layer" inkscape:label="Back" sodipodi:insensitive="true"><path d="M 0,0 L 1,1"/></g>
        <g id="L2" inkscape:groupmode="layer" inkscape:label="Front" style="display:none"><path d="M 0,0 L 1,1"/></g>)~"));
    auto layers = arts(d, ArtType::Layer);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0]->name, "Front");  // frontmost first
    EXPECT_TRUE(layers[0]->hidden);
    EXPECT_FALSE(layers[0]->locked);
    EXPECT_EQ(layers[1]->name, "Back");
    EXPECT_TRUE(layers[1]->locked);
    EXPECT_FALSE(layers[1]->hidden);
    for (const doc::Art* p : arts(d, ArtType::Path)) EXPECT_FALSE(d.editable(p->id));

    // Flip both states and rename: the saved file carries the new states.
    const ArtId front = layers[0]->id, back = layers[1]->id;
    d.modify(front).hidden = false;
    d.modify(front).locked = true;
    d.modify(back).locked = false;
    d.modify(back).hidden = true;
    d.modify(back).name = "Renamed";
    auto text = svg::exportSvgText(d);
    ASSERT_TRUE(text);
    auto e = load(*text);
    auto l2 = arts(e, ArtType::Layer);
    ASSERT_EQ(l2.size(), 2u);
    EXPECT_TRUE(l2[0]->locked);
    EXPECT_FALSE(l2[0]->hidden);
    EXPECT_FALSE(l2[1]->locked);
    EXPECT_TRUE(l2[1]->hidden);
    EXPECT_EQ(l2[1]->name, "Renamed");
}

TEST(Layers, ContentOutsideLayersFormsLayersWithoutElements) {
    const std::string src = wrap(R"~(<defs id="d"/><path id="p1" d="M 0,0 L 1,1"/>
        <g id="L" inkscape:groupmode="layer"><path id="p2" d="M 0,0 L 1,1"/></g><path id="p3" d="M 0,0 L 1,1"/>)~");
    auto d = load(src);
    auto layers = arts(d, ArtType::Layer);
    ASSERT_EQ(layers.size(), 3u);
    // Export puts everything back where it was, in order, without wrappers.
    auto text = svg::exportSvgText(d);
    ASSERT_TRUE(text);
    EXPECT_EQ(xmlMultiset(*text), xmlMultiset(src));
    const auto p1 = text->find("\"p1\""), L = text->find("\"L\""), p3 = text->find("\"p3\"");
    EXPECT_LT(text->find("\"d\""), p1);
    EXPECT_LT(p1, L);
    EXPECT_LT(L, p3);
}

TEST(Layers, SublayersAreLayersInsideTheirLayer) {
    auto d = load(wrap(R"~(<g id="top" inkscape:groupmode="layer" inkscape:label="Top">
        <g id="sub" inkscape:groupmode="layer" inkscape:label="Sub" style="display:none"><path id="p" d="M 0,0 L 1,1"/></g>
        <path id="q" d="M 0,0 L 1,1"/></g>)~"));
    const doc::Art* sub = byId(d, "sub");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->type, ArtType::Layer);
    EXPECT_TRUE(sub->hidden);
    EXPECT_EQ(sub->name, "Sub");
    EXPECT_EQ(d.layerOf(byId(d, "p")->id), sub->id);
    EXPECT_FALSE(d.editable(byId(d, "p")->id));
    EXPECT_TRUE(d.editable(byId(d, "q")->id));
}

TEST(CompoundPaths, SeveralSubpathsMakeOneCompoundPath) {
    auto d = load(wrap(
        R"~(<path id="ring" fill-rule="evenodd" fill="#f00" d="M 0,0 L 10,0 L 10,10 Z M 2,2 L 4,2 L 4,4 Z M 6,6 L 7,7"/>)~"));
    const doc::Art* c = byId(d, "ring");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->type, ArtType::CompoundPath);
    ASSERT_EQ(c->children.size(), 3u);
    EXPECT_TRUE(c->style.evenOdd);
    // Members in subpath order.
    EXPECT_EQ(d.find(c->children[0])->segments[0].p, (Point{0, 100}));
    EXPECT_EQ(d.find(c->children[1])->segments[0].p, (Point{2, 98}));
    EXPECT_FALSE(d.find(c->children[2])->closed);
    for (ArtId m : c->children) EXPECT_EQ(d.find(m)->type, ArtType::Path);

    // A style set on the members only is the compound path's style in the file.
    {
        auto& first = d.modify(c->children[0]);
        first.style.fill = {5, {0, 0, 1, 0}, {}};
        auto saved = svg::exportSvgText(d);
        ASSERT_TRUE(saved);
        EXPECT_EQ(byId(load(*saved), "ring")->style.fill, first.style.fill);
        first.style.fill = c->style.fill;
    }
    // A changed member is written back inside the same element.
    d.modify(c->children[1]).segments[0].p = {3, 97};
    d.modify(c->children[1]).segments[0].in = {3, 97};
    d.modify(c->children[1]).segments[0].out = {3, 97};
    auto text = svg::exportSvgText(d);
    ASSERT_TRUE(text);
    auto e = load(*text);
    const doc::Art* c2 = byId(e, "ring");
    ASSERT_EQ(c2->type, ArtType::CompoundPath);
    ASSERT_EQ(c2->children.size(), 3u);
    EXPECT_EQ(e.find(c2->children[1])->segments[0].p, (Point{3, 97}));
    EXPECT_TRUE(c2->style.evenOdd);
}

// New path data is formatted in batches on several threads after its elements are made: on
// a drawing of many batches, each element gets its own art's geometry.
TEST(Order, NewPathDataOfALargeDrawingLandsInItsOwnElement) {
    std::string body;
    for (int i = 0; i < 3000; ++i) {
        body += "<path id=\"p" + std::to_string(i) + "\" d=\"M " + std::to_string(i) + ",0";
        for (int k = 1; k < 40; ++k)
            body += " L " + std::to_string(i + k) + "," + std::to_string(k * (i % 13));
        body += " Z\"/>";
    }
    doc::Document before = load(wrap(body, "viewBox=\"0 0 4000 4000\""));
    std::map<std::string, std::vector<doc::Segment>> want;
    for (doc::ArtId id : before.walk(before.root())) {
        if (before.find(id)->type != doc::ArtType::Path) continue;
        doc::Art& a = before.modify(id);
        for (doc::Segment& s : a.segments) {
            s.p.v += 0.5;
            s.out.h += 0.25;
        }
        want[a.svgId] = a.segments;
    }
    ASSERT_EQ(want.size(), 3000u);
    auto text = svg::exportSvgText(before);
    ASSERT_TRUE(text) << text.error().message;
    doc::Document after = load(*text);
    std::size_t paths = 0;
    for (doc::ArtId id : after.walk(after.root())) {
        const doc::Art& a = *after.find(id);
        if (a.type != doc::ArtType::Path) continue;
        ++paths;
        const auto& segments = want[a.svgId];
        ASSERT_EQ(a.segments.size(), segments.size()) << a.svgId;
        for (std::size_t k = 0; k < segments.size(); ++k)
            ASSERT_TRUE(doc::are_near(a.segments[k], segments[k], 1e-3)) << a.svgId << " " << k;
    }
    EXPECT_EQ(paths, 3000u);
}

TEST(Order, ChildrenAreFrontToBackAndExportKeepsElementOrder) {
    const std::string src = wrap(
        R"~(<g id="g"><path id="a" d="M 0,0 L 1,1"/><!-- note --><text id="t">hi</text><path id="b" d="M 0,0 L 2,2"/></g>)~");
    auto d = load(src);
    const doc::Art* g = byId(d, "g");
    ASSERT_EQ(g->children.size(), 4u);
    EXPECT_EQ(d.find(g->children[0])->svgId, "b");  // last in the file = frontmost
    EXPECT_EQ(d.find(g->children[1])->svgId, "t");
    EXPECT_EQ(d.find(g->children[1])->type, ArtType::Opaque);
    EXPECT_EQ(d.find(g->children[2])->type, ArtType::Opaque);  // the comment
    EXPECT_EQ(d.find(g->children[3])->svgId, "a");
    auto text = svg::exportSvgText(d);
    ASSERT_TRUE(text);
    const auto a = text->find("\"a\""), note = text->find("note"), t = text->find("\"t\""),
               b = text->find("\"b\"");
    EXPECT_LT(a, note);
    EXPECT_LT(note, t);
    EXPECT_LT(t, b);
    // What a path element holds stays inside it, also when the path changes.
    const std::string holding =
        wrap(R"~(<path id="h" d="M 0,0 L 1,1"><title>T</title><desc id="dd">D</desc></path>)~");
    auto hd = load(holding);
    EXPECT_EQ(xmlMultiset(*svg::exportSvgText(hd)), xmlMultiset(holding));
    hd.modify(byId(hd, "h")->id).segments[1].p.h = 5;
    auto changed = svg::exportSvgText(hd);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed->find("<title>T</title><desc id=\"dd\">D</desc></path>"), std::string::npos)
        << *changed;
    // Ids stay as they were, even an id a file (wrongly) uses twice.
    const std::string twice =
        wrap(R"~(<path id="x" d="M 0,0 L 1,1"/><path id="x" d="M 0,0 L 2,2"/>)~");
    EXPECT_EQ(xmlMultiset(*svg::exportSvgText(load(twice))), xmlMultiset(twice));
}

// --- Changed and new art -----------------------------------------------------------------

TEST(Export, ChangedGeometryIsWrittenAsNewPathDataInItsOwnUserSpace) {
    auto d = load(wrap(
        R"~(<g transform="translate(10,10)"><path id="p" transform="scale(2)" class="k" sodipodi:nodetypes="cc" d="m 1,1 l 1,0"/>
        <rect id="r" x="1" y="1" width="2" height="2" style="fill:blue"/></g>)~"));
    const doc::Art* p = byId(d, "p");
    ASSERT_EQ(p->segments.size(), 2u);
    EXPECT_EQ(p->segments[1].p, (Point{14, 88}));
    auto& pm = d.modify(p->id);
    pm.segments[1].p = pm.segments[1].in = pm.segments[1].out = {16, 88};
    auto& r = d.modify(byId(d, "r")->id);
    r.segments[0].p.h += 1;
    auto text = svg::exportSvgText(d);
    ASSERT_TRUE(text);
    pugi::xml_document x;
    ASSERT_TRUE(x.load_string(text->c_str()));
    auto pe =
        x.find_node([](pugi::xml_node n) { return std::string(n.attribute("id").value()) == "p"; });
    EXPECT_STREQ(pe.attribute("d").value(), "M 1,1 C 1,1 3,1 3,1");  // in the path's own units
    EXPECT_STREQ(pe.attribute("transform").value(), "scale(2)");
    EXPECT_STREQ(pe.attribute("class").value(), "k");
    EXPECT_FALSE(pe.attribute("sodipodi:nodetypes"));  // stale once the geometry changed
    auto re =
        x.find_node([](pugi::xml_node n) { return std::string(n.attribute("id").value()) == "r"; });
    EXPECT_STREQ(re.name(), "path");
    EXPECT_FALSE(re.attribute("width"));
    EXPECT_STREQ(re.attribute("style").value(), "fill:blue");
    auto e = load(*text);
    EXPECT_EQ(byId(e, "p")->segments[1].p, (Point{16, 88}));
    EXPECT_EQ(byId(e, "r")->segments[0].p, (Point{12, 89}));
}

// Coordinates a filter computed in single precision print as the decimals the float stands
// for, also after the flip into SVG's y-down user space.
TEST(Export, SinglePrecisionCoordinatesPrintAsTheirShortestDecimals) {
    auto d = load(wrap(R"~(<path id="p" d="M 1,1 L 2,1"/>)~"));
    auto& pm = d.modify(byId(d, "p")->id);
    const Point moved{static_cast<float>(2.3), static_cast<float>(97.7)};
    pm.segments[1].p = pm.segments[1].in = pm.segments[1].out = moved;
    auto text = svg::exportSvgText(d);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(R"(d="M 1,1 C 1,1 2.3,2.3 2.3,2.3")"), std::string::npos) << *text;
}

// A coordinate that is not a finite number, wherever it is in a path, fails the export with
// a message that names the art; the same path with finite coordinates is written.
TEST(Export, APathWithACoordinateThatIsNotFiniteIsRefused) {
    const double bad[] = {std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    for (double x : bad) {
        for (int where = 0; where < 6; ++where) {
            auto d = load(wrap(R"~(<path id="p" d="M 1,1 C 2,2 3,3 4,1 C 5,5 6,6 7,1"/>)~"));
            doc::Segment& s = d.modify(byId(d, "p")->id).segments[2];
            double* coordinates[] = {&s.p.h, &s.p.v, &s.in.h, &s.in.v, &s.out.h, &s.out.v};
            *coordinates[where] = x;
            const auto text = svg::exportSvgText(d);
            ASSERT_FALSE(text) << x << " at " << where;
            EXPECT_NE(text.error().message.find("(id \"p\"): a coordinate is not a finite number"),
                      std::string::npos)
                << text.error().message;
        }
    }
    auto d = load(wrap(R"~(<path id="p" d="M 1,1 C 2,2 3,3 4,1"/>)~"));
    d.modify(byId(d, "p")->id).segments[1].p.h = 1e30;
    EXPECT_TRUE(svg::exportSvgText(d));
}

// Many sibling paths are checked on the other cores ahead of the writing: each is written by
// its own art, the untouched ones with their data and style as read, a moved one with new
// data, a recoloured one with its data as read and a new fill.
TEST(Export, ManySiblingPathsAreEachWrittenByTheirOwnArt) {
    constexpr int kPaths = 700;
    const auto data = [](int i) {
        const std::string n = std::to_string(i);
        return "M " + n + ",1 C " + n + ",5 9,9 " + n + ",7 Z";
    };
    const auto fill = [](int i) { return std::string(i % 2 ? "fill:#ff0000" : "fill:#00ff00"); };
    std::string body;
    for (int i = 0; i < kPaths; ++i) {
        body += "<path id=\"p" + std::to_string(i) + "\" style=\"" + fill(i) + "\" d=\"" + data(i) +
                "\"/>";
    }
    doc::Document d = load(wrap(body, "viewBox=\"0 0 1000 1000\""));
    const doc::Color blue{5, {0, 0, 1, 0}, {}};
    const auto moved = [](int i) { return i % 7 == 3; };
    const auto recoloured = [](int i) { return i % 11 == 5; };
    for (int i = 0; i < kPaths; ++i) {
        const doc::ArtId id = byId(d, "p" + std::to_string(i))->id;
        if (moved(i)) d.modify(id).segments[1].p.h += 0.5;
        if (recoloured(i)) d.modify(id).style.fill = blue;
    }
    auto saved = svg::exportSvgText(d);
    ASSERT_TRUE(saved);
    const std::string* text = &*saved;
    const doc::Document back = load(*text);
    for (int i = 0; i < kPaths; ++i) {
        const std::string id = "p" + std::to_string(i);
        const std::string dataAsRead = "d=\"" + data(i) + '"';
        EXPECT_EQ(text->find(dataAsRead) != std::string::npos, !moved(i)) << id;
        EXPECT_EQ(text->find(fill(i) + "\"") != std::string::npos &&
                      text->find("id=\"" + id + "\" style=\"" + fill(i)) != std::string::npos,
                  !recoloured(i))
            << id;
        const doc::Art* a = byId(back, id);
        ASSERT_NE(a, nullptr) << id;
        EXPECT_EQ(a->style.fill, recoloured(i) ? blue : byId(d, id)->style.fill) << id;
        EXPECT_NEAR(a->segments[1].p.h, byId(d, id)->segments[1].p.h, 1e-9) << id;
    }
}

// A path is written anew when any of its points changed, wherever in its data the point
// is, and its data is kept as it was read when none did (relative commands, implicit lines
// and a closing anchor on the first one included).
TEST(Export, AChangeAnywhereInAPathIsFoundAndUnchangedDataIsKept) {
    const std::string data[] = {
        "M 10,10 C 20,10 30,20 30,30 L 40,40 L 50,45",
        "m 10,10 c 10,0 20,10 20,20 l 10,10 z",
        "M 10,10 L 20,20 L 30,10 L 10,10 Z",
        "M10 10 20 20 30 10z",
        "M 10,10 C 20,10 30,20 10,10 Z",
    };
    for (const std::string& d : data) {
        const std::string file = wrap(R"(<path id="p" d=")" + d + R"("/>)");
        const std::string kept = R"(d=")" + d + '"';
        auto same = load(file);
        EXPECT_NE(svg::exportSvgText(same)->find(kept), std::string::npos) << d;
        const std::size_t n = byId(same, "p")->segments.size();
        for (std::size_t i = 0; i < n; ++i) {
            for (int which = 0; which < 3; ++which) {
                auto e = load(file);
                auto& m = e.modify(byId(e, "p")->id);
                Point& moved = which == 0   ? m.segments[i].p
                               : which == 1 ? m.segments[i].in
                                            : m.segments[i].out;
                moved.h += 0.5;
                auto text = svg::exportSvgText(e);
                ASSERT_TRUE(text);
                EXPECT_EQ(text->find(kept), std::string::npos)
                    << d << ", anchor " << i << ", " << which;
                const auto reread = load(*text);
                const doc::Art* back = byId(reread, "p");
                ASSERT_EQ(back->segments.size(), n) << d;
                for (std::size_t j = 0; j < n; ++j) {
                    EXPECT_EQ(back->segments[j].p, m.segments[j].p) << d << ", anchor " << j;
                    EXPECT_EQ(back->segments[j].in, m.segments[j].in) << d << ", anchor " << j;
                    EXPECT_EQ(back->segments[j].out, m.segments[j].out) << d << ", anchor " << j;
                }
            }
        }
    }
}

// What the importer keeps of an element's geometry as read tells unchanged elements only:
// a change that leaves every point as it was but reads the kept data another way (a move
// into another transform, a new artboard size, the closing) still writes new data, and the
// file read back holds the document's geometry.
TEST(Export, GeometryThatReadsOtherwiseNowIsWrittenAnew) {
    const std::string file = wrap(
        R"~(<g id="g" transform="translate(10,5)"/><path id="p" d="M 10,10 L 30,10 L 30,30"/>)~"
        R"~(<rect id="r" x="10%" y="10" width="50%" height="20"/>)~");
    struct Case {
        const char* change;
        const char* element;
        std::function<void(doc::Document&)> apply;
    };
    const Case cases[] = {
        {"moved into a translated group", "p",
         [](doc::Document& d) { ASSERT_EQ(d.move(byId(d, "p")->id, byId(d, "g")->id, 0), 0); }},
        {"closed", "p", [](doc::Document& d) { d.modify(byId(d, "p")->id).closed = true; }},
        {"artboard taller", "p", [](doc::Document& d) { d.height = 150; }},
        {"artboard wider (sizes in %)", "r", [](doc::Document& d) { d.width = 200; }},
    };
    for (const Case& c : cases) {
        auto d = load(file);
        c.apply(d);
        auto text = svg::exportSvgText(d);
        ASSERT_TRUE(text) << c.change;
        const auto back = load(*text);
        const doc::Art* now = byId(d, c.element);
        const doc::Art* reread = byId(back, c.element);
        ASSERT_TRUE(reread) << c.change << ": " << *text;
        EXPECT_EQ(reread->closed, now->closed) << c.change;
        ASSERT_EQ(reread->segments.size(), now->segments.size()) << c.change;
        for (std::size_t i = 0; i < now->segments.size(); ++i)
            EXPECT_TRUE(near(reread->segments[i].p, now->segments[i].p))
                << c.change << ", anchor " << i << ": " << *text;
    }
}

// Handles SVG path data has no place for (an open path's outer handles) are kept beside it.
TEST(Export, OuterHandlesOfOpenPathsAreKept) {
    auto d = load(wrap(R"~(<path id="p" transform="scale(2)" d="M 0,0 L 5,0 M 1,1 L 2,2 Z"/>)~"));
    const doc::Art* c = byId(d, "p");
    ASSERT_EQ(c->type, ArtType::CompoundPath);
    auto& open = d.modify(c->children[0]);
    open.segments.front().in = {-3, 100};
    open.segments.back().out = {13, 97};
    auto text = svg::exportSvgText(d);
    ASSERT_TRUE(text);
    auto e = load(*text);
    const doc::Art* m = e.find(byId(e, "p")->children[0]);
    EXPECT_EQ(m->segments.front().in, (Point{-3, 100}));
    EXPECT_EQ(m->segments.back().out, (Point{13, 97}));
    // Saved again without changes: the same file.
    EXPECT_EQ(*svg::exportSvgText(e), *text);
    // A record that no longer fits the path data is ignored.
    auto stale = load(wrap(R"~(<path id="q" data-qv-ends="1 1 2 2;-" d="M 0,0 L 5,0"/>)~"));
    EXPECT_EQ(byId(stale, "q")->segments.front().in, (Point{0, 100}));
    // Changed geometry replaces the record it was read with: handles moved back onto their
    // anchors leave none, moved elsewhere leave one new record, never the old one beside it.
    for (const Point handle : {Point{0, 100}, Point{7, 50}}) {
        auto f = load(*text);
        auto& path = f.modify(f.find(byId(f, "p")->children[0])->id);
        path.segments.front().in = handle;
        path.segments.back().out = path.segments.back().p;
        auto out = svg::exportSvgText(f);
        ASSERT_TRUE(out);
        const bool moved = handle.h != 0;
        const auto first = out->find("data-qv-ends");
        EXPECT_EQ(first != std::string::npos, moved);
        if (first != std::string::npos) {
            EXPECT_EQ(out->find("data-qv-ends", first + 1), std::string::npos);
        }
        auto g = load(*out);
        const doc::Art* back = g.find(byId(g, "p")->children[0]);
        EXPECT_EQ(back->segments.front().in, handle);
        EXPECT_EQ(back->segments.back().out, back->segments.back().p);
    }
}

TEST(Export, NewAndDuplicatedArtGetFreshUniqueIds) {
    auto d = load(wrap(
        R"~(<g id="L" inkscape:groupmode="layer"><path id="qv-path-1" d="M 0,0 L 1,1"/></g>)~"));
    const ArtId layer = byId(d, "L")->id;
    const ArtId orig = byId(d, "qv-path-1")->id;
    ASSERT_NE(d.duplicate(orig, layer, 0), doc::kNoArt);
    const ArtId fresh = d.create(ArtType::Path, layer, 0);
    {
        auto& f = d.modify(fresh);
        f.segments = {{{5, 5}, {5, 5}, {5, 5}, true}, {{6, 6}, {6, 6}, {6, 6}, true}};
        f.style.fill = {5, {1, 0, 0, 0}, {}};
    }
    auto text = svg::exportSvgText(d);
    ASSERT_TRUE(text);
    auto e = load(*text);
    std::set<std::string> ids;
    for (const doc::Art* p : arts(e, ArtType::Path)) {
        EXPECT_FALSE(p->svgId.empty());
        EXPECT_TRUE(ids.insert(p->svgId).second) << "duplicate id " << p->svgId;
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_TRUE(ids.count("qv-path-1"));
    // The new path paints what the document says.
    for (const doc::Art* p : arts(e, ArtType::Path)) {
        if (p->segments[0].p == Point{5, 5}) {
            EXPECT_EQ(p->style.fill, (doc::Color{5, {1, 0, 0, 0}, {}}));
        }
    }
}

TEST(Export, ANewDocumentSavesAsACompleteDrawing) {
    doc::Document d;
    d.width = 200;
    d.height = 100;
    const ArtId layer = d.create(ArtType::Layer, d.root(), 0);
    d.modify(layer).name = "Layer 1";
    const ArtId group = d.create(ArtType::Group, layer, 0);
    const ArtId path = d.create(ArtType::Path, group, 0);
    {
        auto& p = d.modify(path);
        p.segments = {{{10, 10}, {10, 10}, {20, 0}, false}, {{50, 10}, {40, 0}, {50, 10}, false}};
        p.closed = true;
        p.style.fillPaint = false;
        p.style.strokePaint = true;
        p.style.stroke = {1, {0, 0.5, 1, 0}, {}};
        p.style.strokeWidth = 2;
    }
    TempDir tmp;
    ASSERT_TRUE(svg::exportSvg(d, tmp / "new.svg"));
    auto e = svg::importSvg(tmp / "new.svg");
    ASSERT_TRUE(e) << e.error().message;
    EXPECT_EQ(e->width, 200);
    EXPECT_EQ(e->height, 100);
    auto layers = arts(*e, ArtType::Layer);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0]->name, "Layer 1");
    auto paths = arts(*e, ArtType::Path);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_TRUE(nearGeometry({{paths[0]->segments, paths[0]->closed}},
                             {{d.find(path)->segments, true}}, 1e-9));
    EXPECT_FALSE(paths[0]->style.fillPaint);
    EXPECT_EQ(paths[0]->style.stroke, d.find(path)->style.stroke);
    EXPECT_EQ(paths[0]->style.strokeWidth, 2);
    EXPECT_TRUE(svg::renderPng(tmp / "new.svg", tmp / "new.png"));
}

TEST(Export, NewArtTakesThePrefixOfAPrefixedDrawing) {
    auto d = load(
        R"~(<svg:svg xmlns:svg="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><svg:path id="p" d="M 0,0 L 1,1"/></svg:svg>)~");
    const doc::Art* p = byId(d, "p");
    ASSERT_TRUE(p);
    const ArtId fresh = d.create(ArtType::Path, p->parent, 0);
    d.modify(fresh).segments = {{{5, 5}, {5, 5}, {5, 5}, true}, {{6, 6}, {6, 6}, {6, 6}, true}};
    auto text = svg::exportSvgText(d);
    ASSERT_TRUE(text);
    auto e = load(*text);
    EXPECT_EQ(arts(e, ArtType::Path).size(), 2u) << *text;
    EXPECT_NE(text->find("<svg:path id=\"qv-path-1\""), std::string::npos) << *text;
}

TEST(Export, EnvelopesAndSymbolsAreRestored) {
    auto d = load(wrap(
        R"~(<g id="L" inkscape:groupmode="layer"><path id="a" d="M 0,0 L 1,1"/><path id="b" d="M 5,5 L 6,6"/><path id="shape" d="M 0,0 L 9,0 L 9,9 Z"/></g>)~"));
    const ArtId a = byId(d, "a")->id, b = byId(d, "b")->id, shape = byId(d, "shape")->id;
    doc::Warp w;
    w.fidelity = 70;
    w.flags = 3;
    ArtId env = doc::kNoArt;
    const ArtId arr[] = {a, b};
    ASSERT_EQ(d.makeEnvelope(arr, shape, w, env), 0);
    auto& ew = d.modify(env).warp;
    ew.style = 7;
    ew.bend = 0.5;
    ew.horizontal = -0.25;
    ew.vertical = 1;
    ew.rotate90 = true;
    d.addSymbol(d.copyAsSymbol(b, "Sym"));
    auto text = svg::exportSvgText(d);
    ASSERT_TRUE(text) << text.error().message;
    auto e = load(*text);
    auto envs = arts(e, ArtType::Envelope);
    ASSERT_EQ(envs.size(), 1u);
    EXPECT_EQ(envs[0]->warp, d.find(env)->warp);
    ASSERT_EQ(envs[0]->children.size(), 3u);
    EXPECT_EQ(e.find(envs[0]->children[0])->svgId, "shape");
    EXPECT_EQ(e.find(envs[0]->children[1])->svgId, "a");
    EXPECT_EQ(e.find(envs[0]->children[2])->svgId, "b");
    ASSERT_EQ(e.symbols.size(), 1u);
    EXPECT_EQ(e.symbols[0].name, "Sym");
    ASSERT_EQ(e.symbols[0].art.size(), 1u);
    EXPECT_EQ(e.symbols[0].art[0].segments, d.find(b)->segments);
    // Out-of-range records are brought into range.
    auto odd = load(wrap(
        R"~(<g data-qv-envelope="1" data-qv-warp-style="99" data-qv-warp-bend="-7" data-qv-envelope-fidelity="1e300"><path d="M 0,0 L 1,1"/></g>)~"));
    auto oddEnv = arts(odd, ArtType::Envelope);
    ASSERT_EQ(oddEnv.size(), 1u);
    EXPECT_EQ(oddEnv[0]->warp.style, 15);
    EXPECT_EQ(oddEnv[0]->warp.bend, -1);
    EXPECT_EQ(oddEnv[0]->warp.fidelity, 100);
    // Saving the restored document again gives the same file.
    auto again = svg::exportSvgText(e);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *text);
}

// Path data that makes up most of a file is kept as a view into the text the file was read
// into, which the document keeps alive; in a file of mostly other content each path keeps a
// copy of its data, so that the text can go. Either way, the data of an unchanged path is
// written back as it was read, in its place among the attributes: from copies of the document
// that outlive the one read, after a change of style, and after a change undone; changed
// geometry is written anew. Envelopes and symbols made of such paths save again unchanged.
TEST(Export, PathDataKeptFromTheFileIsWrittenBackInItsPlace) {
    TempDir tmp;
    const auto data = [](int i) {
        const std::string n = std::to_string(10 + i);
        return "M " + n + ",10 C 20," + n + " 30,20 30.5," + n + " C 30,40 20,40.25 " + n +
               ",30 C 5,25 5.125,15 " + n + ",12.75 Z";
    };
    const auto element = [&](int i, const std::string& fill) {
        return "id=\"p" + std::to_string(i) + "\" d=\"" + data(i) + "\" style=\"fill:" + fill;
    };
    constexpr int kPaths = 60;
    struct Case {
        const char* what;
        std::string filler;  // other content before the paths
        bool fromFile;
        bool byView;  // the text is kept for the path data
    };
    const Case cases[] = {
        {"mostly path data, from text", "", false, true},
        {"mostly path data, from a file", "", true, true},
        {"mostly a description, from text", "<desc>" + std::string(20000, 'x') + "</desc>", false,
         false},
        {"mostly a description, from a file", "<desc>" + std::string(20000, 'x') + "</desc>", true,
         false},
    };
    for (const Case& c : cases) {
        std::string body = c.filler;
        for (int i = 0; i < kPaths; ++i) body += "<path " + element(i, "#00ff00") + "\"/>";
        const std::string file = wrap(body, "viewBox=\"0 0 1000 1000\"");
        std::optional<doc::Document> kept;
        {
            std::optional<doc::Document> read;
            if (c.fromFile) {
                { std::ofstream(tmp / "in.svg", std::ios::binary) << file; }
                auto r = svg::importSvg(tmp / "in.svg");
                ASSERT_TRUE(r) << r.error().message;
                read = std::move(*r);
                fs::remove(tmp / "in.svg");
            } else {
                read = load(file);
            }
            EXPECT_EQ(byId(*read, "p0")->svgPathData.held(), c.byView) << c.what;
            kept = *read;
        }
        doc::Document& d = *kept;
        auto saved = svg::exportSvgText(d);
        ASSERT_TRUE(saved) << c.what;
        for (int i = 0; i < kPaths; ++i)
            EXPECT_NE(saved->find(element(i, "#00ff00")), std::string::npos) << c.what << ", " << i;

        d.begin();
        d.modify(byId(d, "p1")->id).style.fill = doc::Color{5, {0, 0, 1, 0}, {}};
        d.modify(byId(d, "p2")->id).segments[1].p.h += 0.5;
        d.commit();
        auto changed = svg::exportSvgText(d);
        ASSERT_TRUE(changed) << c.what;
        EXPECT_NE(changed->find(element(1, "#0000ff")), std::string::npos) << c.what;
        EXPECT_EQ(changed->find(data(2)), std::string::npos) << c.what;
        EXPECT_NE(changed->find("id=\"p2\" d=\"M "), std::string::npos) << c.what;
        const auto reread = load(*changed);
        EXPECT_EQ(byId(reread, "p2")->segments, byId(d, "p2")->segments) << c.what;
        ASSERT_TRUE(d.undo());
        EXPECT_EQ(*svg::exportSvgText(d), *saved) << c.what;

        const ArtId arr[] = {byId(d, "p3")->id, byId(d, "p4")->id};
        ArtId env = doc::kNoArt;
        doc::Warp w;
        w.style = 7;
        w.bend = 0.5;
        ASSERT_EQ(d.makeEnvelope(arr, byId(d, "p5")->id, w, env), 0) << c.what;
        d.addSymbol(d.copyAsSymbol(byId(d, "p6")->id, "Sym"));
        auto withEnvelope = svg::exportSvgText(d);
        ASSERT_TRUE(withEnvelope) << c.what;
        auto again = svg::exportSvgText(load(*withEnvelope));
        ASSERT_TRUE(again) << c.what;
        EXPECT_EQ(*again, *withEnvelope) << c.what;
    }
}

// --- Real-world files --------------------------------------------------------------------

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, RoundTripKeepsEveryCoordinateAndEveryElement) {
    const fs::path file = kData / "corpus" / GetParam();
    const std::string original = readFile(file);
    auto first = svg::importSvg(file);
    ASSERT_TRUE(first) << first.error().message;
    const auto geometry1 = geometry(*first);

    // Plain export: every element and attribute comes back, the geometry is the same.
    auto text = svg::exportSvgText(*first);
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(xmlMultiset(*text), xmlMultiset(original));
    auto second = svg::importSvgText(*text, "second");
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_TRUE(nearGeometry(geometry(*second), geometry1, 0));
    EXPECT_EQ(second->width, first->width);
    EXPECT_EQ(second->height, first->height);

    // Every path rewritten as new path data: the same coordinates to the printed precision,
    // and a second save is identical to the first.
    auto rewritten = svg::exportSvgText(*first, {.rewriteAllPaths = true});
    ASSERT_TRUE(rewritten) << rewritten.error().message;
    auto third = svg::importSvgText(*rewritten, "rewritten");
    ASSERT_TRUE(third) << third.error().message;
    const double tol = svg::printedPrecision(*first) * std::max({1.0, first->width, first->height});
    EXPECT_TRUE(nearGeometry(geometry(*third), geometry1, tol));
    auto again = svg::exportSvgText(*third, {.rewriteAllPaths = true});
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *rewritten);

    // Every path moved: the new coordinates come back, under whatever transforms the
    // groups and the paths have.
    auto moved = std::move(first.value());
    for (ArtId id : moved.walk(moved.root())) {
        if (moved.find(id)->type != ArtType::Path) continue;
        for (auto& s : moved.modify(id).segments) {
            for (Point* p : {&s.p, &s.in, &s.out}) *p = {p->h + 1, p->v + 0.5};
        }
    }
    auto movedText = svg::exportSvgText(moved);
    ASSERT_TRUE(movedText) << movedText.error().message;
    auto fourth = svg::importSvgText(*movedText, "moved");
    ASSERT_TRUE(fourth) << fourth.error().message;
    EXPECT_TRUE(nearGeometry(geometry(*fourth), geometry(moved), 100 * tol));
}

// Pixels of an SVG text rendered through the preview path; empty on failure.
std::vector<unsigned char> pixels(const std::string& text, const TempDir& tmp,
                                  const std::string& stem) {
    const fs::path svgFile = tmp / (stem + ".svg"), pngFile = tmp / (stem + ".png");
    std::ofstream(svgFile, std::ios::binary) << text;
    auto r = svg::renderPng(svgFile, pngFile);
    if (!r) {
        ADD_FAILURE() << r.error().message;
        return {};
    }
    cairo_surface_t* s = cairo_image_surface_create_from_png(pngFile.c_str());
    std::vector<unsigned char> out;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const unsigned char* data = cairo_image_surface_get_data(s);
        out.assign(data,
                   data + cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s));
    }
    cairo_surface_destroy(s);
    return out;
}

// The saved file looks as the original does: the same pixels when nothing changed; when
// every path was rewritten (arcs as cubics split elsewhere than the renderer splits them),
// edges move by less than the renderer's flattening tolerance of a tenth of a pixel.
TEST_P(Corpus, SavedFileRendersAsTheOriginal) {
    TempDir tmp;
    const std::string original = readFile(kData / "corpus" / GetParam());
    auto d = svg::importSvgText(original, GetParam());
    ASSERT_TRUE(d) << d.error().message;
    const auto before = pixels(original, tmp, "original");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(pixels(*svg::exportSvgText(*d), tmp, "plain"), before);
    const auto rewritten =
        pixels(*svg::exportSvgText(*d, {.rewriteAllPaths = true}), tmp, "rewritten");
    ASSERT_EQ(rewritten.size(), before.size());
    int worst = 0;
    double total = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const int diff = std::abs(before[i] - rewritten[i]);
        worst = std::max(worst, diff);
        total += diff;
    }
    EXPECT_LE(worst, 40);
    EXPECT_LE(total / static_cast<double>(before.size()), 0.5);
}

std::vector<std::string> corpusFiles() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(kData / "corpus")) {
        if (e.path().extension() == ".svg") {
            out.push_back(fs::relative(e.path(), kData / "corpus").string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(corpusFiles()), [](const auto& info) {
    std::string n = info.param;
    for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return n;
});

TEST(Corpus, CorpusIsPresent) {
    EXPECT_GE(corpusFiles().size(), 15u);
}

// --- Bad input ---------------------------------------------------------------------------

// --- Warped envelopes --------------------------------------------------------------------

// A rect (with a transform and a class rule) and a compound path in one envelope whose shape
// is a third path: a warp is drawn as plain paths without ids, mapped from the art as the
// file holds it; reopening gives the live envelope back and saving again the same bytes.
// Envelopes without a warp to show keep their art as it is.
TEST(WarpedEnvelopes, DrawTheWarpAndReopenLive) {
    struct Row {
        int style;
        double bend, horizontal, vertical;
        bool rotate, drawn;
    };
    const std::vector<Row> rows{
        {0, 0.5, 0, 0, false, false},     {4, 0, 0, 0, false, false},
        {1, 0.5, 0, 0, false, true},      {2, -0.5, 0.2, 0, true, true},
        {3, 0.5, 0, -0.3, false, true},   {4, 0.5, 0, 0, true, true},
        {5, -0.5, 0, 0, false, true},     {6, 0.5, 0, 0, false, true},
        {7, 0.5, 0, 0, true, true},       {8, 0.5, 0, 0, false, true},
        {9, -0.5, 0, 0, false, true},     {10, 0.5, 0, 0, false, true},
        {11, 0.5, 0, 0, false, true},     {12, 0.5, 0, 0, false, true},
        {13, -0.5, 0, 0, false, true},    {14, 0.5, 0, 0, false, true},
        {15, 0.5, 0.4, 0.4, false, true},
    };
    TempDir tmp;
    std::vector<unsigned char> unwarped;
    for (const Row& row : rows) {
        SCOPED_TRACE("style " + std::to_string(row.style));
        auto d = load(wrap(
            R"~(<style>.k { stroke: #0000ff; stroke-width: 2 }</style>)~"
            R"~(<g id="L" inkscape:groupmode="layer">)~"
            R"~(<rect id="r" class="k" transform="translate(5,0)" x="10" y="20" width="50" height="30" style="fill:#123456;opacity:0.7"/>)~"
            R"~(<path id="c" d="M 20,60 L 80,60 L 80,90 L 20,90 Z M 30,70 L 70,70 L 70,80 L 30,80 Z" fill-rule="evenodd" fill="#ff0000"/>)~"
            R"~(<text id="t" x="40" y="50">A<tspan id="ts">b</tspan></text>)~"
            R"~(<path id="shape" d="M 10,10 L 90,10 L 90,95 L 10,95 Z"/></g>)~"));
        const ArtId rect = byId(d, "r")->id, compound = byId(d, "c")->id;
        const ArtId label = byId(d, "t")->id;
        const ArtId shape = byId(d, "shape")->id;
        ArtId env = doc::kNoArt;
        const ArtId held[] = {rect, compound, label};
        ASSERT_EQ(d.makeEnvelope(held, shape, doc::Warp{}, env), 0);
        doc::Warp& w = d.modify(env).warp;
        w.style = row.style;
        w.bend = row.bend;
        w.horizontal = row.horizontal;
        w.vertical = row.vertical;
        w.rotate90 = row.rotate;
        const std::vector<Subpath> original = geometry(d);
        auto text = svg::exportSvgText(d);
        ASSERT_TRUE(text) << text.error().message;
        EXPECT_EQ(text->find("envelope-warped") != std::string::npos, row.drawn);

        // The view: the paths that came without ids, read as plain art.
        std::string plain = *text;
        for (const char* role : {"data-qv-envelope=\"1\"", "data-qv-role=\"envelope-warped\""}) {
            if (auto at = plain.find(role); at != std::string::npos)
                plain.replace(at, std::string(role).size(), "data-x=\"1\"");
        }
        const auto viewDoc = load(plain);
        std::vector<const doc::Art*> view;
        for (ArtType t : {ArtType::Path, ArtType::CompoundPath}) {
            for (const doc::Art* a : arts(viewDoc, t)) {
                if (a->svgId.empty() && viewDoc.find(a->parent)->type != ArtType::CompoundPath)
                    view.push_back(a);
            }
        }
        ASSERT_EQ(view.size(), row.drawn ? 2u : 0u);
        if (row.drawn) {
            const warp::Warp warp(w, *d.bounds(shape));
            std::size_t in = 0, out = 0;
            for (const doc::Art* a : view) {
                const bool isCompound = a->type == ArtType::CompoundPath;
                const doc::Art& source = *d.find(isCompound ? compound : rect);
                std::vector<const doc::Art*> got, want;
                if (isCompound) {
                    for (ArtId m : a->children) got.push_back(viewDoc.find(m));
                    for (ArtId m : source.children) want.push_back(d.find(m));
                } else {
                    got.push_back(a);
                    want.push_back(&source);
                }
                ASSERT_EQ(got.size(), want.size());
                // (Written, like all new geometry, at the single precision the plug-ins see.)
                for (std::size_t i = 0; i < got.size(); ++i) {
                    const auto mapped = warp::warpPath(warp, want[i]->segments, want[i]->closed);
                    EXPECT_TRUE(nearGeometry({{got[i]->segments, got[i]->closed}},
                                             {{mapped, want[i]->closed}}, 1e-4));
                    in += want[i]->segments.size();
                    out += mapped.size();
                }
                // Painted as the art: fill, the class's stroke, opacity, fill rule.
                EXPECT_EQ(a->style, source.style);
                EXPECT_EQ(a->opacity, source.opacity);
            }
            EXPECT_LE(out, 6 * in);
        }

        // Reopened: the live envelope, its art as it was; saved again: the same bytes.
        auto e = load(*text);
        auto envs = arts(e, ArtType::Envelope);
        ASSERT_EQ(envs.size(), 1u);
        EXPECT_EQ(envs[0]->warp, w);
        ASSERT_EQ(envs[0]->children.size(), 4u);
        EXPECT_EQ(e.find(envs[0]->children[0])->svgId, "shape");
        EXPECT_EQ(e.find(envs[0]->children[1])->svgId, "r");
        EXPECT_EQ(e.find(envs[0]->children[2])->svgId, "c");
        EXPECT_EQ(e.find(envs[0]->children[3])->svgId, "t");
        EXPECT_TRUE(nearGeometry(geometry(e), original, 1e-9));
        // Text cannot be warped: the view draws it as it is, without its ids, which stay
        // unique in the file.
        auto count = [&](const std::string& what) {
            std::size_t n = 0;
            for (auto at = text->find(what); at != std::string::npos; at = text->find(what, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count("<text"), row.drawn ? 2u : 1u);
        EXPECT_EQ(count("id=\"t\""), 1u);
        EXPECT_EQ(count("id=\"ts\""), 1u);
        auto again = svg::exportSvgText(e);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *text);

        // The preview shows it: the warped drawing's pixels differ from the unwarped one's.
        const auto px = pixels(*text, tmp, "style" + std::to_string(row.style));
        ASSERT_FALSE(px.empty());
        if (row.style == 0) unwarped = px;
        if (row.drawn) {
            EXPECT_NE(px, unwarped);
        }
    }
}

TEST(BadInput, EachErrorNamesTheFileAndTheElementAndWritesNothing) {
    TempDir tmp;
    std::string many = "M 0,0";
    for (int i = 1; i <= 32767; ++i) many += " L " + std::to_string(i) + ",0";
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<g>";
    for (int i = 0; i < 100000; ++i) deep += "</g>";
    const struct {
        const char* name;
        std::string text;
        const char* element;  // expected in the message ("" when the file as a whole)
        const char* what;
    } cases[] = {
        {"notxml.svg", "<svg><path></svg>", "", "XML"},
        {"notsvg.svg", "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>", "<html>", "not an SVG"},
        {"foreign.svg", "<svg xmlns=\"urn:other\"/>", "<svg>", "not an SVG"},
        {"anchors.svg", wrap("<path id=\"big\" d=\"" + many + "\"/>"), "<path id=\"big\">",
         "32767"},
        {"unit.svg", wrap("", "width=\"10em\" height=\"10em\""), "<svg>", "unit 'em'"},
        {"percent.svg", wrap("", "width=\"100%\" height=\"50\""), "<svg>", "unit '%'"},
        {"rectunit.svg", wrap("<rect id=\"r\" width=\"3ex\" height=\"1\"/>"), "<rect id=\"r\">",
         "unit 'ex'"},
        {"pathdata.svg", wrap("<g><path id=\"p\" d=\"M 0,0 L 1\"/></g>"), "<path id=\"p\">",
         "malformed path data"},
        {"transform.svg", wrap("<g transform=\"rotate(\"><path d=\"M 0,0 L 1,1\"/></g>"), "<g>",
         "transform"},
        {"viewbox.svg", wrap("", "viewBox=\"0 0 -1 5\""), "<svg>", "viewBox"},
        {"deep.svg", wrap(deep), "<g>", "nested deeper"},
        {"huge.svg",
         wrap("<g transform=\"scale(1e300)\"><path id=\"h\" d=\"M 1e300,0 L 1,1\"/></g>"),
         "<path id=\"h\">", "out of range: inf after the transform matrix(1e+300 0 0 1e+300 0 0)"},
        {"far.svg", wrap("<path id=\"f\" d=\"M 1e39,0 L 1,1\"/>"), "<path id=\"f\">",
         "out of range: 1e+39 with no transform"},
    };
    for (const auto& c : cases) {
        const fs::path in = tmp / c.name;
        std::ofstream(in) << c.text;
        auto r = svg::importSvg(in);
        ASSERT_FALSE(r) << c.name;
        const std::string& m = r.error().message;
        EXPECT_EQ(m.find('\n'), std::string::npos) << m;
        EXPECT_NE(m.find(in.string()), std::string::npos) << m;
        EXPECT_NE(m.find(c.element), std::string::npos) << m;
        EXPECT_NE(m.find(c.what), std::string::npos) << m;
        EXPECT_EQ(readFile(in), c.text);  // the input is untouched
    }
    auto missing = svg::importSvg(tmp / "missing.svg");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("missing.svg"), std::string::npos);
    auto dir = svg::importSvg(tmp / ".");
    EXPECT_FALSE(dir);
    // A path of exactly 32767 anchors is fine.
    std::string fits = "M 0,0";
    for (int i = 1; i < 32767; ++i) fits += " L " + std::to_string(i) + ",0";
    EXPECT_TRUE(svg::importSvgText(wrap("<path d=\"" + fits + "\"/>"), "fits.svg"));
}

// The line an error names is the file's own, also after values that span lines (which the
// parser rewrites as it reads) and after CR LF line ends.
TEST(BadInput, ErrorsNameTheLineOfTheFileAsWritten) {
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\">";
    const struct {
        std::string text;
        const char* where;
    } cases[] = {
        {head + "\n<path d=\"M 0 0\nL 1 1\r\nL 2 2\"/>\n<g>\n</svg>\n",
         "doc.svg:6: not a well-formed"},
        {head + "\r\n<path d=\"M 0 0\nL 1 1\" class=\"a\nb\"/>\n\n<path id=\"bad\" d=\"M 0 0 "
                "Q\"/></svg>",
         "doc.svg:6: <path id=\"bad\">"},
        {"\n\n" + head + "<path d=\"M 0 0 L\"/></svg>", "doc.svg:3: <path>"},
        // A well-formed number too large for a double: its own line and column.
        {head + "\n<path id=\"n\" d=\"M 0 0\n  L 1e400 2\"/></svg>",
         "doc.svg:2: <path id=\"n\">: malformed path data: number out of range at line 3, "
         "column 5"},
    };
    for (const auto& c : cases) {
        auto r = svg::importSvgText(c.text, "doc.svg");
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().message.rfind(c.where, 0), 0u) << r.error().message;
    }
}

TEST(BadInput, AFailedSaveLeavesNoFileAndKeepsTheOldOne) {
    TempDir tmp;
    auto d = load(wrap(R"~(<path id="p" d="M 0,0 L 1,1"/>)~"));
    const fs::path out = tmp / "out.svg";
    std::ofstream(out) << "old";
    d.modify(byId(d, "p")->id).segments[0].p.h = std::nan("");
    auto r = svg::exportSvg(d, out);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("out.svg"), std::string::npos) << r.error().message;
    EXPECT_EQ(readFile(out), "old");
    EXPECT_EQ(tmp.count(), 1u);  // no temporary file left
    auto r2 = svg::exportSvg(d, tmp / "no-such-dir" / "x.svg");
    EXPECT_FALSE(r2);
}

// --- Files and previews ------------------------------------------------------------------

TEST(Files, ExampleSavesAndRendersToPng) {
    TempDir tmp;
    const fs::path example = fs::path(QV_EXAMPLES_DIR) / "shapes.svg";
    const std::string before = readFile(example);
    auto d = svg::importSvg(example);
    ASSERT_TRUE(d) << d.error().message;
    EXPECT_EQ(arts(*d, ArtType::Layer).size(), 2u);  // the background and the layer
    EXPECT_EQ(arts(*d, ArtType::CompoundPath).size(), 1u);
    const fs::path out = tmp / "shapes.svg", png = tmp / "shapes.png";
    ASSERT_TRUE(svg::exportSvg(*d, out));
    EXPECT_EQ(readFile(example), before);
    EXPECT_EQ(xmlMultiset(readFile(out)), xmlMultiset(before));
    auto r = svg::renderPng(out, png);
    ASSERT_TRUE(r) << r.error().message;
    const std::string bytes = readFile(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    EXPECT_EQ(be32(16), 400u);  // IHDR width, height
    EXPECT_EQ(be32(20), 300u);
    EXPECT_EQ(tmp.count(), 2u);

    std::ofstream(tmp / "bad.svg") << "not svg at all";
    auto bad = svg::renderPng(tmp / "bad.svg", tmp / "bad.png");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().message.find("bad.svg"), std::string::npos);
    EXPECT_FALSE(fs::exists(tmp / "bad.png"));
}

TEST(Files, DoctypeEntitiesAndOtherEncodingsAreRead) {
    const std::string latin1 =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n"
        "  <!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n  <!ENTITY st0 \"fill:#FF0000;\">\n]>\n"
        "<svg xmlns=\"&ns_svg;\" viewBox=\"0 0 20 20\"><path id=\"p\" style=\"&st0;\" "
        "d=\"M0,0 L10,10\"/><text>caf\xe9</text></svg>\n";
    auto d = svg::importSvgText(latin1, "latin1.svg");
    ASSERT_TRUE(d) << d.error().message;
    EXPECT_EQ(byId(*d, "p")->style.fill, (doc::Color{5, {1, 0, 0, 0}, {}}));
    auto text = svg::exportSvgText(*d);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("encoding=\"UTF-8\""), std::string::npos);
    EXPECT_NE(text->find("xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    EXPECT_NE(text->find("caf\xc3\xa9"), std::string::npos);  // UTF-8 now
    EXPECT_TRUE(svg::importSvgText(*text, "again.svg"));
}

// Kept content moved under another transform is written so that it stays where it was.
TEST(Files, MovedOpaqueArtKeepsItsPlace) {
    auto d = load(wrap(
        R"~(<g id="g" transform="translate(10,0)"><path d="M 0,0 L 1,1"/></g><text id="t" x="5" y="5">hi</text>)~"));
    const ArtId t = byId(d, "t")->id, g = byId(d, "g")->id;
    ASSERT_EQ(d.move(t, g, 0), 0);
    auto text = svg::exportSvgText(d);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("<text id=\"t\" x=\"5\" y=\"5\" transform=\"matrix(1,0,0,1,-10,0)\">"),
              std::string::npos)
        << *text;
}

TEST(Files, SizeComesFromTheViewBoxElseWidthAndHeight) {
    auto a = load(
        wrap("<path id=\"p\" d=\"M 10,20 L 30,40\"/>", "viewBox=\"5 10 200 100\" width=\"1in\""));
    EXPECT_EQ(a.width, 200);
    EXPECT_EQ(a.height, 100);
    EXPECT_EQ(byId(a, "p")->segments[0].p, (Point{5, 90}));  // h = x − 5, v = 10 + 100 − y
    auto b = load(wrap("", "width=\"72pt\" height=\"2in\""));
    EXPECT_DOUBLE_EQ(b.width, 96);  // user units (CSS pixels)
    EXPECT_DOUBLE_EQ(b.height, 192);
    auto c = load(wrap("", "width=\"25.4mm\" height=\"300\""));
    EXPECT_DOUBLE_EQ(c.width, 96);
    EXPECT_EQ(c.height, 300);
}
