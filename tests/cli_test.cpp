// qvhost end to end: the built program runs as a process on real files.
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "host/svg/svg.h"
#include "state_file.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace qv;

namespace {

// Returns one scratch folder per test process, named after the process id so parallel test runs
// never share it. The function-local static is built by the lambda exactly once, and that first
// call creates the folder. Every test writes into this same folder, so each test gives its files
// distinct names; a later run of the same test simply overwrites its earlier files.
fs::path scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::path(::testing::TempDir()) / ("qvhost_cli_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

using testsupport::describe;
using testsupport::Outcome;
using testsupport::slurp;

// Runs qvhost with `args`; standard output and error are captured through files.
Outcome qvhost(const std::vector<std::string>& args) {
    // The built program's path, taken from QV_QVHOST, goes first as the program to run, and the
    // caller's arguments follow it unchanged. The scratch folder is handed to runProgram together
    // with the list.
    std::vector<std::string> all = {QV_QVHOST};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::runProgram(all, scratch());
}

// Imports through the svg library, as the program itself would read the file. A failed import
// throws with the library's message, and gtest reports the uncaught exception as a test failure
// naming that message.
doc::Document load(const fs::path& file) {
    auto result = svg::importSvg(file);
    if (!result) throw std::runtime_error(result.error().message);
    return std::move(result.value());
}

// The bound is inclusive: a difference exactly equal to the tolerance still counts as near.
bool near(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

// Each axis is checked on its own, so the allowed region is a square of half-side `tolerance`, not
// a circle. For example, (0,0) and (1,1) are near at tolerance 1.
bool nearPoint(const doc::Point& a, const doc::Point& b, double tolerance) {
    return near(a.h, b.h, tolerance) && near(a.v, b.v, tolerance);
}

// Whether two documents hold the same art: the same tree of types, ids, geometry (to the
// printed precision), closed flags, styles, opacity, blend modes and kept content.
::testing::AssertionResult sameDrawing(const doc::Document& a, const doc::Document& b) {
    // The tolerance is derived from the precision the exporter prints for `a`. If that were 0.01,
    // points could differ by 0.015; the extra 1e-9 absorbs floating-point noise when the printed
    // precision is exact.
    const double tolerance = 1.5 * svg::printedPrecision(a) + 1e-9;
    // Both trees are walked from their roots and compared pairwise by index. A reordering of the
    // art therefore fails at the first index where the types or ids stop matching.
    const auto wa = a.walk(a.root()), wb = b.walk(b.root());
    if (wa.size() != wb.size())
        return ::testing::AssertionFailure() << "art count " << wa.size() << " != " << wb.size();
    for (std::size_t i = 0; i < wa.size(); ++i) {
        const doc::Art& x = *a.find(wa[i]);
        const doc::Art& y = *b.find(wb[i]);
        auto fail = [&](const char* what) {
            return ::testing::AssertionFailure()
                   << what << " differs at art #" << i << " (id '" << x.svgId << "')";
        };
        if (x.type != y.type) return fail("type");
        // An id is only compared when the first document's art has one. Unnamed art in `a` may
        // gain an id in `b` without failing.
        if (!x.svgId.empty() && x.svgId != y.svgId) return fail("id");
        if (x.children.size() != y.children.size()) return fail("child count");
        if (x.closed != y.closed) return fail("closed flag");
        if (x.segments.size() != y.segments.size()) return fail("anchor count");
        for (std::size_t s = 0; s < x.segments.size(); ++s) {
            const auto &p = x.segments[s], &q = y.segments[s];
            if (!nearPoint(p.p, q.p, tolerance) || !nearPoint(p.in, q.in, tolerance) ||
                !nearPoint(p.out, q.out, tolerance))
                return fail("a coordinate");
        }
        // Paint presence and kind are compared exactly. Only the stroke width uses the geometric
        // tolerance.
        if (x.style.fillPaint != y.style.fillPaint || x.style.strokePaint != y.style.strokePaint ||
            x.style.fill.kind != y.style.fill.kind || x.style.stroke.kind != y.style.stroke.kind ||
            x.style.evenOdd != y.style.evenOdd ||
            !near(x.style.strokeWidth, y.style.strokeWidth, tolerance))
            return fail("the style");
        // Opacity gets its own fixed bound of 1e-6, independent of the printed coordinate
        // precision.
        if (!near(x.opacity, y.opacity, 1e-6) || x.blendMode != y.blendMode)
            return fail("opacity or blend mode");
        // Kept content is compared as exact text, so any change in how it is written back fails
        // the check.
        if (x.opaqueXml != y.opaqueXml) return fail("kept content");
    }
    return ::testing::AssertionSuccess();
}

// Collects every .svg file below the corpus folder, however deeply nested; the extension match is
// exact and case-sensitive. The result is sorted so the corpus test visits files in the same order
// on every run. A missing folder yields an empty list, which the corpus test rejects.
std::vector<fs::path> corpus() {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(QV_TEST_DATA_DIR) / "svg" / "corpus";
    if (fs::exists(dir))
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().extension() == ".svg") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The folder holding the test plug-in, passed as --plugins to every test in this first section.
const std::string kTestPlugins = QV_TEST_PLUGIN_DIR;

// --- The test plug-in --------------------------------------------------------------------

TEST(Cli, ListShowsEveryFilterOfTheFolder) {
    // With --plugins pointing at the test folder, the listing must show the category, the menu
    // text and the deliverable name.
    const Outcome run = qvhost({"--plugins", kTestPlugins, "list"});
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_NE(run.out.find("KMT <Paths>"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Pass through..."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("QV27_TestPlugin"), std::string::npos) << run.out;
}

TEST(Cli, ListNamesEveryLibraryItRefuses) {
    // The folder holds libraries that cannot be loaded. The run must fail overall and still name
    // each refused file on standard error.
    const Outcome run = qvhost({"--plugins", QV_BROKEN_PLUGIN_DIR, "list"});
    EXPECT_NE(run.status, 0) << describe(run);
    for (const char* name : {"qv_broken_entry.so", "qv_no_pipl.so", "qv_no_resources.so"})
        EXPECT_NE(run.err.find(name), std::string::npos) << describe(run);
    // At least one refusal gives its reason in words that mention the entry point.
    EXPECT_NE(run.err.find("entry point"), std::string::npos) << describe(run);
}

TEST(Cli, ApplyRoundTripsTheCorpusKeepingEveryCoordinate) {
    // Every corpus file goes through the test plug-in, and the result must match a plain import of
    // the input.
    const auto files = corpus();
    ASSERT_FALSE(files.empty()) << "no SVG files under tests/data/svg/corpus";
    for (const fs::path& in : files) {
        SCOPED_TRACE(in.string());
        // The output name uses only the stem. Two corpus files of one stem in different subfolders
        // overwrite each other's output, which is harmless because each output is checked before
        // the next file runs.
        const fs::path out = scratch() / ("corpus-" + in.stem().string() + ".svg");
        const std::string before = slurp(in);
        const Outcome run = qvhost(
            {"--plugins", kTestPlugins, "apply", "testplugin", in.string(), "-o", out.string()});
        ASSERT_EQ(run.status, 0) << describe(run);
        // The input is read before and after the run and compared byte for byte, proving the
        // program never writes into its input.
        EXPECT_EQ(slurp(in), before) << "the input is never modified";
        EXPECT_TRUE(sameDrawing(load(in), load(out)));
    }
}

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;  // after "apply testplugin"; IN and OUT substituted
};

// Each case must fail with a non-zero status, exactly one line on standard error, no output file,
// and the good input left untouched.
TEST(Cli, BadInputGivesOneLineNonZeroExitAndNoOutput) {
    const fs::path notSvg = scratch() / "not-svg.svg";
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before any run reads it.
    std::ofstream(notSvg) << "this is plain text, not a drawing\n";
    const fs::path notXmlSvg = scratch() / "html.svg";
    std::ofstream(notXmlSvg) << "<html><body>no svg here</body></html>\n";
    const fs::path good = fs::path(QV_TEST_DATA_DIR) / "cli" / "two-paths.svg";
    // Only the path is built; the file is never created, so the "missing input" case really names
    // nothing.
    const std::string missing = (scratch() / "missing.svg").string();

    // Every case starts with "apply" and a plug-in name. The loop below supplies "--plugins"
    // first, and adds "-o" unless the case already carries its own.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"missing input", {"apply", "testplugin", missing}},
        {"not XML", {"apply", "testplugin", notSvg.string()}},
        {"not SVG", {"apply", "testplugin", notXmlSvg.string()}},
        {"unknown plug-in", {"apply", "nosuchfilter", good.string()}},
        {"unknown --select id", {"apply", "testplugin", good.string(), "--select", "nosuchid"}},
        {"--last without kept parameters", {"apply", "testplugin", good.string(), "--last"}},
        {"bad dialog action", {"apply", "testplugin", good.string(), "--set", "seven=1"}},
        {"output over input", {"apply", "testplugin", good.string(), "-o", good.string()}},
        {"negative seed", {"apply", "testplugin", good.string(), "--seed", "-1"}},
        {"preview into a missing folder",
         {"apply", "testplugin", good.string(), "--png", (scratch() / "no" / "x.png").string()}},
        {"state into a missing folder",
         {"apply", "testplugin", good.string(), "--state",
          (scratch() / "no" / "state.json").string()}},
    };
    for (const auto& [name, args] : cases) {
        SCOPED_TRACE(name);
        // A leftover output from an earlier case or run would make the "no output on failure"
        // check pass wrongly, so it is deleted first.
        const fs::path out = scratch() / "error-case-output.svg";
        fs::remove(out);
        std::vector<std::string> all = {"--plugins", kTestPlugins};
        all.insert(all.end(), args.begin(), args.end());
        // The "output over input" case brings its own -o naming the good file. For that case `out`
        // is never named, and the unchanged content of `good` is what shows nothing was written.
        if (std::find(all.begin(), all.end(), "-o") == all.end()) {
            all.push_back("-o");
            all.push_back(out.string());
        }
        // The good file is read before every case, so a change caused by any single case is caught
        // at that case.
        const std::string goodBefore = slurp(good);
        const Outcome run = qvhost(all);
        EXPECT_NE(run.status, 0) << describe(run);
        // The error must fit on one line, so every failure reads as a single message.
        EXPECT_EQ(run.errLines().size(), 1u) << describe(run);
        EXPECT_FALSE(fs::exists(out)) << "no output on failure";
        EXPECT_EQ(slurp(good), goodBefore);
    }
}

TEST(Cli, StateFileKeepsTheBlockForLast) {
    const fs::path in = fs::path(QV_TEST_DATA_DIR) / "cli" / "two-paths.svg";
    const fs::path state = scratch() / "testplugin-state.json";
    const fs::path out = scratch() / "testplugin-last.svg";
    // A state file from an earlier run could already hold a block, so it is removed to make the
    // first run write one afresh.
    fs::remove(state);
    Outcome run = qvhost({"--plugins", kTestPlugins, "apply", "testplugin", in.string(), "-o",
                          out.string(), "--state", state.string()});
    ASSERT_EQ(run.status, 0) << describe(run);
    // The entry is looked up by deliverable and filter name, here both the same. The test
    // plug-in's kept block is exactly 16 bytes.
    const auto kept = host::StateFile::load(state);
    ASSERT_NE(kept.find("QV27_TestPlugin", "QV27_TestPlugin"), nullptr);
    EXPECT_EQ(kept.find("QV27_TestPlugin", "QV27_TestPlugin")->bytes.size(), 16u);

    // The second run replays the kept block with --last. --progress makes the program report its
    // steps on standard error, and both the run and the write steps must appear there.
    run = qvhost({"--plugins", kTestPlugins, "apply", "testplugin", in.string(), "-o", out.string(),
                  "--state", state.string(), "--last", "--progress"});
    EXPECT_EQ(run.status, 0) << describe(run);
    EXPECT_NE(run.err.find("running Pass through..."), std::string::npos) << describe(run);
    EXPECT_NE(run.err.find("writing"), std::string::npos) << describe(run);
}

// --- QV27_Angulon ---------------------------------------------------------------------------

class CliAngulon : public ::testing::Test {
  protected:
    // Every test in this fixture needs the built Angulon library. A failed ASSERT in SetUp stops
    // the test before its body runs, so a missing library shows as this one clear message.
    void SetUp() override {
        const fs::path library = fs::path(QV_PLUGIN_DIR) / "QV27_Angulon.so";
        ASSERT_TRUE(fs::exists(library)) << library << " is missing";
    }

    // `apply angulon` on `in` (the bundled example by default) into `out`.
    Outcome apply(const fs::path& out, std::vector<std::string> more,
                  const fs::path& in = fs::path(QV_EXAMPLES_DIR) / "shapes.svg") {
        // Extra options go after "-o out", so callers can add actions, state and seeds without
        // repeating the input and output.
        std::vector<std::string> args = {"apply", "angulon", in.string(), "-o", out.string()};
        args.insert(args.end(), more.begin(), more.end());
        return qvhost(args);
    }

    // The SVG of a plain round trip of `in` through the svg library.
    static std::string roundTrip(const fs::path& in) {
        // Exports an imported file with no filter applied. This is the exact text expected
        // whenever a run leaves the drawing unchanged, such as a cancelled dialog.
        auto text = svg::exportSvgText(load(in));
        if (!text) throw std::runtime_error(text.error().message);
        return *text;
    }

    // Returns the kept parameter bytes for Angulon, or an empty vector when the state file has no
    // entry, so callers can test for absence with empty().
    static std::vector<std::uint8_t> keptBlock(const fs::path& state) {
        const auto kept = host::StateFile::load(state);
        const auto* entry = kept.find("QV27_Angulon", "QV27_Angulon");
        return entry ? entry->bytes : std::vector<std::uint8_t>{};
    }

    // Reads the 4-byte field at `index` in the host's byte order; index 1 is bytes 4 to 7. There
    // is no bounds check, so callers assert the block's size first.
    static std::int32_t field(const std::vector<std::uint8_t>& block, int index) {
        std::int32_t v = 0;
        std::memcpy(&v, block.data() + 4 * index, 4);
        return v;
    }
    // Same layout as `field`, but the four bytes are read as a float.
    static float realField(const std::vector<std::uint8_t>& block, int index) {
        float v = 0;
        std::memcpy(&v, block.data() + 4 * index, 4);
        return v;
    }
};

TEST_F(CliAngulon, ListAndDescribe) {
    // With no --plugins option, the listing must still contain Angulon's category, menu text and
    // deliverable.
    Outcome run = qvhost({"list"});
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_NE(run.out.find("KMT <Paths>"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Angulon..."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("QV27_Angulon"), std::string::npos) << run.out;

    run = qvhost({"describe", "angulon"});
    ASSERT_EQ(run.status, 0) << describe(run);
    // Page labels, button texts and item texts must all appear in the text form of the dialog
    // description.
    for (const char* text : {"Points", "Apply", "Settings", "Preview", "Tumble", "Shuffle",
                             "Out direction", "Shift anchor", "Maths [R]", "Even-odd"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    // Every item by its ID.
    for (int id : {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                   26, 27, 28, 29, 30, 31, 50, 51, 55, 56, 60, 61, 62, 70, 80})
        EXPECT_NE(run.out.find(std::to_string(id)), std::string::npos) << id;

    // The about box must print something and exit cleanly; its wording is not checked.
    run = qvhost({"about", "angulon"});
    EXPECT_EQ(run.status, 0) << describe(run);
    EXPECT_FALSE(run.out.empty());
}

// The JSON form names what the text form prints: pages, items with limits, precision,
// defaults and popup entries, with the same labels.
TEST_F(CliAngulon, DescribeAsJson) {
    // The text form is captured too, so the labels of the JSON form can be checked against it
    // below.
    const Outcome text = qvhost({"describe", "angulon"});
    const Outcome run = qvhost({"describe", "angulon", "--json"});
    ASSERT_EQ(run.status, 0) << describe(run);
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json.at("format"), "qvhost-dialog");
    EXPECT_EQ(json.at("plugin").at("deliverable"), "QV27_Angulon");
    EXPECT_EQ(json.at("plugin").at("category"), "KMT <Paths>");
    ASSERT_EQ(json.at("pages").size(), 3u);
    EXPECT_EQ(json.at("pages")[0].at("label"), "Points");
    EXPECT_EQ(json.at("dialog").at("openPage"), 1);
    // Searches the items by id. A missing id records a failure and returns an empty object, so the
    // `.at` calls that follow throw and end the test instead of reading garbage.
    auto item = [&](int id) {
        for (const auto& i : json.at("items"))
            if (i.at("id") == id) return i;
        ADD_FAILURE() << "no item " << id;
        return nlohmann::json::object();
    };
    const auto field = item(7);
    EXPECT_EQ(field.at("kind"), "number field");
    EXPECT_EQ(field.at("page"), 1);
    // Limits, precision and default are compared as JSON numbers with the exact values the plug-in
    // declares.
    EXPECT_EQ(field.at("min"), -2000.0);
    EXPECT_EQ(field.at("max"), 2000.0);
    EXPECT_EQ(field.at("precision"), 2);
    EXPECT_EQ(field.at("default"), 0.0);
    EXPECT_EQ(item(4).at("precision"), 0);  // an integer field
    EXPECT_EQ(item(26).at("default"), false);
    const auto presets = item(56);
    EXPECT_EQ(presets.at("presets"), true);
    // The first preset entry is stored with leading blanks, and the JSON form trims them, giving
    // "Reset".
    EXPECT_EQ(presets.at("entries")[0].at("text"), "Reset");  // blanks trimmed
    EXPECT_EQ(presets.at("default"), 0);
    // Only the presets popup carries the "presets" key; another popup must not have it at all, not
    // even as false.
    EXPECT_FALSE(item(55).contains("presets"));
    // The labels are those the text form prints.
    for (const auto& i : json.at("items")) {
        const std::string label = i.at("label");
        if (label.empty() || label == i.at("text")) continue;
        const std::string line = "  " + std::to_string(i.at("id").get<int>()) + "  ";
        const auto at = text.out.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        // The row ends at the next newline. On the last line find returns npos, and substr clamps
        // the length to the end of the text.
        const std::string row = text.out.substr(at, text.out.find('\n', at) - at);
        EXPECT_NE(row.find("label \"" + label + "\""), std::string::npos) << row;
    }
}

TEST_F(CliAngulon, DefaultsDrawEveryDirectionPointOntoItsAnchor) {
    const fs::path out = scratch() / "angulon-defaults.svg";
    const fs::path png = scratch() / "angulon-defaults.png";
    // --png writes a preview image alongside the SVG; only that it is non-empty is checked.
    const Outcome run = apply(out, {"--png", png.string()});
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_GT(fs::file_size(png), 0u);
    const doc::Document d = load(out);
    int paths = 0;
    for (doc::ArtId id : d.walk(d.root())) {
        const doc::Art& art = *d.find(id);
        // Only editable paths are checked; locked or hidden art is expected to stay as it was.
        if (art.type != doc::ArtType::Path || !d.editable(id)) continue;
        ++paths;
        for (const auto& s : art.segments) {
            // Exactly on it: the saved file holds no curve at all.
            EXPECT_TRUE(s.in == s.p && s.out == s.p)
                << "a curve kept at (" << s.p.h << ", " << s.p.v << ")";
        }
    }
    // Guards against a drawing with no editable path, which would pass the loop vacuously.
    EXPECT_GT(paths, 0);
}

// Whether any anchor of the art keeps a direction point off the anchor.
bool hasCurve(const doc::Document& d, const std::string& id) {
    for (doc::ArtId a : d.walk(d.root())) {
        const doc::Art& art = *d.find(a);
        if (art.svgId != id) continue;
        auto arts = d.walk(a);  // the art below it
        arts.push_back(a);
        for (doc::ArtId p : arts) {
            for (const auto& s : d.find(p)->segments)
                if (!nearPoint(s.in, s.p, 1e-3) || !nearPoint(s.out, s.p, 1e-3)) return true;
        }
    }
    return false;
}

TEST_F(CliAngulon, SelectionLeavesLockedAndHiddenLayersAlone) {
    const fs::path in = fs::path(QV_TEST_DATA_DIR) / "cli" / "layers.svg";
    const fs::path out = scratch() / "angulon-layers.svg";
    // No --select: the program works on its default selection of the file's art.
    Outcome run = apply(out, {}, in);
    ASSERT_EQ(run.status, 0) << describe(run);
    doc::Document d = load(out);
    for (const char* id : {"open-curve", "grouped-curve", "open-compound"})
        EXPECT_FALSE(hasCurve(d, id)) << id << " was not changed";
    for (const char* id : {"locked-curve", "hidden-curve"})
        EXPECT_TRUE(hasCurve(d, id)) << id << " was changed";

    // --select: only the art named; a group selects the paths inside it.
    run = apply(out, {"--select", "open-group,open-compound"}, in);
    ASSERT_EQ(run.status, 0) << describe(run);
    d = load(out);
    EXPECT_TRUE(hasCurve(d, "open-curve"));
    EXPECT_FALSE(hasCurve(d, "grouped-curve"));
    EXPECT_FALSE(hasCurve(d, "open-compound"));

    // The earlier runs wrote `out`, so it is removed to let the existence check below show that
    // the refused run wrote nothing.
    fs::remove(out);
    // Naming locked art in --select is refused with a single line that names it.
    run = apply(out, {"--select", "locked-curve"}, in);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.errLines().size(), 1u) << describe(run);
    EXPECT_NE(run.err.find("locked-curve"), std::string::npos) << describe(run);
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(CliAngulon, CancelWritesAPlainRoundTrip) {
    const fs::path in = fs::path(QV_EXAMPLES_DIR) / "shapes.svg";
    const fs::path out = scratch() / "angulon-cancel.svg";
    // A value is set and a button pressed, and then the dialog is cancelled. The status is still
    // 0, and the output must be byte-identical to a plain round trip.
    const Outcome run = apply(out, {"--set", "11=25", "--press", "Tumble", "--cancel"});
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(slurp(out), roundTrip(in));
}

TEST_F(CliAngulon, OkAfterAPreviewKeepsExactlyThatPreview) {
    // Preview off: Go computes once. Preview on: Go keeps the preview. The same result, and
    // not shifted twice.
    const fs::path once = scratch() / "angulon-shift-once.svg";
    const fs::path kept = scratch() / "angulon-shift-kept.svg";
    // The two runs differ only in check box 3. The byte-equal outputs show that OK after a preview
    // keeps that preview, rather than applying the shift on top of it a second time.
    Outcome run = apply(once, {"--check", "3=0", "--set", "11=30"});
    ASSERT_EQ(run.status, 0) << describe(run);
    run = apply(kept, {"--check", "3=1", "--set", "11=30"});
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(slurp(once), slurp(kept));
    // Rules out the trivial pass in which neither run changed anything.
    EXPECT_NE(slurp(once), roundTrip(fs::path(QV_EXAMPLES_DIR) / "shapes.svg"));
}

TEST_F(CliAngulon, DialogActionsReachTheBlock) {
    struct Case {
        const char* name;
        std::vector<std::string> actions;
    };
    const fs::path state = scratch() / "angulon-actions.json";
    const fs::path out = scratch() / "angulon-actions.svg";

    // A preset is chosen by its text in the presets popup.
    fs::remove(state);
    // The preset is named by its text without the leading blank it has in the popup.
    Outcome run = apply(out, {"--state", state.string(), "--preset", "Inout 1"});
    ASSERT_EQ(run.status, 0) << describe(run);
    auto block = keptBlock(state);
    // The Angulon block is 29 four-byte fields, which is 116 bytes; the size check comes before
    // field reads that have no bounds check.
    ASSERT_EQ(block.size(), 29u * 4);
    EXPECT_EQ(field(block, 1), 7) << "settingsChoice: the entry \" Inout 1\"";
    EXPECT_EQ(realField(block, 13), 400.0f) << "inScaleH of the preset";
    EXPECT_EQ(realField(block, 10), -400.0f) << "outScaleV of the preset";

    // The picker turns an artwork point into the field's value (shift H = h - 150).
    fs::remove(state);
    // The pick is given as item=h,v. At h = 190 the field becomes 190 - 150 = 40, checked within
    // 1.5 to allow for float rounding.
    run = apply(out, {"--state", state.string(), "--pick", "74=190,0"});
    ASSERT_EQ(run.status, 0) << describe(run);
    block = keptBlock(state);
    ASSERT_EQ(block.size(), 29u * 4);
    EXPECT_NEAR(realField(block, 15), 40.0f, 1.5f) << "shiftH from the picked point";

    // Tumble draws new settings: other seeds, other blocks.
    fs::remove(state);
    // The state file is removed between the seeded runs, so each block comes from its own run
    // alone.
    run = apply(out, {"--state", state.string(), "--press", "Tumble", "--seed", "1"});
    ASSERT_EQ(run.status, 0) << describe(run);
    const auto first = keptBlock(state);
    fs::remove(state);
    run = apply(out, {"--state", state.string(), "--press", "Tumble", "--seed", "2"});
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_NE(keptBlock(state), first);

    // Shuffle previews again; with no random switch the result equals the plain run.
    const fs::path plain = scratch() / "angulon-plain.svg";
    run = apply(plain, {"--set", "11=12"});
    ASSERT_EQ(run.status, 0) << describe(run);
    // Pressing Shuffle and then button 50 must give bytes equal to the plain run with the same
    // value set.
    run = apply(out, {"--set", "11=12", "--press", "Shuffle", "--press", "50"});
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(slurp(out), slurp(plain));
}

TEST_F(CliAngulon, SameSeedSameActionsSameOutput) {
    const fs::path a = scratch() / "angulon-seed-a.svg";
    const fs::path b = scratch() / "angulon-seed-b.svg";
    // The seed fixes every random draw, and the page change and check boxes go through the same
    // script. Two runs must therefore write identical bytes.
    const std::vector<std::string> actions = {"--seed",  "42",   "--page",  "3",
                                              "--check", "26=1", "--check", "28=1"};
    Outcome run = apply(a, actions);
    ASSERT_EQ(run.status, 0) << describe(run);
    run = apply(b, actions);
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(slurp(a), slurp(b));
}

// A drawing past a megabyte puts qvhost's heap on huge pages (where the kernel gives them on
// request); the result is the same as that of a run told to leave the heap as it is.
TEST_F(CliAngulon, ALargeDrawingGivesTheSameResultWithOrWithoutHugePages) {
    const fs::path in = scratch() / "angulon-large.svg";
    {
        std::ofstream svg(in);
        svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"800\">\n";
        // In this condition `<<` binds tighter than `<`, so paths are written until the file
        // reaches 3 << 19 = 1,572,864 bytes. The ASSERT below then holds, since that is more than
        // 1 << 20 = 1,048,576 bytes. The moduli vary the coordinates from path to path.
        for (int i = 0; svg.tellp() < std::streamoff(3) << 19; ++i)
            svg << "<path id=\"p" << i << "\" d=\"M " << i % 700 << ",10 C 20,30 40,50 " << i % 90
                << ",70 S 1,2 3,4 Z\"/>\n";
        svg << "</svg>\n";
    }
    ASSERT_GE(fs::file_size(in), 1u << 20);
    const fs::path a = scratch() / "angulon-large-a.svg";
    const fs::path b = scratch() / "angulon-large-b.svg";
    const std::vector<std::string> args = {"apply", "angulon",  in.string(), "--seed",
                                           "7",     "--preset", "Inout 1",   "-o"};
    auto run = [&](const fs::path& out) {
        std::vector<std::string> all = args;
        all.push_back(out.string());
        return qvhost(all);
    };
    // The variable is saved as a copy, because setenv may invalidate the pointer getenv returned.
    // The first run has no tunables set; the second turns huge pages off for malloc; both children
    // inherit the environment at spawn time.
    const char* was = std::getenv("GLIBC_TUNABLES");
    const std::string saved = was ? was : "";
    unsetenv("GLIBC_TUNABLES");
    const Outcome first = run(a);
    setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=0", 1);
    const Outcome second = run(b);
    // The variable is restored before any ASSERT can return early, so later tests never start with
    // this setting left over.
    if (was)
        setenv("GLIBC_TUNABLES", saved.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
    ASSERT_EQ(first.status, 0) << describe(first);
    ASSERT_EQ(second.status, 0) << describe(second);
    EXPECT_EQ(slurp(a), slurp(b));
}

TEST_F(CliAngulon, LastRepeatsWithTheKeptBlock) {
    const fs::path state = scratch() / "angulon-last.json";
    const fs::path first = scratch() / "angulon-first.svg";
    const fs::path again = scratch() / "angulon-again.svg";
    fs::remove(state);
    // The first run keeps its block in the state file. The second reads it with --last and must
    // reproduce the same output byte for byte.
    Outcome run = apply(first, {"--state", state.string(), "--set", "11=20", "--set", "10=-5"});
    ASSERT_EQ(run.status, 0) << describe(run);
    const auto block = keptBlock(state);
    run = apply(again, {"--state", state.string(), "--last"});
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(slurp(first), slurp(again)) << "the same block on the same input";
    // A replay with --last writes the block back to the state file at the same size.
    EXPECT_EQ(keptBlock(state).size(), block.size());
}

TEST_F(CliAngulon, LastNeedsARunThatWasKept) {
    const fs::path state = scratch() / "angulon-kept.json";
    const fs::path out = scratch() / "angulon-kept.svg";
    const fs::path again = scratch() / "angulon-kept-again.svg";
    fs::remove(state);
    fs::remove(again);
    // Only a cancelled dialog left the block: no run was kept, and --last says so.
    Outcome run = apply(out, {"--state", state.string(), "--set", "11=20", "--cancel"});
    ASSERT_EQ(run.status, 0) << describe(run);
    ASSERT_FALSE(keptBlock(state).empty()) << "the cancelled dialog's block is kept";
    EXPECT_FALSE(host::StateFile::load(state).find("QV27_Angulon", "QV27_Angulon")->kept);
    run = apply(again, {"--state", state.string(), "--last"});
    // Status 2 is the code for a refused request: the message names the filter's menu text, and
    // nothing is written.
    EXPECT_EQ(run.status, 2) << describe(run);
    EXPECT_NE(run.err.find("no run of Angulon... was kept yet"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(again));

    // A kept run, then a cancelled dialog: a run was kept, and --last runs.
    ASSERT_EQ(apply(out, {"--state", state.string(), "--set", "11=20"}).status, 0);
    ASSERT_EQ(apply(out, {"--state", state.string(), "--set", "11=30", "--cancel"}).status, 0);
    run = apply(again, {"--state", state.string(), "--last"});
    EXPECT_EQ(run.status, 0) << describe(run);

    // A file without the mark (written before it existed) holds kept runs; a mark that is
    // not true or false is refused.
    const std::string entry =
        R"({"format": "qvhost-state", "version": 1, "filters": [{"deliverable": "A", )"
        R"("filter": "A", "parameters": "01000000")";
    // When the member is absent, parse treats the entry as kept; an explicit false is honoured;
    // any non-boolean value throws StateFileError.
    EXPECT_TRUE(host::StateFile::parse(entry + "}]}", state).entries().at(0).kept);
    EXPECT_FALSE(
        host::StateFile::parse(entry + R"(, "kept": false}]})", state).entries().at(0).kept);
    EXPECT_THROW(host::StateFile::parse(entry + R"(, "kept": "no"}]})", state),
                 host::StateFileError);
}

// Many files in one call: the dialog once, then every file in a worker as --last would run it.
TEST_F(CliAngulon, OutDirRunsEveryFileAsASingleApplyWould) {
    const std::vector<fs::path> inputs = {
        fs::path(QV_EXAMPLES_DIR) / "shapes.svg",
        fs::path(QV_TEST_DATA_DIR) / "cli" / "two-paths.svg",
        fs::path(QV_TEST_DATA_DIR) / "svg" / "corpus" / "tango" / "accessories-calculator.svg"};
    const fs::path dir = scratch() / "batch-out";
    fs::remove_all(dir);
    std::vector<std::string> args = {"apply", "angulon"};
    for (const fs::path& in : inputs) args.push_back(in.string());
    // One batch call takes three inputs with two workers. Each output lands in the folder under
    // its input's file name, and must equal a single apply with the same values and seed.
    args.insert(args.end(), {"--out-dir", dir.string(), "-j", "2", "--set", "11=20", "--set",
                             "10=-5", "--seed", "42"});
    const Outcome run = qvhost(args);
    ASSERT_EQ(run.status, 0) << describe(run);
    // The batch ends with a summary on standard error counting written files against inputs.
    EXPECT_NE(run.err.find("3 of 3 files written"), std::string::npos) << describe(run);
    for (const fs::path& in : inputs) {
        SCOPED_TRACE(in.string());
        const fs::path single = scratch() / ("batch-single-" + in.filename().string());
        const Outcome one = apply(single, {"--set", "11=20", "--set", "10=-5", "--seed", "42"}, in);
        ASSERT_EQ(one.status, 0) << describe(one);
        EXPECT_EQ(slurp(dir / in.filename()), slurp(single));
    }

    // Random dialog actions: each file gets the block the dialog made, as --last gives it
    // (the block is kept in --state as a single apply keeps it).
    const fs::path state = scratch() / "batch-state.json";
    fs::remove(state);
    fs::remove_all(dir);
    // Here the dialog's Tumble draws random settings once, with seed 7. A single run replaying
    // that kept state with --last and the same seed must match each batch output.
    args = {"apply",     "angulon",    inputs[0].string(), inputs[1].string(),
            "--out-dir", dir.string(), "--state",          state.string(),
            "--press",   "Tumble",     "--seed",           "7"};
    ASSERT_EQ(qvhost(args).status, 0);
    for (const fs::path& in : {inputs[0], inputs[1]}) {
        const fs::path single = scratch() / ("batch-last-" + in.filename().string());
        const Outcome one = apply(single, {"--state", state.string(), "--last", "--seed", "7"}, in);
        ASSERT_EQ(one.status, 0) << describe(one);
        EXPECT_EQ(slurp(dir / in.filename()), slurp(single)) << in;
    }
}

// `-` reads the inputs from standard input, one a line, as a tool that hands out shares of a
// batch (GNU parallel --pipe) gives them.
TEST_F(CliAngulon, OutDirTakesTheListOfInputsFromStandardInput) {
    const fs::path a = fs::path(QV_EXAMPLES_DIR) / "shapes.svg";
    const fs::path b = fs::path(QV_TEST_DATA_DIR) / "cli" / "two-paths.svg";
    const fs::path list = scratch() / "batch-list.txt";
    // A blank line, a line of blanks and a Windows line end are no paths.
    std::ofstream(list, std::ios::binary) << a.string() << "\n\n   \n" << b.string() << "\r\n";
    const fs::path dir = scratch() / "batch-stdin";
    fs::remove_all(dir);
    auto batch = [&](const fs::path& input) {
        // In sh -c, the words after the script become $0, $1 and $2: the program, the output
        // folder and the list file. exec replaces the shell, so the status seen is the program's
        // own, with standard input redirected from the list.
        return testsupport::runProgram(
            {"/bin/sh", "-c", "exec \"$0\" apply angulon - --out-dir \"$1\" --set 11=20 < \"$2\"",
             QV_QVHOST, dir.string(), input.string()},
            scratch());
    };
    Outcome run = batch(list);
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_NE(run.err.find("2 of 2 files written"), std::string::npos) << describe(run);
    for (const fs::path& in : {a, b}) {
        const fs::path single = scratch() / ("batch-stdin-single-" + in.filename().string());
        const Outcome one = apply(single, {"--set", "11=20"}, in);
        ASSERT_EQ(one.status, 0) << describe(one);
        EXPECT_EQ(slurp(dir / in.filename()), slurp(single)) << in;
    }

    // The folder is removed so that the check below shows an empty list creates no output folder.
    fs::remove_all(dir);
    const fs::path empty = scratch() / "batch-empty-list.txt";
    std::ofstream(empty) << "\n";
    run = batch(empty);
    // A list naming no file is refused with status 2, like the other refused requests, before any
    // folder is made.
    EXPECT_EQ(run.status, 2) << describe(run);
    EXPECT_NE(run.err.find("standard input named no file"), std::string::npos) << describe(run);
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(CliAngulon, OutDirReportsEachFailedFileAndGoesOn) {
    const fs::path bad = scratch() / "batch-bad.svg";
    std::ofstream(bad) << "not a drawing\n";
    const fs::path good1 = fs::path(QV_EXAMPLES_DIR) / "shapes.svg";
    const fs::path good2 = fs::path(QV_TEST_DATA_DIR) / "cli" / "two-paths.svg";
    const fs::path missing = scratch() / "batch-missing.svg";
    const fs::path dir = scratch() / "batch-fail-out";
    fs::remove_all(dir);
    // A malformed file and a missing file are mixed with two good ones, run with three workers.
    // Status 1 means some files failed; the good ones are still written.
    const Outcome run = qvhost({"apply", "angulon", bad.string(), good1.string(), missing.string(),
                                good2.string(), "--out-dir", dir.string(), "-j", "3"});
    EXPECT_EQ(run.status, 1) << describe(run);
    EXPECT_TRUE(fs::exists(dir / "shapes.svg"));
    EXPECT_TRUE(fs::exists(dir / "two-paths.svg"));
    EXPECT_FALSE(fs::exists(dir / "batch-bad.svg"));
    EXPECT_FALSE(fs::exists(dir / "batch-missing.svg"));
    // One line per failed file, naming it and saying why.
    int badLines = 0, missingLines = 0;
    for (const std::string& line : run.errLines()) {
        // Each failure line starts with the file's path followed by a colon, then the reason.
        // Exactly one such line must exist per bad file.
        if (line.find(bad.string() + ":") != std::string::npos &&
            line.find("well-formed") != std::string::npos)
            ++badLines;
        if (line.find(missing.string() + ":") != std::string::npos &&
            line.find("does not exist") != std::string::npos)
            ++missingLines;
    }
    EXPECT_EQ(badLines, 1) << describe(run);
    EXPECT_EQ(missingLines, 1) << describe(run);
    // The summary counts both written and failed files.
    EXPECT_NE(run.err.find("2 of 4 files written, 2 failed"), std::string::npos) << describe(run);
}

TEST_F(CliAngulon, OutDirRefusesWhatItCannotCarryOut) {
    const std::string a = (fs::path(QV_EXAMPLES_DIR) / "shapes.svg").string();
    const std::string b = (fs::path(QV_TEST_DATA_DIR) / "cli" / "two-paths.svg").string();
    // A copy of shapes.svg in the scratch folder, so two inputs share the base name "shapes.svg"
    // and would collide in the output folder.
    const std::string sameName = (scratch() / "shapes.svg").string();
    std::ofstream(sameName) << slurp(a);
    const std::string dir = (scratch() / "batch-refused").string();
    fs::remove_all(dir);
    // Every combination here is refused before any work starts: status 2, one error line, and no
    // output folder created.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"several inputs, one output", {a, b, "-o", (scratch() / "x.svg").string()}},
        {"-o and --out-dir", {a, "-o", (scratch() / "x.svg").string(), "--out-dir", dir}},
        {"two inputs of one name", {a, sameName, "--out-dir", dir}},
        {"--png with --out-dir", {a, b, "--out-dir", dir, "--png", (scratch() / "x.png").string()}},
        {"no workers", {a, b, "--out-dir", dir, "-j", "0"}},
        {"--last without --state", {a, b, "--out-dir", dir, "--last"}},
        {"- among other inputs", {"-", a, "--out-dir", dir}},
        {"- without --out-dir", {"-", "-o", (scratch() / "x.svg").string()}},
    };
    for (const auto& [name, more] : cases) {
        SCOPED_TRACE(name);
        std::vector<std::string> args = {"apply", "angulon"};
        args.insert(args.end(), more.begin(), more.end());
        const Outcome run = qvhost(args);
        EXPECT_EQ(run.status, 2) << describe(run);
        EXPECT_EQ(run.errLines().size(), 1u) << describe(run);
        // The folder was removed once before the loop, so any case that created it fails here and
        // in every later case.
        EXPECT_FALSE(fs::exists(dir)) << "nothing written";
    }
}

TEST_F(CliAngulon, MenuGoAnswersBadSelection) {
    // Sends the filter its menu and go messages directly, with no drawing selected; the plug-in's
    // own message about the selection must reach standard error.
    const Outcome run = qvhost({"send", "angulon", "AI Menu", "AI Go"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("The selection is not valid for this filter."), std::string::npos)
        << describe(run);
}

TEST_F(CliAngulon, ScriptErrorsNameTheAction) {
    const fs::path out = scratch() / "angulon-bad-action.svg";
    fs::remove(out);
    for (const auto& actions : std::vector<std::vector<std::string>>{
             {"--press", "No Such Button"}, {"--preset", "No Such Preset"}, {"--set", "999=1"}}) {
        const Outcome run = apply(out, actions);
        EXPECT_NE(run.status, 0) << describe(run);
        EXPECT_EQ(run.errLines().size(), 1u) << describe(run);
        EXPECT_NE(run.err.find(actions[1]), std::string::npos) << describe(run);
        EXPECT_FALSE(fs::exists(out));
    }
}

// --- QV27_Puffora ---------------------------------------------------------------------------

class CliPuffora : public ::testing::Test {
  protected:
    // The Puffora library must be built; a failed assert here ends the test before its body.
    void SetUp() override {
        const fs::path library = fs::path(QV_PLUGIN_DIR) / "QV27_Puffora.so";
        ASSERT_TRUE(fs::exists(library)) << library << " is missing";
    }
    static fs::path shapes() { return fs::path(QV_EXAMPLES_DIR) / "shapes.svg"; }
    // Runs Puffora on the bundled example, with extra options after "-o out".
    Outcome apply(const fs::path& out, std::vector<std::string> more) {
        std::vector<std::string> args = {"apply", "puffora", shapes().string(), "-o", out.string()};
        args.insert(args.end(), more.begin(), more.end());
        return qvhost(args);
    }
};

TEST_F(CliPuffora, DescribeListsFourPagesAndEveryItem) {
    const Outcome run = qvhost({"describe", "puffora"});
    ASSERT_EQ(run.status, 0) << describe(run);
    // Popup entries are matched with their leading blank and surrounding quotes, as the text form
    // prints them.
    for (const char* text :
         {"page 1", "page 2", "page 3", "page 4", "\"Bloat\"", "\"Center\"", "\"Repeats\"",
          "\"Settings\"", "Radius (p)", "Width / overlay (/10p)", "Direction points follow center",
          "Symbolize", "Tumble", "Shuffle", "\" Two corner distortion\"", "\" Reducing opacity\"",
          "\" Bottom of path\"", "\" Document\"", "\" Direction center\""})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    // With pages 1 to 4 present and no "page 5", the dialog has exactly four pages.
    EXPECT_EQ(run.out.find("page 5"), std::string::npos);
    // Unlike the Angulon check, each ID must start a row: a newline, two blanks, the ID, then two
    // blanks.
    for (int id : {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 20, 21,
                   22, 23, 24, 25, 26, 30, 32, 40, 41, 42, 43, 44, 60, 61, 62, 63, 64,
                   65, 66, 67, 70, 71, 72, 74, 75, 76, 77, 78, 90, 91, 92, 93, 94})
        EXPECT_NE(run.out.find("\n  " + std::to_string(id) + "  "), std::string::npos) << id;
}

// Every anchor and direction point of every path (each compound member about its own
// centre) ends 30 % of the way from its distance to the centre towards 100 points, on the
// same ray.
TEST_F(CliPuffora, DefaultsMoveEveryPointThirtyPercentTowardsTheRadius) {
    const fs::path out = scratch() / "puffora-defaults.svg";
    const Outcome run = apply(out, {});
    ASSERT_EQ(run.status, 0) << describe(run);
    const doc::Document in = load(shapes());
    const doc::Document got = load(out);
    // Input and output are walked in the same order and paired by index, so the count must not
    // change.
    const auto wa = in.walk(in.root()), wb = got.walk(got.root());
    ASSERT_EQ(wa.size(), wb.size()) << "no art added";
    // Looser than the round-trip tolerance, because scaling a point away from the centre magnifies
    // the printing error of its input coordinates.
    const double tolerance = 4 * svg::printedPrecision(got) + 1e-4;
    int paths = 0;
    for (std::size_t i = 0; i < wa.size(); ++i) {
        const doc::Art& was = *in.find(wa[i]);
        const doc::Art& now = *got.find(wb[i]);
        if (was.type != doc::ArtType::Path || !in.editable(wa[i])) continue;
        ++paths;
        // Compound members have no id of their own, so the trace names the parent they belong to.
        SCOPED_TRACE(was.svgId.empty() ? "member of " + in.find(was.parent)->svgId : was.svgId);
        // The bounds of this path alone, so each compound member is measured about its own centre.
        const doc::Rect b = *in.bounds(wa[i]);
        // The midpoint of the bounds, computed the same way whichever direction the vertical axis
        // runs.
        const doc::Point c{b.left + (b.right - b.left) / 2, b.bottom + (b.top - b.bottom) / 2};
        ASSERT_EQ(now.segments.size(), was.segments.size());
        for (std::size_t s = 0; s < was.segments.size(); ++s) {
            const doc::Point before[3] = {was.segments[s].p, was.segments[s].in,
                                          was.segments[s].out};
            const doc::Point after[3] = {now.segments[s].p, now.segments[s].in,
                                         now.segments[s].out};
            for (int k = 0; k < 3; ++k) {
                const doc::Point r0 = before[k] - c;
                const double d0 = std::hypot(r0.h, r0.v);
                // The scale along the ray from the centre. At distance 50 the point moves to 50 +
                // 0.3 * 50 = 65, giving a factor of 1.3; at 200 it moves to 200 - 30 = 170, giving
                // 0.85. A point on the centre stays there.
                const double want = d0 < 1e-9 ? 0 : (d0 + 0.3 * (100 - d0)) / d0;
                const doc::Point expected{c.h + r0.h * want, c.v + r0.v * want};
                // The tolerance grows with the factor, because any printed error in the input is
                // scaled by the same factor.
                EXPECT_TRUE(nearPoint(after[k], expected, tolerance * std::max(1.0, want)))
                    << "segment " << s << " point " << k << ": (" << after[k].h << ", "
                    << after[k].v << ") instead of (" << expected.h << ", " << expected.v << ")";
            }
        }
    }
    // More than three editable paths must have been checked, so the loop is not vacuous.
    EXPECT_GT(paths, 3);
}

TEST_F(CliPuffora, SketchPresetsAddStrokedCopiesAndCancelChangesNothing) {
    const fs::path out = scratch() / "puffora-sketch.svg";
    for (const char* preset : {"Sketch 1", "Sketch 2"}) {
        SCOPED_TRACE(preset);
        const Outcome run = apply(out, {"--preset", preset});
        ASSERT_EQ(run.status, 0) << describe(run);
        const doc::Document in = load(shapes());
        const doc::Document got = load(out);
        // Both sketch presets add art; only the total count of art rising is checked.
        EXPECT_GT(got.walk(got.root()).size(), in.walk(in.root()).size()) << "copies added";
    }
    const fs::path cancelled = scratch() / "puffora-cancel.svg";
    // A cancelled dialog must write exactly the plain export, even after a preset and a changed
    // value.
    const Outcome run = apply(cancelled, {"--preset", "Sketch 2", "--set", "4=40", "--cancel"});
    ASSERT_EQ(run.status, 0) << describe(run);
    auto text = svg::exportSvgText(load(shapes()));
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(slurp(cancelled), *text);
}

TEST_F(CliPuffora, OkAfterAPreviewKeepsExactlyThatPreview) {
    const fs::path plain = scratch() / "puffora-plain.svg";
    const fs::path previewed = scratch() / "puffora-previewed.svg";
    // The two runs differ only in check box 3. Equal bytes show that OK keeps the preview's result
    // instead of applying the filter again.
    Outcome run = apply(plain, {"--check", "3=0", "--set", "4=60"});
    ASSERT_EQ(run.status, 0) << describe(run);
    run = apply(previewed, {"--check", "3=1", "--set", "4=60"});
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(slurp(plain), slurp(previewed)) << "Go keeps the preview, not distorted twice";
}

// --- QV27_Fissura ---------------------------------------------------------------------------

TEST(CliFissura, DescribeListsFivePagesAndEveryItem) {
    const Outcome run = qvhost({"describe", "fissura"});
    ASSERT_EQ(run.status, 0) << describe(run);
    // The page count is read from the summary line of the text form.
    EXPECT_NE(run.out.find("Pages: 5"), std::string::npos) << run.out;
    for (const char* text : {"\"Split\"", "\"Apply\"", "\"Size\"", "\"Factors\"", "\"Settings\"",
                             "Link shift", "Random Create (%)", "Rotate / element (%)",
                             " One or two points", " Alignment 14", " Warp split paths"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    // Each ID must start a row of the description, between pairs of blanks.
    for (int id :
         {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,
          18,  19,  20,  21,  22,  23,  24,  25,  35,  36,  37,  38,  39,  40,  41,  42,  43,
          44,  45,  46,  47,  48,  60,  61,  62,  70,  71,  80,  81,  82,  83,  84,  85,  86,
          87,  88,  89,  90,  91,  92,  93,  94,  95,  100, 101, 102, 103, 104, 105, 106, 107,
          108, 109, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132})
        EXPECT_NE(run.out.find("\n  " + std::to_string(id) + "  "), std::string::npos) << id;
}

// The defaults on a closed four-anchor path: four open two-anchor pieces above all art,
// each end moved diagonally by the same amount of at most 20 points, no fill; the selected
// path is deleted after OK.
TEST(CliFissura, DefaultsCutAClosedSquareIntoFourPieces) {
    const fs::path in = scratch() / "fissura-square.svg";
    {
        std::ofstream svg(in);
        // A 100-point square with fill and stroke, the only art in its layer.
        svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">)"
            << R"(<g id="layer1"><path id="square" d="M50 50 L150 50 L150 150 L50 150 Z")"
            << R"( fill="red" stroke="black"/></g></svg>)";
    }
    const fs::path out = scratch() / "fissura-square-out.svg";
    // No options, so every dialog value stays at its default.
    const Outcome run = qvhost({"apply", "fissura", in.string(), "-o", out.string()});
    ASSERT_EQ(run.status, 0) << describe(run);
    const doc::Document d = load(out);
    std::vector<const doc::Art*> paths;
    // Every path in the output is collected, wherever it sits in the tree.
    for (doc::ArtId id : d.walk(d.root()))
        if (d.find(id)->type == doc::ArtType::Path) paths.push_back(d.find(id));
    ASSERT_EQ(paths.size(), 4u) << "the square is gone, four pieces are left";
    const doc::Point corners[4] = {{50, 50}, {150, 50}, {150, 150}, {50, 150}};
    for (const doc::Art* piece : paths) {
        EXPECT_NE(piece->svgId, "square");
        EXPECT_FALSE(piece->closed);
        EXPECT_FALSE(piece->style.fillPaint);
        ASSERT_EQ(piece->segments.size(), 2u);
        const doc::Point p0 = piece->segments[0].p, p1 = piece->segments[1].p;
        // The square's sides are axis-aligned and 100 long. When both ends move by the same (d,
        // d), the difference keeps |dh| + |dv| = 100.
        const doc::Point d0 = p0 - p1;
        // Both ends moved by the same (d, d): the piece keeps its side's direction.
        const bool side = near(std::fabs(d0.h) + std::fabs(d0.v), 100, 1e-3);
        EXPECT_TRUE(side) << p0.h << "," << p0.v << " to " << p1.h << "," << p1.v;
        bool onACorner = false;
        for (const doc::Point& c : corners) {
            // The start anchor must lie on a diagonal through some corner, at most 20 off. For
            // example, the corner (150, 50) moved by (12, 12) gives (162, 62). Only the start
            // anchor is tested against the corners.
            const doc::Point m = p0 - c;
            if (near(m.h, m.v, 1e-3) && std::fabs(m.h) <= 20 + 1e-3) onACorner = true;
        }
        EXPECT_TRUE(onACorner) << p0.h << "," << p0.v;
    }
}

// --- QV27_Wedgery ---------------------------------------------------------------------------

TEST(CliWedgery, DescribeListsFivePagesAndEveryItem) {
    const Outcome run = qvhost({"describe", "wedgery"});
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_NE(run.out.find("Pages: 5"), std::string::npos) << run.out;
    // Popup entries are matched verbatim, including their inner double blank and surrounding
    // blanks.
    for (const char* text :
         {"\"Slices\"", "\"Size\"", "\"Center\"", "\"Points\"", "\"Settings\"",
          "\"Approach [Slices 1]\"", "\" Slices set 2 \"", "\" Reduce  1% (pulse)\"",
          "\" Three-ville \"", "Delete original [after OK]", " Random shifted core"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    // Each ID must start a row of the description.
    for (int id : {1,  2,  3,  4,  5,  6,   7,   8,   9,   10,  11,  12,  13,  14, 15, 16,
                   17, 18, 19, 20, 21, 30,  31,  32,  33,  34,  35,  36,  45,  46, 47, 48,
                   49, 60, 61, 70, 71, 72,  74,  75,  76,  77,  78,  90,  91,  92, 93, 94,
                   95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108})
        EXPECT_NE(run.out.find("\n  " + std::to_string(id) + "  "), std::string::npos) << id;
}

// The defaults on a closed four-anchor rectangle: four closed three-anchor wedges, one per
// side, whose tips lie halfway between the rectangle's centre and the side's midpoint; the
// rectangle is deleted after OK.
TEST(CliWedgery, DefaultsMakeFourWedgesOfARectangle) {
    const fs::path in = scratch() / "wedgery-rect.svg";
    {
        std::ofstream svg(in);
        // The same 100-point square as in the Fissura test, centred on (100, 100).
        svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">)"
            << R"(<g id="layer1"><path id="rect" d="M50 50 L150 50 L150 150 L50 150 Z")"
            << R"( fill="red" stroke="black"/></g></svg>)";
    }
    const fs::path out = scratch() / "wedgery-rect-out.svg";
    const Outcome run = qvhost({"apply", "wedgery", in.string(), "-o", out.string()});
    ASSERT_EQ(run.status, 0) << describe(run);
    const doc::Document d = load(out);
    std::vector<const doc::Art*> paths;
    for (doc::ArtId id : d.walk(d.root()))
        if (d.find(id)->type == doc::ArtType::Path) paths.push_back(d.find(id));
    ASSERT_EQ(paths.size(), 4u) << "the rectangle is gone, four slices are left";
    // The rectangle is symmetric, so its corners read the same with either vertical axis.
    int cornersMet = 0;
    // Each slice's first two anchors must run along one side of the rectangle, and its third
    // anchor is the tip.
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const doc::Art& slice = *paths[j];
        EXPECT_NE(slice.svgId, "rect");
        EXPECT_TRUE(slice.closed);
        ASSERT_EQ(slice.segments.size(), 3u);
        const doc::Point a = slice.segments[0].p, b = slice.segments[1].p;
        for (double h : {50.0, 150.0})
            for (double v : {50.0, 150.0})
                if (near(a.h, h, 1e-3) && near(a.v, v, 1e-3)) ++cornersMet;
        EXPECT_NEAR(std::fabs(a.h - b.h) + std::fabs(a.v - b.v), 100, 1e-3) << "one side";
        const doc::Point tip = slice.segments[2].p;
        // The tip lies halfway between the side's midpoint and the centre (100, 100). For the side
        // from (50, 50) to (150, 50), the midpoint is (100, 50) and the tip is (100, 75).
        EXPECT_NEAR(tip.h, ((a.h + b.h) / 2 + 100) / 2, 1e-3);
        EXPECT_NEAR(tip.v, ((a.v + b.v) / 2 + 100) / 2, 1e-3);
    }
    // Four matches in all, one for each of the four slices.
    EXPECT_EQ(cornersMet, 4) << "one slice starts at each corner";
}

// Slice set 3 chosen and given an approach: two layers of slices.
TEST(CliWedgery, ASecondSliceSetMakesASecondLayer) {
    const fs::path in = scratch() / "wedgery-rect2.svg";
    {
        std::ofstream svg(in);
        svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">)"
            << R"(<g id="layer1"><path id="rect" d="M50 50 L150 50 L150 150 L50 150 Z")"
            << R"( fill="red"/></g></svg>)";
    }
    const fs::path out = scratch() / "wedgery-rect2-out.svg";
    // Popup 36 gets value 2, and field 4 is set to -100.
    const Outcome run = qvhost({"apply", "wedgery", in.string(), "-o", out.string(), "--choose",
                                "36=2", "--set", "4=-100"});
    ASSERT_EQ(run.status, 0) << describe(run);
    const doc::Document d = load(out);
    std::size_t paths = 0;
    for (doc::ArtId id : d.walk(d.root()))
        if (d.find(id)->type == doc::ArtType::Path) ++paths;
    // Twice the four slices of the default run: two layers of four.
    EXPECT_EQ(paths, 8u);
}

}  // namespace
