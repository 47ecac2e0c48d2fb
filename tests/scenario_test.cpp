// Scenario files: the drawing they describe, their refusals of bad lines (naming the line),
// and the printed run of a scenario on the anchor-point deliverable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "plugin_adapter.h"
#include "plugin_folder.h"
#include "runner.h"
#include "scenario.h"

using namespace qv;
using ::testing::HasSubstr;

namespace {

// The sample scenario shared by two tests. The file gives y downwards from the artboard's top. The
// "Back" layer comes first and "Front" second, so the parser's layer order decides which one lies
// in front. The second case carries two dialog actions plus --cancel, and the repeat line carries
// none.
const char* const kDrawing = R"(# a comment
filter angulon
seed 5
size 200 100
swatch "Sea" 0.1 0.4 0.8
layer "Back"
path fill=#ff0000 stroke=#000080 stroke-width=2 opacity=0.5 d="M 10 20 L 30 20 C 40 20 50 30 50 40 Z"
layer "Front" locked
compound fill=none stroke=#00ff00 evenodd d="M 0 0 L 10 0 L 10 10 Z M 2 2 L 4 2 L 4 4 Z"
case "defaults"
case "set" --set 7=150 --page 1 --cancel
repeat "again"
)";

TEST(Scenario, DescribesTheDrawingInDocumentCoordinates) {
    // Parsing is pure: the name "t.scenario" is used only for error messages, and the whole
    // drawing comes back as a Document in s.drawing.
    const scenario::Scenario s = scenario::parseScenario(kDrawing, "t.scenario");
    EXPECT_EQ(s.filter, "angulon");
    EXPECT_EQ(s.seed, 5u);
    const doc::Document& d = s.drawing;
    EXPECT_EQ(d.width, 200);
    EXPECT_EQ(d.height, 100);
    ASSERT_FALSE(d.swatches.empty());
    EXPECT_TRUE(std::any_of(d.swatches.begin(), d.swatches.end(),
                            [](const doc::Swatch& w) { return w.name == "Sea"; }));

    const doc::Art* root = d.find(d.root());
    ASSERT_EQ(root->children.size(), 2u);
    const doc::Art* front = d.find(root->children[0]);  // the later layer lies in front
    const doc::Art* back = d.find(root->children[1]);
    EXPECT_EQ(front->name, "Front");
    EXPECT_TRUE(front->locked);
    EXPECT_EQ(back->name, "Back");

    // The fill and stroke attributes sit on the path, and the layer keeps its own name and lock
    // flag.
    const doc::Art* path = d.find(back->children[0]);
    ASSERT_EQ(path->type, doc::ArtType::Path);
    EXPECT_TRUE(path->closed);
    EXPECT_EQ(path->opacity, 0.5);
    EXPECT_TRUE(path->style.fillPaint);
    // #ff0000 gives a red component of 0xff / 255 = 1, so the parser scales each hex byte to 0..1.
    EXPECT_EQ(path->style.fill.c[0], 1);
    EXPECT_TRUE(path->style.strokePaint);
    EXPECT_EQ(path->style.strokeWidth, 2);
    // "M 10 20 L 30 20 C 40 20 50 30 50 40 Z" gives three anchors: (10,20), (30,20) and (50,40).
    // The curve's first control point becomes the out handle of anchor 1 and its second becomes
    // the in handle of anchor 2, while Z closes the path without adding an anchor.
    ASSERT_EQ(path->segments.size(), 3u);
    // y runs down from the artboard's top in the file, up from its bottom in the document.
    EXPECT_EQ(path->segments[0].p, (doc::Point{10, 80}));
    // With the height at 100, the file's (40,20) maps to (40, 100 − 20) = (40,80), and (50,30)
    // maps to (50,70).
    EXPECT_EQ(path->segments[1].out, (doc::Point{40, 80}));
    EXPECT_EQ(path->segments[2].in, (doc::Point{50, 70}));

    const doc::Art* compound = d.find(front->children[0]);
    ASSERT_EQ(compound->type, doc::ArtType::CompoundPath);
    EXPECT_FALSE(compound->style.fillPaint);
    EXPECT_TRUE(compound->style.evenOdd);
    ASSERT_EQ(compound->children.size(), 2u);
    // Members in subpath order: the outer triangle first.
    EXPECT_EQ(d.find(compound->children[0])->segments[1].p, (doc::Point{10, 100}));
    // The inner triangle's first point (2,2) maps to (2, 100 − 2) = (2,98).
    EXPECT_EQ(d.find(compound->children[1])->segments[0].p, (doc::Point{2, 98}));

    ASSERT_EQ(s.steps.size(), 3u);
    EXPECT_EQ(s.steps[0].kind, scenario::Step::Kind::Case);
    EXPECT_TRUE(s.steps[0].actions.empty());
    // --set and --page count as actions, and --cancel only sets the step's cancel flag, so the
    // count is 2.
    EXPECT_EQ(s.steps[1].actions.size(), 2u);
    EXPECT_TRUE(s.steps[1].cancel);
    EXPECT_EQ(s.steps[2].kind, scenario::Step::Kind::Repeat);
}

TEST(Scenario, RefusesBadLinesNamingTheLine) {
    struct Bad {
        std::string text;
        std::string message;
    };
    const std::string head = "filter angulon\nlayer L\n";
    const Bad cases[] = {
        {"layer L\ncase x\n", "t: no 'filter' line"},
        {"filter angulon\n", "t: no 'case' or 'repeat' line"},
        {"filter angulon\npath d=\"M 0 0 L 1 1\"\ncase x\n",
         "t:2: a path before the first 'layer'"},
        {head + "path d=\"M 0 0 L\"\ncase x\n", "t:3: path data:"},
        {head + "path fill=red d=\"M 0 0 L 1 1\"\n",
         "t:3: paint 'red' is neither #rrggbb nor none"},
        {head + "path d=\"M 0 0 L 1 1 M 5 5 L 6 6\"\n", "t:3: a path has one subpath"},
        {head + "path fill=#000000\n", "t:3: a path needs its data"},
        {head + "path opacity=2 d=\"M 0 0 L 1 1\"\n", "t:3: opacity lies between 0 and 1"},
        {head + "case x --set 7\n", "t:3: --set 7"},
        {head + "case x --frobnicate 1\n", "t:3: unknown dialog action '--frobnicate'"},
        {head + "repeat x --cancel\n", "t:3: 'repeat' takes no dialog actions"},
        {head + "size 10 10\n", "t:3: 'size' comes before the first layer"},
        {"filter angulon\nseed x\n", "t:2: seed 'x' is not a whole number"},
        {"filter angulon\nlayer \"L\n", "t:2: unterminated quoted text"},
        {"filter angulon\nellipse\n", "t:2: unknown statement 'ellipse'"},
    };
    // Every case must throw ScenarioError, and its message must contain the expected text with the
    // source name and line. A parse that returns counts as a failure.
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.text);
        try {
            scenario::parseScenario(bad.text, "t");
            ADD_FAILURE() << "accepted";
        } catch (const scenario::ScenarioError& e) {
            EXPECT_THAT(e.what(), HasSubstr(bad.message));
        }
    }
}

TEST(Scenario, NumbersPrintAsTheShortestTextThatReadsBack) {
    // The text is the shortest one that parses back to the same double. Negative zero prints as
    // plain "0".
    EXPECT_EQ(scenario::formatNumber(0.1), "0.1");
    EXPECT_EQ(scenario::formatNumber(-0.0), "0");
    // A float 0.1 widened to double is a different number from the double 0.1, so all its
    // significant digits are needed to read it back.
    EXPECT_EQ(scenario::formatNumber(static_cast<double>(0.1f)), "0.10000000149011612");
    EXPECT_EQ(scenario::formatNumber(1e300), "1e+300");
}

// The run on this build's library: the sequence of messages and what each printed.
TEST(Scenario, RunsTheMessagesInOrderAndPrintsTheirResults) {
    const scenario::Scenario s = scenario::parseScenario(kDrawing, "t.scenario");
    std::ostringstream out;
    // The loader callback turns the scenario's filter name into a loaded plug-in module. The test
    // runs the real plug-in that this build found in QV_PLUGIN_DIR.
    const int status = scenario::runScenario(
        s,
        [](const std::string& name) {
            return host::openPluginModule(host::resolvePlugin(QV_PLUGIN_DIR, name));
        },
        out);
    EXPECT_EQ(status, 0);
    const std::string text = out.str();
    // Each fragment is searched for from the end of the previous match. The fragments must
    // therefore appear in this order, though other output may lie between them.
    const std::string expectedOrder[] = {
        "scenario \"angulon\" seed 5\n",
        "startup \"QV27_Angulon\"\n",
        "about code 0\n",
        "filter \"KMT <Paths>\" \"Angulon...\"\n",
        "case \"defaults\"\n  applied\n  block 116 bytes",
        "case \"set\"\n  action \"--set 7=150\"\n  action \"--page 1\"\n  action \"cancel\"\n  "
        "cancelled \"AI Get Parameters\" code 'STOP'\n",
        "repeat \"again\"\n  applied\n",
        "shutdown code 0\n",
        "acquisitions outstanding 0\n"};
    std::size_t at = 0;
    for (const std::string& part : expectedOrder) {
        const std::size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing after byte " << at << ": " << part << "\n"
                                            << text;
        at = found + part.size();
    }
    // Only the path on the unlocked layer ran; its art is printed with every anchor.
    EXPECT_THAT(text, HasSubstr("    layer \"Back\"\n      path selected opacity 0.5 blend 0\n"));
    EXPECT_THAT(text, HasSubstr("        closed 3 anchors\n        10 80 | "));

    std::ostringstream missing;
    // When the loader throws, the run stops at startup, prints the exception's text and returns
    // status 1.
    EXPECT_EQ(scenario::runScenario(
                  s,
                  [](const std::string&) -> std::unique_ptr<host::PluginModule> {
                      throw std::runtime_error("no such plug-in");
                  },
                  missing),
              1);
    EXPECT_THAT(missing.str(), HasSubstr("startup failed \"no such plug-in\""));
}

}  // namespace
