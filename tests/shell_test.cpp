// The plug-in shell against a scripted host: dispatch, the suite table's acquisition and
// release, the life cycle, registration, the parameter-block cycle, the selection list,
// the error report, the string routines and the shared filter dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "block.h"
#include "dialog.h"
#include "engine_frame.h"
#include "error_report.h"
#include "fake_host.h"
#include "filter.h"
#include "globals.h"
#include "host_strings.h"
#include "plugin.h"
#include "random.h"
#include "selection.h"
#include "suites.h"
#include "warp.h"

// ---------------------------------------------------------------------------------------
// A small filter for the shell: a block with the shared fields and a few settings, an
// engine that records its runs and goes through the shared preview cycle, and a two-page
// dialog.

struct TestParams {
    QvBool32 preview;         // 0
    int32_t settingsChoice;   // 1
    int32_t page;             // 2
    QvReal viewZoom;          // 3
    QvReal amount;            // 4
    int32_t count;            // 5
    int32_t mode;             // 6
    QvBool32 flag;            // 7
    QvBool32 finalRun;        // 8
    QvBool32 previewCurrent;  // 9
    int32_t bounds[4];        // 10-13
    QvBool32 boundsSaved;     // 14
    int32_t set;              // 15 which element of perSet the dialog shows
    QvReal perSet[3];         // 16-18
};

#define TF(member) static_cast<int32_t>(offsetof(TestParams, member) / 4)

namespace {

struct EngineLog {
    int runs = 0;
    QvErr result = 0;
    std::vector<TestParams> seen;
} gEngine;

QvErr testEngine(void* block) {
    ++gEngine.runs;
    gEngine.seen.push_back(*static_cast<TestParams*>(block));
    QvBool8 keep = 0;
    QvErr error = runBegin(block, &keep);
    if (error != kQvNoErr) return error;
    if (!keep && gEngine.result != kQvNoErr) return runFail(gEngine.result);
    return runEnd(block);
}

void testDefaults(void* block) {
    TestParams* p = static_cast<TestParams*>(block);
    p->preview = 1;
    p->settingsChoice = 0;
    p->page = 1;
    p->viewZoom = 100;
    p->amount = 10;
    p->count = 2;
    p->mode = 0;
    p->flag = 0;
    p->previewCurrent = 0;
    p->boundsSaved = 0;
    p->set = 0;
    p->perSet[0] = 1, p->perSet[1] = 2, p->perSet[2] = 3;
}

void testDim(QvDialogRef dialog, const void* block, int32_t) {
    dialogEnableItem(dialog, 11, static_cast<const TestParams*>(block)->mode == 1);
}

void testPreset(void* block, int32_t choice) {
    TestParams* p = static_cast<TestParams*>(block);
    p->amount = 0;
    p->count = 0;
    if (choice == 1) p->amount = 50;
    if (choice == 2) p->count = 7;
}

QvErr testTumble(void* block) {
    static_cast<TestParams*>(block)->amount = 100 * randomDraw();
    return kQvNoErr;
}

// Picker 31's own formula; pickers 30 and 32 name theirs in their rows.
QvErr testPick(const QvPickContext* ctx, double* value) {
    *value = truncToInt(ctx->point.h / 10);
    return kQvNoErr;
}

// The set popup's own procedure: show the chosen set, nothing else.
QvErr QV_API testSetNotify(QvItemRef item, QvNotifierRef) {
    TestParams* p = static_cast<TestParams*>(dialogBlockOf(item));
    QvDialogRef dialog = sADMItem->GetDialog(item);
    QvEntryRef entry = sADMList->GetActiveEntry(sADMItem->GetList(item));
    p->set = entry ? sADMEntry->GetID(entry) : 0;
    dialogWriteItem(dialog, p, 16);
    return kQvNoErr;
}

// clang-format off
const QvItemSpec kItems[] = {
    {.id = 10, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {180, 70, 240, 90}, .field = TF(amount), .min = -100, .max = 100},
    {.id = 11, .kind = kQvItemInt, .proc = kQvProcCommon, .flags = kQvItemCreateHidden, .page = 2, .rect = {180, 70, 240, 90}, .field = TF(count), .min = 0, .max = 10},
    {.id = 12, .kind = kQvItemPopup, .proc = kQvProcCommon, .flags = kQvItemCreateHidden, .page = 2, .rect = {10, 150, 200, 170}, .field = TF(mode)},
    {.id = 13, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kQvItemCreateHidden, .page = 2, .text = "Flag", .rect = {10, 70, 330, 84}, .field = TF(flag)},
    {.id = 3, .kind = kQvItemCheck, .proc = kQvProcCommon, .text = "Preview", .rect = {380, 130, 460, 144}, .field = TF(preview)},
    {.id = 14, .kind = kQvItemFloat, .proc = kQvProcZoom, .rect = {400, 190, 460, 210}, .field = TF(viewZoom), .min = 1, .max = 500},
    {.id = 20, .kind = kQvItemPopup, .proc = kQvProcPreset, .rect = {380, 155, 460, 175}, .field = TF(settingsChoice)},
    {.id = 30, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {250, 70, 270, 90}, .target = 10, .pick = {.kind = kQvPickLinear, .offset = -100}},
    {.id = 31, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kQvItemCreateHidden, .page = 2, .rect = {250, 70, 270, 90}, .target = 11, .pick = {.kind = kQvPickProc, .proc = testPick}},
    {.id = 1, .kind = kQvItemButton, .proc = kQvProcOK, .text = "OK", .rect = {380, 10, 460, 30}},
    {.id = 2, .kind = kQvItemButton, .text = "Cancel", .rect = {380, 40, 460, 60}},
    {.id = 21, .kind = kQvItemButton, .proc = kQvProcTumble, .text = "Tumble", .rect = {380, 100, 460, 120}},
    {.id = 22, .kind = kQvItemButton, .proc = kQvProcCommon, .text = "Shuffle", .rect = {380, 70, 460, 90}},
    {.id = 40, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {10, 5, 60, 35}},
    {.id = 41, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {80, 5, 130, 35}},
    {.id = 42, .kind = kQvItemLabel, .text = "One", .rect = {15, 40, 65, 55}},
    {.id = 43, .kind = kQvItemLabel, .text = "Two", .rect = {82, 40, 149, 55}},
    {.id = 15, .kind = kQvItemPopup, .proc = kQvProcCustom, .page = 1, .rect = {10, 100, 200, 120}, .field = TF(set), .notify = testSetNotify},
    {.id = 16, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kQvItemPerSet, .page = 1, .rect = {180, 100, 240, 120}, .field = TF(perSet), .min = -500, .max = 500},
    {.id = 32, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {250, 100, 270, 120}, .target = 16, .pick = {.kind = kQvPickLinear, .axis = kQvPickV}},
};
// clang-format on
const char* const kModes[] = {" Plain", " Linked"};
const char* const kPresets[] = {" Reset", " Fifty", " Seven"};
const char* const kSets[] = {" Set 1", " Set 2", " Set 3"};
const QvPopupSpec kPopups[] = {{12, kModes, 2}, {20, kPresets, 3}, {15, kSets, 3}};
const int32_t kReadBack[] = {15, 12, 3, 10, 11, 13, 16};
const QvPageSpec kPages[] = {{40, 42, 10}, {41, 43, 11}};

const QvDialogSpec kTestDialog = {
    .width = 300,
    .height = 200,
    .items = kItems,
    .itemCount = qvCount(kItems),
    .popups = kPopups,
    .popupCount = qvCount(kPopups),
    .readBack = kReadBack,
    .readBackCount = qvCount(kReadBack),
    .pages = kPages,
    .pageCount = qvCount(kPages),
    .saveBoundsOnChange = 1,
    .sets = {.field = TF(set), .count = 3, .popup = 15},
    .dim = testDim,
    .applyPreset = testPreset,
    .tumble = testTumble,
};

// The anchor-point deliverable's suites, in its order.
const QvSuiteEntry kSuites[] = {
    QV_SUITE(kQvBlocksSuite, sBlocks),
    QV_SUITE(kQvAccessSuite, sAccess),
    QV_SUITE(kQvMdMemorySuite, sMdMemory),
    QV_SUITE(kQvRealMathSuite, sRealMath),
    QV_SUITE(kQvArtSuite, sArt),
    QV_SUITE(kQvUserSuite, sUser),
    QV_SUITE(kQvDocumentSuite, sDocument),
    QV_SUITE(kQvDocumentViewSuite, sDocumentView),
    QV_SUITE(kQvUndoSuite, sUndo),
    QV_SUITE(kQvMatchingArtSuite, sMatchingArt),
    QV_SUITE(kQvPathSuite, sPath),
    QV_SUITE(kQvRandomSuite, sRandom),
    QV_SUITE(kQvBlendStyleSuite, sBlendStyle),
    QV_SUITE(kQvTransformArtSuite, sTransformArt),
    QV_SUITE(kQvEnvelopeSuite, sEnvelope),
    QV_SUITE(kQvPathStyleSuite, sPathStyle),
    QV_SUITE(kQvMenuSuite, sMenu),
    QV_SUITE(kQvFilterSuite, sFilter),
    QV_SUITE(kQvADMBasicSuite, sADMBasic),
    QV_SUITE(kQvADMDialogSuite, sADMDialog),
    QV_SUITE(kQvADMItemSuite, sADMItem),
    QV_SUITE(kQvIconSuite, sADMIcon),
    QV_SUITE(kQvNotifierSuite, sADMNotifier),
    QV_SUITE(kQvADMListSuite, sADMList),
    QV_SUITE(kQvADMEntrySuite, sADMEntry),
    QV_SUITE(kQvADMTrackerSuite, sADMTracker),
};

const QvMatchSpec kSpecs[] = {{kQvPathArt, kQvArtSelected, kQvArtSelected},
                              {kQvPathDataArt, kQvArtSelected, kQvArtSelected}};

}  // namespace

extern const QvFilterDefinition kQvFilter = {
    .pluginName = "QV27_Test",
    .suites = kSuites,
    .suiteCount = qvCount(kSuites),
    .matchSpecs = kSpecs,
    .matchSpecCount = qvCount(kSpecs),
    .perEntryPass = 1,
    .blockSize = static_cast<int32_t>(sizeof(TestParams)),
    .fields =
        {
            .preview = TF(preview),
            .settingsChoice = TF(settingsChoice),
            .page = TF(page),
            .viewZoom = TF(viewZoom),
            .finalRun = TF(finalRun),
            .previewCurrent = TF(previewCurrent),
            .dialogBounds = TF(bounds),
            .dialogBoundsSaved = TF(boundsSaved),
        },
    .fillDefaults = testDefaults,
    .dialogInit = dialogInit,
    .engine = testEngine,
    .dialog = &kTestDialog,
};

namespace {

using fake::host;

const char* const kMemoryMessage =
    "The filter cannot complete because there isn't enough memory (RAM) available.";
const char* const kUnknownMessage = "The filter cannot complete because of an unknown error.";

// The menu list and the error table as the deliverables carry them.
void loadStrings() {
    auto& s = host().strings;
    s[16000] = "<First Mac index is 1>";
    s[16001] = "KMT <Paths>";
    s[16002] = "Test...";
    const char* table[] = {"<Mac strings begin at index 1>",
                           "-108",
                           kMemoryMessage,
                           "271",
                           kMemoryMessage,
                           "SEGM",
                           "The filter cannot complete because a layer is locked or invisible.",
                           "NESS",
                           "The filter cannot complete because a path has too many anchor points.",
                           "!sel",
                           "The selection is not valid for this filter.",
                           "<Others>",
                           kUnknownMessage};
    for (int i = 0; i < 13; ++i) s[16050 + i] = table[i];
}

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake::reset();
        gEngine = EngineLog{};
        loadStrings();
    }
    void TearDown() override { fake::reset(); }

    QvErr call(const char* caller, const char* selector, void* message) {
        return PluginMain(caller, selector, message);
    }
    QvErr call(const char* caller, const char* selector) {
        QvMessageData m = fake::message();
        return PluginMain(caller, selector, &m);
    }
    void startup() {
        QvMessageData m = fake::message();
        ASSERT_EQ(PluginMain("SP Interface", "Startup", &m), kQvNoErr);
        ASSERT_NE(gGlobals, nullptr);
    }
    // Get Parameters on `parameters` (null: a first invocation).
    QvErr getParameters(QvMemHandle* parameters) {
        QvFilterMessage m = fake::filterMessage(gGlobals->filter, *parameters);
        QvErr result = PluginMain("AI Filter", "AI Get Parameters", &m);
        *parameters = m.parameters;
        return result;
    }
    QvErr go(QvMemHandle parameters) {
        QvFilterMessage m = fake::filterMessage(gGlobals->filter, parameters);
        return PluginMain("AI Filter", "AI Go", &m);
    }
    static TestParams& params(QvMemHandle handle) { return *static_cast<TestParams*>(*handle); }
    fake::Dialog& lastDialog() { return *host().dialogs.back(); }
};

// ---------------------------------------------------------------------------------------
// Dispatch and the suite table

TEST_F(ShellTest, AcquiresTheTableInOrderForTheMessageAndReleasesItAll) {
    EXPECT_EQ(call("AI Menu", "AI Update"), kQvNoErr);
    std::vector<std::string> expected;
    for (int i = 0; i < qvCount(kSuites); ++i) expected.push_back(kSuites[i].name);
    EXPECT_EQ(host().acquireOrder, expected);
    EXPECT_EQ(host().releaseOrder, expected);
    EXPECT_EQ(suitesNesting(), 0);
    for (int i = 0; i < qvCount(kSuites); ++i)
        EXPECT_EQ(*kSuites[i].pointer, nullptr) << kSuites[i].name;
}

TEST_F(ShellTest, DispatchAnswersEveryCallerAndSelector) {
    startup();
    struct Case {
        const char* caller;
        const char* selector;
        QvErr result;
        bool acquires;
    };
    const Case cases[] = {
        {"SP Access", "Something", kQvNoErr, false},
        {"SP Interface", "Something", kQvNoErr, true},
        {"SP Interface", "About", kQvNoErr, true},
        {"AI Menu", "AI Update", kQvNoErr, true},
        {"AI Menu", "AI Go", kQvBadSelectionErr, true},
        {"AI Menu", "Other", kQvNoErr, true},
        {"AI Filter", "Other", kQvNoErr, true},
        {"Someone Else", "AI Go", kQvNoErr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caller) + " / " + c.selector);
        host().acquireOrder.clear();
        EXPECT_EQ(call(c.caller, c.selector), c.result);
        EXPECT_EQ(!host().acquireOrder.empty(), c.acquires);
        EXPECT_EQ(suitesNesting(), 0);
    }
}

TEST_F(ShellTest, MenuGoShowsTheSelectionMessage) {
    startup();
    EXPECT_EQ(call("AI Menu", "AI Go"), kQvBadSelectionErr);
    ASSERT_EQ(host().errorDialogs.size(), 1u);
    EXPECT_EQ(host().errorDialogs[0].message, "The selection is not valid for this filter.");
    EXPECT_EQ(host().errorDialogs[0].code, "!sel");
}

TEST_F(ShellTest, AboutOpensTheAboutBoxWhoseOKCloses) {
    startup();
    host().closeWith = 0;  // only the box's own OK may close it
    host().otherScript = [](fake::Dialog& about) {
        ASSERT_NE(about.at(1).notify, nullptr);
        fake::press(about, 1);
    };
    EXPECT_EQ(call("SP Interface", "About"), kQvNoErr);
    fake::Dialog& about = lastDialog();
    EXPECT_EQ(about.name, "About Dialog");
    EXPECT_EQ(about.templateId, 16050);
    EXPECT_EQ(about.closedBy, 1);
}

TEST_F(ShellTest, NestedCallNeitherAcquiresNorReleases) {
    fake::acquireAll();
    const QvArtSuite* art = sArt;
    host().acquireOrder.clear();
    EXPECT_EQ(call("AI Menu", "AI Update"), kQvNoErr);
    EXPECT_TRUE(host().acquireOrder.empty());
    EXPECT_TRUE(host().releaseOrder.empty());
    EXPECT_EQ(suitesNesting(), 1);
    EXPECT_EQ(sArt, art);
    EXPECT_EQ(suitesRelease(fake::basicSuite()), kQvNoErr);
    EXPECT_EQ(suitesNesting(), 0);
}

TEST_F(ShellTest, AcquisitionFailureBeforeTheDialogManagerIsPassedOver) {
    host().failAcquire["AI Random Suite"] = -5;
    EXPECT_EQ(call("AI Menu", "AI Update"), kQvNoErr);
    EXPECT_TRUE(host().alerts.empty());
    // Everything after the failing suite was still acquired, and everything acquired was
    // released; the suite that failed is not released.
    EXPECT_EQ(host().acquired["ADM Tracker Suite"], 1);
    EXPECT_EQ(host().released["ADM Tracker Suite"], 1);
    EXPECT_EQ(host().released.count("AI Random Suite"), 0u);
    EXPECT_EQ(suitesNesting(), 0);
}

TEST_F(ShellTest, AcquisitionFailureAfterTheDialogManagerStopsAndIsAnnounced) {
    host().failAcquire["ADM List Suite"] = -7;
    EXPECT_EQ(call("AI Menu", "AI Go"), -7);  // the handler does not run
    ASSERT_EQ(host().alerts.size(), 1u);
    EXPECT_EQ(host().alerts[0], "Suite Loading Error: -7, suite: ADM List Suite, version: 1!");
    EXPECT_EQ(host().attempts.count("ADM Entry Suite"), 0u);
    ASSERT_EQ(host().errorDialogs.size(), 1u);
    EXPECT_EQ(host().errorDialogs[0].message, kUnknownMessage);
    EXPECT_EQ(host().errorDialogs[0].code, "-7");
    for (auto& [name, count] : host().acquired) EXPECT_EQ(host().released[name], count) << name;
    EXPECT_EQ(sADMBasic, nullptr);
}

TEST_F(ShellTest, SuiteNotFoundIsAnnouncedOnceAndNotReported) {
    host().failAcquire["ADM Item Suite"] = kQvSuiteNotFoundErr;
    EXPECT_EQ(call("AI Menu", "AI Update"), kQvSuiteNotFoundErr);
    EXPECT_EQ(host().alerts.size(), 1u);
    EXPECT_TRUE(host().errorDialogs.empty());
}

TEST_F(ShellTest, ReleaseStopsAtTheFirstFailure) {
    host().failRelease["AI Art Suite"] = -3;
    EXPECT_EQ(call("AI Menu", "AI Update"), kQvNoErr);  // the release's code is dropped
    ASSERT_FALSE(host().releaseOrder.empty());
    EXPECT_EQ(host().releaseOrder.back(), "AI Art Suite");
    EXPECT_EQ(host().released.count("AI User Suite"), 0u);
    EXPECT_EQ(sMdMemory, nullptr);  // released before the failure
    EXPECT_NE(sArt, nullptr);       // kept from the failure on
    EXPECT_EQ(suitesNesting(), 0);
}

// ---------------------------------------------------------------------------------------
// Life cycle

TEST_F(ShellTest, StartupAllocatesTheGlobalsAndRegistersOneFilter) {
    host().strings[16003] = "Second category";
    host().strings[16004] = "Second title";
    startup();
    ASSERT_EQ(host().blocks.size(), 1u);
    EXPECT_EQ(host().blocks.begin()->second, "globals");
    EXPECT_EQ(gGlobals->filterCount, 1);
    EXPECT_EQ(gGlobals->selectionCount, -1);
    EXPECT_EQ(gGlobals->selection, nullptr);
    EXPECT_EQ(host().filterNames, std::vector<std::string>{"QV27_Test"});
    EXPECT_EQ(host().categories, std::vector<std::string>{"KMT <Paths>"});
    EXPECT_EQ(host().titles, std::vector<std::string>{"Test..."});
    ASSERT_EQ(host().menuUpdates.size(), 1u);
    EXPECT_EQ(host().menuUpdates[0], (std::vector<int32_t>{1, 0, 0, 2, 0, 0, 0}));
}

TEST_F(ShellTest, AnEmptyMenuListRegistersNothing) {
    host().strings.erase(16001);
    startup();
    EXPECT_EQ(gGlobals->filterCount, 0);
    EXPECT_TRUE(host().filterNames.empty());
}

TEST_F(ShellTest, StartupFailuresAreReturnedAndReported) {
    host().failAllocateBlock = -108;
    EXPECT_EQ(call("SP Interface", "Startup"), -108);
    EXPECT_EQ(gGlobals, nullptr);
    ASSERT_EQ(host().errorDialogs.size(), 1u);
    EXPECT_EQ(host().errorDialogs[0].message, kMemoryMessage);

    fake::reset();
    loadStrings();
    host().failAddFilter = kQvLockedErr;
    EXPECT_EQ(call("SP Interface", "Startup"), kQvLockedErr);
    EXPECT_TRUE(host().menuUpdates.empty());
}

TEST_F(ShellTest, UnloadAndReloadHandBackTheSameGlobals) {
    startup();
    QvGlobals* globals = gGlobals;
    QvMessageData m = fake::message();
    host().acquireOrder.clear();
    EXPECT_EQ(call("SP Access", "Unload", &m), kQvNoErr);
    EXPECT_EQ(m.globals, globals);
    EXPECT_TRUE(host().acquireOrder.empty());
    // The library goes away and comes back with its statics cleared, possibly mid-call.
    gGlobals = nullptr;
    fake::acquireAll();
    fake::acquireAll();
    host().acquireOrder.clear();
    EXPECT_EQ(call("SP Access", "Reload", &m), kQvNoErr);
    EXPECT_EQ(gGlobals, globals);
    EXPECT_EQ(suitesNesting(), 0);
    EXPECT_TRUE(host().acquireOrder.empty());
}

TEST_F(ShellTest, ShutdownFreesTheGlobals) {
    startup();
    QvMessageData m = fake::message();
    m.globals = gGlobals;
    EXPECT_EQ(call("SP Interface", "Shutdown", &m), kQvNoErr);
    EXPECT_TRUE(host().blocks.empty());
    EXPECT_EQ(gGlobals, nullptr);
    EXPECT_EQ(m.globals, nullptr);
    EXPECT_EQ(host().acquired["SP Blocks Suite"], host().released["SP Blocks Suite"]);
}

TEST_F(ShellTest, ShutdownWithoutTheBlockServiceKeepsTheBlockButClearsTheHostsField) {
    startup();
    QvMessageData m = fake::message();
    m.globals = gGlobals;
    // The table's acquisition for the message succeeds; the shut-down's own one fails.
    int attempt = host().attempts["SP Blocks Suite"] + 2;
    host().failAttempt["SP Blocks Suite"] = {attempt, -9};
    EXPECT_EQ(call("SP Interface", "Shutdown", &m), -9);
    EXPECT_EQ(host().blocks.size(), 1u);
    EXPECT_NE(gGlobals, nullptr);
    EXPECT_EQ(m.globals, nullptr);
    EXPECT_EQ(host().acquired["SP Blocks Suite"], host().released["SP Blocks Suite"]);
}

// ---------------------------------------------------------------------------------------
// Error report and string routines

TEST_F(ShellTest, ErrorReportShowsTheTablesMessageAndTheCodeText) {
    struct Case {
        QvErr code;
        const char* message;  // null: nothing is shown
        std::string codeText;
    };
    const Case cases[] = {
        {-108, kMemoryMessage, "-108"},
        {271, kMemoryMessage, "271"},
        {kQvLockedErr, "The filter cannot complete because a layer is locked or invisible.",
         "SEGM"},
        {kQvBadSelectionErr, "The selection is not valid for this filter.", "!sel"},
        {kQvNoMemoryBlockErr, kUnknownMessage, "!MEM"},
        {-1, kUnknownMessage, "-1"},
        {65535, kUnknownMessage, "65535"},
        {-65536, kUnknownMessage, "-65536"},
        {-65537, kUnknownMessage, "\xFF\xFE\xFF\xFF"},
        {0x00ABCDEF, kUnknownMessage, "11259375"},  // a zero byte has no character text
        {kQvStopErr, nullptr, ""},
        {0, nullptr, ""},
    };
    fake::acquireAll();
    QvMessageData m = fake::message();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        host().errorDialogs.clear();
        errorReport(&m, c.code);
        if (!c.message) {
            EXPECT_TRUE(host().errorDialogs.empty());
            continue;
        }
        ASSERT_EQ(host().errorDialogs.size(), 1u);
        EXPECT_EQ(host().errorDialogs[0].message, c.message);
        EXPECT_EQ(host().errorDialogs[0].code, c.codeText);
        EXPECT_EQ(lastDialog().name, "Error Dialog");
    }
    EXPECT_TRUE(host().alerts.empty());
}

TEST_F(ShellTest, ANumericCodeStringThatDoesNotConvertMatchesNothing) {
    host().strings[16051] = "-108x";
    fake::acquireAll();
    QvMessageData m = fake::message();
    errorReport(&m, -108);
    ASSERT_EQ(host().errorDialogs.size(), 1u);
    EXPECT_EQ(host().errorDialogs[0].message, kUnknownMessage);
    EXPECT_EQ(host().errorDialogs[0].code, "-108");
}

TEST_F(ShellTest, ErrorDialogsOKCloses) {
    fake::acquireAll();
    QvMessageData m = fake::message();
    host().closeWith = 0;
    errorReport(&m, -108);
    fake::Dialog& d = lastDialog();
    ASSERT_NE(d.at(1).notify, nullptr);
    fake::press(d, 1);
    EXPECT_EQ(d.closedBy, 1);
}

TEST_F(ShellTest, WithoutAnErrorTableTheAlertShowsAGenericTextAndTheCode) {
    // A deliverable that carries neither the table nor the error dialog.
    for (int i = 0; i < 13; ++i) host().strings.erase(16050 + i);
    host().strings[16050] = "<Mac strings begin at index 1>";
    host().templates.erase(16051);
    fake::acquireAll();
    QvMessageData m = fake::message();
    errorReport(&m, -108);
    errorReport(&m, kQvLockedErr);
    ASSERT_EQ(host().alerts.size(), 2u);
    EXPECT_EQ(host().alerts[0], "The filter cannot complete because of an error. (code -108)");
    EXPECT_EQ(host().alerts[1], "The filter cannot complete because of an error. (code SEGM)");
    EXPECT_TRUE(host().errorDialogs.empty());
}

TEST_F(ShellTest, WithoutTheErrorDialogTheAlertShowsTheTablesMessage) {
    host().templates.erase(16051);
    fake::acquireAll();
    QvMessageData m = fake::message();
    errorReport(&m, kQvLockedErr);
    ASSERT_EQ(host().alerts.size(), 1u);
    EXPECT_EQ(host().alerts[0],
              "The filter cannot complete because a layer is locked or invisible. (code SEGM)");
}

TEST_F(ShellTest, ErrorReportNeedsTheDialogManager) {
    host().failAcquire["ADM Basic Suite"] = -1;
    fake::acquireAll();
    QvMessageData m = fake::message();
    errorReport(&m, -108);
    EXPECT_TRUE(host().errorDialogs.empty());
    EXPECT_TRUE(host().alerts.empty());
}

TEST(HostStrings, LengthPrefixedConversions) {
    char longText[301];
    std::memset(longText, 'x', 300);
    longText[300] = 0;
    EXPECT_EQ(toLengthPrefixed(longText), nullptr);
    EXPECT_EQ(std::string(longText), std::string(300, 'x'));

    char text[257];
    std::memset(text, 'y', 255);
    text[255] = 0;
    unsigned char* prefixed = toLengthPrefixed(text);
    ASSERT_NE(prefixed, nullptr);
    EXPECT_EQ(prefixed[0], 255);
    EXPECT_EQ(prefixed[1], 'y');
    EXPECT_EQ(std::string(fromLengthPrefixed(prefixed)), std::string(255, 'y'));

    char empty[2] = "";
    ASSERT_NE(toLengthPrefixed(empty), nullptr);
    EXPECT_EQ(empty[0], 0);

    unsigned char code[5];
    EXPECT_EQ(codeFromLengthPrefixed(lengthPrefixedFromCode(kQvBadSelectionErr, code)),
              kQvBadSelectionErr);
    EXPECT_EQ(std::string(fromLengthPrefixed(lengthPrefixedFromCode(kQvLockedErr, code))), "SEGM");
    const unsigned char shortCode[] = {2, 'a', 'b', 'z', 'z'};
    EXPECT_EQ(codeFromLengthPrefixed(shortCode), static_cast<int32_t>(0x61620000));
}

// ---------------------------------------------------------------------------------------
// Selection list

TEST_F(ShellTest, GatherBlanksMembersOfSelectedCompoundPathsAndReleasesOnce) {
    startup();
    fake::acquireAll();
    QvArtHandle compound = fake::art(1), m1 = fake::art(2), m2 = fake::art(3), p = fake::art(4);
    host().artTypes[compound] = kQvCompoundPathArt;
    host().children[compound] = {m1, m2};
    host().matches = {compound, m1, p, m2};
    EXPECT_EQ(selectionGather(), kQvNoErr);
    ASSERT_EQ(host().lastSpecs.size(), 2u);
    EXPECT_EQ(host().lastSpecs[0].type, kQvPathArt);
    EXPECT_EQ(host().lastSpecs[1].type, kQvPathDataArt);
    ASSERT_EQ(selectionCount(), 4);
    EXPECT_EQ(selectionArt(0), compound);
    EXPECT_EQ(selectionArt(1), nullptr);
    EXPECT_EQ(selectionArt(2), p);
    EXPECT_EQ(selectionArt(3), nullptr);
    EXPECT_EQ(selectionArt(4), nullptr);

    selectionRelease();
    selectionRelease();
    EXPECT_EQ(host().handlesDisposed, 1);
    EXPECT_EQ(selectionCount(), -1);
    EXPECT_TRUE(host().handles.empty());
}

TEST_F(ShellTest, GatherWithoutMatchesOrWithAFailingEntryLeavesNoList) {
    startup();
    fake::acquireAll();
    EXPECT_EQ(selectionGather(), kQvNoErr);
    EXPECT_EQ(selectionCount(), -1);

    host().matches = {fake::art(1), fake::art(2)};
    host().failBounds.insert(fake::art(2));
    EXPECT_EQ(selectionGather(), kQvLockedErr);
    EXPECT_EQ(selectionCount(), -1);
    EXPECT_TRUE(host().handles.empty());

    host().failMatching = -108;
    EXPECT_EQ(selectionGather(), -108);
}

TEST_F(ShellTest, GatherGivesBackAListStillHeld) {
    startup();
    fake::acquireAll();
    host().matches = {fake::art(1)};
    ASSERT_EQ(selectionGather(), kQvNoErr);
    ASSERT_EQ(selectionGather(), kQvNoErr);
    EXPECT_EQ(host().handles.size(), 1u);
    selectionRelease();
}

// ---------------------------------------------------------------------------------------
// The parameter-block cycle

TEST_F(ShellTest, FirstGetParametersCreatesDefaultsAndOpensTheDialogOnTheBlock) {
    startup();
    QvMemHandle parameters = nullptr;
    EXPECT_EQ(getParameters(&parameters), kQvNoErr);
    ASSERT_NE(parameters, nullptr);
    fake::Dialog& d = lastDialog();
    EXPECT_EQ(d.name, "QV27_Test");
    EXPECT_EQ(d.templateId, 16100);
    EXPECT_EQ(d.userData, *parameters);
    TestParams& p = params(parameters);
    EXPECT_EQ(p.amount, 10);
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.viewZoom, 100);
    EXPECT_EQ(gEngine.runs, 1);  // the first preview, at once
    EXPECT_EQ(p.previewCurrent, 1);
}

TEST_F(ShellTest, SecondInvocationShowsTheValuesAcceptedWithOK) {
    startup();
    QvMemHandle parameters = nullptr;
    host().script = [](fake::Dialog& d) {
        fake::setReal(d, 10, 42);
        fake::press(d, 1);
    };
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    host().script = nullptr;
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    EXPECT_EQ(lastDialog().at(10).real, 42);
    EXPECT_EQ(params(parameters).amount, 42);
}

TEST_F(ShellTest, CancelAfterSeveralPreviewsRestoresTheBlockAndUndoes) {
    startup();
    QvMemHandle parameters = nullptr;
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    ASSERT_EQ(go(parameters), kQvNoErr);
    TestParams before = params(parameters);
    int undosBefore = host().undos;

    host().script = [](fake::Dialog& d) {
        fake::setReal(d, 10, 5);
        fake::setCheck(d, 13, true);
        fake::choose(d, 20, 2);
        fake::press(d, 21);
        fake::press(d, 2);
    };
    int runsBefore = gEngine.runs;
    EXPECT_EQ(getParameters(&parameters), kQvStopErr);
    EXPECT_GT(gEngine.runs - runsBefore, 3);
    // Every preview undid the one before, and the cancel undid the last.
    EXPECT_EQ(host().undos - undosBefore, gEngine.runs - runsBefore + 1);
    TestParams after = params(parameters);
    EXPECT_EQ(after.previewCurrent, 0);
    after.previewCurrent = before.previewCurrent;
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
    EXPECT_EQ(selectionCount(), -1);
    EXPECT_TRUE(host().errorDialogs.empty());  // 'STOP' is never shown
}

TEST_F(ShellTest, CancelWhoseUndoFailsReturnsItsCodeAndKeepsTheBlock) {
    startup();
    QvMemHandle parameters = nullptr;
    host().script = [](fake::Dialog& d) {
        fake::setReal(d, 10, 5);
        host().failUndo = -20;
        fake::press(d, 2);
    };
    EXPECT_EQ(getParameters(&parameters), -20);
    EXPECT_EQ(params(parameters).amount, 5);
    EXPECT_EQ(host().errorDialogs.size(), 1u);
}

TEST_F(ShellTest, OKAfterAPreviewKeepsItAndGoDoesNotTransformAgain) {
    startup();
    QvMemHandle parameters = nullptr;
    host().script = [](fake::Dialog& d) {
        fake::setReal(d, 10, 30);
        fake::press(d, 1);
    };
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    EXPECT_EQ(params(parameters).previewCurrent, 1);
    int undos = host().undos;
    EXPECT_EQ(go(parameters), kQvNoErr);
    EXPECT_EQ(host().undos, undos);  // nothing undone, nothing recomputed
    EXPECT_EQ(params(parameters).finalRun, 1);
    EXPECT_EQ(params(parameters).previewCurrent, 0);
    EXPECT_EQ(gEngine.seen.back().amount, 30);
}

TEST_F(ShellTest, GoAnswersZeroWhenTheEngineFails) {
    startup();
    QvMemHandle parameters = nullptr;
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    params(parameters).previewCurrent = 0;
    gEngine.result = kQvLockedErr;
    EXPECT_EQ(go(parameters), kQvNoErr);
    EXPECT_EQ(gEngine.seen.back().finalRun, 1);
    EXPECT_TRUE(host().errorDialogs.empty());
    // Without a block there is nothing to run, and still nothing to report.
    int runs = gEngine.runs;
    EXPECT_EQ(go(nullptr), kQvNoErr);
    EXPECT_EQ(gEngine.runs, runs);
}

TEST_F(ShellTest, ABlockThatCannotBeAllocatedIsReported) {
    startup();
    QvMemHandle parameters = nullptr;
    host().newHandleLeavesNull = true;
    EXPECT_EQ(getParameters(&parameters), kQvNoMemoryBlockErr);
    ASSERT_EQ(host().errorDialogs.size(), 1u);
    EXPECT_EQ(host().errorDialogs[0].message, kUnknownMessage);
    EXPECT_EQ(host().errorDialogs[0].code, "!MEM");

    host().newHandleLeavesNull = false;
    host().failNewHandle = -108;
    EXPECT_EQ(getParameters(&parameters), -108);
    for (auto& d : host().dialogs) EXPECT_NE(d->templateId, 16100);
}

TEST_F(ShellTest, AMissingSuiteFailsTheHandlerInsteadOfCallingThroughNull) {
    startup();
    host().failAcquire["AI Undo Suite"] = -2;  // before the dialog manager: passed over
    QvMemHandle parameters = nullptr;
    EXPECT_EQ(getParameters(&parameters), kQvSuiteNotFoundErr);
    for (auto& d : host().dialogs) EXPECT_NE(d->templateId, 16100);

    // A preview without the matching-art suite still runs; it has nothing to work on.
    host().failAcquire.clear();
    host().failAcquire["AI Matching Art Suite"] = -2;
    EXPECT_EQ(getParameters(&parameters), kQvNoErr);
    EXPECT_EQ(selectionCount(), -1);
}

TEST_F(ShellTest, GetParametersForAnotherFilterOpensNoDialog) {
    startup();
    int other = 0;
    QvFilterMessage m = fake::filterMessage(reinterpret_cast<QvFilterHandle>(&other), nullptr);
    EXPECT_EQ(PluginMain("AI Filter", "AI Get Parameters", &m), kQvBadParameterErr);
    EXPECT_EQ(m.parameters, nullptr);
}

// ---------------------------------------------------------------------------------------
// The shared filter dialog

TEST_F(ShellTest, InitBuildsTheItemsFromTheTables) {
    startup();
    QvMemHandle parameters = nullptr;
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    fake::Dialog& d = lastDialog();
    EXPECT_EQ(d.width, 300);
    EXPECT_EQ(d.height, 200);
    EXPECT_FALSE(d.boundsSet);
    std::vector<int32_t> order;
    for (const QvItemSpec& item : kItems) order.push_back(item.id);
    EXPECT_EQ(d.creationOrder(), order);

    fake::Item& amount = d.at(10);
    EXPECT_EQ(amount.type, kQvSpinEditType);
    EXPECT_EQ(amount.precision, 2);
    EXPECT_EQ(amount.units, 0);
    EXPECT_EQ(amount.minReal, -100);
    EXPECT_EQ(amount.maxReal, 100);
    EXPECT_EQ(d.at(11).maxInt, 10);
    EXPECT_EQ(d.at(11).precision, -1);  // integer fields get no decimals
    EXPECT_EQ(d.at(13).type, kQvTextCheckBoxType);
    EXPECT_EQ(d.at(13).text, "Flag");
    EXPECT_EQ(d.at(30).type, kQvPicturePushButtonType);
    EXPECT_NE(d.at(30).track, nullptr);
    EXPECT_EQ(d.at(21).type, kQvTextPushButtonType);
    EXPECT_EQ(d.at(2).notify, nullptr);
    ASSERT_EQ(d.at(20).entries.size(), 3u);
    EXPECT_EQ(d.at(20).entries[2].text, " Seven");
    EXPECT_EQ(d.at(20).entries[2].id, 2);
    EXPECT_EQ(d.at(20).activeID(), 0);
    EXPECT_TRUE(d.at(1).enabled);
    // Page 1 shown, its label bold.
    EXPECT_TRUE(d.at(10).visible);
    EXPECT_FALSE(d.at(11).visible);
    EXPECT_FALSE(d.at(31).visible);
    EXPECT_EQ(d.at(42).font, kQvBoldFont);
    EXPECT_EQ(d.at(43).font, kQvNormalFont);
}

TEST_F(ShellTest, PageOutsideTheDialogsPagesOpensPageOne) {
    startup();
    QvMemHandle parameters = nullptr;
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    for (int32_t page : {0, 3, -1, 2}) {
        SCOPED_TRACE(page);
        params(parameters).page = page;
        ASSERT_EQ(getParameters(&parameters), kQvNoErr);
        fake::Dialog& d = lastDialog();
        int32_t shown = page == 2 ? 2 : 1;
        EXPECT_EQ(params(parameters).page, shown);
        EXPECT_EQ(d.at(10).visible, shown == 1);
        EXPECT_EQ(d.at(12).visible, shown == 2);
        EXPECT_EQ(d.at(shown == 1 ? 42 : 43).font, kQvBoldFont);
        EXPECT_EQ(d.at(shown == 1 ? 10 : 11).notifications, 1);
    }
}

TEST_F(ShellTest, CommonNotifierReadsBackDimsSavesThePlacementAndPreviews) {
    startup();
    QvMemHandle parameters = nullptr;
    host().script = [](fake::Dialog& d) {
        d.bounds = {20, 30, 320, 230};
        d.at(11).integer = 4;
        fake::choose(d, 12, 1);
        EXPECT_TRUE(d.at(11).enabled);
        fake::choose(d, 12, 0);
        EXPECT_FALSE(d.at(11).enabled);
        fake::press(d, 1);
    };
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    TestParams& p = params(parameters);
    EXPECT_EQ(p.count, 4);
    EXPECT_EQ(p.mode, 0);
    EXPECT_EQ(p.finalRun, 0);
    EXPECT_EQ(p.boundsSaved, 1);
    EXPECT_EQ(p.bounds[0], 20);
    EXPECT_EQ(p.bounds[3], 230);
    // The next opening is placed there.
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    EXPECT_TRUE(lastDialog().boundsSet);
    EXPECT_EQ(lastDialog().bounds.right, 320);
}

TEST_F(ShellTest, PreviewOffLeavesTheLastPreviewAndRunsNothing) {
    startup();
    QvMemHandle parameters = nullptr;
    host().script = [](fake::Dialog& d) {
        int runs = gEngine.runs;
        fake::setCheck(d, 3, false);
        fake::setReal(d, 10, 7);
        EXPECT_EQ(gEngine.runs, runs);
        fake::setCheck(d, 3, true);
        EXPECT_EQ(gEngine.runs, runs + 1);
        fake::press(d, 1);
    };
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    EXPECT_EQ(params(parameters).amount, 7);
    EXPECT_EQ(params(parameters).previewCurrent, 1);
}

TEST_F(ShellTest, PageButtonsSwitchPagesWithoutPreview) {
    startup();
    QvMemHandle parameters = nullptr;
    host().script = [](fake::Dialog& d) {
        int runs = gEngine.runs;
        fake::press(d, 41);
        EXPECT_EQ(gEngine.runs, runs);
        EXPECT_FALSE(d.at(10).visible);
        EXPECT_TRUE(d.at(11).visible);
        EXPECT_TRUE(d.at(3).visible);
        EXPECT_EQ(d.at(43).font, kQvBoldFont);
        EXPECT_EQ(d.at(42).font, kQvNormalFont);
        fake::press(d, 1);
    };
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    EXPECT_EQ(params(parameters).page, 2);
}

TEST_F(ShellTest, ZoomSetsTheViewWithoutPreview) {
    startup();
    QvMemHandle parameters = nullptr;
    host().script = [](fake::Dialog& d) {
        int runs = gEngine.runs;
        fake::setReal(d, 14, 50);
        EXPECT_EQ(gEngine.runs, runs);
        fake::press(d, 1);
    };
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    EXPECT_EQ(params(parameters).viewZoom, 50);
    ASSERT_EQ(host().zooms.size(), 1u);
    EXPECT_FLOAT_EQ(host().zooms[0], 0.5f);
}

TEST_F(ShellTest, PresetAndTumbleWriteEveryFieldBackAndPreview) {
    startup();
    QvMemHandle parameters = nullptr;
    host().script = [](fake::Dialog& d) {
        int runs = gEngine.runs;
        fake::choose(d, 20, 1);
        EXPECT_EQ(d.at(10).real, 50);
        EXPECT_EQ(d.at(11).integer, 0);
        EXPECT_EQ(gEngine.runs, runs + 1);
        host().draws = {0.25f};
        fake::press(d, 21);
        EXPECT_EQ(d.at(10).real, 25);
        EXPECT_EQ(gEngine.runs, runs + 2);
        fake::press(d, 1);
    };
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    EXPECT_EQ(params(parameters).settingsChoice, 1);
    EXPECT_EQ(params(parameters).amount, 25);
}

TEST_F(ShellTest, ValuePickerSetsItsFieldOnlyWhileDragging) {
    startup();
    QvMemHandle parameters = nullptr;
    host().script = [](fake::Dialog& d) {
        int runs = gEngine.runs;
        EXPECT_EQ(fake::pick(d, 30, 0, {250, 0}), 1);
        EXPECT_EQ(d.at(10).real, 10);  // unchanged, but previewed again
        EXPECT_EQ(gEngine.runs, runs + 1);
        EXPECT_EQ(fake::pick(d, 30, kQvTrackDragModifier, {160, 0}), 1);
        EXPECT_EQ(d.at(10).real, 60);
        EXPECT_EQ(fake::pick(d, 31, kQvTrackDragModifier, {79, 0}), 1);
        EXPECT_EQ(d.at(11).integer, 7);
        fake::press(d, 1);
    };
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    EXPECT_EQ(params(parameters).amount, 60);
    EXPECT_EQ(params(parameters).count, 7);
}

TEST_F(ShellTest, PerSetFieldsShowAndEditTheChosenSet) {
    startup();
    QvMemHandle parameters = nullptr;
    host().script = [](fake::Dialog& d) {
        EXPECT_EQ(d.at(16).real, 1);
        fake::choose(d, 15, 2);  // its own procedure: shows set 3, no preview
        EXPECT_EQ(d.at(16).real, 3);
        fake::setReal(d, 16, 9);
        // The picker edits the set its popup shows at the moment of the pick.
        d.at(15).active = 1;
        fake::pick(d, 32, kQvTrackDragModifier, {0, 40});
        EXPECT_EQ(d.at(16).real, 40);
        fake::press(d, 1);
    };
    ASSERT_EQ(getParameters(&parameters), kQvNoErr);
    TestParams& p = params(parameters);
    EXPECT_EQ(p.set, 1);
    EXPECT_EQ(p.perSet[0], 1);
    EXPECT_EQ(p.perSet[1], 40);
    EXPECT_EQ(p.perSet[2], 9);
}

TEST_F(ShellTest, AnEngineFailureDuringPreviewIsNotShown) {
    startup();
    QvMemHandle parameters = nullptr;
    gEngine.result = kQvLockedErr;
    host().script = [](fake::Dialog& d) {
        fake::setReal(d, 10, 3);
        fake::press(d, 1);
    };
    EXPECT_EQ(getParameters(&parameters), kQvNoErr);
    EXPECT_TRUE(host().errorDialogs.empty());
    EXPECT_EQ(selectionCount(), -1);
}

}  // namespace
