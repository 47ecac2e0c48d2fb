// The radial distortion filter's parameter block, presets, Tumble and dialog, run through
// the shell in a host session (the test host): the deliverable's own resources, the
// session's seeded generator and the dialog manager's events.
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
#include "params.h"
#include "suites.h"
#include "support/dialog_script.h"
#include "test_host.h"

namespace {

using qv::doc::Segment;
using qv::test::succeeds;
using qv::testhost::DialogScript;
using qv::testhost::itemOf;
using qv::testhost::selectedEntryId;
using qv::testhost::TestHost;
using qv::testhost::TestHostOptions;
namespace adm = qv::adm;

constexpr int kFields = 33;

// A block with every field set to something no default, preset or Tumble produces.
PufforaParams dirtyBlock() {
    PufforaParams p;
    // Each of the kFields 32-bit words gets its own value from its index (word 2 gets the base
    // plus 2), so a value written into the wrong word shows up in the comparison.
    int32_t* words = reinterpret_cast<int32_t*>(&p);
    for (int i = 0; i < kFields; ++i) words[i] = 0x0BAD0000 + i;
    // These fields get small, readable values because later checks expect them exactly: Tumble
    // must leave 7, 9, -11, 1 and 1 in place. preview is 0 so that a preset's preview of 1 shows
    // as a change.
    p.overlayWidth = 7;
    p.sketchWidth = 9;
    p.userCenterH = -11;
    p.userCenterV = -13;
    p.viewZoom = 250;
    p.warpRandom = 1;
    p.symbolize = 1;
    p.preview = 0;
    return p;
}

void expectSame(const PufforaParams& actual, const PufforaParams& expected) {
    // Compares the first kFields words of both blocks through the shared helper.
    qv::test::expectSameWords(actual, expected, kFields);
}

// The distortion settings Tumble starts from, on top of `p`.
PufforaParams resetDistortion(PufforaParams p) {
    // Chained assignment: all four selectors end up 0, the first entry of each popup.
    p.distortionType = p.distortionKind = p.centerMode = p.colorMode = 0;
    // radius 100, factor 30 and repeatScaling 100 are also the values the defaults check expects
    // from pufforaFillDefaults.
    p.radius = 100;
    p.factor = 30;
    p.jitter = p.interpolateAnchors = p.interpolateHandles = 0;
    p.repeatScaling = 100;
    p.repeatCount = 0;
    p.fixedDirectionPoints = p.directionPointsFollowCenter = p.reverse = 0;
    p.settingsPerPathRandom = p.pointsRandom = 0;
    p.previewCurrent = 0;
    return p;
}

// ... and a preset, with the centre of the view.
PufforaParams resetAll(PufforaParams p, float centreH, float centreV) {
    // A preset is the Tumble starting point plus the display settings below; fields not named here
    // (page, viewZoom, finalRun, settingsChoice, placement) keep the dirty values.
    p = resetDistortion(p);
    p.preview = 1;
    p.overlayWidth = p.sketchWidth = 0;
    p.userCenterH = centreH;
    p.userCenterV = centreV;
    p.warpRandom = p.symbolize = 0;
    return p;
}

// The deliverable started in a host session.
class PufforaTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    // Drops the session before gtest tears the fixture down, so the deliverable never outlives its
    // host.
    void TearDown() override { host.reset(); }

    void fresh(std::uint64_t seed = 1) {
        // The old session is released before the new one is built, so two sessions never exist at
        // once; tests call this to start from zero notification and undo counts.
        host.reset();
        host = std::make_unique<TestHost>(
            TestHostOptions{.seed = seed, .deliverable = "QV27_Puffora"});
        // Turns on counting of UndoChanges; undos() reads this count, and each preview shows up as
        // one more call.
        host->count(&QvUndoSuite::UndoChanges);
        // The view centre that defaults and presets copy into userCenterH/V; 123.5 and 456.25 are
        // exact in float, so those fields can be compared bit for bit.
        host->services().view().center = {123.5, 456.25};
        host->services().view().centerSet = true;
    }
    PufforaParams runDialog(const std::function<void(PufforaParams&)>& setup, DialogScript script) {
        return qv::test::runDialog(*host, setup, std::move(script));
    }
    int undos() { return host->calls(&QvUndoSuite::UndoChanges); }
    QvErr tumble(PufforaParams& p) {
        // The plug-in call runs inside the session so it sees the host's suites and generator; the
        // error is passed back unchanged.
        return host->run([&p] { return pufforaTumble(&p); });
    }
    qv::doc::ArtId addWave() {
        std::vector<Segment> segs;
        // Five anchors at h = 0, 30, 60, 90, 120, with v alternating -10 and 40; for j = 1 the
        // anchor is (30, 40), in (24, 43), out (38, 38).
        for (int j = 0; j < 5; ++j) {
            Segment s;
            s.p = {30.0 * j, j % 2 ? 40.0 : -10.0};
            s.in = s.p + qv::doc::Point{-6, 3};
            s.out = s.p + qv::doc::Point{8, -2};
            segs.push_back(s);
        }
        return host->addPath(segs);
    }

    std::unique_ptr<TestHost> host;
};

// ---------------------------------------------------------------------------------------
// Defaults, presets, Tumble

TEST_F(PufforaTest, DefaultsTakeTheUserCentreFromTheView) {
    PufforaParams p;
    // Fills the block with 0xCD bytes, so every word pufforaFillDefaults leaves alone still shows
    // that pattern afterwards.
    std::memset(&p, 0xCD, sizeof p);
    host->run([&p] {
        pufforaFillDefaults(&p);
        return kQvNoErr;
    });
    PufforaParams expected;
    std::memset(&expected, 0, sizeof expected);
    expected.page = 1;
    expected.viewZoom = 100;
    expected.radius = 100;
    expected.factor = 30;
    expected.repeatScaling = 100;
    expected.preview = 1;
    expected.userCenterH = 123.5f;
    expected.userCenterV = 456.25f;
    // finalRun and dialogBounds are expected to keep the 0xCD pattern: the defaults do not touch
    // them.
    std::memset(&expected.finalRun, 0xCD, 4);
    std::memset(expected.dialogBounds, 0xCD, sizeof expected.dialogBounds);
    expectSame(p, expected);

    // Without the host's view service the centre is the origin, and nothing breaks.
    pufforaFillDefaults(&p);
    // This call runs outside host->run, so there is no view service, and the centre falls back to
    // 0.
    EXPECT_EQ(p.userCenterH, 0);
    EXPECT_EQ(p.userCenterV, 0);
}

TEST_F(PufforaTest, PresetsResetTheSettingsAndSetTheirOwnValues) {
    struct Case {
        int32_t id;
        void (*values)(PufforaParams&);
    };
    // Ids 0 and 9 add nothing to the plain reset. Id -1 also gets the full reset; the cases
    // require that an id outside the list still resets.
    const Case cases[] = {
        {0, [](PufforaParams&) {}},
        {1, [](PufforaParams& p) { p.jitter = 10; }},
        {2, [](PufforaParams& p) { p.distortionType = 6; }},
        {3, [](PufforaParams& p) { p.interpolateAnchors = 500; }},
        {4, [](PufforaParams& p) { p.interpolateHandles = 500; }},
        {5, [](PufforaParams& p) { p.centerMode = 6; }},
        {6, [](PufforaParams& p) { p.overlayWidth = 12, p.sketchWidth = 12; }},
        {7, [](PufforaParams& p) { p.colorMode = 2, p.overlayWidth = 24, p.sketchWidth = 12; }},
        {8, [](PufforaParams& p) { p.directionPointsFollowCenter = 1; }},
        {9, [](PufforaParams&) {}},
        {-1, [](PufforaParams&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        PufforaParams p = dirtyBlock();
        host->run([&p, &c] {
            pufforaApplyPreset(&p, c.id);
            return kQvNoErr;
        });
        // Kept: settingsChoice (the dialog stores it), page, viewZoom, finalRun, placement.
        PufforaParams expected = resetAll(dirtyBlock(), 123.5f, 456.25f);
        c.values(expected);
        expectSame(p, expected);
    }
}

// The Tumble as the rules give it, from the draws the generator will give.
struct TumbleModel {
    // The draws fetched ahead of time, in the order the generator will give them.
    std::vector<float> r;
    std::size_t i = 0;
    // at() throws if the model needs more draws than were fetched, which fails the case instead of
    // reading past the end.
    float next() { return r.at(i++); }
    // A chance uses one draw whether it succeeds or not, and so does the plug-in, so the later
    // draws stay aligned.
    bool chance(float p) { return succeeds(next(), p); }
    void apply(PufforaParams& p) {
        // The clamp keeps the index in range: a draw of 0.99 gives 11.88, truncated to 11, and
        // only a draw of exactly 1 would give 12, which becomes 11.
        if (chance(60)) p.distortionType = std::min(11, static_cast<int32_t>(12.0f * next()));
        if (chance(60)) p.distortionKind = std::min(14, static_cast<int32_t>(15.0f * next()));
        if (chance(60)) p.centerMode = std::min(8, static_cast<int32_t>(9.0f * next()));
        // radius and factor are drawn on every run, with no chance in front of them.
        p.radius = 300.0f * next();
        p.factor = 200.0f * next();
        if (chance(80)) {
            // Both draws are read into locals first, because in 50*next() - 50*next() the order of
            // the two calls is unspecified and r1 must be the earlier draw.
            const float r1 = next(), r2 = next();
            p.jitter = 50.0f * r1 - 50.0f * r2;
        }
        if (chance(60)) {
            const float r1 = next(), r2 = next();
            p.interpolateAnchors = 200.0f * r1 - 200.0f * r2;
        }
        if (chance(60)) {
            const float r1 = next(), r2 = next();
            p.interpolateHandles = 200.0f * r1 - 200.0f * r2;
        }
        if (chance(70)) p.repeatScaling = 100.0f * next();
        if (chance(70)) p.pointsRandom = 1;
        // Truncated: a draw of 0.73 gives 3.65, which becomes 3.
        if (chance(80)) p.repeatCount = static_cast<int32_t>(5.0f * next());
        if (chance(80)) p.fixedDirectionPoints = 1;
        if (chance(80)) p.directionPointsFollowCenter = 1;
        if (chance(80)) p.reverse = 1;
        if (chance(80)) p.settingsPerPathRandom = 1;
    }
};

TEST_F(PufforaTest, TumbleDrawsEveryStepInOrderAndKeepsTheOverlayAndOutputSwitches) {
    int changedType = 0, changedJitter = 0, switches = 0;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        // Seeding before peeking gives the model the same sequence that pufforaTumble will draw
        // from.
        host->seed(seed);
        // With every chance passing, the model uses 3×2 + 2 + 3×3 + 2 + 1 + 2 + 4 = 26 draws,
        // which is within the 40 fetched.
        TumbleModel model{host->upcomingDraws(40)};
        const int before = host->drawsTaken();
        PufforaParams p = dirtyBlock();
        ASSERT_EQ(tumble(p), kQvNoErr);
        PufforaParams expected = resetDistortion(dirtyBlock());
        model.apply(expected);
        expectSame(p, expected);
        // The plug-in must take exactly as many draws as the model. One extra or missing draw, or
        // a change in their order, shifts every value after it.
        EXPECT_EQ(static_cast<std::size_t>(host->drawsTaken() - before), model.i);
        // Never touched: the overlay widths, the user centre, warp, symbolize, preview.
        EXPECT_EQ(p.overlayWidth, 7);
        EXPECT_EQ(p.sketchWidth, 9);
        EXPECT_EQ(p.warpRandom, 1);
        EXPECT_EQ(p.symbolize, 1);
        EXPECT_EQ(p.userCenterH, -11);
        EXPECT_GE(p.radius, 0);
        EXPECT_LT(p.radius, 300);
        EXPECT_LT(p.factor, 200);
        changedType += p.distortionType != 0;
        changedJitter += p.jitter != 0;
        switches += p.reverse;
    }
    // The chances run in about 40 % and 20 % of the cases.
    EXPECT_GT(changedType, 80);
    EXPECT_LT(changedType, 150);
    EXPECT_GT(changedJitter, 30);
    EXPECT_LT(changedJitter, 95);
    EXPECT_GT(switches, 30);
    EXPECT_LT(switches, 95);
}

TEST_F(PufforaTest, TumbleWithoutTheRandomSuiteChangesNothing) {
    host->removeSuite(kQvRandomSuite);
    PufforaParams p = dirtyBlock();
    // With the random suite gone, Tumble must fail before it writes anything, including the
    // distortion reset.
    EXPECT_EQ(tumble(p), kQvSuiteNotFoundErr);
    expectSame(p, dirtyBlock());
}

// ---------------------------------------------------------------------------------------
// The dialog

TEST_F(PufforaTest, InitCreatesFourPagesWithTheirItems) {
    std::string name;
    runDialog(nullptr, DialogScript().then([&name](adm::Dialog& d) {
        name = d.name;
        EXPECT_EQ(d.width, 400);
        EXPECT_EQ(d.height, 240);
        const std::set<int32_t> pageOne = {4, 5, 6, 41, 40, 70, 71, 72, 90, 91, 92};
        const std::set<int32_t> always = {15, 3, 44, 1, 2, 30, 32, 60, 61, 62, 63, 64, 65, 66, 67};
        const std::vector<int> order = qv::testhost::creationOrder(d);
        // Counts every item created, whether or not it is shown.
        EXPECT_EQ(order.size(), 50u);
        for (int id : order)
            EXPECT_EQ(itemOf(d, id).visible, pageOne.count(id) + always.count(id) > 0) << id;
        const std::pair<int, std::size_t> popups[] = {
            {40, 12}, {41, 15}, {42, 9}, {43, 11}, {44, 9}};
        for (auto [id, n] : popups) EXPECT_EQ(itemOf(d, id).entries.size(), n) << id;
        EXPECT_EQ(itemOf(d, 41).entries[14]->text, " Two corner distortion");
        EXPECT_EQ(itemOf(d, 42).entries[3]->text, " Average Of selected paths centers");
        EXPECT_EQ(itemOf(d, 43).entries[6]->text, " Random black / color");
        EXPECT_EQ(itemOf(d, 44).entries[8]->text, " Direction center");
        EXPECT_EQ(itemOf(d, 64).text, "Bloat");
        EXPECT_EQ(itemOf(d, 64).font, kQvBoldFont);
        EXPECT_EQ(itemOf(d, 77).text, "Width / overlay (/10p)");
        EXPECT_TRUE(itemOf(d, 1).enabled);
    }));
    EXPECT_EQ(name, "QV27_Puffora");
}

TEST_F(PufforaTest, StoredPageOpensThatPageAndOthersOpenPageOne) {
    struct Case {
        int32_t page;
        int lead, button, label;
    };
    const Case cases[] = {{1, 4, 60, 64},  {2, 7, 61, 65}, {3, 9, 62, 66},
                          {4, 20, 63, 67}, {0, 4, 60, 64}, {5, 4, 60, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // A fresh session for each case, so notificationsSent counts only this dialog's opening.
        fresh();
        runDialog([&c](PufforaParams& p) { p.page = c.page; },
                  DialogScript().then([this, c](adm::Dialog& d) {
                      // Opening a stored page notifies its lead item and its page button exactly
                      // once each.
                      EXPECT_EQ(host->notificationsSent(c.lead), 1);
                      EXPECT_EQ(host->notificationsSent(c.button), 1);
                      EXPECT_TRUE(itemOf(d, c.lead).visible);
                      EXPECT_EQ(itemOf(d, c.label).font, kQvBoldFont);
                  }));
    }
}

TEST_F(PufforaTest, DimmingFollowsTheCentreModeOverlayAndDirectionSwitches) {
    struct Case {
        std::function<void(PufforaParams&)> set;
        bool userCentre, follow, sketch, fixed;  // items 7/8, 24, 14/43, 20
    };
    const std::vector<Case> cases = {
        {[](PufforaParams&) {}, false, true, false, true},
        {[](PufforaParams& p) { p.centerMode = 2; }, true, true, false, true},
        {[](PufforaParams& p) { p.fixedDirectionPoints = 1; }, false, false, false, true},
        {[](PufforaParams& p) { p.directionPointsFollowCenter = 1; }, false, true, false, false},
        {[](PufforaParams& p) { p.overlayWidth = 3; }, false, true, true, true},
    };
    for (const Case& c : cases) {
        fresh();
        runDialog(c.set, DialogScript().then([c](adm::Dialog& d) {
            EXPECT_EQ(itemOf(d, 7).enabled, c.userCentre);
            EXPECT_EQ(itemOf(d, 8).enabled, c.userCentre);
            EXPECT_EQ(itemOf(d, 24).enabled, c.follow);
            EXPECT_EQ(itemOf(d, 14).enabled, c.sketch);
            EXPECT_EQ(itemOf(d, 43).enabled, c.sketch);
            EXPECT_EQ(itemOf(d, 20).enabled, c.fixed);
        }));
    }
}

TEST_F(PufforaTest, ValuePickersSetTheirFields) {
    struct Case {
        int page, button, field;
        double h, want;
    };
    const Case cases[] = {{1, 90, 4, 250, 150},
                          {1, 91, 5, 130, 30},
                          {1, 92, 6, 50, 10},
                          {2, 93, 11, 300, 0},
                          {2, 94, 12, 600, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        fresh();
        host->services().view().center = {0, 0};  // whole pixels: the pointer lands exactly
        // Captured after the page switch, so only the pick's own preview is counted.
        int before = 0;
        runDialog(nullptr, DialogScript()
                               .page(c.page)
                               .then([&](adm::Dialog&) { before = undos(); })
                               .pick(c.button, c.h, 0)
                               .then([&](adm::Dialog& d) {
                                   EXPECT_NEAR(itemOf(d, c.field).number, c.want, 1e-3);
                                   // Each pick both sets its field and previews once.
                                   EXPECT_EQ(undos(), before + 1) << "a preview";
                               }));
    }
}

TEST_F(PufforaTest, EveryFieldIsReadBackIntoItsBlockField) {
    PufforaParams p = runDialog(
        nullptr,
        DialogScript()
            .then([](adm::Dialog& d) {
                // Field ids in the order of the values they get: item 4 gets 1 and so on up to
                // item 10, which gets 10. The checks below then show which block field each item
                // writes.
                const int reals[] = {4, 5, 6, 7, 8, 11, 12, 13, 14, 10};
                for (int k = 0; k < 10; ++k)
                    itemOf(d, reals[k]).setNumber(k + 1, adm::NumberKind::Real);
                itemOf(d, 9).setNumber(17, adm::NumberKind::Integer);
                // Six switches are checked and 24 is not, so the six flags must add up to 6 while
                // directionPointsFollowCenter reads 0.
                for (int id : {20, 21, 22, 23, 25, 26}) itemOf(d, id).checked = true;
                // Entry index equals the stored value: entry 3 of item 40 must give distortionType
                // 3.
                const std::pair<int, std::size_t> popups[] = {{40, 3}, {41, 4}, {42, 5}, {43, 6}};
                for (auto [id, pick] : popups) {
                    adm::Item& popup = itemOf(d, id);
                    for (std::size_t i = 0; i < popup.entries.size(); ++i)
                        popup.entries[i]->selected = i == pick;
                }
            })
            .press(30));
    EXPECT_EQ(p.radius, 1);
    EXPECT_EQ(p.factor, 2);
    EXPECT_EQ(p.jitter, 3);
    EXPECT_EQ(p.userCenterH, 4);
    EXPECT_EQ(p.userCenterV, 5);
    EXPECT_EQ(p.interpolateAnchors, 6);
    EXPECT_EQ(p.interpolateHandles, 7);
    EXPECT_EQ(p.overlayWidth, 8);
    EXPECT_EQ(p.sketchWidth, 9);
    EXPECT_EQ(p.repeatScaling, 10);
    EXPECT_EQ(p.repeatCount, 17);
    EXPECT_EQ(p.fixedDirectionPoints + p.warpRandom + p.settingsPerPathRandom + p.pointsRandom +
                  p.reverse + p.symbolize,
              6);
    EXPECT_EQ(p.directionPointsFollowCenter, 0);
    EXPECT_EQ(p.distortionType, 3);
    EXPECT_EQ(p.distortionKind, 4);
    EXPECT_EQ(p.centerMode, 5);
    EXPECT_EQ(p.colorMode, 6);
    // The dialog closes through item 30, and the block must then record that the dialog bounds
    // were saved.
    EXPECT_EQ(p.dialogBoundsSaved, 1);
}

TEST_F(PufforaTest, PresetKeepsPageAndZoomAndPreviews) {
    int before = 0;
    PufforaParams p = runDialog([](PufforaParams& b) { b.viewZoom = 300; },
                                DialogScript()
                                    .press(62)  // page 3
                                    .then([&](adm::Dialog&) { before = undos(); })
                                    .choose(44, 7)  // " Sketch 2"
                                    .then([&](adm::Dialog& d) {
                                        // Choosing a preset previews once; item 43 is enabled
                                        // because the preset's overlay width of 24 is nonzero.
                                        EXPECT_EQ(undos(), before + 1);
                                        EXPECT_EQ(itemOf(d, 13).number, 24);
                                        EXPECT_EQ(itemOf(d, 14).number, 12);
                                        EXPECT_EQ(selectedEntryId(itemOf(d, 43)), 2);
                                        EXPECT_TRUE(itemOf(d, 43).enabled);
                                    }));
    EXPECT_EQ(p.settingsChoice, 7);
    EXPECT_EQ(p.colorMode, 2);
    EXPECT_EQ(p.page, 3);
    // The preset must keep the page opened and the zoom set before it.
    EXPECT_EQ(p.viewZoom, 300);
}

TEST_F(PufforaTest, TumbleAndShufflePreviewAgainAndTumbleKeepsTheOverlay) {
    int before = 0;
    PufforaParams p = runDialog([](PufforaParams& b) { b.overlayWidth = 5, b.warpRandom = 1; },
                                DialogScript()
                                    .then([&](adm::Dialog&) { before = undos(); })
                                    .press("Shuffle")
                                    .then([&](adm::Dialog&) { EXPECT_EQ(undos(), before + 1); })
                                    .press("Tumble")
                                    .then([&](adm::Dialog&) { EXPECT_EQ(undos(), before + 2); }));
    // Neither Shuffle nor Tumble may change the overlay width, warp or preview settings.
    EXPECT_EQ(p.overlayWidth, 5);
    EXPECT_EQ(p.warpRandom, 1);
    EXPECT_EQ(p.preview, 1);
}

TEST_F(PufforaTest, OkKeepsThePreviewAndCancelLeavesTheDocument) {
    const qv::doc::ArtId a = addWave();
    const std::vector<Segment> before = host->segments(a);
    // Cancel after previews: the document as it was.
    host->getParameters();
    // A cancelled dialog returns an error, and the previews made during it must be undone.
    EXPECT_NE(host->getParameters(DialogScript().set(4, 150).set(6, 5).cancelAtEnd()), kQvNoErr);
    EXPECT_EQ(host->segments(a), before);

    // OK after a preview: Go keeps exactly the preview.
    std::vector<Segment> previewed;
    // Counts FloatRnd calls so drawsTaken can show whether Go computes anything after the preview.
    host->count(&QvRandomSuite::FloatRnd);
    int drawsAtPreview = 0;
    const auto invocation = host->invoke(DialogScript().set(6, 5).then([&](adm::Dialog&) {
        previewed = host->segments(a);
        drawsAtPreview = host->drawsTaken();
    }));
    (void)invocation;
    // The document after the run must equal the preview exactly, and that preview must differ from
    // the original wave.
    EXPECT_EQ(host->segments(a), previewed);
    EXPECT_NE(previewed, before);
    EXPECT_EQ(host->drawsTaken(), drawsAtPreview) << "Go computes nothing more";
}

TEST_F(PufforaTest, ZoomFieldZoomsWithoutPreview) {
    int before = 0;
    PufforaParams p =
        runDialog(nullptr, DialogScript()
                               .then([&](adm::Dialog&) { before = undos(); })
                               .set(15, 200)
                               .then([&](adm::Dialog&) { EXPECT_EQ(undos(), before); }));
    EXPECT_EQ(p.viewZoom, 200);
    // Zoom is a percentage: 200 becomes a view zoom of 2.0, and it makes no preview (the undo
    // count stays the same).
    EXPECT_DOUBLE_EQ(host->services().view().zoom, 2.0);
}

// The suite table names suites the host offers: every one is acquired and released.
TEST_F(PufforaTest, TheHostOffersEverySuiteOfTheTable) {
    host->clearAcquisitionLog();
    // A menu update makes the deliverable go through its suite table once.
    EXPECT_EQ(host->send("AI Menu", "AI Update"), kQvNoErr);
    for (int32_t i = 0; i < kQvFilter.suites.count; ++i) {
        const char* name = kQvFilter.suites[i].name;
        EXPECT_EQ(host->acquired(name), 1) << name;
        EXPECT_EQ(host->released(name), 1) << name;
    }
    // One attempt per table entry: no suite outside the table is asked for, and none is asked for
    // twice.
    EXPECT_EQ(host->acquireAttempts().size(), static_cast<std::size_t>(kQvFilter.suites.count));
    EXPECT_TRUE(host->alerts().empty());
}

}  // namespace
