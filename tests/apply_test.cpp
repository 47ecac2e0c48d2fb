// The apply operation: open, select, run with the dialog's events or repeat, keep the
// parameter blocks, save; its outcome as a value. Against QV27_Angulon and the
// pass-through test plug-in, both loaded from their libraries.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "api/host_api.h"
#include "apply.h"
#include "art_changes.h"
#include "document/document.h"
#include "host/dialogs/events.h"
#include "host/svg/svg.h"
#include "output_files.h"
#include "plugin_adapter.h"
#include "plugin_module.h"
#include "state_file.h"

namespace fs = std::filesystem;
using namespace qv;
using host::ApplyOutcome;
using host::ApplyRequest;
using Outcome = ApplyOutcome::Outcome;
using Stage = ApplyOutcome::Stage;

namespace {

// Both drawings sit in the test data folder named at build time through QV_TEST_DATA_DIR. The
// expectations for layers.svg name its "open" layer and its locked and hidden ones, and
// two-paths.svg feeds the pass-through runs.
const fs::path kLayers = fs::path(QV_TEST_DATA_DIR) / "cli" / "layers.svg";
const fs::path kTwoPaths = fs::path(QV_TEST_DATA_DIR) / "cli" / "two-paths.svg";

// The runs find Angulon by folder and name through angulon(). This path is only used by
// requireAngulon, to check the library exists, and by the failing-module test, which opens the
// library itself.
fs::path angulonLibrary() {
    return fs::path(QV_PLUGIN_DIR) / "QV27_Angulon.so";
}

// Names the plug-in by folder and short name for applyFilter to resolve. A name the folder does
// not hold ends the run at Stage::Plugin, as the "unknown plug-in" case expects.
host::PluginChoice angulon() {
    return host::PluginInFolder{QV_PLUGIN_DIR, "angulon"};
}

// The pass-through plug-in from the test plug-in folder. The tests expect it to change no art, so
// it serves where only selection, outputs or progress matter, and those tests need no built
// Angulon.
host::PluginChoice testPlugin() {
    return host::PluginInFolder{QV_TEST_PLUGIN_DIR, "testplugin"};
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string rather than an
// exception, so a comparison with expected text simply fails.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Turns an import error into an exception carrying the importer's message, so a bad test file
// stops the test instead of yielding a document.
doc::Document load(const fs::path& file) {
    auto result = svg::importSvg(file);
    if (!result) throw std::runtime_error(result.error().message);
    return std::move(result.value());
}

// Does the same as load for SVG text held in memory; "test.svg" is the name handed to
// importSvgText along with the text.
doc::Document parse(const std::string& text) {
    auto result = svg::importSvgText(text, "test.svg");
    if (!result) throw std::runtime_error(result.error().message);
    return std::move(result.value());
}

// The document as SVG text: documents read apart hold other art ids, so they compare by
// what they save.
std::string svgOf(const doc::Document& d) {
    auto text = svg::exportSvgText(d);
    if (!text) throw std::runtime_error(text.error().message);
    return *text;
}

// The files of a folder, hidden ones too.
std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    // Only file names are kept, so the result compares directly with sets such as {"other.json"}.
    // directory_iterator does not descend, so a folder counts as one name.
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

// Wraps the events in a ScriptEventSource that the request shares. `cancel` goes in as its second
// argument, and the dialog cases pair it with a Cancelled outcome once the events have played.
std::shared_ptr<adm::EventSource> script(std::vector<adm::Event> events, bool cancel = false) {
    return std::make_shared<adm::ScriptEventSource>(std::move(events), cancel);
}

// Whether `id` is the art with SVG id `name` or lies inside it.
bool within(const doc::Document& d, doc::ArtId id, const std::string& name) {
    // Climbs from the art through each parent in turn and stops when find() returns null. An id
    // the document does not hold therefore answers false at once.
    for (const doc::Art* art = d.find(id); art; art = d.find(art->parent))
        if (art->svgId == name) return true;
    return false;
}

// Looks only at the changed ids of the outcome, never at created or deleted ones, and resolves
// them in the document the outcome hands back.
bool changedWithin(const ApplyOutcome& outcome, const std::string& name) {
    for (doc::ArtId id : outcome.changes.changed)
        if (within(outcome.document, id, name)) return true;
    return false;
}

// A scratch folder of its own for each test.
class ApplyTest : public ::testing::Test {
  protected:
    // The folder is "apply_test_<pid>/<suite>.<test>", so separate processes and separate tests
    // never share files. Removing it first clears leftovers, which matters because several tests
    // require the folder to hold exactly the files they expect.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(::testing::TempDir()) / ("apply_test_" + std::to_string(::getpid())) /
              (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Skips a test that needs the Angulon library when that library was not built. The
    // pass-through tests do not call this.
    void requireAngulon() {
        if (!fs::exists(angulonLibrary())) GTEST_SKIP() << "QV27_Angulon is not built";
    }

    // The scratch folder, set anew by SetUp before each test.
    fs::path dir;
};

// --- Runs with the dialog ------------------------------------------------------------------

struct DialogCase {
    // The label SCOPED_TRACE shows, so a failing expectation names its case.
    const char* name;
    std::vector<adm::Event> events;
    // Passed to script() as its cancel flag.
    bool cancel;
    // outcome, stage, code and selector are each compared with the same field of the ApplyOutcome.
    Outcome outcome;
    Stage stage;
    QvErr code;
    // The applied cases expect an empty selector. The cancelled and failed ones expect
    // kQvGetParametersSelector, the message the run stopped in.
    const char* selector;
    const char* says;  // in the message, or in an event note when the run succeeds
};

// What a run changed comes from its undo step; it must equal a comparison with a copy taken
// before: created, changed (not merely touched) and deleted art, each in tree order.
TEST(ArtChanges, TheLastStepGivesWhatACopyBeforeItGives) {
    // Builds a layer holding six one-segment paths and an empty group placed first, then copies it
    // before any step. compareArt then has a baseline that owes nothing to the undo history.
    doc::Document d;
    const doc::ArtId layer = d.create(doc::ArtType::Layer, d.root(), 0);
    std::vector<doc::ArtId> paths;
    for (int i = 0; i < 6; ++i) {
        paths.push_back(d.create(doc::ArtType::Path, layer, d.find(layer)->children.size()));
        d.modify(paths.back()).segments.push_back({{1.0 * i, 0}, {1.0 * i, 0}, {1.0 * i, 0}});
    }
    const doc::ArtId group = d.create(doc::ArtType::Group, layer, 0);
    const doc::Document before = d;

    // begin and commit bracket a single undo step. Everything between them must show up in that
    // step, except a path that is both created and disposed, which must appear in neither list.
    d.begin();
    d.modify(paths[4]).segments[0].p.h = 40;  // changed
    d.modify(paths[1]);                       // touched, unchanged
    d.dispose(paths[5]);                      // deleted, in tree order: 5 before 2
    d.dispose(paths[2]);
    d.move(paths[3], group, 0);  // changed (its parent), group changed
    const doc::ArtId made = d.create(doc::ArtType::Path, layer, 0);  // created
    const doc::ArtId gone = d.create(doc::ArtType::Path, layer, 0);  // created and disposed
    d.dispose(gone);
    d.commit();

    // compareArt compares the two snapshots, while changesOfLastStep reads the same facts from the
    // committed step. The test requires both to agree exactly, order included.
    const host::ArtChanges expected = host::compareArt(before, d);
    // This copy lets the test check afterwards that reading the step left the content as it was,
    // with the one step still on the undo stack and none on the redo stack.
    const doc::Document after = d;
    const host::ArtChanges fromStep = host::changesOfLastStep(d);
    EXPECT_EQ(fromStep, expected);
    EXPECT_EQ(fromStep.created, std::vector<doc::ArtId>{made});
    // Deleted ids come in tree order: paths[2] sat before paths[5] in the layer, though it was
    // disposed second.
    EXPECT_EQ(fromStep.deleted, (std::vector<doc::ArtId>{paths[2], paths[5]}));
    EXPECT_TRUE(d.sameContent(after)) << "the document is as the step left it";
    EXPECT_EQ(d.undoDepth(), 1u);
    EXPECT_EQ(d.redoDepth(), 0u);
}

// Each case opens layers.svg afresh from its path, plays its scripted events and writes out.svg.
// That file is removed first, so a leftover from the previous case cannot satisfy the exists
// checks.
TEST_F(ApplyTest, DialogRunsEndAppliedCancelledOrFailed) {
    requireAngulon();
    // Setting item 11 to 99999 still applies, and the host notes that the field holds its limit.
    // Pressing "Tumble" twice and then cancelling ends Cancelled with kQvStopErr. A button the
    // dialog lacks fails at Stage::Dialog, and its message names the button.
    const DialogCase cases[] = {
        {"OK at once", {}, false, Outcome::Applied, Stage::None, kQvNoErr, "", nullptr},
        {"a value beyond its field's limits is noted",
         {adm::parseScriptAction("--set", "11=99999")},
         false,
         Outcome::Applied,
         Stage::None,
         kQvNoErr,
         "",
         "--set 11=99999: item 11 holds 4000.00 (limits -4000.00 to 4000.00)"},
        {"cancel after previews",
         {adm::Event::press("Tumble"), adm::Event::press("Tumble")},
         true,
         Outcome::Cancelled,
         Stage::None,
         kQvStopErr,
         kQvGetParametersSelector,
         nullptr},
        {"a button the dialog does not have",
         {adm::Event::press("No Such Button")},
         false,
         Outcome::Failed,
         Stage::Dialog,
         kQvStopErr,
         kQvGetParametersSelector,
         "No Such Button"},
    };
    // The baseline is loaded once. Results are compared with it as saved SVG text, because each
    // opening holds other art ids.
    const doc::Document input = load(kLayers);
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / "out.svg";
        fs::remove(out);
        ApplyRequest request;
        request.plugin = angulon();
        request.document = kLayers;
        request.events = script(c.events, c.cancel);
        request.output = out;
        // The request is moved into applyFilter, and the outcome carries the resulting document
        // back with the changes, messages and written files.
        const ApplyOutcome outcome = host::applyFilter(std::move(request));

        EXPECT_EQ(outcome.outcome, c.outcome) << outcome.message;
        EXPECT_EQ(outcome.stage, c.stage);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.selector, c.selector);
        EXPECT_FALSE(outcome.errorDialog);
        EXPECT_TRUE(outcome.alerts.empty());
        // A failure must leave no file at out and list none in written. Its message is the host's
        // own: with no error dialog from the plug-in, reportedByPlugin is false.
        if (c.outcome == Outcome::Failed) {
            EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
            EXPECT_FALSE(outcome.reportedByPlugin()) << "the message is the host's to show";
            EXPECT_FALSE(fs::exists(out)) << "a failed run writes nothing";
            EXPECT_TRUE(outcome.written.empty());
        } else {
            EXPECT_EQ(outcome.message, "");
            ASSERT_TRUE(fs::exists(out));
            EXPECT_EQ(outcome.written, std::vector<fs::path>{out});
        }
        // Notes appear in shown only for runs that did not fail. The over-limit case expects
        // exactly one EventNote, carrying the text in `says`.
        if (c.says && c.outcome != Outcome::Failed) {
            EXPECT_EQ(outcome.shown, std::vector<adm::Shown>{adm::EventNote{c.says}});
        }

        if (c.outcome == Outcome::Applied) {
            // Every path on the open layer changed, and nothing else: not the art on the
            // locked or the hidden layer, and no art came or went.
            for (const char* id : {"open-curve", "grouped-curve", "open-compound"})
                EXPECT_TRUE(changedWithin(outcome, id)) << id;
            for (doc::ArtId id : outcome.changes.changed)
                EXPECT_TRUE(within(outcome.document, id, "open")) << "art " << id;
            EXPECT_TRUE(outcome.changes.created.empty());
            EXPECT_TRUE(outcome.changes.deleted.empty());
            // The saved text must differ as well, so a run that reports changes but saves the
            // drawing unaltered is caught.
            EXPECT_NE(svgOf(outcome.document), svgOf(input));
        } else {
            // Cancelled runs report no changes at all and hand back the document exactly as it was
            // opened.
            EXPECT_TRUE(outcome.changes.empty());
            EXPECT_EQ(svgOf(outcome.document), svgOf(input)) << "the document as opened";
        }
    }
}

// QV27_Angulon from its library, but one filter message of the host's reaches it as the
// menu's Go, which it answers with '!sel' after showing its error dialog: a failure the
// plug-in reports itself.
QvPluginMainProc gWrappedEntry = nullptr;
// Both globals are file-scope because a C entry point has no context argument. The wrapper can
// reach the wrapped entry and the selector to redirect only through them, and each case sets the
// selector before its run.
const char* gFailingSelector = nullptr;

// Forwards every call unchanged except the one filter-caller message whose selector equals
// gFailingSelector. That one is sent instead as the menu caller's Go, with the same message
// pointer.
extern "C" QvErr QV_API failingEntry(const char* caller, const char* selector, void* message) {
    if (std::strcmp(caller, kQvFilterCaller) == 0 && std::strcmp(selector, gFailingSelector) == 0)
        return gWrappedEntry(kQvMenuCaller, kQvGoSelector, message);
    return gWrappedEntry(caller, selector, message);
}

class FailingModule : public host::PluginModule {
  public:
    explicit FailingModule(std::unique_ptr<host::PluginModule> inner) : inner_(std::move(inner)) {
        // The inner entry is stored at construction, before failingEntry can be called. Each call
        // of the opener builds a new FailingModule and so resets the global for that run.
        gWrappedEntry = inner_->entry();
    }
    const std::string& deliverable() const override { return inner_->deliverable(); }
    // Hands out the wrapper in place of the library's entry, while deliverable and resources come
    // from the inner module unchanged.
    QvPluginMainProc entry() const override { return &failingEntry; }
    const host::PluginResources& resources() const override { return inner_->resources(); }

  private:
    // Holds the opened module for the wrapper's lifetime; gWrappedEntry points at its entry.
    std::unique_ptr<host::PluginModule> inner_;
};

// The run stays undoable in the document handed back unless the caller only saves; the
// changes and the saved file are the same either way.
TEST_F(ApplyTest, TheRunIsAnUndoStepUnlessTheCallerOnlySaves) {
    requireAngulon();
    // Both arrays are indexed by keep: slot 1 holds the run whose undo step is kept, slot 0 the
    // run that only saves.
    std::string saved[2];
    host::ArtChanges changes[2];
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        ApplyRequest request;
        request.plugin = angulon();
        request.document = kLayers;
        // Each pass runs the same scripted value on a fresh opening of layers.svg and writes to
        // its own file, so the two saved files can be compared byte for byte.
        request.events = script({adm::Event::setValue(11, 20)});
        request.output = dir / (keep ? "kept.svg" : "dropped.svg");
        request.keepUndo = keep;
        ApplyOutcome outcome = host::applyFilter(std::move(request));
        ASSERT_TRUE(outcome.applied()) << outcome.message;
        EXPECT_FALSE(outcome.changes.changed.empty());
        // keepUndo decides whether the run's step stays on the document's stack: depth 1 when it
        // is kept, 0 when the caller only saves.
        EXPECT_EQ(outcome.document.undoDepth(), keep ? 1u : 0u);
        saved[keep] = svgOf(outcome.document);
        changes[keep] = outcome.changes;
        if (keep) {
            // Undoing the kept step must give back exactly the drawing as loaded, compared as
            // saved text.
            ASSERT_TRUE(outcome.document.undo());
            EXPECT_EQ(svgOf(outcome.document), svgOf(load(kLayers)));
        }
    }
    // Two openings hold other art ids: the changes compare by count.
    EXPECT_EQ(changes[0].changed.size(), changes[1].changed.size());
    EXPECT_EQ(changes[0].created.size() + changes[0].deleted.size(),
              changes[1].created.size() + changes[1].deleted.size());
    // saved[] is taken before the undo, so both slots hold the run's result.
    EXPECT_EQ(saved[0], saved[1]);
    EXPECT_EQ(slurp(dir / "kept.svg"), slurp(dir / "dropped.svg"));
}

TEST_F(ApplyTest, APluginsErrorDialogComesBackWithItsMessageAndCode) {
    requireAngulon();
    // The redirect is tried at the parameters step and at the run step. Either way the failure
    // must come back with Stage::Run and the selector where it happened.
    for (const char* selector : {kQvGetParametersSelector, kQvGoSelector}) {
        SCOPED_TRACE(selector);
        gFailingSelector = selector;
        const fs::path out = dir / "out.svg";
        const fs::path state = dir / "state.json";
        // Each case starts with an earlier output and no state file. The failure must leave the
        // former untouched and must not create the latter.
        std::ofstream(out) << "an earlier result";
        fs::remove(state);

        ApplyRequest request;
        // The opener builds the module when the run asks for one, wrapping the real library in
        // FailingModule.
        request.plugin = host::ModuleOpener([] {
            return std::make_unique<FailingModule>(host::openPluginModule(angulonLibrary()));
        });
        request.document = kLayers;
        request.output = out;
        request.state = state;
        const ApplyOutcome outcome = host::applyFilter(std::move(request));

        EXPECT_TRUE(outcome.failed());
        EXPECT_EQ(outcome.stage, Stage::Run);
        // The run keeps the code the plug-in answered with and the title, text and code of its
        // error dialog. The host's message joins the filter's name, the dialog text and that code.
        EXPECT_EQ(outcome.code, kQvBadSelectionErr);
        EXPECT_EQ(outcome.selector, selector);
        ASSERT_TRUE(outcome.errorDialog);
        EXPECT_EQ(outcome.errorDialog->title, "Plug-in Error");
        EXPECT_EQ(outcome.errorDialog->message, "The selection is not valid for this filter.");
        EXPECT_EQ(outcome.errorDialog->code, "!sel");
        EXPECT_TRUE(outcome.reportedByPlugin());
        EXPECT_EQ(outcome.message,
                  "Angulon...: The selection is not valid for this filter. "
                  "(code !sel)");
        EXPECT_EQ(svgOf(outcome.document), svgOf(load(kLayers)));
        EXPECT_EQ(slurp(out), "an earlier result");
        EXPECT_FALSE(fs::exists(state));
    }
}

// --- Selection -----------------------------------------------------------------------------

constexpr const char* kSelectionDrawing = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg"
     xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
     xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
     width="200" height="200" viewBox="0 0 200 200">
  <g id="open" inkscape:groupmode="layer">
    <path id="curve" d="M 10,100 C 30,40 70,40 90,100" fill="none" stroke="#000"/>
    <g id="texts"><text id="label" x="10" y="20">a <tspan id="word">text</tspan></text></g>
    <defs><clipPath id="clip"><path id="clip-path" d="M 0,0 H 50 V 50 Z"/></clipPath></defs>
  </g>
  <g id="locked" inkscape:groupmode="layer" sodipodi:insensitive="true">
    <path id="locked-curve" d="M 110,100 C 130,40 170,40 190,100" fill="none" stroke="#000"/>
  </g>
</svg>
)";

// Every selection here must fail at Stage::Selection with its exact message before anything is
// written. A list that mixes a good id with a missing one still fails on the missing one.
TEST_F(ApplyTest, SelectionErrorsNameTheIdAndWriteNothing) {
    struct Case {
        std::vector<std::string> ids;
        const char* message;
    };
    const Case cases[] = {
        {{"nosuch"}, "the document has no element with id 'nosuch'"},
        {{"locked-curve"}, "the document: 'locked-curve' is on a locked or hidden layer"},
        {{"locked"}, "the document: 'locked' is on a locked or hidden layer"},
        {{"texts"}, "the document: 'texts' holds no path"},
        {{"label"}, "the document: 'label' is not a path, a group or a layer"},
        {{"curve", "nosuch"}, "the document has no element with id 'nosuch'"},
        // Elements the host keeps as they are: the message says why they are no art.
        {{"clip-path"},
         "the document: 'clip-path' is a <path> inside <clipPath>, a definition that is not "
         "drawn by itself, so it is not selectable art"},
        {{"clip"},
         "the document: 'clip' is a <clipPath>, a definition that is not drawn by itself, so "
         "it is not selectable art"},
        {{"word"},
         "the document: 'word' is a <tspan> inside <text>, which the host keeps as it is: not "
         "selectable art"},
    };
    const doc::Document drawing = parse(kSelectionDrawing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ApplyRequest request;
        request.plugin = testPlugin();
        // Each case gets a copy, because the request takes the document. The original stays behind
        // for the sameContent comparison.
        request.document = doc::Document(drawing);
        request.select = c.ids;
        request.output = dir / "out.svg";
        request.state = dir / "state.json";
        const ApplyOutcome outcome = host::applyFilter(std::move(request));
        EXPECT_TRUE(outcome.failed());
        EXPECT_EQ(outcome.stage, Stage::Selection);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_TRUE(outcome.document.sameContent(drawing));
        // Neither out.svg nor state.json may appear, so selection is checked before any output is
        // touched.
        EXPECT_TRUE(filesIn(dir).empty());
    }
}

TEST_F(ApplyTest, NothingToRunOnIsAFailure) {
    requireAngulon();
    doc::Document drawing = parse(kSelectionDrawing);
    // With that layer locked as well, the drawing has no path on an unlocked, visible layer. Since
    // no ids are given, the run fails at selection and its message names the filter.
    drawing.modify(drawing.find(drawing.root())->children.back()).locked = true;  // "open"
    ApplyRequest request;
    request.plugin = angulon();
    request.document = std::move(drawing);
    request.output = dir / "out.svg";
    const ApplyOutcome outcome = host::applyFilter(std::move(request));
    EXPECT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.stage, Stage::Selection);
    EXPECT_EQ(outcome.message,
              "Angulon... needs selected paths: the document has no path on an unlocked, "
              "visible layer");
    EXPECT_TRUE(filesIn(dir).empty());
}

// Naming "open-group" selects the paths inside it, and naming "open-compound" selects that art.
// open-curve, on the same layer but not named, must stay unchanged.
TEST_F(ApplyTest, IdsSelectThatArtOnlyAndAGroupItsPaths) {
    requireAngulon();
    ApplyRequest request;
    request.plugin = angulon();
    request.document = kLayers;
    request.select = std::vector<std::string>{"open-group", "open-compound"};
    const ApplyOutcome outcome = host::applyFilter(std::move(request));
    ASSERT_TRUE(outcome.applied()) << outcome.message;
    EXPECT_TRUE(changedWithin(outcome, "grouped-curve"));
    EXPECT_TRUE(changedWithin(outcome, "open-compound"));
    EXPECT_FALSE(changedWithin(outcome, "open-curve"));
    EXPECT_TRUE(outcome.written.empty()) << "no output asked for";
}

// --- Kept parameter blocks -----------------------------------------------------------------

TEST_F(ApplyTest, RepeatWithoutAKeptBlockFailsAndLeavesTheStateFile) {
    // other.json holds only another filter's block. It gives a state file that exists but lacks
    // Angulon's entry.
    requireAngulon();
    const fs::path otherState = dir / "other.json";
    host::StateFile other;
    other.put({"QV27_Other", "Other", {1, 2, 3, 4}});
    other.save(otherState);
    const std::string before = slurp(otherState);

    struct Case {
        std::optional<fs::path> state;
        std::string message;
    };
    // The block is missing in three ways: no state file given, a file without Angulon's entry, and
    // a file that does not exist. The message names the file only when one was given.
    const Case cases[] = {
        {std::nullopt, "no kept parameters for QV27_Angulon"},
        {otherState, "no kept parameters for QV27_Angulon in '" + otherState.string() + "'"},
        {dir / "missing.json",
         "no kept parameters for QV27_Angulon in '" + (dir / "missing.json").string() + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ApplyRequest request;
        request.plugin = angulon();
        request.document = kLayers;
        request.repeat = true;
        request.state = c.state;
        request.output = dir / "out.svg";
        const ApplyOutcome outcome = host::applyFilter(std::move(request));
        EXPECT_TRUE(outcome.failed());
        EXPECT_EQ(outcome.stage, Stage::Repeat);
        EXPECT_EQ(outcome.message, c.message);
        // A failed repeat must not rewrite the state file, create the missing one, or write
        // out.svg.
        EXPECT_EQ(slurp(otherState), before);
        EXPECT_EQ(filesIn(dir), std::set<std::string>{"other.json"});
    }
}

TEST_F(ApplyTest, TheKeptBlockRoundTripsThroughTheStateFile) {
    requireAngulon();
    const fs::path state = dir / "state.json";
    // Seeding another filter's block lets the test check that saving Angulon's block keeps the
    // other entries.
    host::StateFile seeded;
    seeded.put({"QV27_Other", "Other", {1, 2, 3, 4}});
    seeded.save(state);

    ApplyRequest first;
    first.plugin = angulon();
    first.document = kLayers;
    first.events = script(
        {adm::parseScriptAction("--set", "11=20"), adm::parseScriptAction("--set", "10=-5")});
    first.state = state;
    first.output = dir / "first.svg";
    const ApplyOutcome one = host::applyFilter(std::move(first));
    ASSERT_TRUE(one.applied()) << one.message;
    const auto kept = host::StateFile::load(state);
    // The block is looked up with the plug-in's name as both keys, and its size is expected to be
    // 29 × 4 = 116 bytes.
    ASSERT_NE(kept.find("QV27_Angulon", "QV27_Angulon"), nullptr);
    const auto block = kept.find("QV27_Angulon", "QV27_Angulon")->bytes;
    EXPECT_EQ(block.size(), 29u * 4);
    ASSERT_NE(kept.find("QV27_Other", "Other"), nullptr) << "other filters' blocks stay";

    ApplyRequest again;
    again.plugin = angulon();
    again.document = kLayers;
    // The repeat plays no events, so it must run from the kept block alone. On the same input it
    // must give byte-identical output to the first run.
    again.repeat = true;
    again.state = state;
    again.output = dir / "again.svg";
    const ApplyOutcome two = host::applyFilter(std::move(again));
    ASSERT_TRUE(two.applied()) << two.message;
    EXPECT_EQ(two.changes.changed.size(), one.changes.changed.size());
    EXPECT_EQ(slurp(dir / "again.svg"), slurp(dir / "first.svg")) << "the same block, input";
    // Repeating neither changes the kept block nor adds entries, so the file still holds two.
    EXPECT_EQ(host::StateFile::load(state).find("QV27_Angulon", "QV27_Angulon")->bytes, block);
    EXPECT_EQ(host::StateFile::load(state).entries().size(), 2u);
}

// --- Warp envelopes ------------------------------------------------------------------------

// Angulon with "Warp [R]" on: every path goes into a warped envelope. The saved file draws the
// warps and holds the art as it was; opened again and saved it gives the same bytes. The
// enveloped art keeps the paint it was drawn with, also when it was a compound path's member.
TEST_F(ApplyTest, WarpEnvelopesSaveDrawnAndReopenTheSame) {
    // Seed 5 fixes the run's random choices so the check repeats. The scripted actions turn to
    // page 3 and check item 27.
    requireAngulon();
    const fs::path paint = fs::path(QV_TEST_DATA_DIR) / "cli" / "compound-paint.svg";
    const fs::path example = fs::path(QV_EXAMPLES_DIR) / "shapes.svg";
    for (const fs::path& input : {paint, example}) {
        SCOPED_TRACE(input.filename().string());
        ApplyRequest run;
        run.plugin = angulon();
        run.document = input;
        run.seed = 5;
        run.events = script(
            {adm::parseScriptAction("--page", "3"), adm::parseScriptAction("--check", "27=1")});
        run.output = dir / "warped.svg";
        const ApplyOutcome outcome = host::applyFilter(std::move(run));
        ASSERT_TRUE(outcome.applied()) << outcome.message;
        const std::string saved = slurp(dir / "warped.svg");
        EXPECT_NE(saved.find("data-qv-role=\"envelope-warped\""), std::string::npos);
        // Reopening the saved file and saving it again must reproduce it exactly, so the envelope
        // markup survives a round trip.
        const doc::Document reopened = parse(saved);
        EXPECT_EQ(svgOf(reopened), saved);

        const doc::Document& d = outcome.document;
        std::size_t enveloped = 0;
        for (doc::ArtId id : d.walk(d.root())) {
            const doc::Art& env = *d.find(id);
            if (env.type != doc::ArtType::Envelope) continue;
            // Child 0 of each envelope is skipped and the art it wraps starts at index 1. Paint is
            // checked only for compound-paint.svg.
            for (std::size_t i = 1; i < env.children.size(); ++i) {
                const doc::Art& art = *d.find(env.children[i]);
                if (input != paint) continue;
                ++enveloped;
                const bool lone = art.svgId == "lone";
                EXPECT_EQ(art.opacity, lone ? 0.25 : 0.5);
                EXPECT_EQ(art.blendMode, lone ? 2 : 1);  // screen, multiply
                EXPECT_EQ(art.style.evenOdd, !lone);
            }
        }
        // The example drawing is checked only for the envelope marker and the round trip. Its
        // enveloped art is never counted, so it expects 0.
        EXPECT_EQ(enveloped, input == paint ? 3u : 0u);  // two members and the lone path
    }
}

// --- Outputs -------------------------------------------------------------------------------

TEST_F(ApplyTest, OutputsAreWrittenAllOrNone) {
    // The preview target a-folder is made as a folder, so it must be refused before the run.
    fs::create_directories(dir / "a-folder");
    struct Case {
        const char* name;
        std::optional<fs::path> png, state;
        const char* says;
        Stage stage;  // a folder is refused before the run, a missing folder when writing
    };
    const Case cases[] = {
        {"a preview into a missing folder", dir / "no" / "out.png", std::nullopt,
         "cannot create a file in", Stage::Save},
        {"a state file into a missing folder", std::nullopt, dir / "no" / "state.json",
         "cannot create a file in", Stage::Save},
        {"a preview that is a folder", dir / "a-folder", std::nullopt, "a-folder", Stage::Outputs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / "out.svg";
        // An earlier output is written before each case and the listing is taken after it. Any
        // partial output or leftover temporary file then shows up as a difference.
        std::ofstream(out) << "an earlier result";
        const auto before = filesIn(dir);
        ApplyRequest request;
        request.plugin = testPlugin();
        request.document = kTwoPaths;
        request.output = out;
        request.png = c.png;
        request.state = c.state;
        const ApplyOutcome outcome = host::applyFilter(std::move(request));
        EXPECT_TRUE(outcome.failed());
        EXPECT_EQ(outcome.stage, c.stage);
        EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
        EXPECT_EQ(slurp(out), "an earlier result") << "the earlier output stays";
        EXPECT_EQ(filesIn(dir), before) << "no output and no temporary file is left";
    }
}

// A move into place that fails after another file took its place: that one is put back.
TEST_F(ApplyTest, AFailedMoveIntoPlacePutsBackWhatWasReplaced) {
    // first.svg exists beforehand and second.png does not, so the commit both replaces one file
    // and creates another.
    const fs::path first = dir / "first.svg";
    const fs::path second = dir / "second.png";
    std::ofstream(first) << "earlier";
    const auto writeText = [](const char* text) {
        return [text](const fs::path& file) { std::ofstream(file) << text; };
    };
    {
        host::OutputFiles files;
        files.add(first, writeText("new first"));
        files.add(second, writeText("new second"));
        // The folder is created after both files were added but before the commit, so moving
        // second.png into place fails.
        fs::create_directories(second / "inside");  // the place is taken by a folder now
        // The commit must throw an OutputError naming the blocked file. Afterwards first.svg must
        // read "earlier" again, and only the two names remain.
        try {
            files.commit();
            ADD_FAILURE() << "the commit went through";
        } catch (const host::OutputError& e) {
            EXPECT_NE(std::string(e.what()).find(second.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(slurp(first), "earlier");
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"first.svg", "second.png"}));

    // With the folder gone, the same two outputs commit, replacing first.svg and creating
    // second.png with no other files left over.
    fs::remove_all(second);
    {
        host::OutputFiles files;
        files.add(first, writeText("new first"));
        files.add(second, writeText("new second"));
        files.commit();
    }
    EXPECT_EQ(slurp(first), "new first");
    EXPECT_EQ(slurp(second), "new second");
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"first.svg", "second.png"}));
}

TEST_F(ApplyTest, OutputsNamingTheInputOrEachOtherAreRefusedBeforeTheRun) {
    // The input is a copy inside the scratch folder, so any write to it, or any file made beside
    // it, is detected.
    const fs::path input = dir / "in.svg";
    fs::copy_file(kTwoPaths, input);
    const std::string original = slurp(input);
    const fs::path out = dir / "out.svg";
    struct Case {
        const char* name;
        std::optional<fs::path> output, png, state;
    };
    // The second case names the input by another spelling and must still be refused. The others
    // pair the preview or state file with the output or the input.
    const Case cases[] = {
        {"output over the input", input, std::nullopt, std::nullopt},
        {"output over the input, named otherwise", dir / "." / "in.svg", std::nullopt,
         std::nullopt},
        {"preview over the output", out, out, std::nullopt},
        {"preview over the input", std::nullopt, input, std::nullopt},
        {"state file over the output", out, std::nullopt, out},
        {"state file over the input", out, std::nullopt, input},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplyRequest request;
        request.plugin = testPlugin();
        request.document = input;
        request.output = c.output;
        request.png = c.png;
        request.state = c.state;
        const ApplyOutcome outcome = host::applyFilter(std::move(request));
        EXPECT_TRUE(outcome.failed());
        EXPECT_EQ(outcome.stage, Stage::Outputs) << outcome.message;
        EXPECT_EQ(slurp(input), original);
        // Only the input remains: each case was refused before the run and wrote nothing.
        EXPECT_EQ(filesIn(dir), std::set<std::string>{"in.svg"});
    }
}

TEST_F(ApplyTest, ProgressTellsEachStepAndAPreviewNeedsNoSvgOutput) {
    const fs::path png = dir / "preview.png";
    std::vector<std::string> steps;
    ApplyRequest request;
    request.plugin = testPlugin();
    request.document = kTwoPaths;
    request.png = png;
    // The callback receives one text per step, in order.
    request.progress = [&](const std::string& text) { steps.push_back(text); };
    const ApplyOutcome outcome = host::applyFilter(std::move(request));
    ASSERT_TRUE(outcome.applied()) << outcome.message;
    // There are three steps: reading, running under the filter's menu name, and writing the
    // preview. No SVG output was asked for, so no SVG is written.
    EXPECT_EQ(steps,
              (std::vector<std::string>{"reading " + kTwoPaths.string(), "running Pass through...",
                                        "writing " + png.string()}));
    EXPECT_TRUE(outcome.changes.empty()) << "the test plug-in changes nothing";
    // Bytes 1 to 3 of a PNG file's signature read "PNG".
    EXPECT_EQ(slurp(png).substr(1, 3), "PNG");
    // The preview is made without leaving a scratch SVG in the folder.
    EXPECT_EQ(filesIn(dir), std::set<std::string>{"preview.png"}) << "no scratch SVG is left";
}

TEST_F(ApplyTest, AMissingInputOrPlugInIsNamed) {
    struct Case {
        const char* name;
        host::PluginChoice plugin;
        fs::path input;
        Stage stage;
        const char* says;
    };
    // Three input problems end at Stage::Input and two plug-in problems at Stage::Plugin. An empty
    // ModuleOpener counts as no plug-in module.
    const Case cases[] = {
        {"missing input", testPlugin(), dir / "missing.svg", Stage::Input, "does not exist"},
        {"input is a folder", testPlugin(), dir, Stage::Input, "is a folder"},
        {"input is a device", testPlugin(), "/dev/zero", Stage::Input, "not a regular file"},
        {"unknown plug-in", host::PluginInFolder{QV_TEST_PLUGIN_DIR, "nosuch"}, kTwoPaths,
         Stage::Plugin, "nosuch"},
        {"no module", host::ModuleOpener{}, kTwoPaths, Stage::Plugin, "no plug-in module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplyRequest request;
        request.plugin = c.plugin;
        request.document = c.input;
        request.output = dir / "out.svg";
        const ApplyOutcome outcome = host::applyFilter(std::move(request));
        EXPECT_TRUE(outcome.failed());
        EXPECT_EQ(outcome.stage, c.stage);
        EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
        // No case may create out.svg.
        EXPECT_FALSE(fs::exists(dir / "out.svg"));
    }
}

}  // namespace
