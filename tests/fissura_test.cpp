// The path cutting filter's parameter block, settings entries, Tumble and dialog, run
// through the shell in a host session (the test host): the deliverable's own resources, the
// session's seeded generator and the dialog manager's events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

// Number of 32-bit words that dirtyBlock fills and that expectSame passes on as the span to
// compare, so fields reached by no name below are still covered.
constexpr int kWords = 48;

// A block with every word set to something no default, settings entry or Tumble produces.
FissuraParams dirtyBlock() {
    FissuraParams p;
    // Fills every word with its own integer, 7000 upward, so any field the code under test leaves
    // alone keeps a distinct value that the word comparison can spot.
    int32_t* w = reinterpret_cast<int32_t*>(&p);
    for (int i = 0; i < kWords; ++i) w[i] = 7000 + i;
    QvReal* const reals[] = {
        &p.viewZoom,     &p.shiftH1,      &p.shiftV1,          &p.shiftH2,         &p.shiftV2,
        &p.resizeH,      &p.resizeV,      &p.rotate,           &p.radial,          &p.widthRandom,
        &p.randomCreate, &p.direction,    &p.rotatePerElement, &p.directionFactor, &p.shiftFactor,
        &p.widthFactor,  &p.radialFactor, &p.rotateFactor,     &p.resizeFactor};
    // Real fields are then rewritten as floats, because an integer bit pattern read as a float is
    // not a value a test can state; they run -1.5, -2.5 and so on, ending at -19.5 for
    // resizeFactor, the nineteenth.
    QvReal v = -1.5f;
    // The comma operator stores first and steps second, so each field gets a value one lower than
    // the field before it.
    for (QvReal* r : reals) *r = v, v -= 1.0f;
    return p;
}

// The values every settings entry starts from, on top of `p`.
FissuraParams resetValues(FissuraParams p, int32_t choice) {
    p.preview = 1;
    p.shiftH1 = p.shiftV1 = p.shiftH2 = p.shiftV2 = 20;
    p.resizeH = p.resizeV = 100;
    p.rotate = p.radial = p.widthRandom = p.direction = 0;
    p.patternSkip = 0;
    p.patternRun = 1;
    p.randomCreate = 100;
    p.generations = 1;
    p.rotatePerElement = p.directionFactor = p.shiftFactor = p.widthFactor = p.radialFactor =
        p.rotateFactor = p.resizeFactor = 100;
    p.alignmentMode = p.cutPointMode = 0;
    p.noFill = p.deleteOriginal = p.placeAbove = 1;
    p.closePaths = p.strokeRandom = p.resizeRandom = p.rotateRandom = p.radialRandom =
        p.opacityRandom = p.blendRandom = p.warpRandom = 0;
    p.shiftRandom = p.directionRandom = p.linkShift = 1;
    p.previewCurrent = 0;
    p.settingsChoice = choice;
    return p;
}

// Compares the blocks over kWords words, the same span dirtyBlock fills.
void expectSame(const FissuraParams& actual, const FissuraParams& expected) {
    qv::test::expectSameWords(actual, expected, kWords);
}

// ---------------------------------------------------------------------------------------
// Defaults and settings entries

TEST(FissuraParams, DefaultsFillEveryFieldButFinalRunAndTheBounds) {
    FissuraParams p;
    // 0xCD in every byte marks what fissuraFillDefaults leaves untouched.
    std::memset(&p, 0xCD, sizeof p);
    fissuraFillDefaults(&p);
    // Built from the filled block, so the three fields pinned next are the only ones resetValues
    // does not already cover.
    FissuraParams expected = resetValues(p, 0);
    expected.viewZoom = 100;
    expected.page = 1;
    expected.dialogBoundsSaved = 0;
    // finalRun and the dialog bounds must keep the 0xCD fill: the defaults do not write them.
    std::memset(&expected.finalRun, 0xCD, 4);
    std::memset(expected.dialogBounds, 0xCD, sizeof expected.dialogBounds);
    expectSame(p, expected);
}

TEST(FissuraParams, SettingsEntriesResetAndSetTheirOwnValues) {
    struct Case {
        int32_t id;
        std::function<void(FissuraParams&)> values;
    };
    // Each lambda holds only what its entry sets on top of the common reset; an empty lambda means
    // the entry is the bare reset.
    const std::vector<Case> cases = {
        {0, [](FissuraParams&) {}},
        {1, [](FissuraParams& p) { p.radial = 30; }},
        {2, [](FissuraParams& p) { p.direction = 20; }},
        {3,
         [](FissuraParams& p) {
             p.shiftH1 = 100, p.shiftV1 = 34, p.shiftH2 = 60, p.shiftV2 = 30, p.linkShift = 0;
         }},
        {4, [](FissuraParams& p) { p.shiftH1 = 30, p.generations = 5; }},
        {5, [](FissuraParams& p) { p.rotate = 90, p.shiftH1 = 30, p.generations = 5; }},
        {6, [](FissuraParams& p) { p.shiftH1 = 30, p.generations = 12, p.linkShift = 0; }},
        {7,
         [](FissuraParams& p) {
             p.shiftFactor = 20, p.shiftH1 = 50, p.generations = 12, p.linkShift = 0;
         }},
        {8, [](FissuraParams& p) { p.widthRandom = 20; }},
        {9, [](FissuraParams& p) { p.strokeRandom = 1; }},
        {10, [](FissuraParams& p) { p.deleteOriginal = 0; }},
        {11, [](FissuraParams& p) { p.direction = 60; }},
        {12, [](FissuraParams& p) { p.warpRandom = 1; }},
        {13, [](FissuraParams&) {}},  // not an entry: only the reset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FissuraParams p = dirtyBlock();
        p.settingsChoice = c.id;  // the shell stores the entry's ID first
        // Cleared so that the reset, which sets preview to 1, shows up as a change.
        p.preview = 0;
        fissuraApplySettings(&p, c.id);
        // viewZoom, page, finalRun and the placement are kept.
        FissuraParams expected = resetValues(dirtyBlock(), c.id);
        c.values(expected);
        expectSame(p, expected);
    }
}

TEST(FissuraParams, PopupEntriesAreTheSystemsTexts) {
    // Each entry text begins with a space; the dialog tests match the same spaced texts.
    EXPECT_STREQ(kFissuraSettingsNames[7], " Random closer shift");
    EXPECT_STREQ(kFissuraSettingsNames[12], " Warp split paths");
    EXPECT_STREQ(kFissuraAlignmentNames[0], " No alignment");
    EXPECT_STREQ(kFissuraAlignmentNames[14], " Alignment 14");
    EXPECT_STREQ(kFissuraCutPointNames[2], " One or two points");
}

// ---------------------------------------------------------------------------------------
// Tumble

class FissuraTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    // Builds a new host, so the seeded generator, the counts and the dialog state start over; the
    // page test calls it once per case.
    void fresh() {
        host.reset();
        host = std::make_unique<TestHost>(
            qv::testhost::TestHostOptions{.deliverable = "QV27_Fissura"});
        // Counting has to be on before any dialog runs, or undos() has nothing to read.
        host->count(&QvUndoSuite::UndoChanges);
    }
    FissuraParams runDialog(const std::function<void(FissuraParams&)>& setup, DialogScript script) {
        return qv::test::runDialog(*host, setup, std::move(script));
    }
    int undos() { return host->calls(&QvUndoSuite::UndoChanges); }
    // Tumble runs inside host->run so that it gets the session's suites and its generator.
    QvErr tumble(FissuraParams& p) {
        return host->run([&p] { return fissuraTumble(&p); });
    }

    std::unique_ptr<TestHost> host;
};

TEST_F(FissuraTest, TumbleDrawsTheShiftsFirstThenTheirNegativeChances) {
    // Several seeds, so the chance branches go both ways across the runs.
    for (std::uint64_t seed : {1u, 2u, 3u, 77u, 1234u}) {
        SCOPED_TRACE(seed);
        host->seed(seed);
        // Reads ahead the generator's next draws; Tumble then takes those same draws, which the
        // expected values below rely on.
        const std::vector<float> r = host->upcomingDraws(20);
        FissuraParams p = dirtyBlock();
        ASSERT_EQ(tumble(p), kQvNoErr);
        QvReal want[4];
        // The first four draws go to the four shifts, in the order H1, V1, H2, V2, before any
        // chance is drawn.
        for (int i = 0; i < 4; ++i) want[i] = 70.0f * r[i];
        std::size_t k = 4;
        // Each shift takes one draw for its 80 chance and a second only if it succeeds, so `k`
        // moves by 1 or 2: if r[4] succeeds, shiftH1 becomes -20 * r[5] and shiftV1's chance reads
        // r[6].
        for (int i = 0; i < 4; ++i) {
            if (succeeds(r[k++], 80)) want[i] = -20.0f * r[k++];
        }
        EXPECT_EQ(p.shiftH1, want[0]);
        EXPECT_EQ(p.shiftV1, want[1]);
        EXPECT_EQ(p.shiftH2, want[2]);
        EXPECT_EQ(p.shiftV2, want[3]);
        // Once the shift chances are done, r[k] is randomCreate's chance and r[k + 1] its value,
        // taken only on success.
        const QvReal create = succeeds(r[k], 90) ? 100.0f * r[k + 1] : 100.0f;
        EXPECT_EQ(p.randomCreate, create);
    }
}

// Tumble's nineteen steps in their order, in single precision, on the draws given.
struct TumbleModel {
    // The draws read ahead from the host; `used` counts how many the model took, for comparison
    // with the host's own count.
    std::vector<float> r;
    std::size_t used = 0;
    // at() throws once the read-ahead draws run out, rather than reading past them.
    float next() { return r.at(used++); }
    bool chance(float threshold) { return succeeds(next(), threshold); }
    QvReal factor() {
        const float u1 = next(), u2 = next();
        // Two draws, so the factor lies between 40 and 160: u1 = 0.5 and u2 = 0.25 give 100 + 30 -
        // 15 = 115.
        return 100.0f + 60.0f * u1 - 60.0f * u2;
    }
    void apply(FissuraParams& p) {
        // 1. The partial reset.
        p.shiftH1 = p.shiftV1 = p.shiftH2 = p.shiftV2 = 20;
        p.resizeH = p.resizeV = 100;
        p.alignmentMode = p.cutPointMode = 0;
        p.rotate = p.radial = p.widthRandom = p.direction = 0;
        p.patternSkip = 0;
        p.patternRun = 1;
        p.generations = 1;
        p.randomCreate = 100;
        p.rotatePerElement = p.directionFactor = p.shiftFactor = p.widthFactor = p.radialFactor =
            p.rotateFactor = p.resizeFactor = 100;
        p.strokeRandom = p.resizeRandom = p.rotateRandom = p.radialRandom = p.opacityRandom =
            p.blendRandom = 0;
        p.shiftRandom = p.directionRandom = p.linkShift = 1;
        p.previewCurrent = 0;
        // 2, 3. The shifts, then a chance of a negative one for each.
        QvReal* const shifts[] = {&p.shiftH1, &p.shiftV1, &p.shiftH2, &p.shiftV2};
        // All four values are drawn before any chance, which fixes the draw indices for every
        // later step.
        for (QvReal* s : shifts) *s = 70.0f * next();
        for (QvReal* s : shifts)
            if (chance(80)) *s = -20.0f * next();
        // 4.
        if (chance(90)) p.randomCreate = 100.0f * next();
        // 5.
        for (QvReal* s : {&p.resizeH, &p.resizeV}) {
            // The two draws are taken only when the chance succeeds, giving 100 plus or minus up
            // to 10.
            if (chance(70)) {
                const float u1 = next(), u2 = next();
                *s = 100.0f + 10.0f * u1 - 10.0f * u2;
            }
        }
        // 6.
        if (chance(50)) p.radial = 20.0f * next();
        // 7 - 9: a value, and only then a chance of a larger one.
        if (chance(80)) {
            // The larger value's chance is drawn only after the first chance succeeds, so a failed
            // outer chance takes one draw instead of up to three.
            p.rotate = 50.0f * next();
            if (chance(80)) p.rotate = 360.0f * next();
        }
        if (chance(70)) {
            p.widthRandom = 6.0f * next();
            if (chance(80)) p.widthRandom = 12.0f * next();
        }
        if (chance(60)) {
            p.direction = 20.0f * next();
            if (chance(80)) p.direction = 50.0f * next();
        }
        // 10 - 12.
        if (chance(80)) p.patternSkip = static_cast<int32_t>(4.0f * next());
        // The cast truncates toward zero, so -4u in (-4, 0] becomes 0 to -3 and patternRun runs 1
        // to 4: u = 0.6 gives -2.4, then -2, then 3.
        if (chance(80)) p.patternRun = 1 - static_cast<int32_t>(-4.0f * next());
        // Same form with 6: generations runs 1 to 6.
        if (chance(80)) p.generations = 1 - static_cast<int32_t>(-6.0f * next());
        // 13, 14. The factors.
        if (chance(90)) p.rotatePerElement = factor();
        for (QvReal* f : {&p.shiftFactor, &p.widthFactor, &p.radialFactor, &p.resizeFactor,
                          &p.rotateFactor, &p.directionFactor})
            if (chance(80)) *f = factor();
        // 15 - 17. The switches.
        if (chance(85)) p.strokeRandom = 1;
        if (chance(85)) p.resizeRandom = 1;
        if (chance(85)) p.rotateRandom = 1;
        if (chance(85)) p.radialRandom = 1;
        if (chance(85)) p.shiftRandom = 0;
        if (chance(85)) p.directionRandom = 0;
        if (chance(85)) p.opacityRandom = 1;
        if (chance(70)) p.linkShift = 0;
        if (chance(85)) p.blendRandom = 1;
        // 18, 19. The popups.
        if (chance(80)) p.alignmentMode = std::min(14, static_cast<int32_t>(15.0f * next()));
        if (chance(95)) p.cutPointMode = std::min(2, static_cast<int32_t>(3.0f * next()));
    }
};

// Across the seeds the model and Tumble must agree on every word and on the number of draws.
TEST_F(FissuraTest, TumbleTakesEveryStepsDrawsInOrder) {
    std::set<int32_t> alignments;
    int rotatedTwice = 0, unlinked = 0, cutPointChanged = 0;
    for (std::uint64_t seed = 1; seed <= 2000; ++seed) {
        SCOPED_TRACE(seed);
        host->seed(seed);
        // Eighty draws cover the longest path, in which every chance succeeds and takes its
        // values.
        TumbleModel model{host->upcomingDraws(80)};
        FissuraParams want = dirtyBlock();
        model.apply(want);
        FissuraParams p = dirtyBlock();
        // Zeroes the host's counts so drawsTaken covers only this Tumble.
        host->resetCounts();
        ASSERT_EQ(tumble(p), kQvNoErr);
        expectSame(p, want);
        // Agreeing on the count proves Tumble takes no draw that the model leaves out.
        EXPECT_EQ(static_cast<std::size_t>(host->drawsTaken()), model.used) << "draws taken";
        alignments.insert(p.alignmentMode);
        // A first rotate value is below 50, so more than 50 means the second chance succeeded.
        rotatedTwice += p.rotate > 50.0f;
        unlinked += p.linkShift == 0;
        cutPointChanged += p.cutPointMode != 0;
        // One failing seed is enough; the rest would repeat the same failure 2000 times.
        if (HasFailure()) break;
    }
    // The seeds reach every alignment entry and both sides of the later chances.
    EXPECT_EQ(alignments.size(), 15u) << ::testing::PrintToString(alignments);
    EXPECT_GT(rotatedTwice, 0);
    EXPECT_GT(unlinked, 0);
    EXPECT_GT(cutPointChanged, 0);
}

TEST_F(FissuraTest, TumbleStaysInItsRangesAndKeepsWhatItMustKeep) {
    const FissuraParams before = dirtyBlock();
    bool sawEveryCutPoint[3] = {};
    host->run([&] {
        // All runs share one host->run, so the generator keeps going from one Tumble to the next.
        for (int i = 0; i < 3000; ++i) {
            FissuraParams p = dirtyBlock();
            EXPECT_EQ(fissuraTumble(&p), kQvNoErr);
            EXPECT_GE(p.patternRun, 1);
            EXPECT_LE(p.patternRun, 4);
            EXPECT_GE(p.patternSkip, 0);
            EXPECT_LE(p.patternSkip, 3);
            EXPECT_GE(p.generations, 1);
            EXPECT_LE(p.generations, 6);
            EXPECT_GE(p.alignmentMode, 0);
            EXPECT_LE(p.alignmentMode, 14);
            EXPECT_GE(p.cutPointMode, 0);
            EXPECT_LE(p.cutPointMode, 2);
            sawEveryCutPoint[p.cutPointMode] = true;
            for (QvReal s : {p.shiftH1, p.shiftV1, p.shiftH2, p.shiftV2}) {
                // -20 * u and 70 * u with u in [0, 1) never reach -20 or 70.
                EXPECT_GT(s, -20.0f);
                EXPECT_LT(s, 70.0f);
            }
            EXPECT_GE(p.rotate, 0.0f);
            EXPECT_LT(p.rotate, 360.0f);
            EXPECT_EQ(p.previewCurrent, 0);
            // Kept: preview, zoom, output switches, warp, settings entry, page, placement.
            EXPECT_EQ(p.preview, before.preview);
            EXPECT_EQ(p.viewZoom, before.viewZoom);
            EXPECT_EQ(p.noFill, before.noFill);
            EXPECT_EQ(p.deleteOriginal, before.deleteOriginal);
            EXPECT_EQ(p.placeAbove, before.placeAbove);
            EXPECT_EQ(p.closePaths, before.closePaths);
            EXPECT_EQ(p.warpRandom, before.warpRandom);
            EXPECT_EQ(p.settingsChoice, before.settingsChoice);
            EXPECT_EQ(p.page, before.page);
            EXPECT_EQ(p.finalRun, before.finalRun);
            // The placement is compared as its 16 raw bytes.
            EXPECT_EQ(std::memcmp(p.dialogBounds, before.dialogBounds, 16), 0);
            EXPECT_EQ(p.dialogBoundsSaved, before.dialogBoundsSaved);
            if (::testing::Test::HasFailure()) break;
        }
        return kQvNoErr;
    });
    EXPECT_TRUE(sawEveryCutPoint[0] && sawEveryCutPoint[1] && sawEveryCutPoint[2]);
}

TEST_F(FissuraTest, TumbleWithoutTheRandomSuiteChangesNothing) {
    host->removeSuite(kQvRandomSuite);
    FissuraParams p = dirtyBlock();
    // Without the random suite Tumble fails before touching the block, reset included.
    EXPECT_EQ(tumble(p), kQvSuiteNotFoundErr);
    expectSame(p, dirtyBlock());
}

// ---------------------------------------------------------------------------------------
// The dialog

TEST_F(FissuraTest, InitCreatesFivePagesWithAllButTheFirstHidden) {
    std::string name;
    runDialog(nullptr, DialogScript().then([&name](adm::Dialog& d) {
        name = d.name;
        EXPECT_EQ(d.width, 490);
        EXPECT_EQ(d.height, 250);
        // Items shown on page one only; the next set is shown on every page.
        const std::set<int> pageOne = {4,  5,   6,   7,   80,  13,  81, 11,
                                       82, 120, 121, 131, 132, 122, 123};
        const std::set<int> always = {1,   2,   3,   20,  60,  70,  71,  100, 101,
                                      102, 103, 104, 105, 106, 107, 108, 109};
        const std::vector<int> order = qv::testhost::creationOrder(d);
        // 83 items are created, in this order.
        EXPECT_EQ(order.size(), 83u);
        for (int id : order)
            EXPECT_EQ(itemOf(d, id).visible, pageOne.count(id) + always.count(id) == 1) << id;
        // Item 60 is the settings popup (entries 0 to 12), 61 the alignment popup, 62 the cut
        // point popup.
        ASSERT_EQ(itemOf(d, 60).entries.size(), 13u);
        ASSERT_EQ(itemOf(d, 61).entries.size(), 15u);
        ASSERT_EQ(itemOf(d, 62).entries.size(), 3u);
        EXPECT_EQ(itemOf(d, 62).entries[1]->text, " Two points");
        EXPECT_EQ(itemOf(d, 105).font, kQvBoldFont);
        EXPECT_TRUE(itemOf(d, 1).enabled);
        // "Link shift" is on by default: only the first shift value acts.
        EXPECT_TRUE(itemOf(d, 4).enabled);
        EXPECT_FALSE(itemOf(d, 5).enabled);
        EXPECT_FALSE(itemOf(d, 6).enabled);
        EXPECT_FALSE(itemOf(d, 7).enabled);
    }));
    EXPECT_EQ(name, "QV27_Fissura");
}

TEST_F(FissuraTest, EachPageOpensOnItsLeadItemAndButton) {
    struct Case {
        int32_t page;
        int lead, button, label, shown, hidden;
    };
    // Each case gives a page, its lead item, button and bold label, an item shown there and one
    // from another page; pages 0 and 6 are out of range and open like page one.
    const Case cases[] = {
        {2, 16, 101, 106, 62, 4},  {3, 8, 102, 107, 61, 16},  {4, 17, 103, 108, 25, 8},
        {5, 37, 104, 109, 48, 17}, {0, 4, 100, 105, 120, 48}, {6, 4, 100, 105, 4, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // Notification counts must start at zero for each case.
        fresh();
        FissuraParams p = runDialog([&c](FissuraParams& b) { b.page = c.page; },
                                    DialogScript().then([&](adm::Dialog& d) {
                                        EXPECT_EQ(host->notificationsSent(c.lead), 1);
                                        EXPECT_EQ(host->notificationsSent(c.button), 1);
                                        EXPECT_EQ(itemOf(d, c.label).font, kQvBoldFont);
                                        EXPECT_TRUE(itemOf(d, c.shown).visible);
                                        EXPECT_FALSE(itemOf(d, c.hidden).visible);
                                    }));
        // An out-of-range page is read back as 1.
        EXPECT_EQ(p.page, c.page >= 1 && c.page <= 5 ? c.page : 1);
    }
}

TEST_F(FissuraTest, LinkShiftDimsTheOtherShiftValues) {
    DialogScript script;
    // Item 48, "Link shift", sits on page 5.
    script.page(5);
    // Off, on, off: the dimming must follow each change both ways, and the last state, off,
    // reaches the block.
    for (bool link : {false, true, false}) {
        script.check(48, link).then([link](adm::Dialog& d) {
            SCOPED_TRACE(link);
            for (int id : {5, 6, 7}) EXPECT_EQ(itemOf(d, id).enabled, !link) << id;
            EXPECT_TRUE(itemOf(d, 4).enabled);
        });
    }
    FissuraParams p = runDialog(nullptr, script);
    EXPECT_EQ(p.linkShift, 0);
}

TEST_F(FissuraTest, EveryFieldIsReadBackIntoItsBlockField) {
    // Item IDs in the order of the fields in `got` below; item reals[k] gets k + 1, so item 13
    // must come back as direction, 5.
    const int reals[] = {4, 5, 6, 7, 13, 11, 12, 24, 8, 9, 10, 17, 18, 19, 22, 21, 23, 25};
    const int checks[] = {43, 44, 35, 39, 40, 41, 42, 36, 37, 38, 45, 46, 47, 48};
    FissuraParams p =
        runDialog(nullptr, DialogScript()
                               .then([&](adm::Dialog& d) {
                                   for (int k = 0; k < 18; ++k)
                                       itemOf(d, reals[k]).setNumber(k + 1, adm::NumberKind::Real);
                                   // Items 16, 14 and 15 hold generations, patternSkip and
                                   // patternRun, as whole numbers.
                                   itemOf(d, 16).setNumber(7, adm::NumberKind::Integer);
                                   itemOf(d, 14).setNumber(8, adm::NumberKind::Integer);
                                   itemOf(d, 15).setNumber(9, adm::NumberKind::Integer);
                                   for (int id : checks)
                                       itemOf(d, id).checked = !itemOf(d, id).checked;
                                   // Entry 2 in both popups should read back as mode 2.
                                   for (int popup : {61, 62}) {
                                       adm::Item& list = itemOf(d, popup);
                                       for (std::size_t i = 0; i < list.entries.size(); ++i)
                                           list.entries[i]->selected = i == 2;
                                   }
                               })
                               .press(70));
    const QvReal got[] = {p.shiftH1,         p.shiftV1,         p.shiftH2,      p.shiftV2,
                          p.direction,       p.radial,          p.widthRandom,  p.randomCreate,
                          p.resizeH,         p.resizeV,         p.rotate,       p.shiftFactor,
                          p.widthFactor,     p.radialFactor,    p.resizeFactor, p.rotateFactor,
                          p.directionFactor, p.rotatePerElement};
    for (int k = 0; k < 18; ++k) EXPECT_EQ(got[k], k + 1) << "item " << reals[k];
    EXPECT_EQ(p.generations, 7);
    EXPECT_EQ(p.patternSkip, 8);
    EXPECT_EQ(p.patternRun, 9);
    EXPECT_EQ(p.alignmentMode, 2);
    EXPECT_EQ(p.cutPointMode, 2);
    // Every switch flipped from its default.
    EXPECT_EQ(p.opacityRandom + p.blendRandom + p.strokeRandom + p.resizeRandom + p.rotateRandom +
                  p.radialRandom + p.closePaths + p.warpRandom,
              8);
    EXPECT_EQ(p.noFill + p.deleteOriginal + p.placeAbove + p.shiftRandom + p.directionRandom +
                  p.linkShift,
              0);
    // Closing the dialog saves its bounds.
    EXPECT_EQ(p.dialogBoundsSaved, 1);
}

TEST_F(FissuraTest, SettingsEntryRefreshesThePageShownAndPreviews) {
    // A path in the document gives the preview something to change, so each preview counts one
    // UndoChanges.
    host->addPath({{{0, 0}, {0, 0}, {0, 0}, true}, {{50, 0}, {50, 0}, {50, 0}, true}});
    int before = 0;
    FissuraParams p = runDialog([](FissuraParams& b) { b.viewZoom = 300; },
                                DialogScript()
                                    .page(5)
                                    .check(3, false)  // preview off: the entry turns it on
                                    .then([&](adm::Dialog&) { before = undos(); })
                                    .choose(60, " Curve")
                                    .then([&](adm::Dialog& d) {
                                        // Choosing an entry previews exactly once.
                                        EXPECT_EQ(undos(), before + 1);
                                        EXPECT_EQ(itemOf(d, 13).number, 60);
                                        EXPECT_TRUE(itemOf(d, 3).checked);
                                        // Item 37 is page 5's lead item: the entry refreshes the
                                        // page already shown and does not switch to page one.
                                        EXPECT_TRUE(itemOf(d, 37).visible);
                                        // The entry leaves the zoom, shown in item 20, as it was.
                                        EXPECT_EQ(itemOf(d, 20).number, 300);
                                    }));
    EXPECT_EQ(p.settingsChoice, 11);
    EXPECT_EQ(p.direction, 60);
    EXPECT_EQ(p.preview, 1);
    EXPECT_EQ(p.page, 5);
    EXPECT_EQ(p.viewZoom, 300);
}

TEST_F(FissuraTest, TumbleAndShufflePreviewAgain) {
    host->addPath({{{0, 0}, {0, 0}, {0, 0}, true}, {{50, 0}, {50, 0}, {50, 0}, true}});
    int before = 0;
    FissuraParams p = runDialog([](FissuraParams& b) { b.warpRandom = 1; },
                                DialogScript()
                                    .then([&](adm::Dialog&) { before = undos(); })
                                    .press("Shuffle")
                                    .then([&](adm::Dialog&) { EXPECT_EQ(undos(), before + 1); })
                                    .press("Tumble")
                                    .then([&](adm::Dialog&) { EXPECT_EQ(undos(), before + 2); }));
    EXPECT_EQ(p.warpRandom, 1) << "Tumble keeps the warp";
    EXPECT_EQ(p.preview, 1);
}

TEST_F(FissuraTest, ValuePickerFormulas) {
    // The view center the pickers measure clicked points against.
    host->services().view().center = {10, 10};
    host->services().view().centerSet = true;
    struct Case {
        int32_t button;
        QvRealPoint point;
        double value;
    };
    // Each case gives a picker button, a clicked point and the value that picker must yield there.
    const Case cases[] = {
        {120, {150, 0}, 0},   {121, {0, 250}, 20},   {131, {0, 0}, -30},    {132, {5, 50}, -20},
        {122, {250, 0}, 0},   {123, {0, 9}, -50},    {124, {30, 0}, 2},     {124, {0, 0}, 1},
        {124, {-30, 0}, 0},   {125, {50, 0}, 2},     {125, {-50, 0}, -2},   {126, {41, 0}, 3},
        {127, {100, 0}, 0},   {128, {1000, 5}, 100}, {129, {3, -200}, -20}, {130, {0, 0}, 45},
        {130, {20, 10}, 180},
    };
    host->run([&cases] {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.button << " at " << c.point.h << ", " << c.point.v);
            QvPickContext context = {c.button, c.point, nullptr, nullptr};
            // Preset to a value no case expects, so a picker that writes nothing fails.
            double value = -12345;
            const QvItemSpec* row = dialogFindItem(c.button);
            EXPECT_NE(row, nullptr);
            // A missing row has already failed the check above; the case is skipped instead of
            // dereferencing null.
            if (!row) continue;
            EXPECT_EQ(dialogPickValue(row->pick, &context, &value), kQvNoErr);
            EXPECT_NEAR(value, c.value, 1e-3);
        }
        return kQvNoErr;
    });
}

TEST_F(FissuraTest, CancelRestoresTheBlockAndOkKeepsTheDialogsState) {
    host->addPath({{{0, 0}, {0, 0}, {0, 0}, true}, {{50, 0}, {50, 0}, {50, 0}, true}});
    // The first run leaves the block on page 3; it is the state the cancel must return to.
    const FissuraParams opened = runDialog(nullptr, DialogScript().page(3));
    EXPECT_EQ(opened.page, 3);
    // Tumble, a page change and a new value for item 17, then cancel: the session reports
    // kQvStopErr.
    EXPECT_EQ(host->getParameters(DialogScript().press("Tumble").page(4).set(17, 30).cancelAtEnd()),
              kQvStopErr);
    const FissuraParams cancelled = host->block<FissuraParams>();
    FissuraParams expected = opened;
    // The only field that differs after the cancel is previewCurrent, which is cleared.
    expected.previewCurrent = 0;
    expectSame(cancelled, expected);
}

// The suite table names suites the host offers: every one is acquired and released.
TEST_F(FissuraTest, TheHostOffersEverySuiteOfTheTable) {
    // Only acquisitions made by the update message are logged.
    host->clearAcquisitionLog();
    EXPECT_EQ(host->send("AI Menu", "AI Update"), kQvNoErr);
    for (int32_t i = 0; i < kQvFilter.suites.count; ++i) {
        const char* name = kQvFilter.suites[i].name;
        EXPECT_EQ(host->acquired(name), 1) << name;
        EXPECT_EQ(host->released(name), 1) << name;
    }
    // The number of attempts equals the table's count, so no suite outside the table is requested.
    EXPECT_EQ(host->acquireAttempts().size(), static_cast<std::size_t>(kQvFilter.suites.count));
}

// Without an error table, a failure shows a generic message that is true for any code,
// never a message meant for another code.
TEST_F(FissuraTest, AnErrorShowsTheGenericTextWithItsCode) {
    // The first allocation fails, so getParameters stops on an error.
    host->runOutOfMemoryAt(1);
    host->getParameters();
    EXPECT_TRUE(host->errorDialogs().empty());
    const std::vector<std::string> alerts = host->alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("cannot complete because of an error"), std::string::npos)
        << alerts[0];
    // The alert carries the failing code as a number.
    EXPECT_NE(alerts[0].find("-108"), std::string::npos) << alerts[0];
}

}  // namespace
