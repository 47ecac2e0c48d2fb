// The anchor-point filter's parameter block, presets, Tumble and dialog, run through the
// shell against the scripted host.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dialog.h"
#include "dialog_tables.h"
#include "fake_host.h"
#include "filter.h"
#include "globals.h"
#include "params.h"
#include "plugin.h"
#include "suites.h"

namespace {

using fake::host;

// A block with every field set to something no default, preset or Tumble produces.
AngulonParams dirtyBlock() {
    AngulonParams p;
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
    p.evenOdd = 1;
    p.anchorCenter = 1;
    p.mathsRandom = 1;
    p.warpRandom = 1;
    p.pointsRandom = 1;
    p.settingsRandom = 1;
    p.finalRun = 1;
    p.previewCurrent = 1;
    p.dialogBounds[0] = 5;
    p.dialogBounds[1] = 6;
    p.dialogBounds[2] = 7;
    p.dialogBounds[3] = 8;
    p.dialogBoundsSaved = 1;
    return p;
}

// The settings a preset or Tumble starts from, on top of `p`.
AngulonParams resetAmounts(AngulonParams p) {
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
    const int32_t* a = reinterpret_cast<const int32_t*>(&actual);
    const int32_t* e = reinterpret_cast<const int32_t*>(&expected);
    for (int i = 0; i < 29; ++i) EXPECT_EQ(a[i], e[i]) << "field " << i;
}

class AngulonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake::reset();
        host().strings[16001] = "KMT <Paths>";
        host().strings[16002] = "Angulon...";
    }
    void TearDown() override { fake::reset(); }

    void startup() {
        QvMessageData m = fake::message();
        ASSERT_EQ(PluginMain("SP Interface", "Startup", &m), kQvNoErr);
    }
    QvErr getParameters(QvMemHandle* parameters) {
        QvFilterMessage m = fake::filterMessage(gGlobals->filter, *parameters);
        QvErr result = PluginMain("AI Filter", "AI Get Parameters", &m);
        *parameters = m.parameters;
        return result;
    }
    // Opens the dialog on a block with `setup` applied to the defaults and runs `script`.
    AngulonParams runDialog(void (*setup)(AngulonParams&),
                            std::function<void(fake::Dialog&)> script) {
        startup();
        QvMemHandle parameters = nullptr;
        EXPECT_EQ(getParameters(&parameters), kQvNoErr);
        if (setup) setup(params(parameters));
        host().script = [script](fake::Dialog& d) {
            script(d);
            if (d.closedBy == 0) fake::press(d, 1);
        };
        EXPECT_EQ(getParameters(&parameters), kQvNoErr);
        host().script = nullptr;
        return params(parameters);
    }
    static AngulonParams& params(QvMemHandle handle) {
        return *static_cast<AngulonParams*>(*handle);
    }
    fake::Dialog& lastDialog() { return *host().dialogs.back(); }
};

// ---------------------------------------------------------------------------------------
// Defaults, presets, Tumble

TEST(AngulonParams, DefaultsFillEveryFieldButFinalRunAndTheBounds) {
    AngulonParams p;
    std::memset(&p, 0xCD, sizeof p);
    angulonFillDefaults(&p);
    AngulonParams expected;
    std::memset(&expected, 0, sizeof expected);
    expected.preview = 1;
    expected.page = 1;
    expected.patternRun = 1;
    expected.viewZoom = 100;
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
    static void (*sInout3)(AngulonParams&) = inout3;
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
        expected.preview = 1;
        expected.linkMode = 0;
        expected.evenOdd = 0;
        c.values(expected);
        expectSame(p, expected);
    }
}

class AngulonTumble : public ::testing::Test {
  protected:
    void SetUp() override {
        fake::reset();
        fake::acquireAll();
    }
    void TearDown() override { fake::reset(); }
};

TEST_F(AngulonTumble, AllChancesSucceedingDrawEveryFieldInOrder) {
    host().defaultDraw = 0.99f;
    AngulonParams p = dirtyBlock();
    ASSERT_EQ(angulonTumble(&p), kQvNoErr);
    // Two draws for each of the first three fields, three (chance, value, sign) for each
    // of the eight signed amounts, one for each of the five switches.
    EXPECT_EQ(host().drawsTaken, 2 * 3 + 3 * 8 + 5);
    AngulonParams expected = resetAmounts(dirtyBlock());
    expected.patternSkip = 3;
    expected.patternRun = 4;
    expected.rotate = 360.0f * 0.99f;
    expected.outScaleV = expected.outScaleH = expected.inScaleV = expected.inScaleH =
        -(500.0f * 0.99f);
    expected.interpolateAnchor = expected.interpolateDirection = expected.shiftV = expected.shiftH =
        -(200.0f * 0.99f);
    expected.mathsRandom = expected.warpRandom = expected.pointsRandom = expected.settingsRandom =
        expected.anchorCenter = 1;
    expectSame(p, expected);
}

TEST_F(AngulonTumble, AllChancesFailingLeaveTheResetValues) {
    host().defaultDraw = 0;
    AngulonParams p = dirtyBlock();
    ASSERT_EQ(angulonTumble(&p), kQvNoErr);
    EXPECT_EQ(host().drawsTaken, 16);
    expectSame(p, resetAmounts(dirtyBlock()));
}

TEST_F(AngulonTumble, ASequenceLandsOnTheFieldsInTheirOrder) {
    host().draws = {
        0.8f,  0.5f,          // patternSkip: chance, 4·r = 2
        0.1f,                 // patternRun: chance fails
        0.9f,  0.5f,          // rotate 180
        0.6f,  0.2f,  0.4f,   // outScaleV 100, sign chance fails
        0.3f,                 // outScaleH: chance fails
        0.51f, 0.1f,  0.51f,  // inScaleV -50
        0.5f,                 // inScaleH: 50 is not above 50
        0.61f, 0.5f,  0.0f,   // interpolateAnchor 100
        0.59f,                // interpolateDirection: fails
        0.7f,  0.25f, 0.9f,   // shiftV -50
        0.0f,                 // shiftH: fails
        0.71f,                // mathsRandom
        0.96f,                // warpRandom
        0.69f,                // pointsRandom: fails
        0.71f,                // settingsRandom
        0.2f,                 // anchorCenter: fails
    };
    AngulonParams p = dirtyBlock();
    ASSERT_EQ(angulonTumble(&p), kQvNoErr);
    EXPECT_TRUE(host().draws.empty());
    AngulonParams expected = resetAmounts(dirtyBlock());
    expected.patternSkip = 2;
    expected.rotate = 180;
    expected.outScaleV = 500.0f * 0.2f;
    expected.inScaleV = -(500.0f * 0.1f);
    expected.interpolateAnchor = 100;
    expected.shiftV = -50;
    expected.mathsRandom = 1;
    expected.warpRandom = 1;
    expected.settingsRandom = 1;
    expectSame(p, expected);
}

TEST_F(AngulonTumble, WarpIsSwitchedOnAboutOnceInTwenty) {
    std::mt19937 generator(2718);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    int warps = 0;
    const int runs = 4000;
    for (int i = 0; i < runs; ++i) {
        for (int j = 0; j < 40; ++j) host().draws.push_back(uniform(generator));
        AngulonParams p = dirtyBlock();
        angulonTumble(&p);
        warps += p.warpRandom;
        host().draws.clear();
    }
    EXPECT_GT(warps, runs * 3 / 100);
    EXPECT_LT(warps, runs * 7 / 100);
}

TEST(AngulonParams, TumbleWithoutTheRandomSuiteChangesNothing) {
    fake::reset();
    AngulonParams p = dirtyBlock();
    EXPECT_EQ(angulonTumble(&p), kQvSuiteNotFoundErr);
    expectSame(p, dirtyBlock());
}

// ---------------------------------------------------------------------------------------
// Value pickers and dimming

TEST(AngulonDialog, ValuePickerFormulas) {
    fake::reset();
    fake::acquireAll();
    host().viewCenter = {10, 10};
    struct Case {
        int32_t button;
        QvRealPoint point;
        double value;
    };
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
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " at " << c.point.h << ", " << c.point.v);
        QvPickContext context = {c.button, c.point, nullptr, nullptr};
        double value = -12345;
        const QvItemSpec* row = dialogFindItem(c.button);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(dialogPickValue(row->pick, &context, &value), kQvNoErr);
        EXPECT_NEAR(value, c.value, 1e-3);
    }
    fake::reset();
}

TEST_F(AngulonTest, PickersSetTheirFieldsThroughTheDialog) {
    AngulonParams p = runDialog(nullptr, [](fake::Dialog& d) {
        fake::pick(d, 77, kQvTrackDragModifier, {30, 0});
        EXPECT_EQ(d.at(5).integer, 3);
        fake::pick(d, 71, kQvTrackDragModifier, {0, 250});
        EXPECT_EQ(d.at(6).real, 150);
        fake::pick(d, 70, 0, {500, 0});  // no drag: nothing set
    });
    EXPECT_EQ(p.patternRun, 3);
    EXPECT_EQ(p.outScaleV, 150);
    EXPECT_EQ(p.outScaleH, 0);
}

TEST_F(AngulonTest, LinkModeDimsTheDirectionFieldsItDoesNotUse) {
    struct Case {
        int32_t mode;
        bool outV, outH, inV, inH;  // items 6, 7, 8, 9
    };
    const Case cases[] = {
        {1, true, false, false, false},
        {0, true, true, true, true},
        {2, true, false, false, false},
        {3, true, true, false, false},
    };
    runDialog(nullptr, [&cases](fake::Dialog& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mode);
            fake::choose(d, 55, c.mode);
            EXPECT_EQ(d.at(6).enabled, c.outV);
            EXPECT_EQ(d.at(7).enabled, c.outH);
            EXPECT_EQ(d.at(8).enabled, c.inV);
            EXPECT_EQ(d.at(9).enabled, c.inH);
        }
        // A mode the popup does not offer leaves the fields as they are.
        AngulonParams* block = static_cast<AngulonParams*>(d.userData);
        block->linkMode = 5;
        angulonDim(d.ref(), block, 55);
        EXPECT_TRUE(d.at(6).enabled);
        EXPECT_TRUE(d.at(7).enabled);
        EXPECT_FALSE(d.at(8).enabled);
    });
}

// ---------------------------------------------------------------------------------------
// The dialog

TEST_F(AngulonTest, InitCreatesTheItemsInOrderWithPagesTwoAndThreeHidden) {
    runDialog(nullptr, [](fake::Dialog& d) {
        EXPECT_EQ(d.width, 470);
        EXPECT_EQ(d.height, 217);
        const std::vector<int32_t> order = {7,  6,  9,  8,  11, 10, 14, 4,  5,  12, 13, 15,
                                            40, 41, 42, 43, 44, 45, 56, 55, 3,  26, 28, 29,
                                            27, 30, 31, 70, 71, 72, 73, 74, 75, 76, 77, 78,
                                            79, 80, 1,  2,  50, 51, 60, 61, 62, 63, 64, 65};
        EXPECT_EQ(d.creationOrder(), order);
        const std::set<int32_t> hidden = {4,  5,  12, 13, 15, 43, 44, 45, 55, 26,
                                          27, 28, 29, 30, 31, 76, 77, 78, 79, 80};
        for (int32_t id : order) EXPECT_EQ(d.at(id).visible, !hidden.count(id)) << id;
        EXPECT_EQ(d.at(56).entries.size(), 13u);
        EXPECT_EQ(d.at(56).entries[12].text, " Rotated Anchor");
        EXPECT_EQ(d.at(55).entries.size(), 4u);
        EXPECT_EQ(d.at(55).entries[0].text, " No link between in / out");
        EXPECT_EQ(d.at(63).text, "Points");
        EXPECT_EQ(d.at(63).font, kQvBoldFont);
        EXPECT_EQ(d.at(14).minReal, 1);
        EXPECT_EQ(d.at(14).maxReal, 500);
        EXPECT_EQ(d.at(11).minReal, -4000);
        EXPECT_EQ(d.at(5).minInt, 1);
        EXPECT_EQ(d.at(15).maxReal, 360);
        EXPECT_TRUE(d.at(1).enabled);
    });
    EXPECT_EQ(host().dialogs.back()->name, "QV27_Angulon");
}

TEST_F(AngulonTest, StoredPageTwoOpensOnApplyWithTheLinkPopup) {
    runDialog([](AngulonParams& p) { p.page = 2, p.linkMode = 3, p.settingsChoice = 5; },
              [](fake::Dialog& d) {
                  EXPECT_EQ(d.at(64).font, kQvBoldFont);
                  EXPECT_EQ(d.at(63).font, kQvNormalFont);
                  EXPECT_TRUE(d.at(55).visible);
                  EXPECT_FALSE(d.at(7).visible);
                  EXPECT_EQ(d.at(55).activeID(), 3);
                  EXPECT_EQ(d.at(56).activeID(), 5);
                  EXPECT_EQ(d.at(4).notifications, 1);
                  EXPECT_EQ(d.at(61).notifications, 1);
              });
}

TEST_F(AngulonTest, PageOutsideOneToThreeOpensPageOne) {
    for (int32_t page : {0, 4}) {
        SCOPED_TRACE(page);
        fake::reset();
        host().strings[16001] = "KMT <Paths>";
        host().strings[16002] = "Angulon...";
        static int32_t sPage;
        sPage = page;
        AngulonParams p = runDialog([](AngulonParams& b) { b.page = sPage; },
                                    [](fake::Dialog& d) {
                                        EXPECT_EQ(d.at(7).notifications, 1);
                                        EXPECT_EQ(d.at(60).notifications, 1);
                                        EXPECT_TRUE(d.at(7).visible);
                                        EXPECT_EQ(d.at(63).font, kQvBoldFont);
                                    });
        EXPECT_EQ(p.page, 1);
    }
}

TEST_F(AngulonTest, EveryFieldIsReadBackIntoItsBlockField) {
    AngulonParams p = runDialog(nullptr, [](fake::Dialog& d) {
        d.at(7).real = 1, d.at(6).real = 2, d.at(9).real = 3, d.at(8).real = 4;
        d.at(11).real = 5, d.at(10).real = 6, d.at(12).real = 7, d.at(13).real = 8;
        d.at(15).real = 9, d.at(4).integer = 10, d.at(5).integer = 11;
        for (int32_t id : {26, 27, 28, 29, 30, 31}) d.at(id).boolean = true;
        d.at(55).active = 2;
        fake::press(d, 50);  // Shuffle reads everything back
    });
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
    EXPECT_EQ(p.dialogBoundsSaved, 1);
}

TEST_F(AngulonTest, PresetKeepsPageAndZoomAndPreviews) {
    AngulonParams p = runDialog([](AngulonParams& b) { b.viewZoom = 300; },
                                [](fake::Dialog& d) {
                                    fake::press(d, 61);  // page 2
                                    int undos = host().undos;
                                    fake::choose(d, 56, 7);  // " Inout 1"
                                    EXPECT_EQ(host().undos, undos + 1);
                                    EXPECT_EQ(d.at(9).real, 400);
                                    EXPECT_EQ(d.at(6).real, -400);
                                    EXPECT_EQ(d.at(55).activeID(), 0);
                                    EXPECT_EQ(d.at(14).real, 300);
                                });
    EXPECT_EQ(p.settingsChoice, 7);
    EXPECT_EQ(p.inScaleH, 400);
    EXPECT_EQ(p.outScaleV, -400);
    EXPECT_EQ(p.page, 2);
    EXPECT_EQ(p.viewZoom, 300);
}

TEST_F(AngulonTest, TumbleAndShufflePreviewAgain) {
    AngulonParams p = runDialog(nullptr, [](fake::Dialog& d) {
        int undos = host().undos;
        fake::press(d, 50);
        EXPECT_EQ(host().undos, undos + 1);
        host().defaultDraw = 0.99f;
        fake::press(d, 51);
        EXPECT_EQ(host().undos, undos + 2);
        EXPECT_EQ(d.at(4).integer, 3);
        EXPECT_TRUE(d.at(27).boolean);
    });
    EXPECT_EQ(p.patternSkip, 3);
    EXPECT_EQ(p.warpRandom, 1);
    EXPECT_EQ(p.linkMode, 0);
    EXPECT_EQ(p.preview, 1);
}

TEST_F(AngulonTest, ZoomFieldZoomsWithoutPreview) {
    AngulonParams p = runDialog(nullptr, [](fake::Dialog& d) {
        int undos = host().undos;
        fake::setReal(d, 14, 200);
        EXPECT_EQ(host().undos, undos);
    });
    EXPECT_EQ(p.viewZoom, 200);
    ASSERT_FALSE(host().zooms.empty());
    EXPECT_FLOAT_EQ(host().zooms.back(), 2.0f);
}

TEST(AngulonFilter, DescribesTheDeliverable) {
    EXPECT_STREQ(kQvFilter.pluginName, "QV27_Angulon");
    EXPECT_EQ(kQvFilter.suiteCount, 26);
    EXPECT_EQ(kQvFilter.blockSize, 29 * 4);
    EXPECT_EQ(kQvFilter.fields.previewCurrent, 23);
    EXPECT_EQ(kQvFilter.fields.finalRun, 22);
    ASSERT_EQ(kQvFilter.matchSpecCount, 2);
    EXPECT_EQ(kQvFilter.matchSpecs[0].type, 2);
    EXPECT_EQ(kQvFilter.matchSpecs[1].type, 8);
    EXPECT_EQ(kQvFilter.matchSpecs[1].whichAttr, 1);
    EXPECT_EQ(kQvFilter.matchSpecs[1].attr, 1);
    EXPECT_EQ(kQvFilter.perEntryPass, 1);
    EXPECT_EQ(kQvFilter.dialog, &kAngulonDialog);
    const char* names[] = {"SP Blocks Suite",       "SP Access Suite",        "AI MdMemory Suite",
                           "AI Real Math Suite",    "AI Art Suite",           "AI User Suite",
                           "AI Document Suite",     "AI Document View Suite", "AI Undo Suite",
                           "AI Matching Art Suite", "AI Path Suite",          "AI Random Suite",
                           "AI Blend Style Suite",  "AI Transform Art Suite", "AI Envelope Suite",
                           "AI Path Style Suite",   "AI Menu Suite",          "AI Filter Suite",
                           "ADM Basic Suite",       "ADM Dialog Suite",       "ADM Item Suite",
                           "ADM Icon Suite",        "ADM Notifier Suite",     "ADM List Suite",
                           "ADM Entry Suite",       "ADM Tracker Suite"};
    const int32_t versions[] = {2, 3, 1, 1, 9, 5, 7, 7, 4, 4, 4, 3, 2,
                                1, 1, 5, 7, 2, 2, 3, 4, 1, 1, 1, 2, 1};
    for (int i = 0; i < 26; ++i) {
        EXPECT_STREQ(kQvFilter.suites[i].name, names[i]);
        EXPECT_EQ(kQvFilter.suites[i].version, versions[i]) << names[i];
    }
}

}  // namespace
