// The wedge filter's parameter block, settings entries, Tumble and dialog, run through the
// shell in a host session (the test host): the deliverable's own resources, the session's
// seeded generator and the dialog manager's events.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialog.h"
#include "dialog_tables.h"
#include "filter.h"
#include "params.h"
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

// Number of 32-bit words the helpers treat a WedgeryParams block as; dirtyBlock writes exactly
// this many and expectSame compares exactly this many, so both rely on it covering the whole
// block.
constexpr int kWords = 237;

// A block with every word set to something no default, settings entry or Tumble produces.
WedgeryParams dirtyBlock() {
    // Viewed as raw int32 words, so every field gets a value regardless of its declared type.
    WedgeryParams p;
    int32_t* w = reinterpret_cast<int32_t*>(&p);
    // Word i gets 7000 + i, so each word holds a distinct value. Any word a function leaves alone
    // is easy to spot; for example, word 230 (finalRun) keeps 7230.
    for (int i = 0; i < kWords; ++i) w[i] = 7000 + i;
    return p;
}

// Compares word by word over the same kWords words dirtyBlock fills, so a stray write to any field
// shows up, not just to the fields a test names.
void expectSame(const WedgeryParams& actual, const WedgeryParams& expected) {
    qv::test::expectSameWords(actual, expected, kWords);
}

class WedgeryTest : public ::testing::Test {
  protected:
    // Each test starts from a freshly built session, so counters, suites and documents never carry
    // over between tests.
    void SetUp() override { fresh(); }
    void fresh() {
        // The old host is destroyed before the new one is built, so two sessions never exist at
        // once.
        host.reset();
        host = std::make_unique<TestHost>(
            qv::testhost::TestHostOptions{.deliverable = "QV27_Wedgery"});
        // UndoChanges and Select calls are counted from here on. The tests read an UndoChanges
        // call as a preview having been made, and the Select count as the popup selections done
        // while the dialog opens.
        host->count(&QvUndoSuite::UndoChanges);
        host->count(&QvADMEntrySuite::Select);
        // This view centre (123, 456) is what the defaults and reset values copy into every user
        // centre, as resetValues expects.
        host->services().view().center = {123, 456};
        host->services().view().centerSet = true;
    }
    WedgeryParams runDialog(const std::function<void(WedgeryParams&)>& setup, DialogScript script) {
        return qv::test::runDialog(*host, setup, std::move(script));
    }
    // Runs `body` inside a host session on a dirty block and returns the block afterwards. Words
    // the body does not write keep their 7000 + i values, and the session's result is kQvNoErr
    // whatever the body did.
    WedgeryParams inHost(const std::function<void(WedgeryParams&)>& body) {
        WedgeryParams p = dirtyBlock();
        host->run([&] {
            body(p);
            return kQvNoErr;
        });
        return p;
    }
    // Number of UndoChanges calls so far; the dialog tests compare it before and after an action
    // to tell whether a preview was made.
    int undos() { return host->calls(&QvUndoSuite::UndoChanges); }

    std::unique_ptr<TestHost> host;
};

// The reset values on top of `p`.
WedgeryParams resetValues(WedgeryParams p, int32_t choice) {
    // The values that the defaults and every settings entry share, written over `p`. Words not
    // named here (viewZoom, page, dialogBoundsSaved, finalRun, …) keep whatever `p` holds, so
    // callers add them or leave them dirty on purpose.
    p.settingsChoice = choice;
    p.preview = 1;
    p.currentSet = 0;
    p.repeats = 1;
    for (int s = 0; s < 12; ++s) {
        // Only slice set 1 gets a nonzero approach (50); sets 2 to 12 start at 0.
        p.approach[s] = s == 0 ? 50 : 0;
        p.dividePoint[s] = 50;
        p.sliceMode[s] = p.centerMode[s] = p.centerVariantMode[s] = p.shiftMode[s] = 0;
        // Taken from the view centre that fresh() sets, so these numbers only hold for that host
        // setup.
        p.userCenterH[s] = 123;
        p.userCenterV[s] = 456;
        p.variantH[s] = p.variantV[s] = p.shiftH[s] = p.shiftV[s] = p.sliceRotate[s] = 0;
        p.scaleH[s] = p.scaleV[s] = p.randomCreate[s] = 100;
        p.handleOffsetIn[s] = p.handleOffsetOut[s] = 0;
    }
    p.deleteOriginal = 1;
    p.fillRandom = p.opacityRandom = p.swatchesRandom = p.warpRandom = 0;
    p.thresholdGap = 0;
    p.pointsMode = 0;
    p.pointStep = 1;
    p.previewCurrent = 0;
    return p;
}

// ---------------------------------------------------------------------------------------
// Defaults and settings entries

TEST_F(WedgeryTest, DefaultsTakeTheViewCentreForEveryUserCentre) {
    // The defaults are the reset values with settings choice 0, plus three fields only the
    // defaults write: zoom 100, page 1 and the bounds-saved flag cleared.
    const WedgeryParams p = inHost([](WedgeryParams& b) { wedgeryFillDefaults(&b); });
    WedgeryParams want = resetValues(dirtyBlock(), 0);
    want.viewZoom = 100;
    want.page = 1;
    want.dialogBoundsSaved = 0;
    expectSame(p, want);
    // finalRun is the word at index 230, so a dirty 7230 here proves that filling the defaults
    // does not touch it.
    EXPECT_EQ(p.finalRun, 7000 + 230) << "left as delivered";
}

// Both calls run outside host->run. The user centre then comes out 0 rather than the view's 123,
// yet the defaults still fill in and entry 24 still sets its second approach to 60.
TEST_F(WedgeryTest, DefaultsAndEntriesNeedNoHostSuites) {
    WedgeryParams p = dirtyBlock();
    wedgeryFillDefaults(&p);
    EXPECT_EQ(p.userCenterH[11], 0);
    wedgeryApplySettings(&p, 24);
    EXPECT_EQ(p.approach[1], 60);
}

// Each case expects the common reset values for its choice, followed by only the fields that
// settings entry changes itself. Choice 0 changes nothing beyond the reset.
TEST_F(WedgeryTest, SettingsEntriesResetAndSetTheirOwnValues) {
    struct Case {
        int32_t choice;
        std::function<void(WedgeryParams&)> set;
    };
    const std::vector<Case> cases = {
        {0, [](WedgeryParams&) {}},
        {1, [](WedgeryParams& p) { p.approach[0] = -100; }},
        {2,
         [](WedgeryParams& p) {
             p.approach[0] = -100;
             p.approach[1] = -50;
             p.swatchesRandom = 1;
         }},
        {8,
         [](WedgeryParams& p) {
             p.centerMode[0] = 1;
             p.userCenterH[0] = p.userCenterV[0] = 0;
         }},
        {9,
         [](WedgeryParams& p) {
             p.approach[0] = -50;
             p.centerMode[0] = 1;
             p.userCenterH[0] = p.userCenterV[0] = 0;
         }},
        {14,
         [](WedgeryParams& p) {
             p.shiftMode[0] = 5;
             p.shiftH[0] = p.shiftV[0] = 4;
         }},
        {19,
         [](WedgeryParams& p) {
             p.pointStep = 2;
             p.pointsMode = 2;
         }},
        {24,
         [](WedgeryParams& p) {
             p.shiftMode[0] = p.shiftMode[1] = 4;
             p.shiftH[0] = p.shiftV[0] = p.shiftH[1] = p.shiftV[1] = 10;
             p.fillRandom = 1;
             p.scaleH[0] = p.scaleV[0] = 50;
             p.approach[0] = -60;
             p.approach[1] = 60;
         }},
    };
    for (const Case& c : cases) {
        // Tags every failure inside the loop with the settings choice that produced it.
        SCOPED_TRACE(c.choice);
        const WedgeryParams p =
            inHost([&](WedgeryParams& b) { wedgeryApplySettings(&b, c.choice); });
        WedgeryParams want = resetValues(dirtyBlock(), c.choice);
        c.set(want);
        expectSame(p, want);
    }
}

// The popup texts are compared exactly, including their leading and trailing spaces; entries are
// indexed from 0.
TEST_F(WedgeryTest, PopupEntriesAreTheSystemsTexts) {
    EXPECT_STREQ(kWedgerySetNames[1], " Slices set 2 ");
    EXPECT_STREQ(kWedgerySetNames[11], " Slices set 12");
    EXPECT_STREQ(kWedgerySliceModeNames[8], " Reduce  1% (pulse)");
    EXPECT_STREQ(kWedgeryPointsNames[1], " Two points ");
    EXPECT_STREQ(kWedgeryPointsNames[8], " Alternate randomised");
    EXPECT_STREQ(kWedgeryPointsNames[10], " Three-ville ");
    EXPECT_STREQ(kWedgerySettingsNames[24], " Random shifted core");
    EXPECT_STREQ(kWedgeryCenterNames[5], " Alternate document top by path");
    EXPECT_STREQ(kWedgeryVariantNames[5], " Increasing randomization");
    EXPECT_STREQ(kWedgeryShiftNames[7], " Alternate negative randomise by path");
}

// ---------------------------------------------------------------------------------------
// Tumble

TEST_F(WedgeryTest, TumbleDrawsTheApproachesInOrder) {
    // For each seed, the next 20 draws are recorded first. The approach and divide-point logic of
    // Tumble is then replayed on those draws to predict what Tumble must write.
    for (std::uint64_t seed : {1u, 2u, 3u, 77u, 1234u, 99u}) {
        SCOPED_TRACE(seed);
        host->seed(seed);
        // Peeks at the seeded generator without using up any draws, so Tumble, run next, consumes
        // these same 20 values.
        const std::vector<float> r = host->upcomingDraws(20);
        WedgeryParams p = dirtyBlock();
        ASSERT_EQ(host->run([&p] { return wedgeryTumble(&p); }), kQvNoErr);
        // k walks the recorded draws in the order Tumble consumes them. A check that fails uses
        // one draw; a value with its sign check uses two more.
        std::size_t k = 0;
        QvReal a1 = 100.0f * r[k++];
        if (succeeds(r[k++], 70)) a1 = -a1;
        // Set 1 gets two chances to widen its range, first to 200 (50% check) and then to 400 (70%
        // check). For example, if the first check fails, k advances by one and the earlier
        // 100-scale value stands unless the 400 check succeeds.
        for (QvReal scale : {200.0f, 400.0f}) {
            if (succeeds(r[k++], scale == 200.0f ? 50 : 70)) {
                a1 = scale * r[k++];
                if (succeeds(r[k++], 70)) a1 = -a1;
            }
        }
        // Sets 2 and 3 are each drawn only when their check (85, then 95) succeeds; otherwise they
        // stay 0 without using any more draws.
        QvReal a[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            if (succeeds(r[k++], i == 0 ? 85 : 95)) {
                a[i] = 100.0f * r[k++];
                if (succeeds(r[k++], 70)) a[i] = -a[i];
            }
        }
        EXPECT_EQ(p.approach[0], a1);
        EXPECT_EQ(p.approach[1], a[0]);
        EXPECT_EQ(p.approach[2], a[1]);
        // Set 1's divide point follows.
        const QvReal divide =
            succeeds(r[k], 60) ? 50.0f * (r[k + 1] + 1.0f) - 50.0f * r[k + 2] : 50;
        EXPECT_EQ(p.dividePoint[0], divide);
    }
}

// Two thousand Tumbles run in one session with the generator advancing, each on a fresh dirty
// block. The test checks the ranges Tumble writes for sets 1 to 3 and that everything else keeps
// its dirty value.
TEST_F(WedgeryTest, TumbleStaysInItsRangesAndKeepsWhatItMustKeep) {
    const WedgeryParams before = dirtyBlock();
    host->run([&] {
        for (int i = 0; i < 2000; ++i) {
            WedgeryParams p = dirtyBlock();
            EXPECT_EQ(wedgeryTumble(&p), kQvNoErr);
            EXPECT_GE(p.pointStep, 1);
            EXPECT_LE(p.pointStep, 4);
            EXPECT_GE(p.pointsMode, 0);
            EXPECT_LE(p.pointsMode, 10);
            // Strict bounds match the widest approach scale of 400 drawn above.
            EXPECT_GT(p.approach[0], -400);
            EXPECT_LT(p.approach[0], 400);
            for (int s = 0; s < 3; ++s) {
                EXPECT_GE(p.sliceMode[s], 0);
                EXPECT_LE(p.sliceMode[s], 12);
                EXPECT_LE(p.centerMode[s], 5);
                EXPECT_LE(p.shiftMode[s], 7);
                EXPECT_GT(p.scaleH[s], 99);
                EXPECT_LT(p.scaleV[s], 110);
                // The user centres of sets 1 to 3 are never drawn, so they keep their dirty words.
                EXPECT_EQ(p.userCenterH[s], before.userCenterH[s]);
            }
            // Sets 4 to 12 and the global switches stay.
            for (int s = 3; s < 12; ++s) {
                EXPECT_EQ(p.approach[s], before.approach[s]);
                EXPECT_EQ(p.sliceMode[s], before.sliceMode[s]);
            }
            EXPECT_EQ(p.preview, before.preview);
            EXPECT_EQ(p.deleteOriginal, before.deleteOriginal);
            EXPECT_EQ(p.fillRandom, before.fillRandom);
            EXPECT_EQ(p.warpRandom, before.warpRandom);
            EXPECT_EQ(p.thresholdGap, before.thresholdGap);
            EXPECT_EQ(p.repeats, before.repeats);
            EXPECT_EQ(p.settingsChoice, before.settingsChoice);
            // currentSet and previewCurrent are forced to 0 rather than kept, unlike the other
            // global fields.
            EXPECT_EQ(p.currentSet, 0);
            EXPECT_EQ(p.previewCurrent, 0);
        }
        return kQvNoErr;
    });
}

TEST_F(WedgeryTest, TumbleWithoutTheRandomSuiteChangesNothing) {
    // With the random suite gone, Tumble must report the missing suite before writing anything, so
    // the block stays fully dirty.
    host->removeSuite(kQvRandomSuite);
    WedgeryParams p = dirtyBlock();
    EXPECT_EQ(host->run([&p] { return wedgeryTumble(&p); }), kQvSuiteNotFoundErr);
    expectSame(p, dirtyBlock());
}

// ---------------------------------------------------------------------------------------
// The dialog

TEST_F(WedgeryTest, InitShowsSliceSetOneOnTheFirstPage) {
    std::string name;
    int selectsAtOpen = 0;
    // No setup: the dialog opens on the defaults, and the script's first step runs once the dialog
    // is open.
    WedgeryParams p = runDialog(nullptr, DialogScript().then([&](adm::Dialog& d) {
        name = d.name;
        // Select calls made so far, all of them during opening.
        selectsAtOpen = host->calls(&QvADMEntrySuite::Select);
        EXPECT_EQ(d.width, 520);
        EXPECT_EQ(d.height, 220);
        // 62 is the number of rows in the dialog's item table, so every row is created.
        EXPECT_EQ(qv::testhost::creationOrder(d).size(), 62u);
        // The table's label text for item 70 has already been replaced by set 1's approach label.
        EXPECT_EQ(itemOf(d, 70).text, "Approach [Slices 1]");
        EXPECT_EQ(selectedEntryId(itemOf(d, 36)), 0);
        EXPECT_EQ(selectedEntryId(itemOf(d, 30)), 0);
        EXPECT_EQ(itemOf(d, 4).number, 50);
        EXPECT_EQ(itemOf(d, 7).number, 123);
        // Disabled because centerMode[0] is 0, and the dim rule enables items 7 and 8 only when
        // the current set's centre mode is 1.
        EXPECT_FALSE(itemOf(d, 7).enabled) << "the centre is the path's, not the user's";
        EXPECT_FALSE(itemOf(d, 8).enabled);
        EXPECT_TRUE(itemOf(d, 4).visible);
        // Item 13 belongs to page 2 and is created hidden.
        EXPECT_FALSE(itemOf(d, 13).visible);
        // The label of the first page's button is bold while that page is shown.
        EXPECT_EQ(itemOf(d, 95).font, kQvBoldFont);
    }));
    EXPECT_EQ(name, "QV27_Wedgery");
    EXPECT_EQ(p.dialogBoundsSaved, 1) << "OK saves the placement";
    // Filling selects the settings, slice-set and points popups only; the slice-set handler
    // then selects the four per-set popups' entries, and the page's refresh writes all
    // seven back.
    EXPECT_EQ(selectsAtOpen, 3 + 4 + 7);
}

TEST_F(WedgeryTest, ChoosingASliceSetShowsItAndTypingSwitchesItOn) {
    // Puts a path in the document so the dialog's changes have art to preview.
    host->addPath({{{0, 0}, {0, 0}, {0, 0}, true}, {{50, 0}, {50, 0}, {50, 0}, true}});
    int before = 0;
    WedgeryParams p = runDialog(
        [](WedgeryParams& b) {
            b.dividePoint[2] = 30;
            b.centerMode[2] = 1;
        },
        DialogScript()
            .then([&](adm::Dialog&) { before = undos(); })
            .choose(36, 2)
            .then([&](adm::Dialog& d) {
                EXPECT_EQ(undos(), before) << "choosing a set makes no preview";
                EXPECT_EQ(itemOf(d, 70).text, "Approach [Slices 3]");
                // Set 3's own values are now shown: approach 0 from the defaults, divide point 30,
                // and centre popup entry 1.
                EXPECT_EQ(itemOf(d, 4).number, 0);
                EXPECT_EQ(itemOf(d, 5).number, 30);
                EXPECT_EQ(selectedEntryId(itemOf(d, 32)), 1);
                // Changing the set only redraws the values; the dim rule does not run until some
                // value changes.
                EXPECT_FALSE(itemOf(d, 7).enabled) << "the enable state waits for a change";
            })
            .set(4, 40)
            .then([&](adm::Dialog& d) {
                // Typing 40 makes exactly one preview and runs the dim rule, which now sees set
                // 3's centre mode of 1.
                EXPECT_EQ(undos(), before + 1);
                EXPECT_TRUE(itemOf(d, 7).enabled);
            }));
    EXPECT_EQ(p.currentSet, 2);
    EXPECT_EQ(p.approach[2], 40);
    // Only the shown set's slot was written; set 1 keeps its default of 50.
    EXPECT_EQ(p.approach[0], 50);
}

TEST_F(WedgeryTest, SettingsAndTumbleShowSliceSetOneAndPreview) {
    host->addPath({{{0, 0}, {0, 0}, {0, 0}, true}, {{50, 0}, {50, 0}, {50, 0}, true}});
    int before = 0;
    // The zoom of 300 is not among the reset values, so it must survive both the settings entry
    // and Tumble.
    WedgeryParams p = runDialog([](WedgeryParams& b) { b.viewZoom = 300; },
                                DialogScript()
                                    .choose(36, 4)
                                    .check(3, false)
                                    .then([&](adm::Dialog&) { before = undos(); })
                                    .choose(30, " Star effect")
                                    .then([&](adm::Dialog& d) {
                                        EXPECT_EQ(undos(), before + 1);
                                        EXPECT_EQ(itemOf(d, 70).text, "Approach [Slices 1]");
                                        EXPECT_EQ(itemOf(d, 4).number, -100);
                                        EXPECT_TRUE(itemOf(d, 3).checked);
                                        // The settings entry leaves the zoom field alone.
                                        EXPECT_EQ(itemOf(d, 17).number, 300);
                                    })
                                    .choose(36, 5)
                                    .press("Tumble")
                                    .then([&](adm::Dialog& d) {
                                        // Tumble makes a second preview and shows set 1 again,
                                        // although set 6 was chosen just before.
                                        EXPECT_EQ(undos(), before + 2);
                                        EXPECT_EQ(selectedEntryId(itemOf(d, 36)), 0);
                                    }));
    EXPECT_EQ(p.currentSet, 0);
    EXPECT_EQ(p.preview, 1);
    EXPECT_EQ(p.viewZoom, 300);
}

TEST_F(WedgeryTest, ValuePickerFormulas) {
    // The view centre is moved to (10, 10) for the angle case.
    host->services().view().center = {10, 10};
    struct Case {
        int32_t button;
        QvRealPoint point;
        double value;
    };
    // The linear cases are the point's coordinate times the row's scale, for example 150 × 0.5 =
    // 75 and −40 × 0.5 = −20. The truncating case gives 31 × 0.0667 ≈ 2.07, which becomes 2, and
    // −31 becomes −2. The angle case reads 45 for the point (0, 0) against the centre (10, 10).
    const Case cases[] = {
        {100, {150, 0}, 75}, {101, {0, 0}, 45},   {102, {-40, 0}, -20}, {103, {0, 30}, 15},
        {104, {50, 0}, 10},  {105, {250, 0}, 50}, {106, {-5, 0}, -1},   {107, {10, 0}, 2},
        {108, {31, 0}, 2},   {108, {-31, 0}, -2},
    };
    host->run([&cases] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button);
            QvPickContext context = {c.button, c.point, nullptr, nullptr};
            // A sentinel, so a picker that writes nothing fails the check instead of passing by
            // chance.
            double value = -12345;
            const QvItemSpec* row = dialogFindItem(c.button);
            EXPECT_NE(row, nullptr);
            // Skips a missing row instead of dereferencing null; the failure is already recorded
            // above.
            if (!row) continue;
            EXPECT_EQ(dialogPickValue(row->pick, &context, &value), kQvNoErr);
            EXPECT_NEAR(value, c.value, 1e-3);
        }
        return kQvNoErr;
    });
}

TEST_F(WedgeryTest, CancelRestoresTheBlockAndOkKeepsTheDialogsState) {
    host->addPath({{{0, 0}, {0, 0}, {0, 0}, true}, {{50, 0}, {50, 0}, {50, 0}, true}});
    // The art count is taken before any dialog, so any preview art left behind would show up
    // later.
    const std::size_t arts = host->document().artCount();
    // The first dialog ends with OK, storing set 7 and page 3 in the block.
    const WedgeryParams opened = runDialog(nullptr, DialogScript().choose(36, 6).page(3));
    EXPECT_EQ(opened.page, 3);
    EXPECT_EQ(opened.currentSet, 6);
    // The second dialog opens on that block, then Tumble, a settings entry, a page switch and a
    // typed threshold all happen before it is cancelled, which the session reports as kQvStopErr.
    EXPECT_EQ(host->getParameters(DialogScript()
                                      .then([](adm::Dialog& d) {
                                          EXPECT_EQ(itemOf(d, 70).text, "Approach [Slices 7]");
                                      })
                                      .press("Tumble")
                                      .choose(30, " Color dial")
                                      .page(4)
                                      .set(16, 30)
                                      .cancelAtEnd()),
              kQvStopErr);
    // After Cancel the block is exactly what the first OK stored, except that previewCurrent reads
    // 0.
    WedgeryParams expected = opened;
    expected.previewCurrent = 0;
    expectSame(host->block<WedgeryParams>(), expected);
    EXPECT_EQ(host->document().artCount(), arts) << "Cancel takes every preview away";
}

}  // namespace
