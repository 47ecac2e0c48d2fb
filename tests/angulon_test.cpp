// The anchor-point filter's parameter block, presets, Tumble and dialog, run through the
// shell in a host session (the test host): the deliverable's own resources, the session's
// seeded generator and the dialog manager's events.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialog.h"
#include "dialog_tables.h"
#include "filter.h"
#include "globals.h"
#include "params.h"
#include "plugin.h"
#include "suites.h"
#include "support/dialog_script.h"
#include "test_host.h"

namespace {

using qv::test::succeeds;
using qv::testhost::DialogScript;
using qv::testhost::itemOf;
using qv::testhost::selectedEntryId;
using qv::testhost::TestHost;
namespace adm = qv::adm;

// A block with every field set to something no default, preset or Tumble produces.
AngulonParams dirtyBlock() {
    AngulonParams p;
    // Defaults and presets set preview to 1, so 0 here shows whether a call rewrote it.
    p.preview = 0;
    p.settingsChoice = 9;
    p.linkMode = 2;
    p.patternSkip = 17;
    p.page = 3;
    p.patternRun = 19;
    p.rotate = -33;
    p.viewZoom = 250;
    p.interpolateAnchor = -44;
    p.interpolateDirection = -55;
    p.outScaleV = -66;
    p.outScaleH = -77;
    p.inScaleV = -88;
    p.inScaleH = -99;
    p.shiftV = -111;
    p.shiftH = -122;
    // Presets clear evenOdd, while Tumble leaves it alone, so 1 tells the two apart.
    p.evenOdd = 1;
    p.anchorCenter = 1;
    p.mathsRandom = 1;
    p.warpRandom = 1;
    p.pointsRandom = 1;
    p.settingsRandom = 1;
    p.finalRun = 1;
    p.previewCurrent = 1;
    // Nothing tested here is meant to write the placement, so these values must come back
    // unchanged.
    p.dialogBounds[0] = 5;
    p.dialogBounds[1] = 6;
    p.dialogBounds[2] = 7;
    p.dialogBounds[3] = 8;
    p.dialogBoundsSaved = 1;
    return p;
}

// The settings a preset or Tumble starts from, on top of `p`.
AngulonParams resetAmounts(AngulonParams p) {
    // patternRun resets to 1 rather than 0, the same value the defaults give. preview, linkMode,
    // evenOdd, page, viewZoom, finalRun, settingsChoice and the placement are left as `p` has
    // them.
    p.patternSkip = 0;
    p.patternRun = 1;
    p.rotate = 0;
    p.interpolateAnchor = p.interpolateDirection = 0;
    p.outScaleV = p.outScaleH = p.inScaleV = p.inScaleH = 0;
    p.shiftV = p.shiftH = 0;
    p.anchorCenter = 0;
    p.mathsRandom = p.warpRandom = p.pointsRandom = p.settingsRandom = 0;
    p.previewCurrent = 0;
    return p;
}

void expectSame(const AngulonParams& actual, const AngulonParams& expected) {
    // 29 is the number of values dirtyBlock sets: 24 single fields, the four bounds and the saved
    // flag.
    qv::test::expectSameWords(actual, expected, 29);
}
// ---------------------------------------------------------------------------------------
// Defaults, presets, Tumble

TEST(AngulonParams, DefaultsFillEveryFieldButFinalRunAndTheBounds) {
    AngulonParams p;
    // Filling with 0xCD makes any field the defaults skip show that pattern instead of a plausible
    // zero.
    std::memset(&p, 0xCD, sizeof p);
    angulonFillDefaults(&p);
    AngulonParams expected;
    // Zeroing first means every field not named below is expected to be 0 after the defaults.
    std::memset(&expected, 0, sizeof expected);
    expected.preview = 1;
    expected.page = 1;
    expected.patternRun = 1;
    expected.viewZoom = 100;
    // finalRun and the four bounds keep the 0xCD pattern, which proves angulonFillDefaults never
    // writes them.
    std::memset(&expected.finalRun, 0xCD, 4);
    std::memset(expected.dialogBounds, 0xCD, sizeof expected.dialogBounds);
    expectSame(p, expected);
}

TEST(AngulonParams, PresetsResetTheSettingsAndSetTheirOwnValues) {
    struct Case {
        int32_t id;
        void (*values)(AngulonParams&);
    };
    auto inout3 = [](AngulonParams& p) {
        p.inScaleH = 400, p.inScaleV = -400, p.outScaleH = -400, p.outScaleV = 400;
    };
    // Kept in a static pointer because the captureless lambdas in the table may use a
    // static-storage variable but cannot capture a local one.
    static void (*sInout3)(AngulonParams&) = inout3;
    // Preset 0, preset 13 and the out-of-range -1 only reset. The last of these shows an unknown
    // id still resets and does not fail.
    const Case cases[] = {
        {0, [](AngulonParams&) {}},
        {1, [](AngulonParams& p) { p.shiftH = 30, p.interpolateAnchor = 100; }},
        {2, [](AngulonParams& p) { p.interpolateDirection = 500; }},
        {3, [](AngulonParams& p) { p.outScaleH = 200; }},
        {4, [](AngulonParams& p) { p.outScaleH = -200, p.outScaleV = -200; }},
        {5, [](AngulonParams& p) { p.inScaleH = 400, p.inScaleV = 200; }},
        {6, [](AngulonParams& p) { p.inScaleH = 400, p.inScaleV = -400; }},
        {7,
         [](AngulonParams& p) {
             p.inScaleH = 400, p.inScaleV = -400, p.outScaleH = 400, p.outScaleV = -400;
         }},
        {8,
         [](AngulonParams& p) {
             p.inScaleH = 400, p.inScaleV = -400, p.outScaleH = -400, p.outScaleV = -400;
         }},
        {9, [](AngulonParams& p) { sInout3(p); }},
        {10, [](AngulonParams& p) { sInout3(p), p.patternSkip = 1; }},
        {11, [](AngulonParams& p) { sInout3(p), p.patternSkip = 1, p.rotate = 90; }},
        {12,
         [](AngulonParams& p) {
             sInout3(p), p.patternSkip = 1, p.rotate = 90, p.anchorCenter = 1;
         }},
        {13, [](AngulonParams&) {}},
        {-1, [](AngulonParams&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        AngulonParams p = dirtyBlock();
        angulonApplyPreset(&p, c.id);
        // Kept: page, viewZoom, finalRun, the placement (and settingsChoice, which the
        // dialog stores itself).
        AngulonParams expected = resetAmounts(dirtyBlock());
        // Every preset also sets preview to 1 and clears linkMode and evenOdd, which the reset
        // alone leaves untouched.
        expected.preview = 1;
        expected.linkMode = 0;
        expected.evenOdd = 0;
        // The preset's own values go on top of the reset, so a preset field overrides the reset
        // value.
        c.values(expected);
        expectSame(p, expected);
    }
}

// The deliverable started in a host session.
class AngulonTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    void TearDown() override { host.reset(); }

    void fresh() {
        // The old session is destroyed before the new one is built, so two hosts never exist at
        // once.
        host.reset();
        host = std::make_unique<TestHost>();
        // Counting UndoChanges lets undos() tell how many previews the dialog ran.
        host->count(&QvUndoSuite::UndoChanges);
        host->observe(&QvDocumentViewSuite::SetDocumentViewZoom,
                      [this](QvErr, QvDocumentViewHandle, QvReal zoom) { zooms.push_back(zoom); });
        // Cleared so that a test calling fresh() again sees only the zooms of its own run.
        zooms.clear();
    }
    AngulonParams runDialog(const std::function<void(AngulonParams&)>& setup, DialogScript script) {
        return qv::test::runDialog(*host, setup, std::move(script));
    }
    int undos() { return host->calls(&QvUndoSuite::UndoChanges); }
    // Tumble on `p` inside a message.
    QvErr tumble(AngulonParams& p) {
        return host->run([&p] { return angulonTumble(&p); });
    }

    std::unique_ptr<TestHost> host;
    std::vector<QvReal> zooms;
};

using AngulonTumble = AngulonTest;

float signOf(float draw) {
    // A sign draw that succeeds at threshold 50 makes the amount negative.
    return succeeds(draw, 50) ? -1.0f : 1.0f;
}

// Seed 13962053: every chance of Tumble succeeds.
TEST_F(AngulonTumble, AllChancesSucceedingDrawEveryFieldInOrder) {
    host->seed(13962053);
    // Peeks at the values the seeded generator will hand out before Tumble consumes them. 35 is
    // the full count when every chance succeeds.
    const std::vector<float> r = host->upcomingDraws(35);
    AngulonParams p = dirtyBlock();
    ASSERT_EQ(tumble(p), kQvNoErr);
    // Two draws for each of the first three fields, three (chance, value, sign) for each
    // of the eight signed amounts, one for each of the five switches.
    EXPECT_EQ(host->drawsTaken(), 2 * 3 + 3 * 8 + 5);
    // The first three chance thresholds are 70, 70 and 75. The values come from r[1], r[3] and
    // r[5].
    ASSERT_TRUE(succeeds(r[0], 70) && succeeds(r[2], 70) && succeeds(r[4], 75));
    AngulonParams expected = resetAmounts(dirtyBlock());
    // The skip truncates 4·r, so for example r[1] = 0.8 gives 3.
    expected.patternSkip = static_cast<int32_t>(4.0f * r[1]);
    // The run is 1 plus the truncated 4·r, so it is never below 1 for a non-negative draw.
    expected.patternRun = 1 + static_cast<int32_t>(4.0f * r[3]);
    expected.rotate = 360.0f * r[5];
    struct Signed {
        QvReal* field;
        float threshold, scale;
    };
    // These are listed in the order Tumble draws them: the four scales first (threshold 50, scale
    // 500), then the four at 60/200.
    const Signed amounts[] = {
        {&expected.outScaleV, 50, 500},
        {&expected.outScaleH, 50, 500},
        {&expected.inScaleV, 50, 500},
        {&expected.inScaleH, 50, 500},
        {&expected.interpolateAnchor, 60, 200},
        {&expected.interpolateDirection, 60, 200},
        {&expected.shiftV, 60, 200},
        {&expected.shiftH, 60, 200},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        // Each amount uses three consecutive draws starting at r[6]: chance, value, sign. For
        // example, i = 2 (inScaleV) reads r[12], r[13] and r[14].
        const float* d = &r[6 + 3 * i];
        ASSERT_TRUE(succeeds(d[0], amounts[i].threshold)) << i;
        *amounts[i].field = signOf(d[2]) * (amounts[i].scale * d[1]);
    }
    // The five switches are drawn from r[30] to r[34] in the order mathsRandom, warpRandom,
    // pointsRandom, settingsRandom, anchorCenter. The warp's 95 is the rare one, as the
    // warp-frequency test checks.
    const float thresholds[] = {70, 95, 70, 70, 70};
    for (std::size_t i = 0; i < 5; ++i) ASSERT_TRUE(succeeds(r[30 + i], thresholds[i])) << i;
    expected.mathsRandom = expected.warpRandom = expected.pointsRandom = expected.settingsRandom =
        expected.anchorCenter = 1;
    expectSame(p, expected);
}

// Seed 261: every chance of Tumble fails.
TEST_F(AngulonTumble, AllChancesFailingLeaveTheResetValues) {
    host->seed(261);
    AngulonParams p = dirtyBlock();
    ASSERT_EQ(tumble(p), kQvNoErr);
    // A failed chance takes no value or sign draw. That leaves one draw for each of 3 fields, 8
    // amounts and 5 switches: 16 in all.
    EXPECT_EQ(host->drawsTaken(), 16);
    // Unlike a preset, Tumble keeps dirtyBlock's preview, linkMode and evenOdd.
    expectSame(p, resetAmounts(dirtyBlock()));
}

// Seed 3441985 takes the branches listed beside the draws.
TEST_F(AngulonTumble, ASequenceLandsOnTheFieldsInTheirOrder) {
    host->seed(3441985);
    // 26 draws are needed. The first three fields take 2 + 1 + 2 = 5. The amounts take 3 + 1 for
    // each of the four pairs, 16 in all. The switches take 5.
    const std::vector<float> r = host->upcomingDraws(26);
    // patternSkip: chance, 4·r | patternRun: chance fails | rotate: chance, 360·r
    ASSERT_TRUE(succeeds(r[0], 70) && !succeeds(r[2], 70) && succeeds(r[3], 75));
    // outScaleV: chance, 500·r, sign fails | outScaleH: fails
    ASSERT_TRUE(succeeds(r[5], 50) && !succeeds(r[7], 50) && !succeeds(r[8], 50));
    // inScaleV: chance, 500·r, negative | inScaleH: fails
    ASSERT_TRUE(succeeds(r[9], 50) && succeeds(r[11], 50) && !succeeds(r[12], 50));
    // interpolateAnchor: chance, 200·r, sign fails | interpolateDirection: fails
    ASSERT_TRUE(succeeds(r[13], 60) && !succeeds(r[15], 50) && !succeeds(r[16], 60));
    // shiftV: chance, 200·r, negative | shiftH: fails
    ASSERT_TRUE(succeeds(r[17], 60) && succeeds(r[19], 50) && !succeeds(r[20], 60));
    // mathsRandom, warpRandom, settingsRandom; not pointsRandom, not anchorCenter
    ASSERT_TRUE(succeeds(r[21], 70) && succeeds(r[22], 95) && !succeeds(r[23], 70) &&
                succeeds(r[24], 70) && !succeeds(r[25], 70));

    AngulonParams p = dirtyBlock();
    ASSERT_EQ(tumble(p), kQvNoErr);
    EXPECT_EQ(host->drawsTaken(), 26);
    AngulonParams expected = resetAmounts(dirtyBlock());
    expected.patternSkip = static_cast<int32_t>(4.0f * r[1]);
    // Rotate reads r[4], not r[5], because patternRun's failed chance used only r[2].
    expected.rotate = 360.0f * r[4];
    expected.outScaleV = 500.0f * r[6];
    // Negative because the sign draw r[11] succeeded.
    expected.inScaleV = -(500.0f * r[10]);
    expected.interpolateAnchor = 200.0f * r[14];
    // Negative because r[19] succeeded. outScaleV and interpolateAnchor stay positive because
    // their sign draws failed.
    expected.shiftV = -(200.0f * r[18]);
    expected.mathsRandom = 1;
    expected.warpRandom = 1;
    expected.settingsRandom = 1;
    expectSame(p, expected);
}

TEST_F(AngulonTumble, WarpIsSwitchedOnAboutOnceInTwenty) {
    int warps = 0;
    const int runs = 4000;
    // All 4000 Tumbles run inside one host message, drawing from one generator.
    host->run([&] {
        for (int i = 0; i < runs; ++i) {
            AngulonParams p = dirtyBlock();
            angulonTumble(&p);
            // warpRandom is 0 or 1, so the sum counts the runs that switched the warp on.
            warps += p.warpRandom;
        }
        return kQvNoErr;
    });
    // The bounds 120 and 280 bracket the 200 expected at one in twenty.
    EXPECT_GT(warps, runs * 3 / 100);
    EXPECT_LT(warps, runs * 7 / 100);
}

TEST_F(AngulonTumble, TumbleWithoutTheRandomSuiteChangesNothing) {
    host->removeSuite(kQvRandomSuite);
    AngulonParams p = dirtyBlock();
    // Without the random suite, Tumble reports the missing suite and returns before writing any
    // field, so the block matches dirtyBlock.
    EXPECT_EQ(tumble(p), kQvSuiteNotFoundErr);
    expectSame(p, dirtyBlock());
}

// ---------------------------------------------------------------------------------------
// Value pickers and dimming

TEST_F(AngulonTest, ValuePickerFormulas) {
    // Every picker case below is evaluated against a view centred at (10, 10).
    host->services().view().center = {10, 10};
    host->services().view().centerSet = true;
    struct Case {
        int32_t button;
        QvRealPoint point;
        double value;
    };
    // Pickers 76 and 77 are tried at points on both sides of h = 0 so that their formulas are
    // pinned for negative offsets too.
    const Case cases[] = {
        {70, {130, 0}, 30},
        {71, {0, 250}, 150},
        {72, {0, 0}, -100},
        {73, {5, 100}, 0},
        {74, {150, 9}, 0},
        {75, {9, 0}, -150},
        {76, {30, 0}, 2},
        {76, {-30, 0}, -2},
        {77, {30, 0}, 3},
        {77, {0, 0}, 1},
        {77, {-30, 0}, -1},
        {77, {12, 0}, 2},
        {78, {300, 0}, 200},
        {79, {50, 0}, -50},
        {80, {0, 0}, 45},     // the centre up and to the
                              // right of the pointer
        {80, {20, 10}, 180},  // the centre to the left
    };
    host->run([&cases] {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.button << " at " << c.point.h << ", " << c.point.v);
            QvPickContext context = {c.button, c.point, nullptr, nullptr};
            // The sentinel makes a picker that returns success without writing a value fail the
            // comparison.
            double value = -12345;
            const QvItemSpec* row = dialogFindItem(c.button);
            EXPECT_NE(row, nullptr);
            // An unknown button id is recorded as a failure and skipped, rather than read through
            // a null row.
            if (!row) continue;
            EXPECT_EQ(dialogPickValue(row->pick, &context, &value), kQvNoErr);
            EXPECT_NEAR(value, c.value, 1e-3);
        }
        return kQvNoErr;
    });
}

TEST_F(AngulonTest, PickersSetTheirFieldsThroughTheDialog) {
    // runDialog is called with no setup, so the block starts as runDialog supplies it.
    AngulonParams p =
        runDialog(nullptr, DialogScript()
                               .page(2)  // picker 77 is on page 2
                               .pick(77, 30, 0)
                               .then([](adm::Dialog& d) { EXPECT_EQ(itemOf(d, 5).number, 3); })
                               .page(1)
                               .pick(71, 0, 250)
                               .then([](adm::Dialog& d) { EXPECT_EQ(itemOf(d, 6).number, 150); })
                               .pick(70, 500, 0, 0u));  // no drag: nothing set
    // These are the values ValuePickerFormulas gives for the same points: 77 at (30, 0) gives 3,
    // and 71 at (0, 250) gives 150. So picker 77 writes patternRun through item 5, and 71 writes
    // outScaleV through item 6.
    EXPECT_EQ(p.patternRun, 3);
    EXPECT_EQ(p.outScaleV, 150);
    EXPECT_EQ(p.outScaleH, 0);
}

TEST_F(AngulonTest, LinkModeDimsTheDirectionFieldsItDoesNotUse) {
    struct Case {
        int32_t mode;
        bool outV, outH, inV, inH;  // items 6, 7, 8, 9
    };
    // Modes 1 and 2 leave only item 6 usable, mode 3 leaves items 6 and 7, and mode 0 leaves all
    // four.
    const Case cases[] = {
        {1, true, false, false, false},
        {0, true, true, true, true},
        {2, true, false, false, false},
        {3, true, true, false, false},
    };
    DialogScript script;
    script.page(2);  // the link popup is on page 2
    for (const Case& c : cases) {
        script.choose(55, c.mode).then([c](adm::Dialog& d) {
            SCOPED_TRACE(c.mode);
            EXPECT_EQ(itemOf(d, 6).enabled, c.outV);
            EXPECT_EQ(itemOf(d, 7).enabled, c.outH);
            EXPECT_EQ(itemOf(d, 8).enabled, c.inV);
            EXPECT_EQ(itemOf(d, 9).enabled, c.inH);
        });
    }
    // A mode the popup does not offer leaves the fields as they are.
    script.then([](adm::Dialog& d) {
        // The dialog's userData holds the parameter block it edits, so the mode can be changed
        // without going through the popup.
        AngulonParams* block = static_cast<AngulonParams*>(d.userData);
        block->linkMode = 5;
        angulonDim(adm::DialogManager::ref(d), block, 55);
        // The last case was mode 3, so items 6 and 7 stay enabled and item 8 stays dimmed. The
        // unknown mode 5 changed nothing.
        EXPECT_TRUE(itemOf(d, 6).enabled);
        EXPECT_TRUE(itemOf(d, 7).enabled);
        EXPECT_FALSE(itemOf(d, 8).enabled);
    });
    runDialog(nullptr, script);
}

// ---------------------------------------------------------------------------------------
// The dialog

TEST_F(AngulonTest, InitCreatesTheItemsWithPagesTwoAndThreeHidden) {
    std::string name;
    runDialog(nullptr, DialogScript().then([&name](adm::Dialog& d) {
        name = d.name;
        EXPECT_EQ(d.width, 470);
        EXPECT_EQ(d.height, 217);
        // These items belong to pages two and three. Everything else created at init must be
        // visible.
        const std::set<int32_t> hidden = {4,  5,  12, 13, 15, 43, 44, 45, 55, 26,
                                          27, 28, 29, 30, 31, 76, 77, 78, 79, 80};
        for (int id : qv::testhost::creationOrder(d))
            EXPECT_EQ(itemOf(d, id).visible, !hidden.count(id)) << id;
        // The preset popup has one entry for each preset id from 0 to 12. The link popup has one
        // for each link mode from 0 to 3. Entry texts begin with a space.
        ASSERT_EQ(itemOf(d, 56).entries.size(), 13u);
        EXPECT_EQ(itemOf(d, 56).entries[12]->text, " Rotated Anchor");
        ASSERT_EQ(itemOf(d, 55).entries.size(), 4u);
        EXPECT_EQ(itemOf(d, 55).entries[0]->text, " No link between in / out");
        EXPECT_EQ(itemOf(d, 63).text, "Points");
        // The bold tab label marks the page currently shown.
        EXPECT_EQ(itemOf(d, 63).font, kQvBoldFont);
        EXPECT_TRUE(itemOf(d, 1).enabled);
    }));
    EXPECT_EQ(name, "QV27_Angulon");
}

TEST_F(AngulonTest, StoredPageTwoOpensOnApplyWithTheLinkPopup) {
    runDialog([](AngulonParams& p) { p.page = 2, p.linkMode = 3, p.settingsChoice = 5; },
              DialogScript().then([this](adm::Dialog& d) {
                  // With page 2 stored, the page-2 tab (64) becomes bold and the page-1 tab (63)
                  // returns to normal.
                  EXPECT_EQ(itemOf(d, 64).font, kQvBoldFont);
                  EXPECT_EQ(itemOf(d, 63).font, kQvNormalFont);
                  EXPECT_TRUE(itemOf(d, 55).visible);
                  // Item 7 is on page one, so it is hidden while page 2 is shown.
                  EXPECT_FALSE(itemOf(d, 7).visible);
                  EXPECT_EQ(selectedEntryId(itemOf(d, 55)), 3);
                  EXPECT_EQ(selectedEntryId(itemOf(d, 56)), 5);
                  // Opening on the stored page sends exactly one notification each to items 4 and
                  // 61, which is the page-2 button pressed elsewhere.
                  EXPECT_EQ(host->notificationsSent(4), 1);
                  EXPECT_EQ(host->notificationsSent(61), 1);
              }));
}

TEST_F(AngulonTest, PageOutsideOneToThreeOpensPageOne) {
    for (int32_t page : {0, 4}) {
        SCOPED_TRACE(page);
        // A fresh session each time keeps notification counts from the first pass out of the
        // second.
        fresh();
        AngulonParams p = runDialog([page](AngulonParams& b) { b.page = page; },
                                    DialogScript().then([this](adm::Dialog& d) {
                                        // An out-of-range page falls back to page 1's button (60),
                                        // and item 7 notifies once.
                                        EXPECT_EQ(host->notificationsSent(7), 1);
                                        EXPECT_EQ(host->notificationsSent(60), 1);
                                        EXPECT_TRUE(itemOf(d, 7).visible);
                                        EXPECT_EQ(itemOf(d, 63).font, kQvBoldFont);
                                    }));
        // The corrected page is written back into the block, not just shown.
        EXPECT_EQ(p.page, 1);
    }
}

TEST_F(AngulonTest, EveryFieldIsReadBackIntoItsBlockField) {
    // Values typed into every field without their notification; Shuffle reads them all.
    AngulonParams p =
        runDialog(nullptr, DialogScript()
                               .then([](adm::Dialog& d) {
                                   // The ids are ordered so that k + 1 lands on a known field. For
                                   // example, item 7 gets 1 (outScaleH), item 6 gets 2
                                   // (outScaleV), and item 15 gets 9 (rotate).
                                   const int reals[] = {7, 6, 9, 8, 11, 10, 12, 13, 15};
                                   for (int k = 0; k < 9; ++k)
                                       itemOf(d, reals[k]).setNumber(k + 1, adm::NumberKind::Real);
                                   itemOf(d, 4).setNumber(10, adm::NumberKind::Integer);
                                   itemOf(d, 5).setNumber(11, adm::NumberKind::Integer);
                                   // Items 26 to 31 are the six checkboxes. Their mapping to
                                   // fields is not pinned one by one, only that all six are read,
                                   // which is why the sum below is checked against 6.
                                   for (int id : {26, 27, 28, 29, 30, 31})
                                       itemOf(d, id).checked = true;
                                   adm::Item& link = itemOf(d, 55);
                                   // Selecting the third entry (index 2) must come back as
                                   // linkMode 2.
                                   for (std::size_t i = 0; i < link.entries.size(); ++i)
                                       link.entries[i]->selected = i == 2;
                               })
                               .press(50));
    EXPECT_EQ(p.outScaleH, 1);
    EXPECT_EQ(p.outScaleV, 2);
    EXPECT_EQ(p.inScaleH, 3);
    EXPECT_EQ(p.inScaleV, 4);
    EXPECT_EQ(p.shiftH, 5);
    EXPECT_EQ(p.shiftV, 6);
    EXPECT_EQ(p.interpolateAnchor, 7);
    EXPECT_EQ(p.interpolateDirection, 8);
    EXPECT_EQ(p.rotate, 9);
    EXPECT_EQ(p.patternSkip, 10);
    EXPECT_EQ(p.patternRun, 11);
    EXPECT_EQ(p.mathsRandom + p.warpRandom + p.pointsRandom + p.settingsRandom + p.anchorCenter +
                  p.evenOdd,
              6);
    EXPECT_EQ(p.linkMode, 2);
    // The dialog's placement is stored in the block as part of the run.
    EXPECT_EQ(p.dialogBoundsSaved, 1);
}

TEST_F(AngulonTest, PresetKeepsPageAndZoomAndPreviews) {
    int before = 0;
    AngulonParams p = runDialog([](AngulonParams& b) { b.viewZoom = 300; },
                                DialogScript()
                                    .press(61)  // page 2
                                    .then([&](adm::Dialog&) { before = undos(); })
                                    .choose(56, 7)  // " Inout 1"
                                    .then([&](adm::Dialog& d) {
                                        // Choosing a preset previews exactly once, which shows as
                                        // one more UndoChanges call.
                                        EXPECT_EQ(undos(), before + 1);
                                        EXPECT_EQ(itemOf(d, 9).number, 400);
                                        EXPECT_EQ(itemOf(d, 6).number, -400);
                                        // Preset 7 resets the link popup to entry 0 because every
                                        // preset clears linkMode.
                                        EXPECT_EQ(selectedEntryId(itemOf(d, 55)), 0);
                                        // The zoom field still shows 300 because presets keep
                                        // viewZoom.
                                        EXPECT_EQ(itemOf(d, 14).number, 300);
                                    }));
    EXPECT_EQ(p.settingsChoice, 7);
    EXPECT_EQ(p.inScaleH, 400);
    EXPECT_EQ(p.outScaleV, -400);
    EXPECT_EQ(p.page, 2);
    EXPECT_EQ(p.viewZoom, 300);
}

// Seed 1023: Tumble draws a skip of 3 and switches the warp on.
TEST_F(AngulonTest, TumbleAndShufflePreviewAgain) {
    int before = 0;
    AngulonParams p =
        runDialog(nullptr, DialogScript()
                               .then([&](adm::Dialog&) {
                                   before = undos();
                                   // The seed is set only after the dialog has opened, so the
                                   // draws Tumble takes start from the seeded state.
                                   host->seed(1023);
                               })
                               .press(50)
                               .then([&](adm::Dialog&) { EXPECT_EQ(undos(), before + 1); })
                               .press(51)
                               .then([&](adm::Dialog& d) {
                                   // Shuffle (50) and Tumble (51) each preview once, so two
                                   // previews are expected in total.
                                   EXPECT_EQ(undos(), before + 2);
                                   // The skip of 3 drawn by Tumble is pushed back into item 4, and
                                   // the warp into checkbox 27.
                                   EXPECT_EQ(itemOf(d, 4).number, 3);
                                   EXPECT_TRUE(itemOf(d, 27).checked);
                               }));
    EXPECT_EQ(p.patternSkip, 3);
    EXPECT_EQ(p.warpRandom, 1);
    // linkMode stays 0 because Tumble never writes linkMode.
    EXPECT_EQ(p.linkMode, 0);
    EXPECT_EQ(p.preview, 1);
}

TEST_F(AngulonTest, ZoomFieldZoomsWithoutPreview) {
    int before = 0;
    AngulonParams p =
        runDialog(nullptr, DialogScript()
                               .then([&](adm::Dialog&) { before = undos(); })
                               .set(14, 200)
                               .then([&](adm::Dialog&) { EXPECT_EQ(undos(), before); }));
    EXPECT_EQ(p.viewZoom, 200);
    ASSERT_FALSE(zooms.empty());
    // A zoom field value of 200 reaches the view as a factor of 2.0, that is, the value divided by
    // 100.
    EXPECT_FLOAT_EQ(zooms.back(), 2.0f);
}

// The suite table names suites the host offers: every one is acquired and released.
TEST_F(AngulonTest, TheHostOffersEverySuiteOfTheTable) {
    // Clearing the log leaves only the acquisitions made while handling the menu-update message.
    host->clearAcquisitionLog();
    EXPECT_EQ(host->send("AI Menu", "AI Update"), kQvNoErr);
    for (int32_t i = 0; i < kQvFilter.suites.count; ++i) {
        const char* name = kQvFilter.suites[i].name;
        EXPECT_EQ(host->acquired(name), 1) << name;
        EXPECT_EQ(host->released(name), 1) << name;
    }
    // Attempts equal the table's count, so nothing outside the table was asked for.
    EXPECT_EQ(host->acquireAttempts().size(), static_cast<std::size_t>(kQvFilter.suites.count));
    // An empty alert list shows that acquiring the suites raised no alert.
    EXPECT_TRUE(host->alerts().empty());
}

}  // namespace
