// The host session: plug-in life cycle and messages, the basic, filter and menu suites,
// filter invocations as one undoable transaction, and the kept parameter blocks.
//
// Three kinds of plug-in take part: QV27_TestPlugin (a pass-through library built with the
// tests), an in-process probe whose behaviour each test sets, and QV27_Angulon when built.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/host_api.h"
#include "document/document.h"
#include "host/dialogs/events.h"
#include "host/dialogs/manager.h"
#include "host_services.h"
#include "plugin_adapter.h"
#include "session.h"
#include "state_file.h"

namespace fs = std::filesystem;
using namespace qv;
using host::Invocation;
using host::Session;

namespace {

// --- The probe: an in-process plug-in ------------------------------------------------------

struct Probe {
    // Behaviour.
    QvErr getParametersResult = kQvNoErr;
    // With three previews of step 1, the document ends shifted by 1 and not 3, because each
    // preview first undoes the one before it.
    int previews = 1;              // previews made during Get Parameters (each undoes the last)
    bool undoLastPreview = false;  // undo the last preview before answering (as Cancel does)
    double goShift = 0;            // Go moves every selected path's first anchor by this much
    // What happened.
    std::vector<std::string> messages;
    void* globals = nullptr;  // the plug-in's static globals pointer
    // Filled in by AddFilter during Startup; the probe only passes it on to GetFilterMenuItem.
    QvFilterHandle filter = nullptr;
    // Result codes recorded by the test-only "Probe/Acquire" message.
    QvErr unknownSuite = 0, wrongVersion = 0;
    // Starts as a non-null value so that a test can see a failed AcquireSuite write nullptr into
    // the table pointer.
    const void* unknownTable = reinterpret_cast<const void*>(1);
};
// One global probe, because probeMain is a plain function with no instance; SetUp replaces it with
// a fresh Probe before each session is built.
Probe gProbe;

// Refreshed by probeMain from every message's basic suite; acquire and the helpers below must run
// only after probeMain has set it.
const QvBasicSuite* gBasic = nullptr;

template <class Suite>
const Suite* acquire(const char* name, int32_t version) {
    const void* table = nullptr;
    // Any error code yields nullptr. Each successful acquisition must be matched by a
    // ReleaseSuite, or the plug-in's outstanding acquisition count stays above zero, as the Leak
    // test shows.
    if (gBasic->AcquireSuite(name, version, &table) != kQvNoErr) return nullptr;
    return static_cast<const Suite*>(table);
}

// Moves the first anchor of every selected path by `shift` along h.
QvErr shiftSelection(double shift) {
    auto* matching = acquire<QvMatchingArtSuite>(kQvMatchingArtSuite, kQvMatchingArtSuiteVersion);
    auto* path = acquire<QvPathSuite>(kQvPathSuite, kQvPathSuiteVersion);
    auto* memory = acquire<QvMdMemorySuite>(kQvMdMemorySuite, kQvMdMemorySuiteVersion);
    // If any of the three suites is missing, no art is touched and the call answers
    // kQvSuiteNotFoundErr.
    QvErr err = (matching && path && memory) ? kQvNoErr : kQvSuiteNotFoundErr;
    if (err == kQvNoErr) {
        const QvMatchSpec criterion = {2, kQvArtSelected, kQvArtSelected};
        QvMemHandle list = nullptr;
        int32_t count = 0;
        err = matching->GetMatchingArt(&criterion, 1, &list, &count);
        for (int32_t i = 0; err == kQvNoErr && i < count; ++i) {
            // The returned list is a memory handle; one dereference reaches the array of art
            // handles, which holds count entries.
            QvArtHandle art = static_cast<QvArtHandle*>(*list)[i];
            QvPathSegment seg{};
            // Only segment 0 is read and written back, so only the first anchor moves; its in and
            // out handles stay where they were.
            err = path->GetPathSegments(art, 0, 1, &seg);
            seg.p.h += static_cast<QvReal>(shift);
            if (err == kQvNoErr) err = path->SetPathSegments(art, 0, 1, &seg);
        }
        // No match may leave the list null, so it is disposed only when one came back.
        if (list) memory->DisposeHandle(list);
    }
    // Released on the error path too, so that a message ends with no acquisition of these suites
    // outstanding.
    gBasic->ReleaseSuite(kQvMatchingArtSuite, kQvMatchingArtSuiteVersion);
    gBasic->ReleaseSuite(kQvPathSuite, kQvPathSuiteVersion);
    gBasic->ReleaseSuite(kQvMdMemorySuite, kQvMdMemorySuiteVersion);
    return err;
}

// Undoes the changes made so far in the current message; the probe calls it before each preview so
// that previews never pile up.
QvErr undoChanges() {
    auto* undo = acquire<QvUndoSuite>(kQvUndoSuite, kQvUndoSuiteVersion);
    if (!undo) return kQvSuiteNotFoundErr;
    QvErr err = undo->UndoChanges();
    gBasic->ReleaseSuite(kQvUndoSuite, kQvUndoSuiteVersion);
    return err;
}

QvErr probeStartup(QvMessageData* msg) {
    auto* blocks = acquire<QvBlocksSuite>(kQvBlocksSuite, kQvBlocksSuiteVersion);
    auto* filter = acquire<QvFilterSuite>(kQvFilterSuite, kQvFilterSuiteVersion);
    auto* menu = acquire<QvMenuSuite>(kQvMenuSuite, kQvMenuSuiteVersion);
    // A 16-byte globals block; the session's live block count reads 1 while it exists.
    QvErr err = blocks->AllocateBlock(16, "globals", &gProbe.globals);
    static const unsigned char category[] = "\x0BKMT <Paths>";
    // The category and title registered here are the strings the first test reads back from the
    // registered filter.
    static const unsigned char title[] = "\x08Probe...";
    const QvFilterMenuData data = {category, title};
    // msg->self names this plug-in to the host; the handle comes back in gProbe.filter and is
    // needed for the menu item lookup below.
    if (err == kQvNoErr) err = filter->AddFilter(msg->self, "QV27_Probe", &data, 0, &gProbe.filter);
    QvMenuItemHandle item = nullptr;
    if (err == kQvNoErr) err = filter->GetFilterMenuItem(gProbe.filter, &item);
    // Lets the host enable the item by itself; the menu test expects it enabled only while
    // unlocked path art is selected.
    if (err == kQvNoErr)
        err = menu->UpdateMenuItemAutomatically(item, kQvAutoEnableMenuItem, 0, 0, kQvPathArtMask,
                                                0, 0, 0);
    gBasic->ReleaseSuite(kQvBlocksSuite, kQvBlocksSuiteVersion);
    gBasic->ReleaseSuite(kQvFilterSuite, kQvFilterSuiteVersion);
    gBasic->ReleaseSuite(kQvMenuSuite, kQvMenuSuiteVersion);
    return err;
}

QvErr probeShutdown(QvMessageData* msg) {
    auto* blocks = acquire<QvBlocksSuite>(kQvBlocksSuite, kQvBlocksSuiteVersion);
    if (!blocks) return kQvSuiteNotFoundErr;
    // The host's copy in msg->globals is cleared as well as the probe's, so neither side keeps a
    // pointer to the freed block.
    blocks->FreeBlock(gProbe.globals);
    gProbe.globals = nullptr;
    msg->globals = nullptr;
    gBasic->ReleaseSuite(kQvBlocksSuite, kQvBlocksSuiteVersion);
    return kQvNoErr;
}

QvErr probeGetParameters(QvFilterMessage* msg) {
    // The first invocation comes with no parameter block: a 4-byte handle is made and its step
    // starts at 1.
    if (!msg->parameters) {
        auto* memory = acquire<QvMdMemorySuite>(kQvMdMemorySuite, kQvMdMemorySuiteVersion);
        QvErr err = memory->NewHandle(4, &msg->parameters);
        gBasic->ReleaseSuite(kQvMdMemorySuite, kQvMdMemorySuiteVersion);
        if (err != kQvNoErr) return err;
        *static_cast<int32_t*>(*msg->parameters) = 1;
    }
    // Read before the increment below, so this run's previews use the old step. For example, the
    // first run previews with 1 and leaves 2, and the second previews with 2 and leaves 3, which
    // the kept-block test expects.
    const double step = *static_cast<int32_t*>(*msg->parameters);
    for (int i = 0; i < gProbe.previews; ++i) {
        if (QvErr err = undoChanges()) return err;
        if (QvErr err = shiftSelection(step)) return err;
    }
    // Cancel's behaviour: the last preview is undone too. Its result is ignored.
    if (gProbe.undoLastPreview) undoChanges();
    // The step grows only when Get Parameters succeeds, so a cancel or failure hands back the
    // block unchanged.
    if (gProbe.getParametersResult == kQvNoErr) *static_cast<int32_t*>(*msg->parameters) += 1;
    return gProbe.getParametersResult;
}

extern "C" QvErr probeMain(const char* caller, const char* selector, void* message) {
    auto* msg = static_cast<QvMessageData*>(message);
    gBasic = msg->basic;
    // Every message is recorded as "caller/selector" before dispatch, including unload and reload,
    // so tests can check order and the last message.
    gProbe.messages.push_back(std::string(caller) + "/" + selector);
    auto is = [&](const char* c, const char* s) {
        return msg->basic->IsEqual(caller, c) && msg->basic->IsEqual(selector, s);
    };
    if (is(kQvSPAccessCaller, kQvSPUnloadSelector)) {
        // On unload, the globals are handed to the host through the message and forgotten here.
        // The host gives them back on reload.
        msg->globals = gProbe.globals;
        gProbe.globals = nullptr;  // the code goes away with its static data
        return kQvNoErr;
    }
    if (is(kQvSPAccessCaller, kQvSPReloadSelector)) {
        gProbe.globals = msg->globals;
        return kQvNoErr;
    }
    if (is(kQvSPInterfaceCaller, kQvSPStartupSelector)) return probeStartup(msg);
    if (is(kQvSPInterfaceCaller, kQvSPShutdownSelector)) return probeShutdown(msg);
    if (is(kQvFilterCaller, kQvGetParametersSelector))
        return probeGetParameters(static_cast<QvFilterMessage*>(message));
    if (is(kQvFilterCaller, kQvGoSelector)) return shiftSelection(gProbe.goShift);
    // A test-only caller reached through session->send, not a standard message.
    if (is("Probe", "Acquire")) {
        const void* table = reinterpret_cast<const void*>(1);
        gProbe.unknownSuite = msg->basic->AcquireSuite("QV No Such Suite", 1, &table);
        gProbe.unknownTable = table;
        // A known suite name with a version the host does not offer.
        gProbe.wrongVersion = msg->basic->AcquireSuite(kQvPathSuite, 99, &table);
        return kQvNoErr;
    }
    if (is("Probe", "Leak")) {  // acquires without releasing
        const void* table = nullptr;
        // Returns without releasing, so exactly one PathSuite acquisition stays outstanding.
        return msg->basic->AcquireSuite(kQvPathSuite, kQvPathSuiteVersion, &table);
    }
    // Any message not handled above answers no error.
    return kQvNoErr;
}

class ProbeModule : public host::PluginModule {
  public:
    ProbeModule() {
        // Resource strings matching the category and title the probe registers at Startup.
        resources_.strings[16001] = "KMT <Paths>";
        resources_.strings[16002] = "Probe...";
    }
    const std::string& deliverable() const override { return name_; }
    // The session calls probeMain directly, in process, instead of loading a library.
    QvPluginMainProc entry() const override { return &probeMain; }
    const host::PluginResources& resources() const override { return resources_; }

  private:
    std::string name_ = "QV27_Probe";
    host::PluginResources resources_;
};

// A document with one layer of three open two-anchor paths; returns their ids.
std::vector<doc::ArtId> addPaths(doc::Document& d, bool locked = false) {
    const doc::ArtId layer = d.create(doc::ArtType::Layer, d.root(), 0);
    d.modify(layer).locked = locked;
    std::vector<doc::ArtId> paths;
    for (int i = 0; i < 3; ++i) {
        const doc::ArtId p = d.create(doc::ArtType::Path, layer, 0);
        doc::Art& art = d.modify(p);
        // Path i has both anchors and all handles at h = 10*i, so paths[0] starts at 0 and
        // paths[1] at 10. These are the starting values the shift sums in the tests add to.
        art.segments = {{{10.0 * i, 0}, {10.0 * i, 0}, {10.0 * i, 0}, true},
                        {{10.0 * i, 50}, {10.0 * i, 50}, {10.0 * i, 50}, true}};
        paths.push_back(p);
    }
    return paths;
}

double firstAnchorH(const doc::Document& d, doc::ArtId id) {
    // at(0) throws if the path has no segments.
    return d.find(id)->segments.at(0).p.h;
}

std::shared_ptr<adm::EventSource> noDialog() {
    return std::make_shared<adm::ScriptEventSource>();
}

class SessionProbe : public ::testing::Test {
  protected:
    void SetUp() override {
        // gProbe is global, so it is reset before each test or counts and globals would carry
        // over.
        gProbe = Probe{};
        session = std::make_unique<Session>();
        errors.str("");
        session->dialogs().setStreams(output, errors);
        // Adding the module already delivers Startup, so the filter is registered by the next
        // line.
        probe = &session->add(std::make_unique<ProbeModule>());
        filter = session->filterOf(*probe);
        ASSERT_NE(filter, nullptr);
        doc::Document d;
        paths = addPaths(d);
        // All three paths are selected, so the menu item is enabled and GetMatchingArt returns
        // three arts.
        for (auto id : paths) d.modify(id).selected = true;
        session->setDocument(std::move(d));
        // A copy taken after setDocument, compared with sameContent after an undo, cancel or
        // failure.
        original = doc::Document(session->document());
    }

    std::ostringstream output, errors;
    std::unique_ptr<Session> session;
    host::LoadedPlugin* probe = nullptr;
    host::RegisteredFilter* filter = nullptr;
    std::vector<doc::ArtId> paths;
    doc::Document original;
};

// --- Life cycle and suites -----------------------------------------------------------------

TEST_F(SessionProbe, StartupRegistersTheFilterAndShutdownFreesTheGlobals) {
    EXPECT_EQ(filter->category, "KMT <Paths>");
    EXPECT_EQ(filter->title, "Probe...");
    EXPECT_EQ(filter->name, "QV27_Probe");
    EXPECT_NE(gProbe.globals, nullptr);
    // The one live block is the probe's globals from Startup.
    EXPECT_EQ(session->hostServices().liveBlockCount(), 1u);
    session.reset();  // the destructor sends Shutdown
    EXPECT_EQ(gProbe.messages.back(), "SP Interface/Shutdown");
    EXPECT_EQ(gProbe.globals, nullptr);
}

TEST_F(SessionProbe, AcquisitionsBalanceAndALeakIsCounted) {
    // Startup has already acquired and released suites.
    EXPECT_GT(probe->totalAcquisitions(), 0);
    EXPECT_EQ(probe->outstandingAcquisitions(), 0);
    ASSERT_TRUE(session->invoke(*filter, noDialog()).applied());
    EXPECT_EQ(probe->outstandingAcquisitions(), 0);

    EXPECT_EQ(session->send(*probe, "Probe", "Leak"), kQvNoErr);
    EXPECT_EQ(probe->outstandingAcquisitions(), 1);
    // The leak is counted under both the suite's name and its version.
    EXPECT_EQ(probe->acquisitions().count({kQvPathSuite, kQvPathSuiteVersion}), 1u);
}

TEST_F(SessionProbe, UnknownSuiteNameOrVersionAnswersSuiteNotFound) {
    ASSERT_EQ(session->send(*probe, "Probe", "Acquire"), kQvNoErr);
    EXPECT_EQ(gProbe.unknownSuite, kQvSuiteNotFoundErr);
    // A failed acquisition writes nullptr into the table pointer.
    EXPECT_EQ(gProbe.unknownTable, nullptr);
    EXPECT_EQ(gProbe.wrongVersion, kQvSuiteNotFoundErr);
    // Failed acquisitions leave nothing outstanding.
    EXPECT_EQ(probe->outstandingAcquisitions(), 0);
}

TEST_F(SessionProbe, UnloadAndReloadHandTheGlobalsBack) {
    void* globals = gProbe.globals;
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(session->unload(*probe), kQvNoErr);
    EXPECT_TRUE(probe->unloaded());
    EXPECT_EQ(gProbe.globals, nullptr);
    // After the unload, the host holds the pointer the probe handed over.
    EXPECT_EQ(probe->globals(), globals);
    EXPECT_EQ(session->reload(*probe), kQvNoErr);
    EXPECT_EQ(gProbe.globals, globals);

    // A message to an unloaded plug-in reloads it first.
    session->unload(*probe);
    gProbe.messages.clear();
    ASSERT_TRUE(session->invoke(*filter, noDialog()).applied());
    // The reload reaches the probe before the filter messages.
    EXPECT_EQ(gProbe.messages.front(), "SP Access/Reload");
    EXPECT_EQ(gProbe.globals, globals);
}

TEST_F(SessionProbe, MenuItemIsEnabledOnlyWhilePathsAreSelected) {
    EXPECT_TRUE(filter->menu.automatic);
    EXPECT_TRUE(session->menuItemEnabled(*filter));

    doc::Document none;
    // Paths exist but none is selected.
    addPaths(none);
    session->setDocument(std::move(none));
    EXPECT_FALSE(session->menuItemEnabled(*filter));

    doc::Document locked;
    for (auto id : addPaths(locked, /*locked=*/true)) locked.modify(id).selected = true;
    session->setDocument(std::move(locked));
    EXPECT_FALSE(session->menuItemEnabled(*filter)) << "art on a locked layer never counts";
}

// --- Filter invocations --------------------------------------------------------------------

TEST_F(SessionProbe, GetParametersThenGoInOneUndoableTransaction) {
    gProbe.previews = 3;
    gProbe.goShift = 100;
    const auto depth = session->document().undoDepth();
    const Invocation run = session->invoke(*filter, noDialog());
    ASSERT_TRUE(run.applied());
    // Get Parameters is second to last and Go is last.
    EXPECT_EQ(gProbe.messages.at(gProbe.messages.size() - 2), "AI Filter/AI Get Parameters");
    EXPECT_EQ(gProbe.messages.back(), "AI Filter/AI Go");
    // The last preview (step 1) and Go's shift, nothing of the earlier previews.
    EXPECT_DOUBLE_EQ(firstAnchorH(session->document(), paths[1]), 10 + 1 + 100);
    // The whole invocation, previews and Go, counts as one undo step.
    EXPECT_EQ(session->document().undoDepth(), depth + 1);
    EXPECT_EQ(session->lastFilter(), filter);

    ASSERT_TRUE(session->undo());
    EXPECT_TRUE(session->document().sameContent(original));
    ASSERT_TRUE(session->redo());
    // 111 = 10 start + 1 last preview + 100 Go.
    EXPECT_DOUBLE_EQ(firstAnchorH(session->document(), paths[1]), 111);
}

TEST_F(SessionProbe, UndoAndRedoStepOverWholeInvocations) {
    gProbe.goShift = 5;
    ASSERT_TRUE(session->invoke(*filter, noDialog()).applied());  // step 1: +1 +5
    const doc::Document afterFirst(session->document());
    ASSERT_TRUE(session->invoke(*filter, noDialog()).applied());  // step 2: +2 +5
    // paths[0] starts at 0. The first run leaves 0+1+5 = 6, and the second adds its step of 2 and
    // the shift of 5: 6+2+5 = 13.
    EXPECT_DOUBLE_EQ(firstAnchorH(session->document(), paths[0]), 13);
    // Repeat sends Go alone with the kept block, so it adds only the shift: 13+5 = 18.
    ASSERT_TRUE(session->repeat(*filter).applied());  // Go alone: +5
    EXPECT_DOUBLE_EQ(firstAnchorH(session->document(), paths[0]), 18);

    ASSERT_TRUE(session->undo());
    // Two undos step back over the repeat and the second invocation.
    ASSERT_TRUE(session->undo());
    EXPECT_TRUE(session->document().sameContent(afterFirst));
    ASSERT_TRUE(session->undo());
    EXPECT_TRUE(session->document().sameContent(original));
    // History is empty after three undos.
    EXPECT_FALSE(session->undo());
    ASSERT_TRUE(session->redo());
    EXPECT_TRUE(session->document().sameContent(afterFirst));
}

// One row per way Get Parameters can end without Go following.
struct EndCase {
    const char* name;
    QvErr result;
    bool undoLastPreview;
    Invocation::Outcome outcome;
};

class SessionEnds : public SessionProbe, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SessionEnds, CancelOrFailureLeavesTheDocumentAndHistoryAsTheyWere) {
    const EndCase& c = GetParam();
    gProbe.previews = 3;
    gProbe.undoLastPreview = c.undoLastPreview;
    gProbe.getParametersResult = c.result;
    gProbe.goShift = 100;
    const auto depth = session->document().undoDepth();
    const Invocation run = session->invoke(*filter, noDialog());
    // The outcome depends on the code: kQvStopErr counts as cancelled and any other non-zero code
    // as failed.
    EXPECT_EQ(run.outcome, c.outcome);
    EXPECT_EQ(run.code, c.result);
    EXPECT_EQ(gProbe.messages.back(), "AI Filter/AI Get Parameters") << "Go follows only a 0";
    EXPECT_TRUE(session->document().sameContent(original));
    EXPECT_EQ(session->document().undoDepth(), depth);
    // The invocation's transaction is closed even when it ends early.
    EXPECT_FALSE(session->document().inTransaction());
    // Only an applied run becomes the last filter.
    EXPECT_EQ(session->lastFilter(), nullptr);
}

// Each test is named after the row's name field.
INSTANTIATE_TEST_SUITE_P(
    Ends, SessionEnds,
    ::testing::Values(
        EndCase{"CancelAfterUndoingItsPreviews", kQvStopErr, true, Invocation::Outcome::Cancelled},
        EndCase{"CancelLeavingAPreview", kQvStopErr, false, Invocation::Outcome::Cancelled},
        EndCase{"FailureWithACode", -108, false, Invocation::Outcome::Failed},
        EndCase{"SuiteMissing", kQvSuiteNotFoundErr, false, Invocation::Outcome::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionProbe, RepeatWithoutAKeptBlockIsRefused) {
    // No invocation has run yet, so there is no kept block to repeat with.
    EXPECT_THROW(session->repeat(*filter), host::SessionError);
    EXPECT_TRUE(session->document().sameContent(original));
}

// --- Kept parameter blocks -----------------------------------------------------------------

TEST_F(SessionProbe, ParameterBlockIsKeptBetweenInvocationsAndThroughAStateFile) {
    ASSERT_TRUE(session->invoke(*filter, noDialog()).applied());
    ASSERT_TRUE(session->invoke(*filter, noDialog()).applied());
    const auto bytes = session->parameterBytes(*filter);
    ASSERT_TRUE(bytes);
    int32_t value = 0;
    std::memcpy(&value, bytes->data(), 4);
    // The block starts at 1, becomes 2 after the first run and 3 after the second.
    EXPECT_EQ(value, 3) << "the block of the first run came back to the second";

    const fs::path file = fs::path(::testing::TempDir()) / "session_state.json";
    fs::remove(file);
    host::StateFile state;
    state.put({"QV27_Other", "Other", {1, 2, 3, 4}});  // kept although nothing uses it
    // Adds the session's kept blocks to the state beside the entry already put there.
    session->keepParameters(state);
    state.save(file);

    // Destroying the session shuts the probe down. The new session below starts with no blocks
    // until they are restored.
    session.reset();
    gProbe = Probe{};
    session = std::make_unique<Session>();
    probe = &session->add(std::make_unique<ProbeModule>());
    filter = session->filterOf(*probe);
    const auto loaded = host::StateFile::load(file);
    session->restoreParameters(loaded);
    EXPECT_EQ(session->parameterBytes(*filter), bytes);
    // An entry that matches no loaded filter survives the round trip through the file.
    ASSERT_NE(loaded.find("QV27_Other", "Other"), nullptr);
    EXPECT_EQ(loaded.find("QV27_Other", "Other")->bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));

    doc::Document d;
    auto ids = addPaths(d);
    for (auto id : ids) d.modify(id).selected = true;
    session->setDocument(std::move(d));
    gProbe.goShift = 7;
    ASSERT_TRUE(session->repeat(*filter).applied()) << "Go alone on the restored block";
    EXPECT_EQ(gProbe.messages.back(), "AI Filter/AI Go");
    // Repeat sends only Go with the restored block, so the new path at 0 moves by the shift alone:
    // 0+7 = 7.
    EXPECT_DOUBLE_EQ(firstAnchorH(session->document(), ids[0]), 7);
}

// Each malformed file must throw a StateFileError whose message contains the file's path. A
// missing file is no error and loads as empty.
TEST(StateFile, MalformedFilesAreRefusedWithTheirName) {
    const fs::path dir = fs::path(::testing::TempDir()) / "session_state_bad";
    fs::create_directories(dir);
    const std::pair<const char*, const char*> cases[] = {
        {"not-json", "{ this is not json"},
        {"other-format", R"({"format": "something", "version": 1, "filters": []})"},
        {"odd-hex", R"({"format": "qvhost-state", "version": 1, "filters":
            [{"deliverable": "QV27_Angulon", "filter": "QV27_Angulon", "parameters": "abc"}]})"},
        {"not-fields", R"({"format": "qvhost-state", "version": 1, "filters":
            [{"deliverable": "QV27_Angulon", "filter": "QV27_Angulon", "parameters": "0102"}]})"},
        {"no-name", R"({"format": "qvhost-state", "version": 1, "filters":
            [{"parameters": "01020304"}]})"},
    };
    for (const auto& [name, text] : cases) {
        const fs::path file = dir / (std::string(name) + ".json");
        // The temporary stream is flushed and closed at the end of the statement, before load
        // reads the file.
        std::ofstream(file) << text;
        try {
            host::StateFile::load(file);
            ADD_FAILURE() << name << " was accepted";
        } catch (const host::StateFileError& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(host::StateFile::load(dir / "missing.json").entries().empty());
}

TEST(StateFile, HexRoundTrip) {
    const std::vector<std::uint8_t> bytes = {0x00, 0x0f, 0xa0, 0xff, 0x5c};
    // toHex writes lowercase; fromHex also accepts uppercase. A non-hex digit makes fromHex answer
    // a false value.
    EXPECT_EQ(host::StateFile::toHex(bytes), "000fa0ff5c");
    EXPECT_EQ(host::StateFile::fromHex("000FA0ff5c"), bytes);
    EXPECT_FALSE(host::StateFile::fromHex("0g"));
}

TEST(ResultCodes, FourCharacterCodesAreShownAsText) {
    EXPECT_EQ(host::describeCode(kQvStopErr), "'STOP'");
    EXPECT_EQ(host::describeCode(kQvBadSelectionErr), "'!sel'");
    // Codes that are not shown as four characters are printed in decimal.
    EXPECT_EQ(host::describeCode(-108), "-108");
    EXPECT_EQ(host::describeCode(65535), "65535");
}

// --- Plug-in libraries ---------------------------------------------------------------------

TEST(SessionLibrary, TestPluginRegistersItsFilterAndBalancesItsAcquisitions) {
    Session session;
    // The pass-through library is built with the tests and lies in the test plug-in directory.
    auto& plugin =
        session.add(host::openPluginModule(fs::path(QV_TEST_PLUGIN_DIR) / "QV27_TestPlugin.so"));
    auto* filter = session.filterOf(plugin);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->category, "KMT <Paths>");
    EXPECT_EQ(filter->title, "Pass through...");
    EXPECT_EQ(filter->name, "QV27_TestPlugin");

    doc::Document d;
    for (auto id : addPaths(d)) d.modify(id).selected = true;
    session.setDocument(doc::Document(d));
    ASSERT_TRUE(session.invoke(*filter, noDialog()).applied());
    // Pass-through: the document's content is unchanged after the run.
    EXPECT_TRUE(session.document().sameContent(d));
    // The test plug-in keeps a 16-byte parameter block.
    EXPECT_EQ(session.parameterBytes(*filter)->size(), 16u);
    EXPECT_EQ(plugin.outstandingAcquisitions(), 0);

    // Its code leaves memory and comes back; the filter goes on working.
    EXPECT_EQ(session.unload(plugin), kQvNoErr);
    EXPECT_EQ(session.reload(plugin), kQvNoErr);
    // Repeat after the reload, with the kept block and the reloaded code.
    ASSERT_TRUE(session.repeat(*filter).applied());
    EXPECT_EQ(plugin.outstandingAcquisitions(), 0);
}

// --- QV27_Angulon through the session ------------------------------------------------------

fs::path angulonLibrary() {
    // The directory comes from a build-time macro.
    return fs::path(QV_PLUGIN_DIR) / "QV27_Angulon.so";
}

class SessionAngulon : public ::testing::Test {
  protected:
    void SetUp() override {
        // Setup fails when the library was not built.
        ASSERT_TRUE(fs::exists(angulonLibrary())) << angulonLibrary() << " is missing";
        session = std::make_unique<Session>();
        session->dialogs().setStreams(output, errors);
        plugin = &session->add(host::openPluginModule(angulonLibrary()));
        filter = session->filterOf(*plugin);
        ASSERT_NE(filter, nullptr);
        doc::Document d;
        addPaths(d);
        // Selects every path and bends it a little; the layer itself is left unselected.
        for (doc::ArtId id : d.walk(d.root()))
            if (d.find(id)->type == doc::ArtType::Path) {
                auto& art = d.modify(id);
                art.selected = true;
                art.segments[0].out.h += 7;  // a curve, so that handles have room to move
                art.segments[1].in.v -= 9;
            }
        session->setDocument(std::move(d));
        original = doc::Document(session->document());
    }

    std::ostringstream output, errors;
    std::unique_ptr<Session> session;
    host::LoadedPlugin* plugin = nullptr;
    host::RegisteredFilter* filter = nullptr;
    doc::Document original;
};

TEST_F(SessionAngulon, RegistersItsFilterAndBalancesEveryMessage) {
    EXPECT_EQ(filter->category, "KMT <Paths>");
    EXPECT_EQ(filter->title, "Angulon...");
    EXPECT_TRUE(session->menuItemEnabled(*filter));
    // About writes the About box's texts to the output stream set above.
    EXPECT_EQ(session->about(*plugin), kQvNoErr);
    EXPECT_NE(output.str(), "") << "the About box's texts";
    ASSERT_TRUE(session->invoke(*filter, noDialog()).applied());
    EXPECT_GT(plugin->totalAcquisitions(), 0);
    EXPECT_EQ(plugin->outstandingAcquisitions(), 0);
}

TEST_F(SessionAngulon, MenuGoAnswersBadSelectionWithItsMessage) {
    // Sent straight with the menu caller rather than through invoke; the answer's message goes to
    // the error stream.
    EXPECT_EQ(session->send(*plugin, kQvMenuCaller, kQvGoSelector), kQvBadSelectionErr);
    EXPECT_NE(errors.str().find("The selection is not valid for this filter."), std::string::npos)
        << errors.str();
    EXPECT_EQ(plugin->outstandingAcquisitions(), 0);
}

// Without streams the dialog manager prints nothing: what the plug-in showed is read from
// its record, and the caller decides what to print.
TEST_F(SessionAngulon, WhatThePlugInShowsIsRecordedAndPrintedOnlyWhenAsked) {
    // With no streams set, nothing the plug-in shows is printed; it is only recorded.
    session->dialogs().clearStreams();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(session->about(*plugin), kQvNoErr);
    EXPECT_EQ(session->send(*plugin, kQvMenuCaller, kQvGoSelector), kQvBadSelectionErr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // takeShown returns the record and empties it, as the last check below confirms.
    const auto shown = session->dialogs().takeShown();
    ASSERT_EQ(shown.size(), 2u);
    const auto* about = std::get_if<adm::InformationDialog>(&shown[0]);
    ASSERT_NE(about, nullptr) << "the About box first";
    EXPECT_FALSE(about->texts.empty());
    // errorDialogsOf keeps only the error dialogs, with title, message and code text.
    EXPECT_EQ(adm::errorDialogsOf(shown),
              (std::vector<adm::ErrorDialog>{
                  {"Plug-in Error", "The selection is not valid for this filter.", "!sel"}}));
    EXPECT_TRUE(session->dialogs().shown().empty()) << "taken";

    // Printed, it reads as the headless host shows it.
    std::ostringstream out, err;
    // printShown sends error dialogs to err and the rest to out.
    for (const auto& s : shown) adm::printShown(s, out, err);
    EXPECT_EQ(err.str(),
              "Plug-in Error: The selection is not valid for this filter. (code !sel)\n");
    // An information dialog prints its title on the first line.
    EXPECT_EQ(out.str().substr(0, about->title.size() + 1), about->title + "\n");
}

TEST_F(SessionAngulon, UnloadAndReloadKeepTheGlobalsAndTheFilter) {
    ASSERT_TRUE(session->invoke(*filter, noDialog()).applied());
    ASSERT_EQ(session->unload(*plugin), kQvNoErr);
    // Read after the unload: the block the plug-in handed to the host.
    void* kept = plugin->globals();
    EXPECT_NE(kept, nullptr) << "the shell hands its globals block to the host";
    ASSERT_EQ(session->reload(*plugin), kQvNoErr);
    ASSERT_TRUE(session->repeat(*filter).applied()) << "the filter works after the reload";
    EXPECT_EQ(plugin->outstandingAcquisitions(), 0);
    ASSERT_EQ(session->unload(*plugin), kQvNoErr);
    // A second unload hands over the same pointer.
    EXPECT_EQ(plugin->globals(), kept) << "the same globals block, handed over again";
}

// Sends a message to the plug-in from inside its open dialog, as a host may while a modal
// dialog runs, and records the plug-in's acquisitions around it.
class NestingSource : public adm::EventSource {
  public:
    // On its first event request, sends a nested menu Update to the plug-in and tries to unload
    // it, noting acquisition counts around the send. Every later request ends at once.
    NestingSource(Session& session, host::LoadedPlugin& plugin)
        : session_(session), plugin_(plugin) {}
    std::optional<adm::Event> next(const adm::Dialog&) override {
        if (done) return std::nullopt;
        done = true;
        // Snapshot taken while the outer filter message holds its suites.
        before = plugin_.totalAcquisitions();
        outstanding = plugin_.outstandingAcquisitions();
        result = session_.send(plugin_, kQvMenuCaller, kQvUpdateSelector);
        after = plugin_.totalAcquisitions();
        // An unload attempted while the plug-in's code is on the stack.
        unloadWhileOpen = session_.unload(plugin_);
        return std::nullopt;
    }
    bool done = false;
    int before = 0, after = 0, outstanding = 0;
    QvErr result = -1;
    QvErr unloadWhileOpen = 0;

  private:
    Session& session_;
    host::LoadedPlugin& plugin_;
};

TEST_F(SessionAngulon, ANestedMessageNeitherAcquiresNorReleases) {
    auto source = std::make_shared<NestingSource>(*session, *plugin);
    ASSERT_TRUE(session->invoke(*filter, source).applied());
    ASSERT_TRUE(source->done);
    EXPECT_EQ(source->result, kQvNoErr);
    EXPECT_GT(source->outstanding, 0) << "the outer message holds the suites";
    // The nested message adds no acquisitions of its own.
    EXPECT_EQ(source->after, source->before);
    // The unload is refused and the plug-in stays loaded.
    EXPECT_EQ(source->unloadWhileOpen, kQvBadParameterErr) << "its code is running";
    EXPECT_FALSE(plugin->unloaded());
    EXPECT_EQ(plugin->outstandingAcquisitions(), 0);
}

TEST_F(SessionAngulon, AShortStoredBlockIsNeverReadPastItsEnd) {
    // A damaged state file's block: 4 bytes where the filter keeps 29 fields. The filter
    // reads zeros beyond them (a sanitizer build checks the accesses); run again without
    // its dialog, it refuses them (a zoom of 0 is none its dialog sets).
    const std::vector<std::uint8_t> shortBlock = {1, 0, 0, 0};
    // Installs the short block as the filter's kept parameters.
    session->setParameterBytes(*filter, shortBlock);
    EXPECT_EQ(session->parameterBytes(*filter), shortBlock);
    // Repeat sends Go alone with the short block, and the filter refuses it with
    // kQvBadParameterErr.
    const Invocation repeat = session->repeat(*filter);
    EXPECT_EQ(repeat.outcome, Invocation::Outcome::Failed);
    EXPECT_EQ(repeat.code, kQvBadParameterErr);
    // A full invocation goes through Get Parameters first and applies.
    EXPECT_TRUE(session->invoke(*filter, noDialog()).applied());
    EXPECT_EQ(plugin->outstandingAcquisitions(), 0);
}

TEST_F(SessionAngulon, CancelAfterPreviewsLeavesDocumentAndBlockAsTheyWere) {
    // Creates the block; the undo reverts the document but keeps the block.
    ASSERT_TRUE(session->invoke(*filter, noDialog()).applied());  // creates the block
    ASSERT_TRUE(session->undo());
    const auto before = session->parameterBytes(*filter);
    ASSERT_TRUE(before);

    // Several previews: Tumble changes every setting and previews each time.
    auto events = std::make_shared<adm::ScriptEventSource>(
        std::vector<adm::Event>{adm::Event::press("Tumble"), adm::Event::press("Tumble"),
                                adm::Event::press("Tumble")},
        /*cancelAtEnd=*/true);
    // Three Tumble presses, each a preview, then a cancel at the end of the script.
    const Invocation run = session->invoke(*filter, events);
    EXPECT_EQ(run.outcome, Invocation::Outcome::Cancelled) << run.message;
    EXPECT_TRUE(session->document().sameContent(original));
    auto after = session->parameterBytes(*filter);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), before->size());
    constexpr std::size_t kPreviewCurrent = 23 * 4;  // the one field a Cancel may change
    // Bytes are compared in 4-byte fields; field 23 (bytes 92 to 95) is skipped.
    for (std::size_t i = 0; i < after->size(); ++i)
        if (i / 4 != kPreviewCurrent / 4) {
            EXPECT_EQ((*after)[i], (*before)[i]) << "byte " << i;
        }
}

}  // namespace
