// The plug-in shell in a host session, through the test host: dispatch, the suite table's
// acquisition and release, the life cycle, registration, the parameter-block cycle, the
// selection list, the error report, the string routines and the shared filter dialog. The
// shell is linked with a small filter of this test; its resources are the anchor-point
// deliverable's compiled dialog templates with this test's string lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "block.h"
#include "dialog.h"
#include "engine_frame.h"
#include "error_report.h"
#include "filter.h"
#include "globals.h"
#include "host_strings.h"
#include "plugin.h"
#include "random.h"
#include "shell/selection.h"
#include "suites.h"
#include "test_host.h"
#include "warp.h"

// ---------------------------------------------------------------------------------------
// A small filter for the shell: a block with the shared fields and a few settings, an
// engine that records its runs and goes through the shared preview cycle, and a two-page
// dialog.

struct TestParams {
    // The trailing numbers are word indices into the block, the units that TF below yields and
    // that the item table's field entries use. With four-byte fields, viewZoom at byte offset 12
    // is word 3 and the per-set array runs from word 16 to 18.
    QvBool32 preview;            // 0
    int32_t settingsChoice;      // 1
    int32_t page;                // 2
    QvReal viewZoom;             // 3
    QvReal amount;               // 4
    int32_t count;               // 5
    int32_t mode;                // 6
    QvBool32 flag;               // 7
    QvBool32 finalRun;           // 8
    QvBool32 previewCurrent;     // 9
    // Holds the dialog's rectangle in the order the dialog reports it: bounds {20, 30, 320, 230}
    // are stored with 20 in element 0 and 230 in element 3. dialogBoundsSaved tells the next
    // opening whether to place the dialog there.
    int32_t dialogBounds[4];     // 10-13
    QvBool32 dialogBoundsSaved;  // 14
    int32_t set;                 // 15 which element of perSet the dialog shows
    // Three values shown and edited through the one item 16, which carries the per-set flag. The
    // set field picks the element, and the defaults give 1, 2 and 3.
    QvReal perSet[3];            // 16-18
};

// Turns a member into its word index by dividing its byte offset by four. For example, amount at
// byte offset 16 gives 4, matching the comment beside it.
#define TF(member) static_cast<int32_t>(offsetof(TestParams, member) / 4)

namespace {

// Global record of the test engine's runs. SetUp resets it before each test so that counts start
// at zero.
struct EngineLog {
    int runs = 0;
    // Nonzero makes a run fail with this code through runFail, unless runBegin asked to keep.
    QvErr result = 0;
    // A copy of the block as each run received it, so tests can check finalRun, previewCurrent and
    // amount per run.
    std::vector<TestParams> seen;
} gEngine;

// Runs every engine call through the shell's shared cycle. It counts the run, copies the block,
// calls runBegin, then either fails with the injected code or finishes through runEnd.
QvErr testEngine(void* block) {
    ++gEngine.runs;
    // The copy is taken before runBegin, so seen shows the block exactly as the shell handed it
    // in.
    gEngine.seen.push_back(*static_cast<TestParams*>(block));
    QvBool8 keep = 0;
    // A runBegin error is returned at once, with neither runFail nor runEnd.
    QvErr error = runBegin(block, &keep);
    if (error != kQvNoErr) return error;
    // When runBegin sets keep, the injected result is ignored and the run ends normally. This is
    // why GoAnswersTheEngineCodeWhenItFails clears previewCurrent before injecting a failure.
    if (!keep && gEngine.result != kQvNoErr) return runFail(gEngine.result);
    return runEnd(block);
}

// Fills a newly created block with the values that
// FirstGetParametersCreatesDefaultsAndOpensTheDialogOnTheBlock checks: amount 10, count 2, zoom
// 100, page 1.
void testDefaults(void* block) {
    TestParams* p = static_cast<TestParams*>(block);
    // With preview on, the first opening of the dialog previews at once, so gEngine.runs is 1
    // after it.
    p->preview = 1;
    p->settingsChoice = 0;
    p->page = 1;
    p->viewZoom = 100;
    p->amount = 10;
    p->count = 2;
    p->mode = 0;
    p->flag = 0;
    p->previewCurrent = 0;
    p->dialogBoundsSaved = 0;
    p->set = 0;
    // Item 16 therefore shows 1 when the dialog opens on set 0, and shows 3 after the set popup
    // chooses index 2.
    p->perSet[0] = 1, p->perSet[1] = 2, p->perSet[2] = 3;
}

// Enables the count item 11 only while mode is 1, the " Linked" entry, and disables it otherwise.
// The third argument is not used.
void testDim(QvDialogRef dialog, const void* block, int32_t) {
    dialogEnableItem(dialog, 11, static_cast<const TestParams*>(block)->mode == 1);
}

// Zeroes amount and count first, so each preset starts from the same base. Choice 0 (" Reset")
// leaves both at zero. Choice 1 gives amount 50 with count 0, and choice 2 gives count 7 with
// amount 0.
void testPreset(void* block, int32_t choice) {
    TestParams* p = static_cast<TestParams*>(block);
    p->amount = 0;
    p->count = 0;
    if (choice == 1) p->amount = 50;
    if (choice == 2) p->count = 7;
}

// Sets amount to 100 times one random draw. The dialog holds the value at two decimals, which is
// what PresetAndTumbleWriteEveryFieldBackAndPreview rounds to.
QvErr testTumble(void* block) {
    static_cast<TestParams*>(block)->amount = 100 * randomDraw();
    return kQvNoErr;
}

// Picker 31's own formula; pickers 30 and 32 name theirs in their rows.
QvErr testPick(const QvPickContext* ctx, double* value) {
    *value = truncToInt(ctx->point.h / 10);
    // With pick(31, 79, 0), the horizontal coordinate 79 divided by 10 truncates to 7, the count
    // the picker test expects in item 11.
    return kQvNoErr;
}

// The set popup's own procedure: show the chosen set, nothing else.
QvErr QV_API testSetNotify(QvItemRef item, QvNotifierRef) {
    // The block is found through the item, because the dialog's user data is the parameter block,
    // as the first GetParameters test checks.
    TestParams* p = static_cast<TestParams*>(dialogBlockOf(item));
    QvDialogRef dialog = sADMItem->GetDialog(item);
    // A popup with no active entry falls back to set 0 on the next line.
    QvEntryRef entry = sADMList->GetActiveEntry(sADMItem->GetList(item));
    p->set = entry ? sADMEntry->GetID(entry) : 0;
    // Only item 16 is rewritten, from the block's element for the new set. Because the common
    // notifier is not called, choosing a set neither reads back the other items nor previews.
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
// Entry texts keep their leading space, as the check for " Seven" shows. Each entry's ID is its
// index, so " Seven" has ID 2.
const char* const kPresets[] = {" Reset", " Fifty", " Seven"};
const char* const kSets[] = {" Set 1", " Set 2", " Set 3"};
// Ties each popup item to its entry rows: 12 to the modes, 20 to the presets and 15 to the sets.
const QvPopupSpec kPopups[] = {{.item = 12, .entries = qvRows(kModes)},
                               {.item = 20, .entries = qvRows(kPresets)},
                               {.item = 15, .entries = qvRows(kSets)}};
// The items whose values are read back into the block. The set popup 15 comes ahead of the per-set
// item 16, which it selects for. The zoom item 14 and the preset popup 20 are not listed.
const int32_t kReadBack[] = {15, 12, 3, 10, 11, 13, 16};
// Each row pairs a page button with its label, which turns bold while its page shows. The third
// column is an item of that page, 10 or 11, which PageOutsideTheDialogsPagesOpensPageOne sees
// notified once when the page opens.
const QvPageSpec kPages[] = {{40, 42, 10}, {41, 43, 11}};

// Brings the tables together: a 300 by 200 dialog, the two pages, three sets kept in the set field
// and chosen by popup 15, and saving of the bounds on change. It also names the callbacks for
// dimming, presets and Tumble.
const QvDialogSpec kTestDialog = {
    .width = 300,
    .height = 200,
    .items = qvRows(kItems),
    .popups = qvRows(kPopups),
    .readBack = qvRows(kReadBack),
    .pages = qvRows(kPages),
    .saveBoundsOnChange = 1,
    .sets = {.field = TF(set), .count = 3, .popup = 15},
    .dim = testDim,
    .applyPreset = testPreset,
    .tumble = testTumble,
};

// The suites the test filter uses: the host services before the dialog manager, whose basic
// suite announces a failed acquisition from then on.
const QvSuiteEntry kSuites[] = {
    QV_SUITE(kQvBlocksSuite, sBlocks),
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
    QV_SUITE(kQvMenuSuite, sMenu),
    QV_SUITE(kQvFilterSuite, sFilter),
    QV_SUITE(kQvADMBasicSuite, sADMBasic),
    QV_SUITE(kQvADMDialogSuite, sADMDialog),
    QV_SUITE(kQvADMItemSuite, sADMItem),
    QV_SUITE(kQvADMListSuite, sADMList),
    QV_SUITE(kQvADMEntrySuite, sADMEntry),
    QV_SUITE(kQvADMTrackerSuite, sADMTracker),
};

// Compound paths too, so that the blanking of their members meets the host's lists.
const QvMatchSpec kSpecs[] = {{kQvPathArt, kQvArtSelected, kQvArtSelected},
                              {kQvPathDataArt, kQvArtSelected, kQvArtSelected},
                              {kQvCompoundPathArt, kQvArtSelected, kQvArtSelected}};

}  // namespace

// The definition the shell links against. The suites are acquired in table order for each message,
// blockSize is the byte size of TestParams, and dialogInit is the shell's own initialiser. Being
// extern const gives it external linkage.
extern const QvFilterDefinition kQvFilter = {
    .pluginName = "QV27_Test",
    .suites = qvRows(kSuites),
    .matchSpecs = qvRows(kSpecs),
    .perEntryPass = 1,
    .blockSize = static_cast<int32_t>(sizeof(TestParams)),
    .fields = QV_SHELL_FIELDS(TestParams),
    .fillDefaults = testDefaults,
    .dialogInit = dialogInit,
    .engine = testEngine,
    .dialog = &kTestDialog,
};

namespace {

using qv::testhost::DialogScript;
using qv::testhost::itemOf;
using qv::testhost::TestHost;
using qv::testhost::TestHostOptions;
using qv::testhost::When;
namespace adm = qv::adm;

// The table below maps both -108 and 271 to this text.
const char* const kMemoryMessage =
    "The filter cannot complete because there isn't enough memory (RAM) available.";
// The text shown for any code the table does not list, through its "<Others>" row.
const char* const kUnknownMessage = "The filter cannot complete because of an unknown error.";

// The dialog templates of the anchor-point deliverable (About box, error dialog, filter
// dialog frame), with the menu list and the error table as the deliverables carry them.
qv::host::PluginResources testResources() {
    // Starts from the anchor-point deliverable's compiled resources, keeping its dialog templates
    // and replacing every string list with this test's.
    qv::host::PluginResources r = qv::testhost::compiledResources("QV27_Angulon");
    r.strings.clear();
    // The first string of each list is a placeholder, because lists are read from index 1.
    r.strings[16000] = "<First Mac index is 1>";
    // The category and title of the one registered filter, as
    // StartupAllocatesTheGlobalsAndRegistersOneFilter checks.
    r.strings[16001] = "KMT <Paths>";
    r.strings[16002] = "Test...";
    // After its placeholder, the table alternates a code text with its message. "<Others>" pairs
    // the fallback message with any code not listed.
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
    // The 13 rows fill IDs 16050 to 16062. Tests that change the table, such as the "-108x" case,
    // edit these IDs directly.
    for (int i = 0; i < 13; ++i) r.strings[16050 + i] = table[i];
    return r;
}

// Each test builds a fresh test host that has not yet started. This lets a test change resources
// or inject failures before calling startup.
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // gEngine is global, so a stale run count or injected result would otherwise leak from the
        // previous test.
        gEngine = EngineLog{};
        host = std::make_unique<TestHost>(TestHostOptions{
            .deliverable = "QV27_Test", .resources = testResources(), .start = false});
        // These calls are only counted; tests then compare counts before and after an action.
        host->count(&QvUndoSuite::UndoChanges);
        host->count(&QvADMDialogSuite::SetBoundsRect);
        host->count(&QvMenuSuite::UpdateMenuItemAutomatically);
        host->count(&QvMdMemorySuite::DisposeHandle);
        host->count(&QvArtSuite::GetArtBounds);
        // Keeps the records of the last matching-art request, so a test can see which art types
        // the shell asked for.
        host->observe(&QvMatchingArtSuite::GetMatchingArt,
                      [this](QvErr, const QvMatchSpec* records, int16_t n, QvMemHandle*, int32_t*) {
                          lastSpecs.assign(records, records + n);
                      });
        host->observe(&QvDocumentViewSuite::SetDocumentViewZoom,
                      [this](QvErr, QvDocumentViewHandle, QvReal zoom) { zooms.push_back(zoom); });
        // Records every modal dialog's template, for filterDialogOpened.
        host->observe(&QvADMDialogSuite::Modal,
                      [this](int32_t, QvPluginRef, const char*, int32_t templateId, int32_t,
                             QvDialogInitProc, void*) { opened.push_back(templateId); });
    }
    void TearDown() override { host.reset(); }

    // Starts the session and insists that the shell allocated its globals. Most tests need both
    // before sending messages.
    void startup() {
        ASSERT_EQ(host->start(), kQvNoErr);
        ASSERT_NE(gGlobals, nullptr);
    }
    // Gives a reference to the block the host holds, so tests can both read it and change it
    // between messages.
    TestParams& params() { return host->block<TestParams>(); }
    // True when the filter dialog's template 16100 was opened at any point in the test.
    bool filterDialogOpened() const {
        return std::find(opened.begin(), opened.end(), 16100) != opened.end();
    }
    // A selected path of one segment.
    qv::doc::ArtId path(double h) { return host->addPath({{{h, 0}, {h, 0}, {h, 0}, true}}); }

    // Recreated in SetUp and destroyed in TearDown, so each test gets its own session.
    std::unique_ptr<TestHost> host;
    std::vector<QvMatchSpec> lastSpecs;
    std::vector<QvReal> zooms;
    std::vector<int32_t> opened;  // templates of the dialogs opened, in order
};

// ---------------------------------------------------------------------------------------
// Dispatch and the suite table

TEST_F(ShellTest, AcquiresTheTableInOrderForTheMessageAndReleasesItAll) {
    startup();
    // Clearing the log means only the acquisitions made for the next message are compared.
    host->clearAcquisitionLog();
    EXPECT_EQ(host->send("AI Menu", "AI Update"), kQvNoErr);
    std::vector<std::string> expected;
    // Release is expected in the same order as acquisition, not reversed.
    for (int i = 0; i < qvCount(kSuites); ++i) expected.push_back(kSuites[i].name);
    EXPECT_EQ(host->acquireAttempts(), expected);
    EXPECT_EQ(host->releaseAttempts(), expected);
    // Once the message returns, the nesting count is back at zero and every suite pointer is null
    // again.
    EXPECT_EQ(suitesNesting(), 0);
    for (int i = 0; i < qvCount(kSuites); ++i)
        EXPECT_EQ(*kSuites[i].pointer, nullptr) << kSuites[i].name;
    EXPECT_EQ(host->plugin().outstandingAcquisitions(), 0);
}

// Every caller and selector pair returns, and only the access message skips acquiring the table.
// "AI Go" from the menu, on a document without paths, answers kQvBadSelectionErr.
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
        host->clearAcquisitionLog();
        EXPECT_EQ(host->send(c.caller, c.selector), c.result);
        // Whether any acquisition was attempted must match the case's acquires flag.
        EXPECT_EQ(!host->acquireAttempts().empty(), c.acquires);
        // However each message is handled, the suites leave no nesting behind.
        EXPECT_EQ(suitesNesting(), 0);
    }
}

// The bad-selection code is also reported, with the table's "!sel" message and code text.
TEST_F(ShellTest, MenuGoShowsTheSelectionMessage) {
    startup();
    EXPECT_EQ(host->send("AI Menu", "AI Go"), kQvBadSelectionErr);
    ASSERT_EQ(host->errorDialogs().size(), 1u);
    EXPECT_EQ(host->errorDialogs()[0].message, "The selection is not valid for this filter.");
    EXPECT_EQ(host->errorDialogs()[0].code, "!sel");
}

// The About box uses template 16050 and is closed by its own OK, item 1, whose notifier the host
// sees.
TEST_F(ShellTest, AboutOpensTheAboutBoxWhoseOKCloses) {
    startup();
    EXPECT_EQ(host->about(), kQvNoErr);
    ASSERT_FALSE(host->presented().empty());
    const qv::testhost::Presented& about = host->presented().back();
    EXPECT_TRUE(about.closeHasNotify) << "the box's own OK closes it";
    EXPECT_EQ(about.name, "About Dialog");
    EXPECT_EQ(about.templateId, 16050);
    EXPECT_EQ(about.closedBy, 1);
}

// A message sent while another is being handled reuses the outer acquisition. Nothing is acquired
// or released, and the suite pointers stay the same.
TEST_F(ShellTest, NestedCallNeitherAcquiresNorReleases) {
    startup();
    EXPECT_EQ(host->run([this] {
        const QvArtSuite* art = sArt;
        host->clearAcquisitionLog();
        EXPECT_EQ(host->send("AI Menu", "AI Update"), kQvNoErr);
        EXPECT_TRUE(host->acquireAttempts().empty());
        EXPECT_TRUE(host->releaseAttempts().empty());
        // Inside host->run the outer message holds one level of nesting.
        EXPECT_EQ(suitesNesting(), 1);
        EXPECT_EQ(sArt, art);
        return kQvNoErr;
    }),
              kQvNoErr);
    EXPECT_EQ(suitesNesting(), 0);
}

// The random suite comes before the ADM basic suite in kSuites, so its failure is skipped without
// an alert and the message still succeeds.
TEST_F(ShellTest, AcquisitionFailureBeforeTheDialogManagerIsPassedOver) {
    startup();
    host->clearAcquisitionLog();
    host->failAcquire("AI Random Suite", -5);
    EXPECT_EQ(host->send("AI Menu", "AI Update"), kQvNoErr);
    EXPECT_TRUE(host->alerts().empty());
    // Everything after the failing suite was still acquired, and everything acquired was
    // released; the suite that failed is not released.
    EXPECT_EQ(host->acquired("ADM Tracker Suite"), 1);
    EXPECT_EQ(host->released("ADM Tracker Suite"), 1);
    EXPECT_EQ(host->released("AI Random Suite"), 0);
    EXPECT_EQ(suitesNesting(), 0);
}

// The list suite comes after the ADM basic suite, so its failure stops acquisition there. The
// failure is announced in an alert, and the message's handler never runs.
TEST_F(ShellTest, AcquisitionFailureAfterTheDialogManagerStopsAndIsAnnounced) {
    startup();
    host->clearAcquisitionLog();
    host->failAcquire("ADM List Suite", -7);
    EXPECT_EQ(host->send("AI Menu", "AI Go"), -7);  // the handler does not run
    ASSERT_EQ(host->alerts().size(), 1u);
    EXPECT_EQ(host->alerts()[0], "Suite Loading Error: -7, suite: ADM List Suite, version: 1!");
    // Acquisition stops at the failing suite, so the entry suite, listed after it, is never asked
    // for.
    EXPECT_EQ(host->attempts("ADM Entry Suite"), 0);
    ASSERT_EQ(host->errorDialogs().size(), 1u);
    EXPECT_EQ(host->errorDialogs()[0].message, kUnknownMessage);
    EXPECT_EQ(host->errorDialogs()[0].code, "-7");
    // Each suite acquired before the failure is released once, so releases match acquisitions
    // suite by suite.
    for (const QvSuiteEntry& s : kSuites)
        EXPECT_EQ(host->released(s.name), host->acquired(s.name)) << s.name;
    EXPECT_EQ(host->plugin().outstandingAcquisitions(), 0);
    EXPECT_EQ(sADMBasic, nullptr);
}

// A missing suite gives kQvSuiteNotFoundErr, announced by one alert but not passed to the error
// report.
TEST_F(ShellTest, SuiteNotFoundIsAnnouncedOnceAndNotReported) {
    startup();
    host->removeSuite("ADM Item Suite");
    EXPECT_EQ(host->send("AI Menu", "AI Update"), kQvSuiteNotFoundErr);
    EXPECT_EQ(host->alerts().size(), 1u);
    EXPECT_TRUE(host->errorDialogs().empty());
}

// A failed release stops the release loop at that suite. The message still answers success,
// because the release's code is not returned.
TEST_F(ShellTest, ReleaseStopsAtTheFirstFailure) {
    startup();
    host->clearAcquisitionLog();
    host->failRelease("AI Art Suite", -3);
    EXPECT_EQ(host->send("AI Menu", "AI Update"), kQvNoErr);  // the release's code is dropped
    ASSERT_FALSE(host->releaseAttempts().empty());
    // The art suite is the last release attempted, so the user suite after it is never released.
    EXPECT_EQ(host->releaseAttempts().back(), "AI Art Suite");
    EXPECT_EQ(host->released("AI User Suite"), 0);
    EXPECT_EQ(sMdMemory, nullptr);  // released before the failure
    EXPECT_NE(sArt, nullptr);       // kept from the failure on
    EXPECT_EQ(suitesNesting(), 0);
    host->restoreSuite("AI Art Suite");
}

// ---------------------------------------------------------------------------------------
// Life cycle

TEST_F(ShellTest, StartupAllocatesTheGlobalsAndRegistersOneFilter) {
    // A second category and title in the menu list still register only one filter.
    host->resources().strings[16003] = "Second category";
    host->resources().strings[16004] = "Second title";
    std::vector<std::string> blockNames;
    // Records the name of every block allocated during startup, to show that the globals are the
    // only one.
    host->observe(
        &QvBlocksSuite::AllocateBlock,
        [&blockNames](QvErr, size_t, const char* name, void**) { blockNames.emplace_back(name); });
    startup();
    EXPECT_EQ(host->services().liveBlockCount(), 1u);
    EXPECT_EQ(blockNames, std::vector<std::string>{"globals"});
    EXPECT_EQ(gGlobals->filterCount, 1);
    // A selection count of -1 and a null list mean that no selection list is held.
    EXPECT_EQ(gGlobals->selectionCount, -1);
    EXPECT_EQ(gGlobals->selection, nullptr);
    const auto filters = host->session().filters();
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0]->name, "QV27_Test");
    EXPECT_EQ(filters[0]->category, "KMT <Paths>");
    EXPECT_EQ(filters[0]->title, "Test...");
    EXPECT_EQ(host->calls(&QvMenuSuite::UpdateMenuItemAutomatically), 1);
    const qv::host::MenuRule& menu = filters[0]->menu;
    EXPECT_TRUE(menu.automatic);
    // The automatic menu rule expects action 1 and a selected mask of 2, with every other mask and
    // condition zero.
    EXPECT_EQ((std::vector<int32_t>{menu.action, menu.inArtworkMask, menu.notInArtworkMask,
                                    menu.selectedMask, menu.notSelectedMask, menu.ifTrue,
                                    menu.ifNotTrue}),
              (std::vector<int32_t>{1, 0, 0, 2, 0, 0, 0}));
}

// Without a category string at 16001, no filter is registered and the count stays zero.
TEST_F(ShellTest, AnEmptyMenuListRegistersNothing) {
    host->resources().strings.erase(16001);
    startup();
    EXPECT_EQ(gGlobals->filterCount, 0);
    EXPECT_TRUE(host->session().filters().empty());
}

TEST_F(ShellTest, StartupFailuresAreReturnedAndReported) {
    // The first allocation is the globals block, so startup fails with -108, leaves the globals
    // null and reports the memory message.
    host->runOutOfMemoryAt(1);  // the globals block
    EXPECT_EQ(host->start(), -108);
    EXPECT_EQ(gGlobals, nullptr);
    ASSERT_EQ(host->errorDialogs().size(), 1u);
    EXPECT_EQ(host->errorDialogs()[0].message, kMemoryMessage);

    // A failed registration returns its code, and the menu item is never set to update
    // automatically.
    host->fail(&QvFilterSuite::AddFilter, kQvLockedErr);
    EXPECT_EQ(host->start(), kQvLockedErr);
    EXPECT_EQ(host->calls(&QvMenuSuite::UpdateMenuItemAutomatically), 0);
}

// Unloading hands the globals to the host's field, and reload takes them back without acquiring
// any suite.
TEST_F(ShellTest, UnloadAndReloadHandBackTheSameGlobals) {
    startup();
    QvGlobals* globals = gGlobals;
    host->clearAcquisitionLog();
    EXPECT_EQ(host->unload(), kQvNoErr);
    EXPECT_EQ(host->plugin().globals(), globals);
    EXPECT_TRUE(host->acquireAttempts().empty());
    // The library went away and comes back with its statics cleared, possibly mid-call.
    EXPECT_EQ(gGlobals, nullptr);
    // Two acquisitions stand in for a library that reloads with its statics cleared in the middle
    // of a nested call. Reload must still leave the nesting at zero.
    ASSERT_EQ(suitesAcquire(host->basic()), kQvNoErr);
    ASSERT_EQ(suitesAcquire(host->basic()), kQvNoErr);
    host->clearAcquisitionLog();
    EXPECT_EQ(host->reload(), kQvNoErr);
    EXPECT_EQ(gGlobals, globals);
    EXPECT_EQ(suitesNesting(), 0);
    EXPECT_TRUE(host->acquireAttempts().empty());
}

// Shutdown frees the globals block, clears both the shell's and the host's pointers, and balances
// its own block-suite acquisition.
TEST_F(ShellTest, ShutdownFreesTheGlobals) {
    startup();
    EXPECT_EQ(host->shutdown(), kQvNoErr);
    EXPECT_EQ(host->services().liveBlockCount(), 0u);
    EXPECT_EQ(gGlobals, nullptr);
    EXPECT_EQ(host->plugin().globals(), nullptr);
    EXPECT_EQ(host->acquired("SP Blocks Suite"), host->released("SP Blocks Suite"));
}

TEST_F(ShellTest, ShutdownWithoutTheBlockServiceKeepsTheBlockButClearsTheHostsField) {
    startup();
    // The table's acquisition for the message succeeds; the shut-down's own one fails.
    host->failAcquire("SP Blocks Suite", -9, When::nth(2));
    EXPECT_EQ(host->shutdown(), -9);
    // The block stays allocated and gGlobals still points at it, but the host's field is cleared
    // all the same.
    EXPECT_EQ(host->services().liveBlockCount(), 1u);
    EXPECT_NE(gGlobals, nullptr);
    EXPECT_EQ(host->plugin().globals(), nullptr);
    EXPECT_EQ(host->acquired("SP Blocks Suite"), host->released("SP Blocks Suite"));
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
    // Each case runs errorReport inside a message. The count of error dialogs taken before the
    // call tells whether anything was shown.
    startup();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::size_t before = host->errorDialogs().size();
        host->run([&c](QvMessageData& m) {
            errorReport(&m, c.code);
            return kQvNoErr;
        });
        const auto shown = host->errorDialogs();
        // kQvStopErr and 0 show nothing at all.
        if (!c.message) {
            EXPECT_EQ(shown.size(), before);
            continue;
        }
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().message, c.message);
        // The code text is the four-character code where one applies, as with "SEGM" and "!sel",
        // and the decimal number otherwise.
        EXPECT_EQ(shown.back().code, c.codeText);
        ASSERT_FALSE(host->presented().empty());
        EXPECT_EQ(host->presented().back().name, "Error Dialog");
    }
    // While the error dialog template exists, no case falls back to an alert.
    EXPECT_TRUE(host->alerts().empty());
}

// The code string "-108x" does not convert, so the -108 row no longer matches and the "<Others>"
// message is shown. The code text still comes from the code itself.
TEST_F(ShellTest, ANumericCodeStringThatDoesNotConvertMatchesNothing) {
    host->resources().strings[16051] = "-108x";
    startup();
    host->run([](QvMessageData& m) {
        errorReport(&m, -108);
        return kQvNoErr;
    });
    ASSERT_EQ(host->errorDialogs().size(), 1u);
    EXPECT_EQ(host->errorDialogs()[0].message, kUnknownMessage);
    EXPECT_EQ(host->errorDialogs()[0].code, "-108");
}

// The error dialog uses template 16051 and is closed through its own OK notifier, item 1.
TEST_F(ShellTest, ErrorDialogsOKCloses) {
    startup();
    host->run([](QvMessageData& m) {
        errorReport(&m, -108);
        return kQvNoErr;
    });
    ASSERT_EQ(host->errorDialogs().size(), 1u);
    ASSERT_EQ(host->presented().size(), 1u);
    EXPECT_EQ(host->presented()[0].templateId, 16051);
    EXPECT_TRUE(host->presented()[0].closeHasNotify);
    EXPECT_EQ(host->presented()[0].closedBy, 1);
}

// With no error table and no error dialog, each report becomes an alert with a generic text and
// the code text in brackets.
TEST_F(ShellTest, WithoutAnErrorTableTheAlertShowsAGenericTextAndTheCode) {
    // A deliverable that carries neither the table nor the error dialog.
    for (int i = 0; i < 13; ++i) host->resources().strings.erase(16050 + i);
    host->resources().strings[16050] = "<Mac strings begin at index 1>";
    host->resources().dialogs.erase(16051);
    startup();
    host->run([](QvMessageData& m) {
        errorReport(&m, -108);
        errorReport(&m, kQvLockedErr);
        return kQvNoErr;
    });
    ASSERT_EQ(host->alerts().size(), 2u);
    EXPECT_EQ(host->alerts()[0], "The filter cannot complete because of an error. (code -108)");
    EXPECT_EQ(host->alerts()[1], "The filter cannot complete because of an error. (code SEGM)");
    EXPECT_TRUE(host->errorDialogs().empty());
}

// With the table but no error dialog, the alert carries the table's message followed by the code
// text.
TEST_F(ShellTest, WithoutTheErrorDialogTheAlertShowsTheTablesMessage) {
    host->resources().dialogs.erase(16051);
    startup();
    host->run([](QvMessageData& m) {
        errorReport(&m, kQvLockedErr);
        return kQvNoErr;
    });
    ASSERT_EQ(host->alerts().size(), 1u);
    EXPECT_EQ(host->alerts()[0],
              "The filter cannot complete because a layer is locked or invisible. (code SEGM)");
}

// Without the ADM basic suite, errorReport shows neither a dialog nor an alert, and the message
// still answers success.
TEST_F(ShellTest, ErrorReportNeedsTheDialogManager) {
    startup();
    host->failAcquire("ADM Basic Suite", -1);
    EXPECT_EQ(host->run([](QvMessageData& m) {
        errorReport(&m, -108);
        return kQvNoErr;
    }),
              kQvNoErr);
    EXPECT_TRUE(host->errorDialogs().empty());
    EXPECT_TRUE(host->alerts().empty());
    host->restoreSuite("ADM Basic Suite");
}

// Text longer than 255 characters cannot be length-prefixed: the call returns null, and the text
// reads back unchanged.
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
    // A 255-character text is accepted, with a length byte of 255 followed by the characters.
    EXPECT_EQ(prefixed[0], 255);
    EXPECT_EQ(prefixed[1], 'y');
    EXPECT_EQ(std::string(fromLengthPrefixed(prefixed)), std::string(255, 'y'));

    char empty[2] = "";
    ASSERT_NE(toLengthPrefixed(empty), nullptr);
    EXPECT_EQ(empty[0], 0);

    // A four-character code converts to length-prefixed text and back. kQvLockedErr reads as
    // "SEGM".
    unsigned char code[5];
    EXPECT_EQ(codeFromLengthPrefixed(lengthPrefixedFromCode(kQvBadSelectionErr, code)),
              kQvBadSelectionErr);
    EXPECT_EQ(std::string(fromLengthPrefixed(lengthPrefixedFromCode(kQvLockedErr, code))), "SEGM");
    const unsigned char shortCode[] = {2, 'a', 'b', 'z', 'z'};
    // Only the two bytes the length byte counts are used, 'a' and 'b', placed in the high bytes.
    // The 'z' bytes past the length are ignored and the low bytes are zero.
    EXPECT_EQ(codeFromLengthPrefixed(shortCode), static_cast<int32_t>(0x61620000));
}

// ---------------------------------------------------------------------------------------
// Selection list

TEST_F(ShellTest, GatherBlanksMembersOfSelectedCompoundPathsAndReleasesOnce) {
    startup();
    // A selected compound path of two paths, then a selected path. The host lists the
    // compound path and, through it, its members, then the path.
    qv::doc::Document& d = host->document();
    const qv::doc::ArtId compound = d.create(qv::doc::ArtType::CompoundPath, host->layer(), 0);
    for (int i = 0; i < 2; ++i) {
        const qv::doc::ArtId member = d.create(qv::doc::ArtType::Path, compound, 2);
        d.modify(member).segments = {{{10.0 * i, 0}, {10.0 * i, 0}, {10.0 * i, 0}, true}};
    }
    d.modify(compound).selected = true;
    const qv::doc::ArtId p = path(50);
    const QvArtHandle compoundHandle = qv::host::artHandle(compound);
    const QvArtHandle pHandle = qv::host::artHandle(p);

    host->run([&] {
        EXPECT_EQ(selectionGather(), kQvNoErr);
        // The three specs come from kSpecs, in their order.
        EXPECT_EQ(lastSpecs.size(), 3u);
        EXPECT_EQ(lastSpecs[0].type, kQvPathArt);
        EXPECT_EQ(lastSpecs[1].type, kQvPathDataArt);
        EXPECT_EQ(selectionCount(), 4);
        EXPECT_EQ(selectionArt(0), compoundHandle);
        EXPECT_EQ(selectionArt(1), nullptr);
        EXPECT_EQ(selectionArt(2), nullptr);
        EXPECT_EQ(selectionArt(3), pHandle);
        // An index past the end returns null.
        EXPECT_EQ(selectionArt(4), nullptr);

        // A second release finds no list and does nothing, so the handle is disposed only once.
        selectionRelease();
        selectionRelease();
        return kQvNoErr;
    });
    EXPECT_EQ(host->calls(&QvMdMemorySuite::DisposeHandle), 1);
    EXPECT_EQ(selectionCount(), -1);
    EXPECT_EQ(host->services().liveHandleCount(), 0u);
}

// Without matches there is no list. A bounds failure on the second entry returns its code, leaves
// no list and frees the handle.
TEST_F(ShellTest, GatherWithoutMatchesOrWithAFailingEntryLeavesNoList) {
    startup();
    host->run([] {
        EXPECT_EQ(selectionGather(), kQvNoErr);
        EXPECT_EQ(selectionCount(), -1);
        return kQvNoErr;
    });

    path(1);
    path(2);
    host->fail(&QvArtSuite::GetArtBounds, kQvLockedErr, When::nth(2));  // the second entry
    host->run([] {
        EXPECT_EQ(selectionGather(), kQvLockedErr);
        EXPECT_EQ(selectionCount(), -1);
        return kQvNoErr;
    });
    EXPECT_EQ(host->services().liveHandleCount(), 0u);

    // A failed matching request passes its code straight back.
    host->fail(&QvMatchingArtSuite::GetMatchingArt, -108);
    host->run([] {
        EXPECT_EQ(selectionGather(), -108);
        return kQvNoErr;
    });
}

// A second gather while a list is held returns success without allocating another handle.
TEST_F(ShellTest, GatherGivesBackAListStillHeld) {
    startup();
    path(1);
    host->run([this] {
        EXPECT_EQ(selectionGather(), kQvNoErr);
        EXPECT_EQ(selectionGather(), kQvNoErr);
        EXPECT_EQ(host->services().liveHandleCount(), 1u);
        selectionRelease();
        return kQvNoErr;
    });
}

// ---------------------------------------------------------------------------------------
// The parameter-block cycle

TEST_F(ShellTest, FirstGetParametersCreatesDefaultsAndOpensTheDialogOnTheBlock) {
    // The first GetParameters creates the block with defaults and opens dialog 16100 with the
    // block as its user data. Because preview is on, it also previews once.
    startup();
    std::string name;
    int templateId = 0;
    void* userData = nullptr;
    EXPECT_EQ(host->getParameters(DialogScript().then([&](adm::Dialog& d) {
        name = d.name;
        templateId = d.templateId;
        userData = d.userData;
    })),
              kQvNoErr);
    ASSERT_NE(host->filter().parameters, nullptr);
    EXPECT_EQ(name, "QV27_Test");
    EXPECT_EQ(templateId, 16100);
    EXPECT_EQ(userData, *host->filter().parameters);
    TestParams& p = params();
    EXPECT_EQ(p.amount, 10);
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.viewZoom, 100);
    EXPECT_EQ(gEngine.runs, 1);  // the first preview, at once
    EXPECT_EQ(p.previewCurrent, 1);
}

// Values accepted with OK stay in the block and are shown when the dialog next opens.
TEST_F(ShellTest, SecondInvocationShowsTheValuesAcceptedWithOK) {
    startup();
    ASSERT_EQ(host->getParameters(DialogScript().set(10, 42).press(1)), kQvNoErr);
    ASSERT_EQ(host->getParameters(
                  DialogScript().then([](adm::Dialog& d) { EXPECT_EQ(itemOf(d, 10).number, 42); })),
              kQvNoErr);
    EXPECT_EQ(params().amount, 42);
}

// Cancel after several previews undoes each of them and restores the block to its state before the
// dialog opened.
TEST_F(ShellTest, CancelAfterSeveralPreviewsRestoresTheBlockAndUndoes) {
    startup();
    ASSERT_EQ(host->getParameters(), kQvNoErr);
    ASSERT_EQ(host->go(), kQvNoErr);
    TestParams before = params();
    const int undosBefore = host->calls(&QvUndoSuite::UndoChanges);

    const int runsBefore = gEngine.runs;
    // The flag is on page 2: its page is shown first.
    EXPECT_EQ(
        host->getParameters(
            DialogScript().set(10, 5).page(2).check(13, true).choose(20, 2).press(21).press(2)),
        kQvStopErr);
    EXPECT_GT(gEngine.runs - runsBefore, 3);
    // Every preview undid the one before, and the cancel undid the last.
    EXPECT_EQ(host->calls(&QvUndoSuite::UndoChanges) - undosBefore, gEngine.runs - runsBefore + 1);
    TestParams after = params();
    EXPECT_EQ(after.previewCurrent, 0);
    // previewCurrent is the one field expected to differ, so it is copied over before the bytes
    // are compared.
    after.previewCurrent = before.previewCurrent;
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
    EXPECT_EQ(selectionCount(), -1);
    // A cancel answers kQvStopErr, which the error report never shows.
    EXPECT_TRUE(host->errorDialogs().empty());  // 'STOP' is never shown
}

// When the cancel's undo fails, its code is returned and reported, and the block keeps the edited
// amount 5.
TEST_F(ShellTest, CancelWhoseUndoFailsReturnsItsCodeAndKeepsTheBlock) {
    startup();
    EXPECT_EQ(host->getParameters(
                  DialogScript()
                      .set(10, 5)
                      .then([this](adm::Dialog&) { host->fail(&QvUndoSuite::UndoChanges, -20); })
                      .press(2)),
              -20);
    EXPECT_EQ(params().amount, 5);
    EXPECT_EQ(host->errorDialogs().size(), 1u);
}

// OK keeps the last preview on the document. The Go after it then undoes nothing, runs as the
// final run and clears previewCurrent.
TEST_F(ShellTest, OKAfterAPreviewKeepsItAndGoDoesNotTransformAgain) {
    startup();
    ASSERT_EQ(host->getParameters(DialogScript().set(10, 30).press(1)), kQvNoErr);
    EXPECT_EQ(params().previewCurrent, 1);
    const int undos = host->calls(&QvUndoSuite::UndoChanges);
    EXPECT_EQ(host->go(), kQvNoErr);
    EXPECT_EQ(host->calls(&QvUndoSuite::UndoChanges), undos);  // nothing undone or recomputed
    EXPECT_EQ(params().finalRun, 1);
    EXPECT_EQ(params().previewCurrent, 0);
    EXPECT_EQ(gEngine.seen.back().amount, 30);
}

// Go alone on a kept block (a repeat) finds no preview on the document, whatever the
// block's previewCurrent says: the engine computes afresh. So does a second Go after the
// one that took the dialog's preview.
TEST_F(ShellTest, GoWithoutItsDialogComputesAfreshWhateverPreviewCurrentSays) {
    startup();
    ASSERT_EQ(host->getParameters(DialogScript().set(10, 30).press(1)), kQvNoErr);
    ASSERT_EQ(host->go(), kQvNoErr);
    // previewCurrent is forced to 1 before each Go, yet the engine sees 0 and one undo happens. A
    // block's flag alone does not make Go reuse a preview.
    for (int repeat = 0; repeat < 2; ++repeat) {
        params().previewCurrent = 1;
        const int undos = host->calls(&QvUndoSuite::UndoChanges);
        EXPECT_EQ(host->go(), kQvNoErr);
        EXPECT_EQ(gEngine.seen.back().previewCurrent, 0) << repeat;
        EXPECT_EQ(host->calls(&QvUndoSuite::UndoChanges), undos + 1) << repeat;  // not kept
        EXPECT_EQ(gEngine.seen.back().amount, 30);
        EXPECT_EQ(params().previewCurrent, 0);
    }
}

// A kept block run without its dialog is refused only for what could not run: a real that
// is not finite (any element of a per-set array) or a count outside its limits. Reals past
// their fields' limits (a large drawing's view centre, a zoom) run as the block holds them.
TEST_F(ShellTest, GoWithoutItsDialogRefusesOnlyWhatCannotRun) {
    // Each case restores the good block, applies one change, then sends Go. A refusal answers
    // kQvBadParameterErr without running the engine.
    startup();
    ASSERT_EQ(host->getParameters(), kQvNoErr);
    ASSERT_EQ(host->go(), kQvNoErr);
    const TestParams good = params();
    struct Case {
        const char* what;
        void (*change)(TestParams&);
        bool runs;
    };
    const Case cases[] = {
        {"amount NaN", [](TestParams& p) { p.amount = std::nanf(""); }, false},
        {"amount infinite", [](TestParams& p) { p.amount = -HUGE_VALF; }, false},
        {"the last set's element NaN", [](TestParams& p) { p.perSet[2] = std::nanf(""); }, false},
        {"count negative", [](TestParams& p) { p.count = -1; }, false},
        {"count huge", [](TestParams& p) { p.count = 2147483647; }, false},
        {"amount past its maximum", [](TestParams& p) { p.amount = 12000.5f; }, true},
        {"the last set's element past its minimum", [](TestParams& p) { p.perSet[2] = -501; },
         true},
        {"count at its limits, amount at the largest real",
         [](TestParams& p) {
             p.count = 0;
             p.amount = 3.4e38f;
         },
         true},
    };
    for (const Case& c : cases) {
        // Restoring the good block first keeps one case's change from reaching the next.
        params() = good;
        c.change(params());
        const TestParams given = params();
        const int runs = gEngine.runs;
        EXPECT_EQ(host->go(), c.runs ? kQvNoErr : kQvBadParameterErr) << c.what;
        EXPECT_EQ(gEngine.runs, runs + (c.runs ? 1 : 0)) << c.what;
        if (c.runs) {
            EXPECT_EQ(gEngine.seen.back().amount, given.amount) << c.what;  // as the block holds it
        }
    }
}

// A run that fails is reported as failed: Go answers the engine's code and the error
// report shows it; 'STOP' shows nothing.
TEST_F(ShellTest, GoAnswersTheEngineCodeWhenItFails) {
    // A failed final run answers the engine's code and reports it, while kQvStopErr is answered
    // but not reported.
    startup();
    ASSERT_EQ(host->getParameters(), kQvNoErr);
    // Clearing previewCurrent lets the injected failure reach runFail instead of being skipped by
    // keep.
    params().previewCurrent = 0;
    gEngine.result = kQvLockedErr;
    EXPECT_EQ(host->go(), kQvLockedErr);
    EXPECT_EQ(gEngine.seen.back().finalRun, 1);
    ASSERT_EQ(host->errorDialogs().size(), 1u);
    EXPECT_EQ(host->errorDialogs()[0].code, "SEGM");
    gEngine.result = kQvStopErr;
    EXPECT_EQ(host->go(), kQvStopErr);
    EXPECT_EQ(host->errorDialogs().size(), 1u);
    // Without a block there is nothing to run, and nothing to report.
    const int runs = gEngine.runs;
    // With a null parameters field, Go answers success and does not call the engine.
    host->filter().parameters = nullptr;
    EXPECT_EQ(host->go(), kQvNoErr);
    EXPECT_EQ(gEngine.runs, runs);
}

// The host never hands over a null block with success; out of memory, it answers -108.
TEST_F(ShellTest, ABlockThatCannotBeAllocatedIsReported) {
    // The block is the first allocation at this point, so GetParameters answers -108, reports the
    // memory message and opens no dialog.
    startup();
    host->runOutOfMemoryAt(1);
    EXPECT_EQ(host->getParameters(), -108);
    ASSERT_EQ(host->errorDialogs().size(), 1u);
    EXPECT_EQ(host->errorDialogs()[0].message, kMemoryMessage);
    EXPECT_EQ(host->errorDialogs()[0].code, "-108");
    EXPECT_FALSE(filterDialogOpened());
}

TEST_F(ShellTest, AMissingSuiteFailsTheHandlerInsteadOfCallingThroughNull) {
    startup();
    // The undo suite comes before the ADM basic suite, so acquisition passes over its failure. The
    // handler then answers kQvSuiteNotFoundErr and never opens the dialog.
    host->failAcquire("AI Undo Suite", -2);  // before the dialog manager: passed over
    EXPECT_EQ(host->getParameters(), kQvSuiteNotFoundErr);
    EXPECT_FALSE(filterDialogOpened());

    // A preview without the matching-art suite still runs; it has nothing to work on.
    host->restoreSuite("AI Undo Suite");
    // Without the matching-art suite, the dialog opens and previews, but no selection list is
    // made.
    host->failAcquire("AI Matching Art Suite", -2);
    EXPECT_EQ(host->getParameters(), kQvNoErr);
    EXPECT_EQ(selectionCount(), -1);
}

// A filter handle that is not the registered filter's is refused with kQvBadParameterErr, no block
// is created and no dialog opens.
TEST_F(ShellTest, GetParametersForAnotherFilterOpensNoDialog) {
    startup();
    int other = 0;
    QvFilterMessage m{};
    // runBare gives raw message data, so PluginMain is called directly. The globals it leaves in
    // the message are copied back for the host.
    host->runBare([&](QvMessageData& d) {
        m.d = d;
        m.filter = reinterpret_cast<QvFilterHandle>(&other);
        m.parameters = nullptr;
        EXPECT_EQ(PluginMain("AI Filter", "AI Get Parameters", &m), kQvBadParameterErr);
        d.globals = m.d.globals;
        return kQvNoErr;
    });
    EXPECT_EQ(m.parameters, nullptr);
    EXPECT_FALSE(filterDialogOpened());
}

// ---------------------------------------------------------------------------------------
// The shared filter dialog

TEST_F(ShellTest, InitBuildsTheItemsFromTheTables) {
    // Items are created in kItems order, and the formats follow each row: a float field gets two
    // decimals, units 0 and its limits, while an integer field has no precision. Only page 1's
    // items start visible.
    startup();
    ASSERT_EQ(host->getParameters(DialogScript().then([](adm::Dialog& d) {
        EXPECT_EQ(d.width, 300);
        EXPECT_EQ(d.height, 200);
        std::vector<int> order;
        for (const QvItemSpec& item : kItems) order.push_back(item.id);
        EXPECT_EQ(qv::testhost::creationOrder(d), order);

        const adm::Item& amount = itemOf(d, 10);
        EXPECT_EQ(amount.type, kQvSpinEditType);
        EXPECT_EQ(amount.format.precision, 2);
        EXPECT_EQ(amount.format.units, 0);
        EXPECT_EQ(amount.format.min, -100);
        EXPECT_EQ(amount.format.max, 100);
        EXPECT_EQ(itemOf(d, 11).format.max, 10);
        EXPECT_EQ(itemOf(d, 11).format.precision, std::nullopt);  // integer fields: no decimals
        EXPECT_EQ(itemOf(d, 13).type, kQvTextCheckBoxType);
        EXPECT_EQ(itemOf(d, 13).text, "Flag");
        EXPECT_EQ(itemOf(d, 30).type, kQvPicturePushButtonType);
        EXPECT_NE(itemOf(d, 30).track, nullptr);
        EXPECT_EQ(itemOf(d, 21).type, kQvTextPushButtonType);
        // The Cancel row names no procedure, so the button gets no notifier.
        EXPECT_EQ(itemOf(d, 2).notify, nullptr);
        const adm::Item& presets = itemOf(d, 20);
        ASSERT_EQ(presets.entries.size(), 3u);
        EXPECT_EQ(presets.entries[2]->text, " Seven");
        EXPECT_EQ(presets.entries[2]->id, 2);
        EXPECT_EQ(qv::testhost::selectedEntryId(presets), 0);
        EXPECT_TRUE(itemOf(d, 1).enabled);
        // Page 1 shown, its label bold.
        EXPECT_TRUE(itemOf(d, 10).visible);
        EXPECT_FALSE(itemOf(d, 11).visible);
        EXPECT_FALSE(itemOf(d, 31).visible);
        EXPECT_EQ(itemOf(d, 42).font, kQvBoldFont);
        EXPECT_EQ(itemOf(d, 43).font, kQvNormalFont);
    })),
              kQvNoErr);
    // No bounds have been saved yet, so the dialog is not moved.
    EXPECT_EQ(host->calls(&QvADMDialogSuite::SetBoundsRect), 0) << "no placement saved yet";
}

// Any page other than 1 or 2 opens page 1, and the page shown is written back to the block.
TEST_F(ShellTest, PageOutsideTheDialogsPagesOpensPageOne) {
    startup();
    ASSERT_EQ(host->getParameters(), kQvNoErr);
    for (int32_t page : {0, 3, -1, 2}) {
        SCOPED_TRACE(page);
        params().page = page;
        const int32_t shown = page == 2 ? 2 : 1;
        ASSERT_EQ(host->getParameters(DialogScript().then([&](adm::Dialog& d) {
            EXPECT_EQ(itemOf(d, 10).visible, shown == 1);
            EXPECT_EQ(itemOf(d, 12).visible, shown == 2);
            EXPECT_EQ(itemOf(d, shown == 1 ? 42 : 43).font, kQvBoldFont);
            EXPECT_EQ(host->notificationsSent(shown == 1 ? 10 : 11), 1);
        })),
                  kQvNoErr);
        EXPECT_EQ(params().page, shown);
    }
}

// Changing mode reads every read-back item, so the count typed into 11 without notification lands
// in the block. It also dims item 11 and saves the moved bounds.
TEST_F(ShellTest, CommonNotifierReadsBackDimsSavesThePlacementAndPreviews) {
    startup();
    DialogScript script;
    script.page(2)
        .then([](adm::Dialog& d) {
            d.bounds = {20, 30, 320, 230};                         // the user moved the dialog
            // The typed value is never notified on item 11 itself; it reaches the block only
            // through the mode popup's read-back.
            itemOf(d, 11).setNumber(4, adm::NumberKind::Integer);  // typed, not yet notified
        })
        .choose(12, 1)
        .then([](adm::Dialog& d) { EXPECT_TRUE(itemOf(d, 11).enabled); })
        .choose(12, 0)
        .then([](adm::Dialog& d) { EXPECT_FALSE(itemOf(d, 11).enabled); })
        .press(1);
    ASSERT_EQ(host->getParameters(script), kQvNoErr);
    TestParams& p = params();
    EXPECT_EQ(p.count, 4);
    EXPECT_EQ(p.mode, 0);
    // OK does not make a final run, so finalRun stays 0.
    EXPECT_EQ(p.finalRun, 0);
    EXPECT_EQ(p.dialogBoundsSaved, 1);
    EXPECT_EQ(p.dialogBounds[0], 20);
    EXPECT_EQ(p.dialogBounds[3], 230);
    // The next opening is placed there.
    ASSERT_EQ(host->getParameters(
                  DialogScript().then([](adm::Dialog& d) { EXPECT_EQ(d.bounds.right, 320); })),
              kQvNoErr);
    // Only the second opening places the dialog, using the saved bounds.
    EXPECT_EQ(host->calls(&QvADMDialogSuite::SetBoundsRect), 1);
}

// With preview off, edits run nothing. Turning it back on previews once, and that preview remains
// current after OK.
TEST_F(ShellTest, PreviewOffLeavesTheLastPreviewAndRunsNothing) {
    startup();
    int runs = 0;
    ASSERT_EQ(
        host->getParameters(DialogScript()
                                .then([&](adm::Dialog&) { runs = gEngine.runs; })
                                .check(3, false)
                                .set(10, 7)
                                .then([&](adm::Dialog&) { EXPECT_EQ(gEngine.runs, runs); })
                                .check(3, true)
                                .then([&](adm::Dialog&) { EXPECT_EQ(gEngine.runs, runs + 1); })
                                .press(1)),
        kQvNoErr);
    EXPECT_EQ(params().amount, 7);
    EXPECT_EQ(params().previewCurrent, 1);
}

// The page buttons switch pages and fonts without previewing. The Preview check, which has no
// page, stays visible.
TEST_F(ShellTest, PageButtonsSwitchPagesWithoutPreview) {
    startup();
    int runs = 0;
    ASSERT_EQ(host->getParameters(DialogScript()
                                      .then([&](adm::Dialog&) { runs = gEngine.runs; })
                                      .press(41)
                                      .then([&](adm::Dialog& d) {
                                          EXPECT_EQ(gEngine.runs, runs);
                                          EXPECT_FALSE(itemOf(d, 10).visible);
                                          EXPECT_TRUE(itemOf(d, 11).visible);
                                          EXPECT_TRUE(itemOf(d, 3).visible);
                                          EXPECT_EQ(itemOf(d, 43).font, kQvBoldFont);
                                          EXPECT_EQ(itemOf(d, 42).font, kQvNormalFont);
                                      })
                                      .press(1)),
              kQvNoErr);
    EXPECT_EQ(params().page, 2);
}

// The zoom item sets the view without previewing. A value of 50 in the field becomes a view zoom
// of 0.5.
TEST_F(ShellTest, ZoomSetsTheViewWithoutPreview) {
    startup();
    int runs = 0;
    ASSERT_EQ(host->getParameters(DialogScript()
                                      .then([&](adm::Dialog&) { runs = gEngine.runs; })
                                      .set(14, 50)
                                      .then([&](adm::Dialog&) { EXPECT_EQ(gEngine.runs, runs); })
                                      .press(1)),
              kQvNoErr);
    EXPECT_EQ(params().viewZoom, 50);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_FLOAT_EQ(zooms[0], 0.5f);
    EXPECT_EQ(host->services().view().zoom, 0.5);
}

// The preset writes both fields back and previews once. Tumble then writes the next random draw's
// amount and previews again.
TEST_F(ShellTest, PresetAndTumbleWriteEveryFieldBackAndPreview) {
    startup();
    int runs = 0;
    double tumbled = 0;  // the amount field after Tumble: 100 draws, held at 2 decimals
    ASSERT_EQ(host->getParameters(DialogScript()
                                      .then([&](adm::Dialog&) { runs = gEngine.runs; })
                                      .choose(20, 1)
                                      .then([&](adm::Dialog& d) {
                                          EXPECT_EQ(itemOf(d, 10).number, 50);
                                          EXPECT_EQ(itemOf(d, 11).number, 0);
                                          EXPECT_EQ(gEngine.runs, runs + 1);
                                          // The next draw is read ahead, so the expected amount
                                          // can be worked out before Tumble takes it.
                                          const float draw = host->upcomingDraws(1)[0];
                                          tumbled = adm::roundToDecimals(100.0f * draw, 2);
                                      })
                                      .press(21)
                                      .then([&](adm::Dialog& d) {
                                          EXPECT_EQ(itemOf(d, 10).number, tumbled);
                                          EXPECT_EQ(gEngine.runs, runs + 2);
                                      })
                                      .press(1)),
              kQvNoErr);
    EXPECT_EQ(params().settingsChoice, 1);
    EXPECT_EQ(params().amount, static_cast<QvReal>(tumbled));
}

// Picker 30 is linear with an offset of -100, so a drag at 160 gives 60. A pick without a drag
// leaves the field at 10 but still previews.
TEST_F(ShellTest, ValuePickerSetsItsFieldOnlyWhileDragging) {
    startup();
    int runs = 0;
    ASSERT_EQ(host->getParameters(
                  DialogScript()
                      .then([&](adm::Dialog&) { runs = gEngine.runs; })
                      .pick(30, 250, 0, 0u)  // no drag
                      .then([&](adm::Dialog& d) {
                          EXPECT_EQ(itemOf(d, 10).number, 10);  // unchanged, but previewed again
                          EXPECT_EQ(gEngine.runs, runs + 1);
                      })
                      .pick(30, 160, 0)
                      .then([](adm::Dialog& d) { EXPECT_EQ(itemOf(d, 10).number, 60); })
                      .page(2)  // picker 31 is on page 2
                      .pick(31, 79, 0)
                      .then([](adm::Dialog& d) { EXPECT_EQ(itemOf(d, 11).number, 7); })
                      .press(1)),
              kQvNoErr);
    EXPECT_EQ(params().amount, 60);
    EXPECT_EQ(params().count, 7);
}

// The set popup shows set 3 for editing without previewing. The picker then writes the set the
// popup shows at that moment, set 2, and the block's set follows.
TEST_F(ShellTest, PerSetFieldsShowAndEditTheChosenSet) {
    startup();
    ASSERT_EQ(
        host->getParameters(DialogScript()
                                .then([](adm::Dialog& d) { EXPECT_EQ(itemOf(d, 16).number, 1); })
                                .choose(15, 2)  // its own procedure: shows set 3, no preview
                                .then([](adm::Dialog& d) { EXPECT_EQ(itemOf(d, 16).number, 3); })
                                .set(16, 9)
                                // The picker edits the set its popup shows at the moment of the
                                // pick: the popup shows set 2 without having told the filter.
                                .then([](adm::Dialog& d) {
                                    // The popup's selection is changed directly, so the filter is
                                    // not notified.
                                    adm::Item& popup = itemOf(d, 15);
                                    for (std::size_t i = 0; i < popup.entries.size(); ++i)
                                        popup.entries[i]->selected = i == 1;
                                })
                                .pick(32, 0, 40)
                                .then([](adm::Dialog& d) { EXPECT_EQ(itemOf(d, 16).number, 40); })
                                .press(1)),
        kQvNoErr);
    TestParams& p = params();
    EXPECT_EQ(p.set, 1);
    EXPECT_EQ(p.perSet[0], 1);
    EXPECT_EQ(p.perSet[1], 40);
    EXPECT_EQ(p.perSet[2], 9);
}

// A failing preview is not reported. OK still answers success, and no selection list is left
// behind.
TEST_F(ShellTest, AnEngineFailureDuringPreviewIsNotShown) {
    startup();
    gEngine.result = kQvLockedErr;
    EXPECT_EQ(host->getParameters(DialogScript().set(10, 3).press(1)), kQvNoErr);
    EXPECT_TRUE(host->errorDialogs().empty());
    EXPECT_EQ(selectionCount(), -1);
}

}  // namespace
