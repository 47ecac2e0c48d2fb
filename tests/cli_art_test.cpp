// qvhost end to end, on what a real host does with art: an unpainted fill or stroke keeps a
// colour, hidden art is never selected, paints kept by reference reach new art, art left
// without segments is not written, and a drawing larger than the dialog's fields reach runs
// the filters' own defaults again.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "host/svg/svg.h"
#include "selection.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace qv;

namespace {

using testsupport::describe;
using testsupport::Outcome;
using testsupport::slurp;

const char* const kFilters[] = {"angulon", "puffora", "wedgery", "fissura"};

fs::path scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::path(::testing::TempDir()) / ("qvhost_art_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

Outcome qvhost(const std::vector<std::string>& args) {
    std::vector<std::string> all = {QV_QVHOST};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::runProgram(all, scratch());
}

fs::path write(const std::string& name, const std::string& body, double width = 200,
               double height = 200) {
    const fs::path file = scratch() / name;
    std::ofstream(file) << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << width
                        << R"(" height=")" << height << R"(">)" << body << "</svg>";
    return file;
}

doc::Document load(const fs::path& file) {
    auto result = svg::importSvg(file);
    if (!result) throw std::runtime_error(result.error().message);
    return std::move(result.value());
}

doc::Document parse(const std::string& body) {
    auto result = svg::importSvgText(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">)" + body + "</svg>",
        "test.svg");
    if (!result) throw std::runtime_error(result.error().message);
    return std::move(result.value());
}

const doc::Art* bySvgId(const doc::Document& d, const std::string& id) {
    for (doc::ArtId a : d.walk(d.root()))
        if (d.find(a)->svgId == id) return d.find(a);
    return nullptr;
}

std::vector<const doc::Art*> pathsOf(const doc::Document& d) {
    std::vector<const doc::Art*> out;
    for (doc::ArtId a : d.walk(d.root()))
        if (d.find(a)->type == doc::ArtType::Path) out.push_back(d.find(a));
    return out;
}

const doc::Color kBlack{5, {0, 0, 0, 0}, {}};

// --- Unpainted paints ---------------------------------------------------------------------

// "none", a missing stroke and an inherited "none" are the paint flag alone: the colour
// stays black in RGB, which a filter that turns the paint on then draws with.
TEST(CliArt, AnUnpaintedFillOrStrokeIsTheFlagWithBlackInRgb) {
    const doc::Document d =
        parse(R"(<path id="filled" d="M0 0H10V10Z" fill="#ff0000"/>)"
              R"(<path id="bare" d="M0 0H10V10Z" fill="none" stroke="none"/>)"
              R"(<g fill="none" stroke="none"><path id="inherits" d="M0 0H10V10Z"/></g>)");
    const doc::Art& filled = *bySvgId(d, "filled");
    EXPECT_TRUE(filled.style.fillPaint);
    EXPECT_FALSE(filled.style.strokePaint);
    EXPECT_EQ(filled.style.stroke, kBlack);
    for (const char* id : {"bare", "inherits"}) {
        const doc::Art& a = *bySvgId(d, id);
        EXPECT_FALSE(a.style.fillPaint) << id;
        EXPECT_FALSE(a.style.strokePaint) << id;
        EXPECT_EQ(a.style.fill, kBlack) << id;
        EXPECT_EQ(a.style.stroke, kBlack) << id;
    }
}

// " Sketch 1" gives every selected path a copy with a black stroke of 1.2 points, " Sketch 2"
// one of 2.4 points in a random colour: also when the path has only a fill (the commonest
// art), whose unpainted stroke the colour rules read as RGB.
TEST(CliArt, SketchCopiesOfAFillOnlyPathHaveAPaintedStroke) {
    const fs::path in =
        write("fill-only.svg", R"(<path id="sq" d="M50 50H150V150H50Z" fill="#3366cc"/>)");
    const struct {
        const char* preset;
        double width;
        bool black;
    } cases[] = {{"Sketch 1", 1.2, true}, {"Sketch 2", 2.4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        const fs::path out = scratch() / "fill-only-sketch.svg";
        const Outcome run =
            qvhost({"apply", "puffora", in.string(), "-o", out.string(), "--preset", c.preset});
        ASSERT_EQ(run.status, 0) << describe(run);
        int copies = 0;
        const doc::Document got = load(out);
        for (const doc::Art* p : pathsOf(got)) {
            if (p->svgId == "sq") continue;
            ++copies;
            EXPECT_TRUE(p->style.strokePaint);
            EXPECT_EQ(p->style.stroke.kind, 5);
            if (c.black) {
                EXPECT_EQ(p->style.stroke, kBlack);
            } else {
                EXPECT_NE(p->style.stroke, kBlack) << "a colour drawn at random";
            }
            EXPECT_NEAR(p->style.strokeWidth, c.width, 1e-4);
        }
        EXPECT_EQ(copies, 1);
        EXPECT_EQ(slurp(out).find("stroke:none"), std::string::npos) << slurp(out);
    }
}

// --- Hidden art ---------------------------------------------------------------------------

// Hidden by itself, by a group, by visibility (inherited, or on the path): never selected.
// A path made visible again inside a hidden-visibility group, and a transparent one, are.
const char kHiddenArt[] =
    R"(<g id="layer">)"
    R"(<path id="shown" d="M20 20H80V80H20Z" fill="red"/>)"
    R"(<path id="transparent" d="M120 20H180V80H120Z" fill="red" opacity="0"/>)"
    R"(<path id="self" d="M20 120H80V180H20Z" fill="red" style="display:none"/>)"
    R"(<g display="none"><path id="in-group" d="M120 120H180V180H120Z" fill="red"/></g>)"
    R"(<path id="invisible" d="M30 30H70V70H30Z" fill="red" visibility="hidden"/>)"
    R"(<g style="visibility:hidden"><path id="inherits" d="M130 30H170V70H130Z" fill="red"/>)"
    R"(<path id="visible-again" d="M130 130H170V170H130Z" fill="red" visibility="visible"/></g>)"
    R"(</g>)";

TEST(CliArt, HiddenArtIsNeverSelected) {
    const doc::Document d = parse(kHiddenArt);
    std::vector<std::string> chosen;
    for (doc::ArtId id : host::selectablePaths(d, d.root())) chosen.push_back(d.find(id)->svgId);
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (std::vector<std::string>{"shown", "transparent", "visible-again"}));
    for (const char* id : {"self", "in-group", "invisible", "inherits"}) {
        try {
            host::chooseArt(d, std::vector<std::string>{id}, "hidden.svg");
            ADD_FAILURE() << id << " was chosen";
        } catch (const host::SelectionError& e) {
            EXPECT_NE(std::string(e.what()).find("hidden"), std::string::npos) << e.what();
        }
    }
}

// No filter changes hidden art or makes art from it: each one's output holds the hidden
// paths exactly as they were and the pieces of the shown paths only.
TEST(CliArt, NoFilterTouchesHiddenArt) {
    const fs::path in = write("hidden.svg", kHiddenArt);
    const doc::Document before = load(in);
    for (const char* filter : kFilters) {
        SCOPED_TRACE(filter);
        const fs::path out = scratch() / (std::string("hidden-") + filter + ".svg");
        const Outcome run = qvhost({"apply", filter, in.string(), "-o", out.string()});
        ASSERT_EQ(run.status, 0) << describe(run);
        const doc::Document after = load(out);
        for (const char* id : {"self", "in-group", "invisible", "inherits"}) {
            const doc::Art* was = bySvgId(before, id);
            const doc::Art* now = bySvgId(after, id);
            ASSERT_NE(now, nullptr) << id;
            EXPECT_EQ(now->segments, was->segments) << id;
        }
        // Wedgery and Fissura make four pieces of each of the three shown squares.
        const std::size_t expected =
            std::string(filter) == "wedgery" || std::string(filter) == "fissura" ? 4 + 3 * 4 : 7;
        EXPECT_EQ(pathsOf(after).size(), expected);
    }
    const Outcome refused = qvhost({"apply", "angulon", in.string(), "-o",
                                    (scratch() / "no.svg").string(), "--select", "in-group"});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("'in-group' is hidden"), std::string::npos) << describe(refused);
    EXPECT_FALSE(fs::exists(scratch() / "no.svg"));
}

// --- Paints kept by reference ---------------------------------------------------------------

// Pieces and slices take their source's paint: a gradient stays that gradient.
TEST(CliArt, NewArtKeepsItsSourcesGradient) {
    const fs::path in =
        write("gradient.svg",
              R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="#f00"/>)~"
              R"~(<stop offset="1" stop-color="#00f"/></linearGradient></defs>)~"
              R"~(<path id="sq" d="M50 50H150V150H50Z" fill="url(#g)" stroke="url(#g)"/>)~");
    const struct {
        const char* filter;
        std::vector<std::string> actions;
    } cases[] = {{"wedgery", {}}, {"fissura", {"--page", "5", "--check", "35=0"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        const fs::path out = scratch() / (std::string("gradient-") + c.filter + ".svg");
        std::vector<std::string> args = {"apply", c.filter, in.string(), "-o", out.string()};
        args.insert(args.end(), c.actions.begin(), c.actions.end());
        const Outcome run = qvhost(args);
        ASSERT_EQ(run.status, 0) << describe(run);
        const doc::Document got = load(out);
        const auto pieces = pathsOf(got);
        ASSERT_EQ(pieces.size(), 4u);
        for (const doc::Art* p : pieces) {
            EXPECT_TRUE(p->style.fillPaint);
            EXPECT_EQ(p->style.fill.kind, 4);
            EXPECT_EQ(p->style.fill.ref, "url(#g)");
            EXPECT_EQ(p->style.stroke.ref, "url(#g)");
        }
    }
}

// --- Art without segments -----------------------------------------------------------------

// A compound path whose members the filter disposed of is not written as an empty path.
TEST(CliArt, AnEmptiedCompoundPathIsNotWritten) {
    const fs::path in =
        write("compound.svg", R"(<path id="ring" d="M20 20H180V180H20Z M60 60V140H140V60Z")"
                              R"( fill="red" fill-rule="evenodd"/>)");
    for (const char* filter : {"wedgery", "fissura"}) {
        SCOPED_TRACE(filter);
        const fs::path out = scratch() / (std::string("compound-") + filter + ".svg");
        const Outcome run = qvhost({"apply", filter, in.string(), "-o", out.string()});
        ASSERT_EQ(run.status, 0) << describe(run);
        const std::string text = slurp(out);
        EXPECT_EQ(text.find("id=\"ring\""), std::string::npos) << text;
        EXPECT_EQ(text.find("d=\"\""), std::string::npos) << text;
        EXPECT_EQ(pathsOf(load(out)).size(), 8u);
    }
}

// --- Large drawings -----------------------------------------------------------------------

// The view's centre of a drawing 12,000 points wide lies past the dialog's ±5000 for the
// user centre: each filter's own block runs after OK, again with --last, and in a batch
// beside a small drawing.
TEST(CliArt, EveryFilterRunsItsOwnDefaultsOnAWideDrawing) {
    const fs::path wide =
        write("wide.svg", R"(<path d="M11000 100H11500V600H11000Z" fill="red"/>)", 12000, 800);
    const fs::path small = write("small.svg", R"(<path d="M20 20H80V80H20Z" fill="red"/>)");
    for (const char* filter : kFilters) {
        SCOPED_TRACE(filter);
        const fs::path state = scratch() / (std::string("wide-") + filter + ".json");
        fs::remove(state);
        const fs::path out = scratch() / "wide-out.svg";
        Outcome run =
            qvhost({"apply", filter, wide.string(), "-o", out.string(), "--state", state.string()});
        ASSERT_EQ(run.status, 0) << describe(run);
        run = qvhost({"apply", filter, wide.string(), "-o", (scratch() / "wide-again.svg").string(),
                      "--state", state.string(), "--last"});
        EXPECT_EQ(run.status, 0) << describe(run);
        const fs::path dir = scratch() / (std::string("wide-batch-") + filter);
        fs::remove_all(dir);
        run = qvhost({"apply", filter, wide.string(), small.string(), "--out-dir", dir.string()});
        EXPECT_EQ(run.status, 0) << describe(run);
        EXPECT_TRUE(fs::exists(dir / "wide.svg"));
        EXPECT_TRUE(fs::exists(dir / "small.svg"));
    }
}

// --- describe ---------------------------------------------------------------------------

// An item is named by the text beside it on its own page, never by a label of another page
// that happens to lie on its row: Puffora's centre fields have none on theirs, and
// Fissura's settings popup, shown on every page, has none beside it on all of them.
TEST(CliArt, DescribeNamesAnItemOnlyByALabelOfItsOwnPage) {
    const struct {
        const char* filter;
        const char* item;
        const char* foreign;
    } cases[] = {{"puffora", "\n  7  number field", "Repeat applies"},
                 {"puffora", "\n  8  number field", "Repeat applies"},
                 {"puffora", "\n  4  number field", nullptr},
                 {"fissura", "\n  60  popup", "Radial (p)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + c.item);
        const Outcome run = qvhost({"describe", c.filter});
        ASSERT_EQ(run.status, 0) << describe(run);
        const auto at = run.out.find(c.item);
        ASSERT_NE(at, std::string::npos) << run.out;
        const std::string line = run.out.substr(at + 1, run.out.find('\n', at + 1) - at - 1);
        if (c.foreign)
            EXPECT_EQ(line.find(c.foreign), std::string::npos) << line;
        else
            EXPECT_NE(line.find("label \"Radius (p)\""), std::string::npos) << line;
    }
}

}  // namespace
