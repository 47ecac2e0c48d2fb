// The dialog manager seen from both sides: a small plug-in-style dialog (its own init,
// notify and track procedures, reached only through the suite tables) driven by script
// events, and the number, notification, error and headless-presentation rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/dialogs/describe.h"
#include "host/dialogs/events.h"
#include "host/dialogs/manager.h"
#include "host/dialogs/model.h"
#include "host/dialogs/suites.h"
#include "host/services/suite_registry.h"

namespace {

using namespace qv::adm;
using qv::host::DialogTemplate;
using qv::host::PluginResources;
using qv::host::TemplateItem;

// ---- the suites as a plug-in acquires them --------------------------------------------

const QvADMBasicSuite* sBasic = nullptr;
// Each suite pointer is filled in by DialogsTest::SetUp from the fixture's registry. The dialog
// procedures below are plain functions with no access to the fixture, so they reach the manager
// only through these globals. They are valid only while a DialogsTest fixture is running.
const QvADMDialogSuite* sDialog = nullptr;
const QvADMItemSuite* sItem = nullptr;
const QvADMListSuite* sList = nullptr;
const QvADMEntrySuite* sEntry = nullptr;
const QvADMTrackerSuite* sTracker = nullptr;

// The resource resolver installed in SetUp answers only for this plug-in reference. Any other
// reference, including nullptr, resolves to no resources, so Modal finds no template and returns
// 0.
const QvPluginRef kSelf = reinterpret_cast<QvPluginRef>(std::uintptr_t{0x5e1f});
// The frame template in makeResources has only a title and a size and no items. filterInit creates
// every item itself and resizes the dialog.
constexpr int kFrameTemplate = 16100;

// What the test dialog reads back and records: its "parameter block".
struct Block {
    // The defaults are the values the dialog opens with. An outScale of 10 is what describe prints
    // as "value 10.00", and the inner dialog of the nesting tests still holds it when no event
    // reached it.
    float outScale = 10;
    int skip = 2;
    int link = 0;
    bool preview = false;
    // Picks the page filterInit opens on, and is updated by pageNotify. A value of 2 opens on page
    // 2 and any other value opens on page 1.
    int page = 1;
    // Stays -1 unless presetNotify runs, so a test can tell whether the preset list was ever
    // notified.
    int preset = -1;
    int commonNotifies = 0;
    std::vector<int> notified;  // item IDs in notification order
    std::uint32_t trackModifiers = 0;
    QvADMPoint trackPoint{-1, -1};
    // Stays -1 until alertNotify stores the closing ID of its nested error dialog.
    int nestedResult = -1;
    // The message and the code that errorInit writes into items 2 and 3 of the nested error
    // dialog. errorInit reads index 0 and index 1, so the vector needs at least two strings.
    std::vector<std::string> nestedRecord{"The selection is not valid for this filter.", "!sel"};
};

// Goes from any item to its dialog and then to the sibling with the given ID. This lets a
// procedure that only receives its own item reach every other field.
QvItemRef itemOf(QvItemRef any, int id) {
    return sDialog->GetItem(sItem->GetDialog(any), id);
}
// Assumes the dialog's user data is a Block. That holds only for dialogs opened with filterInit
// and a Block pointer, so the error dialog, whose user data is a string vector, must not use this.
Block& blockOf(QvItemRef item) {
    return *static_cast<Block*>(sDialog->GetUserData(sItem->GetDialog(item)));
}
// Item suite has no GetID: a procedure finds its item by comparing handles.
int idOf(QvItemRef item) {
    // The list must contain every ID whose procedure records itself through idOf. An item not
    // listed here, such as 53, 63 or 64, is recorded as -1.
    for (int id : {1, 2, 3, 4, 7, 9, 52, 55, 56, 60, 61, 70})
        if (itemOf(item, id) == item) return id;
    return -1;
}

// Runs the item's default behaviour first and then re-reads every field into the block. Whichever
// item fired, the block ends up mirroring the whole dialog. Item 55's list is read even when it is
// hidden on page 1.
QvErr QV_API commonNotify(QvItemRef item, QvNotifierRef notifier) {
    sItem->DefaultNotify(item, notifier);
    Block& b = blockOf(item);
    ++b.commonNotifies;
    b.notified.push_back(idOf(item));
    b.outScale = sItem->GetFloatValue(itemOf(item, 7));
    b.skip = sItem->GetIntValue(itemOf(item, 4));
    b.preview = sItem->GetBooleanValue(itemOf(item, 3)) != 0;
    QvEntryRef active = sList->GetActiveEntry(sItem->GetList(itemOf(item, 55)));
    // With no active entry the link is recorded as -1. Otherwise the entry ID is recorded, and
    // because filterInit gives each entry its index as ID, this equals the chosen index.
    b.link = active ? sEntry->GetID(active) : -1;
    // Link 1 dims the out-scale field.
    sItem->Enable(itemOf(item, 7), b.link != 1);
    return kQvNoErr;
}

// Page 1 shows 7, 9, 40 and 70, and page 2 shows 4, 43 and 55. The describe test expects exactly
// these groups. The label of the current page is set bold and the other one normal. Any item of
// the dialog can be passed.
void showPage(QvItemRef any, int page) {
    for (int id : {7, 9, 40, 70}) sItem->Show(itemOf(any, id), page == 1);
    for (int id : {4, 43, 55}) sItem->Show(itemOf(any, id), page == 2);
    sItem->SetFont(itemOf(any, 63), page == 1 ? kQvBoldFont : kQvNormalFont);
    sItem->SetFont(itemOf(any, 64), page == 2 ? kQvBoldFont : kQvNormalFont);
}

// Only button 61 selects page 2, and any other item that fires here, in practice button 60,
// selects page 1. No default notify runs, so pressing a page button never ends the dialog.
QvErr QV_API pageNotify(QvItemRef item, QvNotifierRef) {
    Block& b = blockOf(item);
    b.notified.push_back(idOf(item));
    b.page = item == itemOf(item, 61) ? 2 : 1;
    showPage(item, b.page);
    return kQvNoErr;
}

// The default notify of OK is what ends the dialog, as the SendNotify test shows for an OK with no
// procedure. Recording 1 lets tests check that OK was pressed last, or was not pressed after an
// error.
QvErr QV_API okNotify(QvItemRef item, QvNotifierRef notifier) {
    sItem->DefaultNotify(item, notifier);
    blockOf(item).notified.push_back(1);
    return kQvNoErr;
}

// Reads the active preset entry, which is expected to exist because filterInit selects entry 0. It
// then forces field 7 to 42 and notifies it, so commonNotify copies 42 into outScale. The preset
// item itself is never recorded in notified.
QvErr QV_API presetNotify(QvItemRef item, QvNotifierRef) {
    Block& b = blockOf(item);
    b.preset = sEntry->GetID(sList->GetActiveEntry(sItem->GetList(item)));
    sItem->SetFloatValue(itemOf(item, 7), 42.0f);
    sItem->SendNotify(itemOf(item, 7), kQvUserChangedNotifier);
    return kQvNoErr;
}

// Only a drag runs the default tracking and reads the point. Example: artwork (30, 40) becomes
// view point (60, 960) through the test converter, so field 7 is set to 60 - 100 = -40. Field 7 is
// notified in every case, so commonNotify records 7. Returning 1 reports that tracking was
// handled.
QvBool8 QV_API pickerTrack(QvItemRef item, QvTrackerRef tracker) {
    Block& b = blockOf(item);
    b.trackModifiers = sTracker->GetModifiers(tracker);
    if (b.trackModifiers & kQvTrackDragModifier) {
        sItem->DefaultTrack(item, tracker);
        sTracker->GetPoint(tracker, &b.trackPoint);
        sItem->SetFloatValue(itemOf(item, 7), static_cast<QvReal>(b.trackPoint.h - 100));
    }
    sItem->SendNotify(itemOf(item, 7), kQvUserChangedNotifier);
    return 1;
}

// Lets the error dialog's OK keep only its default behaviour, which closes the dialog with ID 1.
QvErr QV_API errorOkNotify(QvItemRef item, QvNotifierRef notifier) {
    sItem->DefaultNotify(item, notifier);
    return kQvNoErr;
}

// Reset in SetUp because it persists across tests. It counts calls so a test can prove that Modal
// did not run init.
int gErrorInitRuns = 0;
// The user data is either a two-string record or null; the About box passes null. With a record,
// the message goes into item 2 and the code into item 3. The headless printout reads these back as
// "Plug-in Error: <message> (code <code>)". With null, the template texts remain.
QvErr QV_API errorInit(QvDialogRef dialog) {
    ++gErrorInitRuns;
    auto* record = static_cast<std::vector<std::string>*>(sDialog->GetUserData(dialog));
    sItem->SetNotifyProc(sDialog->GetItem(dialog, 1), errorOkNotify);
    if (record) {
        sItem->SetText(sDialog->GetItem(dialog, 2), (*record)[0].c_str());
        sItem->SetText(sDialog->GetItem(dialog, 3), (*record)[1].c_str());
    }
    return kQvNoErr;
}

// Opens a second modal dialog while the filter dialog is still open. In the nesting test it prints
// without a screen and returns 1, after which the outer script continues.
QvErr QV_API alertNotify(QvItemRef item, QvNotifierRef) {
    Block& b = blockOf(item);
    b.notified.push_back(52);
    b.nestedResult = sDialog->Modal(kSelf, "Error Dialog", 16051, 0, errorInit, &b.nestedRecord);
    return kQvNoErr;
}

// The two null arguments leave the item with no extra options. A null result is flagged as a test
// failure naming the ID but is still returned, so later calls on it depend on the suites' neutral
// handling of null handles.
QvItemRef create(QvDialogRef d, int id, const char* type, QvADMRect r) {
    QvItemRef item = sDialog->CreateItem(d, id, type, &r, nullptr, nullptr);
    EXPECT_NE(item, nullptr) << "item " << id;
    return item;
}

// A two-page dialog in the manner of the filter dialogs.
QvErr QV_API filterInit(QvDialogRef d) {
    // The caller must pass a Block as user data; run() passes &block_.
    Block& b = *static_cast<Block*>(sDialog->GetUserData(d));
    // The describe test reports 470 x 217, so this size replaces the 161 x 118 from the frame
    // template.
    sDialog->Size(d, 470, 217);
    // The value is set before the limits are. The NumberField test shows that later limits and
    // precision still apply to a value that is already held.
    QvItemRef out = create(d, 7, kQvSpinEditType, {180, 70, 240, 90});
    sItem->SetFloatValue(out, b.outScale);
    sItem->SetMinFloatValue(out, -2000);
    sItem->SetMaxFloatValue(out, 2000);
    sItem->SetUnits(out, 0);
    sItem->SetPrecision(out, 2);
    sItem->SetNotifyProc(out, commonNotify);
    // Item 9 stays disabled, so describe reports it as not enabled and "--set 9=1" fails with
    // "item 9 is disabled".
    QvItemRef dimmed = create(d, 9, kQvSpinEditType, {280, 70, 340, 90});
    sItem->Enable(dimmed, 0);
    sItem->SetNotifyProc(dimmed, commonNotify);
    // Item 4 shares item 7's rectangle, and labels 40 and 43 also share a row. Only showPage
    // decides which of each pair is visible, and describe assigns each field the label of its own
    // page.
    QvItemRef skip = create(d, 4, kQvSpinEditType, {180, 70, 240, 90});
    sItem->SetIntValue(skip, b.skip);
    sItem->SetMinIntValue(skip, 0);
    sItem->SetMaxIntValue(skip, 100);
    sItem->SetNotifyProc(skip, commonNotify);
    sItem->SetText(create(d, 40, kQvTextStaticType, {10, 70, 178, 90}), "Out direction (%)");
    sItem->SetText(create(d, 43, kQvTextStaticType, {10, 70, 178, 90}), "Apply pattern");
    QvItemRef presets = create(d, 56, kQvPopupListType, {380, 155, 460, 175});
    QvItemRef link = create(d, 55, kQvPopupListType, {10, 150, 200, 170});
    // The texts carry leading and trailing spaces. Script choices are matched after trimming ("
    // Inout 1" selects " Inout 1 "), while describe prints the raw text, as in "\" Link 2\"".
    const char* presetTexts[] = {" Reset", " Inout 1 ", " Rotated"};
    const char* linkTexts[] = {" No link between in / out", " Link 1", " Link 2"};
    // Entry i gets ID i, so an entry's ID equals its index. "--choose 55=2" and a chosen "Link 2"
    // both leave the block's link at 2.
    for (int i = 0; i < 3; ++i) {
        QvEntryRef e = sList->InsertEntry(sItem->GetList(presets), i);
        sEntry->SetText(e, presetTexts[i]);
        sEntry->SetID(e, i);
        QvEntryRef l = sList->InsertEntry(sItem->GetList(link), i);
        sEntry->SetText(l, linkTexts[i]);
        sEntry->SetID(l, i);
    }
    sEntry->Select(sList->IndexEntry(sItem->GetList(presets), 0), 1);
    // Opens the link list on the stored link. Tests set block_.link to 1 or 2 beforehand to start
    // on a different entry.
    sEntry->Select(sList->IndexEntry(sItem->GetList(link), b.link), 1);
    sItem->SetNotifyProc(presets, presetNotify);
    sItem->SetNotifyProc(link, commonNotify);
    QvItemRef preview = create(d, 3, kQvTextCheckBoxType, {380, 130, 460, 144});
    sItem->SetText(preview, "Preview");
    sItem->SetBooleanValue(preview, b.preview);
    sItem->SetNotifyProc(preview, commonNotify);
    // The picker has a track procedure but no notify procedure. "--pick" drives it through
    // pickerTrack, and "--pick 60=..." is rejected because 60 is not a value picker.
    sItem->SetTrackProc(create(d, 70, kQvPicturePushButtonType, {250, 70, 270, 90}), pickerTrack);
    QvItemRef ok = create(d, 1, kQvTextPushButtonType, {380, 10, 460, 30});
    sItem->SetText(ok, "OK");
    sItem->SetNotifyProc(ok, okNotify);
    // Cancel gets no procedure, so its default notify ends the dialog with ID 2.
    sItem->SetText(create(d, 2, kQvTextPushButtonType, {380, 40, 460, 60}), "Cancel");
    QvItemRef alert = create(d, 52, kQvTextPushButtonType, {380, 70, 460, 90});
    sItem->SetText(alert, "Alert");
    sItem->SetNotifyProc(alert, alertNotify);
    // Page buttons 60 and 61, together with labels 63 and 64, are what describe reports as pages 1
    // and 2 with labels "Points" and "Apply".
    sItem->SetNotifyProc(create(d, 60, kQvPicturePushButtonType, {10, 5, 60, 35}), pageNotify);
    sItem->SetNotifyProc(create(d, 61, kQvPicturePushButtonType, {80, 5, 130, 35}), pageNotify);
    sItem->SetText(create(d, 63, kQvTextStaticType, {15, 40, 65, 55}), "Points");
    sItem->SetText(create(d, 64, kQvTextStaticType, {82, 40, 149, 55}), "Apply");
    // Only the page-2 items are hidden here. The final visibility and label fonts are then set by
    // the page button notified below.
    for (int id : {4, 43, 55}) sItem->Show(sDialog->GetItem(d, id), 0);
    // Open on the stored page: notify its first field, then its button.
    sItem->SendNotify(sDialog->GetItem(d, b.page == 2 ? 4 : 7), kQvUserChangedNotifier);
    sItem->SendNotify(sDialog->GetItem(d, b.page == 2 ? 61 : 60), kQvUserChangedNotifier);
    return kQvNoErr;
}

// The last two flags default to false; only the OK buttons are marked default and only the error
// dialog's item 4 is framed.
TemplateItem templateItem(int id, const char* cls, const char* text, int x, int y, int w, int h,
                          bool defaultButton = false, bool frame = false) {
    TemplateItem t;
    t.id = id;
    t.windowClass = cls;
    t.text = text;
    t.x = x, t.y = y, t.width = w, t.height = h;
    t.defaultButton = defaultButton;
    t.frame = frame;
    return t;
}

// The string tests show the indexing: GetIndexString(kSelf, 16050, 1) reads strings[16051] and
// index 2 reads strings[16052]. Index 3 has no entry and fails.
PluginResources makeResources() {
    PluginResources r;
    r.strings[16050] = "<Mac strings begin at index 1>";
    r.strings[16051] = "-108";
    r.strings[16052] =
        "The filter cannot complete because there isn't enough memory (RAM) available.";
    // The frame template has no items. A dialog built from it shows nothing unless init creates
    // items, as in the test where init is null.
    DialogTemplate frame;
    frame.title = "Angulon Plug-in";
    frame.width = 161, frame.height = 118;
    r.dialogs[kFrameTemplate] = frame;
    // Item 1 is the default OK, item 2 the message and item 3 the code. The headless printout
    // combines the title with the texts of items 2 and 3.
    DialogTemplate error;
    error.title = "Plug-in Error";
    error.width = 185, error.height = 92;
    error.items = {templateItem(1, "BUTTON", "OK", 127, 65, 50, 14, true),
                   templateItem(2, "STATIC", "Message", 43, 12, 126, 28),
                   templateItem(3, "STATIC", "Code", 13, 66, 30, 8),
                   templateItem(4, "STATIC", "", 10, 10, 18, 20, false, true)};
    r.dialogs[kErrorTemplateId] = error;
    // Shown without a screen, this prints its title and then each static text, one per line, to
    // the output stream.
    DialogTemplate about;
    about.title = "Angulon Plug-in About";
    about.width = 301, about.height = 167;
    about.items = {templateItem(1, "BUTTON", "OK", 128, 145, 46, 14, true),
                   templateItem(2, "STATIC", "For compatible hosts.", 15, 10, 254, 27),
                   templateItem(3, "STATIC", "Plugin Name: Angulon Plugin", 15, 52, 271, 8),
                   templateItem(4, "STATIC", "Version: 1.0.0", 15, 66, 271, 8)};
    r.dialogs[kAboutTemplateId] = about;
    return r;
}

// Parses immediately and throws DialogScriptError when the option or argument is malformed, so a
// bad case fails before any dialog opens.
Event action(std::string_view option, std::string_view argument = {}) {
    return parseScriptAction(option, argument);
}

// Each test gets its own registry, manager, resources and block. The manager's output goes to out_
// and err_ so tests can compare printed text exactly.
class DialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qv::host::registerDialogSuites(registry_);
        // Suites are looked up by name and version. The registration test shows that asking for
        // item suite version 3 finds nothing, which would leave the pointer null.
        sBasic = suite<QvADMBasicSuite>(kQvADMBasicSuite, kQvADMBasicSuiteVersion);
        sDialog = suite<QvADMDialogSuite>(kQvADMDialogSuite, kQvADMDialogSuiteVersion);
        sItem = suite<QvADMItemSuite>(kQvADMItemSuite, kQvADMItemSuiteVersion);
        sList = suite<QvADMListSuite>(kQvADMListSuite, kQvADMListSuiteVersion);
        sEntry = suite<QvADMEntrySuite>(kQvADMEntrySuite, kQvADMEntrySuiteVersion);
        sTracker = suite<QvADMTrackerSuite>(kQvADMTrackerSuite, kQvADMTrackerSuiteVersion);
        manager_.setStreams(out_, err_);
        manager_.setResourceResolver(
            [this](QvPluginRef p) { return p == kSelf ? &resources_ : nullptr; });
        // View 0 in this test: pixels twice the points, v down from 1000.
        manager_.setPointConverter([](double h, double v) {
            // Example: artwork point (30, 40) becomes (60, 1000 - 40) = (60, 960), which is what
            // pickerTrack reads back.
            return QvADMPoint{static_cast<int32_t>(h * 2), static_cast<int32_t>(1000 - v)};
        });
        // The counter is a global, so without this reset an earlier test's calls would show up
        // here.
        gErrorInitRuns = 0;
    }

    template <class S>
    const S* suite(const char* name, int version) {
        const S* s = static_cast<const S*>(registry_.find(name, version));
        EXPECT_NE(s, nullptr) << name;
        return s;
    }

    // Runs the test dialog with these events; returns the closing item ID.
    int run(std::vector<Event> events, bool cancelAtEnd = false) {
        // Each run installs a fresh script. When the script runs out, the dialog ends with OK, or
        // with Cancel if cancelAtEnd is set, as the OK/Cancel cases show.
        manager_.setEventSource(
            std::make_shared<ScriptEventSource>(std::move(events), cancelAtEnd));
        // The result is the closing item ID: 1 for OK, and 2 for Cancel or for any script failure.
        return sDialog->Modal(kSelf, "Filter Dialog", kFrameTemplate, 0, filterInit, &block_);
    }

    qv::host::SuiteRegistry registry_;
    // The resolver lambda returns a pointer to this member. It must outlive every Modal call,
    // which it does as a fixture member.
    PluginResources resources_ = makeResources();
    DialogManager manager_;
    // Declared after manager_, so by the language's member order the manager is fully built before
    // this member is constructed from it.
    DialogManagerInstallation installation_{manager_};
    std::ostringstream out_, err_;
    // Passed as user data to every run(). Tests that loop over cases reset it so each run opens on
    // page 1 with the defaults.
    Block block_;
};

// ---- number fields ---------------------------------------------------------------------

TEST(NumberField, HoldsWhatItShows) {
    struct Case {
        const char* what;
        NumberKind kind;
        std::optional<int> precision;
        double min, max;
        double set;
        double held;
    };
    // Traces: at 2 decimals, 12.346 is held as 12.35 and -1.004 as -1.0. An integer field rounds
    // -2.5 away from zero to -3. In the last case 1.04 is clamped to at most 1.04, then rounded to
    // one decimal as 1.0, which stays within the limits.
    const Case cases[] = {
        {"float rounds to 2 decimals", NumberKind::Real, 2, -2000, 2000, 12.346, 12.35},
        {"float rounds down", NumberKind::Real, 2, -2000, 2000, -1.004, -1.0},
        {"float above the maximum", NumberKind::Real, 2, -2000, 2000, 5000.5, 2000},
        {"float below the minimum", NumberKind::Real, 2, -2000, 2000, -2000.001, -2000},
        {"integer to whole numbers", NumberKind::Integer, std::nullopt, 0, 100, 2.6, 3},
        {"integer half away from zero", NumberKind::Integer, std::nullopt, -100, 100, -2.5, -3},
        {"integer above the maximum", NumberKind::Integer, std::nullopt, 1, 100, 250, 100},
        {"real without precision keeps decimals", NumberKind::Real, std::nullopt, 0, 10, 1.2345,
         1.2345},
        {"rounding never leaves the limits", NumberKind::Real, 1, 0, 1.04, 1.04, 1.0},
    };
    // A fresh item per case keeps limits and precision from carrying over. The limits are set
    // before the value here, unlike in the next test.
    for (const auto& c : cases) {
        Item item;
        item.type = std::string(kSpinEditType);
        item.setMin(c.min, c.kind);
        item.setMax(c.max, c.kind);
        if (c.precision) item.setPrecision(*c.precision);
        item.setNumber(c.set, c.kind);
        EXPECT_NEAR(item.number, c.held, 1e-9) << c.what;
        EXPECT_GE(item.number, c.min) << c.what;
        EXPECT_LE(item.number, c.max) << c.what;
    }
}

// Limits and precision are applied again to a value that is already held. Shrinking the maximum to
// 10 clamps 12.3456 to 10, and widening it back does not restore the old value. Setting precision
// 2 afterwards rounds 12.3456 to 12.35.
TEST(NumberField, LaterLimitsAndPrecisionApplyToTheHeldValue) {
    Item item;
    item.type = std::string(kSpinEditType);
    item.setNumber(12.3456, NumberKind::Real);  // value first, as the filter dialogs do
    item.setMin(-100, NumberKind::Real);
    item.setMax(10, NumberKind::Real);
    EXPECT_EQ(item.number, 10);
    item.setMax(100, NumberKind::Real);
    EXPECT_EQ(item.number, 10) << "a wider limit does not bring the old value back";
    item.setNumber(12.3456, NumberKind::Real);
    item.setPrecision(2);
    EXPECT_NEAR(item.number, 12.35, 1e-9);
    // A NaN or infinite input is ignored rather than clamped, so the previously held 12.35
    // survives both.
    item.setNumber(std::nan(""), NumberKind::Real);
    EXPECT_NEAR(item.number, 12.35, 1e-9) << "NaN leaves the held value";
    item.setNumber(INFINITY, NumberKind::Real);
    EXPECT_NEAR(item.number, 12.35, 1e-9) << "infinity leaves the held value";
}

// ---- suites: registration, handles, strings --------------------------------------------

TEST_F(DialogsTest, RegistersEverySuiteAndEmptyIconAndNotifierTables) {
    // The icon and notifier suites must be registered even though nothing here calls them. A
    // mismatched item suite version is not found.
    EXPECT_NE(registry_.find(kQvIconSuite, kQvIconSuiteVersion), nullptr);
    EXPECT_NE(registry_.find(kQvNotifierSuite, kQvNotifierSuiteVersion), nullptr);
    EXPECT_EQ(registry_.find(kQvADMItemSuite, 3), nullptr);
}

// The init lambda must convert to a plain function pointer, so it cannot capture; the item is
// passed out through a static pointer instead. The empty script ends the error dialog with OK, so
// closed is 1.
TEST_F(DialogsTest, NullAndDeadHandlesGiveNeutralAnswers) {
    QvItemRef kept = nullptr;
    static QvItemRef* sKept;
    sKept = &kept;
    manager_.setEventSource(std::make_shared<ScriptEventSource>());
    const int closed = sDialog->Modal(
        kSelf, "Error Dialog", kErrorTemplateId, 0,
        [](QvDialogRef d) -> QvErr {
            *sKept = sDialog->GetItem(d, 2);
            return kQvNoErr;
        },
        nullptr);
    EXPECT_EQ(closed, 1);
    ASSERT_NE(kept, nullptr);
    // The dialog is gone: its item handle is dead.
    EXPECT_EQ(sItem->GetDialog(kept), nullptr);
    // On a dead handle, setters do nothing and getters return zero, so the 3 written here is never
    // read back.
    sItem->SetText(kept, "late");
    sItem->SetFloatValue(kept, 3);
    EXPECT_EQ(sItem->GetFloatValue(kept), 0.0f);
    EXPECT_EQ(sItem->GetList(nullptr), nullptr);
    EXPECT_EQ(sDialog->GetItem(nullptr, 1), nullptr);
    // A handle of one kind passed as another is not accepted: the item handle cast to a dialog
    // yields no user data.
    EXPECT_EQ(sDialog->GetUserData(reinterpret_cast<QvDialogRef>(kept)), nullptr)
        << "an item handle is not a dialog";
    EXPECT_EQ(sList->IndexEntry(nullptr, 0), nullptr);
    EXPECT_EQ(sEntry->GetID(nullptr), 0);
    QvADMPoint p{7, 7};
    // A null tracker writes 0 into the point, overwriting the 7 set above, and reports no
    // modifiers.
    sTracker->GetPoint(nullptr, &p);
    EXPECT_EQ(p.h, 0);
    EXPECT_EQ(sTracker->GetModifiers(nullptr), 0u);
    sItem->SendNotify(nullptr, kQvUserChangedNotifier);
}

TEST_F(DialogsTest, IndexStringCopiesWithinTheBufferAndFailsForAMissingEntry) {
    // With a 16-byte buffer, a long string is cut to 15 characters plus the terminator. Here that
    // is "The filter cann".
    char buffer[16];
    EXPECT_EQ(sBasic->GetIndexString(kSelf, 16050, 1, buffer, sizeof buffer), kQvNoErr);
    EXPECT_STREQ(buffer, "-108");
    // 15 bytes and the terminator of a longer message.
    EXPECT_EQ(sBasic->GetIndexString(kSelf, 16050, 2, buffer, sizeof buffer), kQvNoErr);
    EXPECT_EQ(std::strlen(buffer), 15u);
    EXPECT_EQ(std::string(buffer), std::string("The filter cann"));
    // The failed read also clears the buffer, so a caller that ignores the error sees empty text
    // rather than the previous "The filter cann".
    EXPECT_NE(sBasic->GetIndexString(kSelf, 16050, 3, buffer, sizeof buffer), kQvNoErr);
    EXPECT_STREQ(buffer, "") << "a failed read leaves an empty text";
    // A null plug-in, a zero-size buffer and a null buffer each fail instead of writing anything.
    EXPECT_NE(sBasic->GetIndexString(nullptr, 16050, 1, buffer, sizeof buffer), kQvNoErr);
    EXPECT_NE(sBasic->GetIndexString(kSelf, 16050, 1, buffer, 0), kQvNoErr);
    EXPECT_NE(sBasic->GetIndexString(kSelf, 16050, 1, nullptr, 16), kQvNoErr);
}

// ---- notification ----------------------------------------------------------------------

TEST_F(DialogsTest, SendNotifyRunsTheProcedureOfHiddenAndDisabledItems) {
    // Static because the captureless init lambda and the notify lambdas cannot capture locals.
    static int sRuns;
    sRuns = 0;
    manager_.setEventSource(std::make_shared<ScriptEventSource>());
    const int closed = sDialog->Modal(
        kSelf, "Filter Dialog", kFrameTemplate, 0,
        [](QvDialogRef d) -> QvErr {
            QvADMRect r{0, 0, 10, 10};
            QvItemRef hidden = sDialog->CreateItem(d, 5, kQvSpinEditType, &r, nullptr, nullptr);
            QvItemRef disabled = sDialog->CreateItem(d, 6, kQvSpinEditType, &r, nullptr, nullptr);
            auto count = [](QvItemRef, QvNotifierRef) -> QvErr { return ++sRuns, kQvNoErr; };
            sItem->SetNotifyProc(hidden, count);
            sItem->SetNotifyProc(disabled, count);
            sItem->Show(hidden, 0);
            sItem->Enable(disabled, 0);
            // Both notifications reach their procedure even though one item is hidden and the
            // other disabled, giving sRuns of 2. The visibility and enable checks apply only to
            // script actions.
            sItem->SendNotify(hidden, kQvUserChangedNotifier);
            sItem->SendNotify(disabled, kQvUserChangedNotifier);
            // OK without a procedure: sending it a notification is its default, which ends
            // the dialog.
            QvItemRef ok = sDialog->CreateItem(d, 1, kQvTextPushButtonType, &r, nullptr, nullptr);
            sItem->SendNotify(ok, kQvUserChangedNotifier);
            return kQvNoErr;
        },
        nullptr);
    EXPECT_EQ(sRuns, 2);
    EXPECT_EQ(closed, 1);
}

// OK can be pressed by its text or its ID. Cancel has no procedure, so its default ends the
// dialog. "--close" ends with 2. An exhausted script ends with OK, or with Cancel when cancelAtEnd
// is set.
TEST_F(DialogsTest, OkAndCancelEndTheDialogWithTheirIds) {
    struct Case {
        std::vector<Event> events;
        bool cancelAtEnd;
        int closed;
    };
    const Case cases[] = {
        {{action("--press", "OK")}, false, 1},
        {{action("--press", "1")}, false, 1},
        {{action("--press", "Cancel")}, false, 2},  // no procedure: the default ends it
        {{action("--close")}, false, 2},
        {{}, false, 1},  // the script ran out: OK
        {{}, true, 2},   // ... or Cancel when asked
    };
    for (const auto& c : cases) {
        block_ = Block{};
        EXPECT_EQ(run(c.events, c.cancelAtEnd), c.closed)
            << (c.events.empty() ? std::string("end") : c.events[0].describe());
        // Checked for each case so a failure in one run cannot be missed or carried into the next.
        EXPECT_FALSE(manager_.takeFailure());
    }
}

// Item 1 is a check box here. Checking it runs its default notify, which does not close the
// dialog, so the later press of 9 still reaches the probe.
TEST_F(DialogsTest, DefaultNotifyOfANonButtonWithIdOneDoesNotEndTheDialog) {
    static bool sStillOpen;
    sStillOpen = false;
    manager_.setEventSource(std::make_shared<ScriptEventSource>(
        std::vector<Event>{action("--check", "1=1"), action("--press", "9")}));
    const int closed = sDialog->Modal(
        kSelf, "Filter Dialog", kFrameTemplate, 0,
        [](QvDialogRef d) -> QvErr {
            QvADMRect r{0, 0, 10, 10};
            sDialog->CreateItem(d, 1, kQvTextCheckBoxType, &r, nullptr, nullptr);
            QvItemRef probe =
                sDialog->CreateItem(d, 9, kQvTextPushButtonType, &r, nullptr, nullptr);
            sItem->SetNotifyProc(probe, [](QvItemRef, QvNotifierRef) -> QvErr {
                sStillOpen = true;
                return kQvNoErr;
            });
            QvItemRef cancel =
                sDialog->CreateItem(d, 2, kQvTextPushButtonType, &r, nullptr, nullptr);
            sItem->SetText(cancel, "Cancel");
            return kQvNoErr;
        },
        nullptr);
    EXPECT_TRUE(sStillOpen) << "checking the box with ID 1 kept the dialog open";
    // The script ends: "OK" is item 1, a check box, which cannot close the dialog.
    EXPECT_EQ(closed, 2);
    // At the end of the script, OK resolves to item 1, which is not a button. The run is cancelled
    // with 2 and the failure says so.
    const auto failure = manager_.takeFailure();
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("not a button"), std::string::npos) << *failure;
}

// ---- script events ---------------------------------------------------------------------

TEST_F(DialogsTest, ScriptEventsDriveTheDialogThroughItsProcedures) {
    // Trace: the pick sets field 7 to -40 and the preset later forces it to 42. Field 4 is an
    // integer field, so 7.6 is held as 8. "Link 2" is entry 2, and the trimmed "  Inout 1" selects
    // preset entry 1. "--page 2" comes first because items 4 and 55 are hidden on page 1.
    const int closed = run({
        action("--set", "7=12.346"),
        action("--check", "3=1"),
        action("--pick", "70=30,40"),
        action("--page", "2"),
        action("--set", "4=7.6"),
        action("--choose", "55=Link 2"),
        action("--preset", "  Inout 1"),
    });
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(manager_.takeFailure());
    // The track procedure saw the drag modifier and the artwork point (30, 40) as the view
    // point the converter gives.
    EXPECT_EQ(block_.trackModifiers & kQvTrackDragModifier, kQvTrackDragModifier);
    EXPECT_EQ(block_.trackPoint.h, 60);
    EXPECT_EQ(block_.trackPoint.v, 960);
    EXPECT_TRUE(block_.preview);
    EXPECT_EQ(block_.skip, 8);
    EXPECT_EQ(block_.link, 2);
    EXPECT_EQ(block_.preset, 1);
    EXPECT_FLOAT_EQ(block_.outScale, 42.0f) << "the preset set the field and notified it";
    EXPECT_EQ(block_.page, 2);
    // Init: field 7, button 60; then each event's item; OK last.
    const std::vector<int> expected{7, 60, 7, 3, 7, 61, 4, 55, 7, 1};
    // The pick and the preset each add 7 rather than their own item, because pickerTrack and
    // presetNotify record nothing themselves and only notify field 7.
    EXPECT_EQ(block_.notified, expected);
}

// At 2 decimals, 12.346 reads back as 12.35. 99999 is clamped to the 2000 maximum, and the clamp
// is reported on the error stream with the held value and both limits at the field's precision.
TEST_F(DialogsTest, FieldValuesAreHeldRoundedAndClampedAndReadBack) {
    EXPECT_EQ(run({action("--set", "7=12.346")}), 1);
    EXPECT_FLOAT_EQ(block_.outScale, 12.35f);
    EXPECT_EQ(run({action("--set", "7=99999")}), 1);
    EXPECT_FLOAT_EQ(block_.outScale, 2000.0f);
    EXPECT_NE(err_.str().find("item 7 holds 2000.00 (limits -2000.00 to 2000.00)"),
              std::string::npos)
        << err_.str();
}

// Each case first opens page 2, because item 55 is hidden on page 1. Text is matched after
// trimming, and a bare number is taken as the entry index. The block opens on link 1, so the 0 and
// 2 cases show an actual change.
TEST_F(DialogsTest, PopupEntriesAreChosenByTrimmedTextOrIndex) {
    struct Case {
        Event event;
        int link;
    };
    const Case cases[] = {
        {action("--choose", "55=Link 1"), 1},
        {action("--choose", "55=  Link 1  "), 1},
        {action("--choose", "55=No link between in / out"), 0},
        {action("--choose", "55=2"), 2},
        {action("--choose", "55=0"), 0},
    };
    for (const auto& c : cases) {
        block_ = Block{};
        block_.link = 1;  // opens on another entry than most cases choose
        EXPECT_EQ(run({action("--page", "2"), c.event}), 1) << c.event.describe();
        EXPECT_EQ(block_.link, c.link) << c.event.describe();
        EXPECT_FALSE(manager_.takeFailure());
    }
}

TEST_F(DialogsTest, PageButtonsAreNamedByNumberOrId) {
    // The stored page 2 makes init open on page 2, where field 7 is hidden. "--page 60" names the
    // page-1 button by its ID and returns to page 1, so "--set 7=5" is then accepted.
    block_.page = 2;
    EXPECT_EQ(run({action("--page", "60"), action("--set", "7=5")}), 1);
    EXPECT_EQ(block_.page, 1);
    EXPECT_FLOAT_EQ(block_.outScale, 5.0f);
}

// Every failing action cancels the run with 2. The recorded failure starts with the action as
// written, then gives the reason. The last case shows that a state change made by a procedure
// (Link 1 disabling field 7) is honoured by later actions.
TEST_F(DialogsTest, ScriptErrorsNameTheActionAndCancelTheDialog) {
    struct Case {
        std::vector<Event> events;
        const char* message;
    };
    const Case cases[] = {
        {{action("--set", "99=1")}, "--set 99=1: the dialog has no item 99"},
        {{action("--set", "9=1")}, "--set 9=1: item 9 is disabled"},
        {{action("--set", "4=1")}, "--set 4=1: item 4 is hidden"},
        {{action("--choose", "55=1")}, "--choose 55=1: item 55 is hidden"},
        {{action("--page", "2"), action("--choose", "55=Link 9")},
         "--choose 55=Link 9: item 55 has no entry \"Link 9\" (entries: No link between in / "
         "out, Link 1, Link 2)"},
        {{action("--page", "2"), action("--choose", "55=3")},
         "--choose 55=3: entry index 3 is outside 0 to 2 of item 55"},
        {{action("--press", "Shuffle")}, "--press Shuffle: the dialog has no button \"Shuffle\""},
        {{action("--press", "7")}, "--press 7: item 7 is a number field, not a button"},
        {{action("--pick", "60=1,2")}, "--pick 60=1,2: item 60 is not a value picker"},
        {{action("--check", "7=1")}, "--check 7=1: item 7 is a number field, not a check box"},
        {{action("--page", "3")}, "--page 3: there is no page 3 (the dialog has 2 pages"},
        // Link 1 dims field 7.
        {{action("--page", "2"), action("--choose", "55=Link 1"), action("--page", "1"),
          action("--set", "7=3")},
         "--set 7=3: item 7 is disabled"},
    };
    for (const auto& c : cases) {
        block_ = Block{};
        EXPECT_EQ(run(c.events), 2) << c.message;
        const auto failure = manager_.takeFailure();
        ASSERT_TRUE(failure) << c.message;
        EXPECT_EQ(failure->rfind(c.message, 0), 0u) << *failure;
        // okNotify records 1 only when OK runs, so this proves the script stopped at the error
        // instead of finishing with OK.
        EXPECT_NE(block_.notified.back(), 1) << "OK was not pressed after the error";
    }
}

// throwIfFailed consumes the stored failure, so a second call finds nothing to throw.
TEST_F(DialogsTest, ThrowIfFailedTurnsTheFailureIntoAnException) {
    run({action("--set", "99=1")});
    EXPECT_THROW(manager_.throwIfFailed(), DialogScriptError);
    EXPECT_NO_THROW(manager_.throwIfFailed()) << "the failure was taken";
}

// These are rejected by the parser itself, before any dialog exists. Each message starts with the
// option and argument as given.
TEST(ScriptActions, MalformedActionsAreRejectedWithTheActionNamed) {
    struct Case {
        const char* option;
        const char* argument;
        const char* message;
    };
    const Case cases[] = {
        {"--set", "7=abc", "--set 7=abc: \"abc\" is not a number"},
        {"--set", "7=", "--set 7=: \"\" is not a number"},
        {"--set", "7", "--set 7: expected ID=VALUE"},
        {"--set", "x=1", "--set x=1: item ID \"x\" is not a whole number"},
        {"--set", "7=nan", "--set 7=nan: \"nan\" is not a number"},
        {"--check", "3=2", "--check 3=2: expected 0 or 1"},
        {"--pick", "70=1", "--pick 70=1: expected an artwork point H,V"},
        {"--page", "0", "--page 0: expected a page number"},
        {"--press", " ", "--press  : expected a button text or ID"},
        {"--frobnicate", "1", "--frobnicate: not a dialog action"},
    };
    for (const auto& c : cases) {
        try {
            parseScriptAction(c.option, c.argument);
            ADD_FAILURE() << c.option << ' ' << c.argument << " was accepted";
        } catch (const DialogScriptError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    // The pick argument accepts a sign, decimals and exponent notation: "2e2" parses as 200.
    const Event pick = parseScriptAction("--pick", "70=-1.5,2e2");
    EXPECT_EQ(pick.itemId, 70);
    EXPECT_DOUBLE_EQ(pick.h, -1.5);
    EXPECT_DOUBLE_EQ(pick.v, 200);
}

// ---- informational dialogs, nesting ----------------------------------------------------

TEST_F(DialogsTest, ErrorDialogAndAboutBoxPrintWithoutAScreen) {
    // Without a screen, the error dialog closes with OK and writes a single line to the error
    // stream, leaving the output stream empty.
    std::vector<std::string> record{"The selection is not valid for this filter.", "!sel"};
    EXPECT_EQ(sDialog->Modal(kSelf, "Error Dialog", kErrorTemplateId, 0, errorInit, &record), 1);
    EXPECT_EQ(err_.str(),
              "Plug-in Error: The selection is not valid for this filter. (code !sel)\n");
    EXPECT_EQ(out_.str(), "");
    err_.str("");
    // errorInit receives a null record here, so the About box prints its template texts unchanged:
    // title first, then the static items in order, on the output stream.
    EXPECT_EQ(sDialog->Modal(kSelf, "About Dialog", kAboutTemplateId, 0, errorInit, nullptr), 1);
    EXPECT_EQ(out_.str(),
              "Angulon Plug-in About\nFor compatible hosts.\nPlugin Name: Angulon Plugin\n"
              "Version: 1.0.0\n");
    EXPECT_EQ(err_.str(), "");
    // MessageAlert writes its text verbatim, with a newline, to the error stream.
    sBasic->MessageAlert("Suite Loading Error: 1, suite: AI Art Suite, version: 9!");
    EXPECT_EQ(err_.str(), "Suite Loading Error: 1, suite: AI Art Suite, version: 9!\n");
}

// An unknown template ID or an unknown plug-in makes Modal return 0 before init runs. Nothing is
// printed on either stream.
TEST_F(DialogsTest, AMissingTemplateReturnsZeroWithoutRunningInit) {
    EXPECT_EQ(sDialog->Modal(kSelf, "Error Dialog", 17000, 0, errorInit, nullptr), 0);
    EXPECT_EQ(sDialog->Modal(nullptr, "Error Dialog", kErrorTemplateId, 0, errorInit, nullptr), 0);
    EXPECT_EQ(gErrorInitRuns, 0);
    EXPECT_EQ(err_.str() + out_.str(), "");
}

// With no init and an empty template, the dialog has no text and no OK, so it is not printed as
// information. It runs as a scripted dialog, the empty script ends with OK, no item 1 exists, and
// the run is cancelled with 2.
TEST_F(DialogsTest, ADialogWithoutTextOrOkIsNotShownAsInformationAndFailsClearly) {
    manager_.setEventSource(std::make_shared<ScriptEventSource>());
    EXPECT_EQ(sDialog->Modal(kSelf, "Filter Dialog", kFrameTemplate, 0, nullptr, nullptr), 2);
    EXPECT_EQ(manager_.takeFailure(),
              "OK at the end of the dialog actions: the dialog has no item 1");
    EXPECT_EQ(out_.str(), "");
}

TEST_F(DialogsTest, ModalNestsInsideAnOpenDialog) {
    // Pressing "Alert" opens the nested error dialog, which prints, closes with 1 and consumes no
    // events. The outer dialog then receives "--set 7=3". Afterwards no dialog remains open.
    EXPECT_EQ(run({action("--press", "Alert"), action("--set", "7=3")}), 1);
    EXPECT_EQ(block_.nestedResult, 1);
    EXPECT_EQ(err_.str(),
              "Plug-in Error: The selection is not valid for this filter. (code !sel)\n");
    EXPECT_FLOAT_EQ(block_.outScale, 3.0f) << "the outer dialog went on after the nested one";
    EXPECT_TRUE(manager_.openDialogs().empty());
}

// The inner dialog is interactive rather than informational, yet takes no script events. It closes
// with OK and keeps its opening value of 10, while "--set 7=4" reaches the outer dialog after the
// inner one returns.
TEST_F(DialogsTest, ANestedInteractiveDialogTakesNoScriptEventsAndEndsWithOk) {
    static int sInnerResult;
    sInnerResult = -1;
    static Block sInnerBlock;
    sInnerBlock = Block{};
    manager_.setEventSource(std::make_shared<ScriptEventSource>(
        std::vector<Event>{action("--press", "Inner"), action("--set", "7=4")}));
    const int closed = sDialog->Modal(
        kSelf, "Outer", kFrameTemplate, 0,
        [](QvDialogRef d) -> QvErr {
            filterInit(d);
            QvADMRect r{0, 0, 10, 10};
            QvItemRef inner =
                sDialog->CreateItem(d, 53, kQvTextPushButtonType, &r, nullptr, nullptr);
            sItem->SetText(inner, "Inner");
            sItem->SetNotifyProc(inner, [](QvItemRef, QvNotifierRef) -> QvErr {
                sInnerResult =
                    sDialog->Modal(kSelf, "Inner", kFrameTemplate, 0, filterInit, &sInnerBlock);
                return kQvNoErr;
            });
            return kQvNoErr;
        },
        &block_);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sInnerResult, 1);
    EXPECT_FLOAT_EQ(sInnerBlock.outScale, 10.0f) << "the inner dialog took no event";
    EXPECT_FLOAT_EQ(block_.outScale, 4.0f);
}

// The custom source fails the first event of the nested dialog. That failure cancels the inner
// dialog (2) and then the outer one (2), so "--set 7=4" is never applied. The final run shows that
// the failure does not leak into the next dialog.
TEST_F(DialogsTest, AnErrorInANestedDialogCancelsTheOuterOneToo) {
    static int sInnerResult;
    sInnerResult = -1;
    static Block sInnerBlock;
    sInnerBlock = Block{};
    // The inner dialog is served by a source whose first event fails.
    struct Source : ScriptEventSource {
        using ScriptEventSource::ScriptEventSource;
        std::optional<Event> next(const Dialog& d) override {
            // Depth 1 is the dialog opened from inside the outer one. The outer dialog falls
            // through to the ordinary script.
            if (d.depth == 1) return parseScriptAction("--set", "99=1");
            return ScriptEventSource::next(d);
        }
    };
    manager_.setEventSource(std::make_shared<Source>(
        std::vector<Event>{action("--press", "Inner"), action("--set", "7=4")}));
    const int closed = sDialog->Modal(
        kSelf, "Outer", kFrameTemplate, 0,
        [](QvDialogRef d) -> QvErr {
            filterInit(d);
            QvADMRect r{0, 0, 10, 10};
            QvItemRef inner =
                sDialog->CreateItem(d, 53, kQvTextPushButtonType, &r, nullptr, nullptr);
            sItem->SetText(inner, "Inner");
            sItem->SetNotifyProc(inner, [](QvItemRef, QvNotifierRef) -> QvErr {
                sInnerResult =
                    sDialog->Modal(kSelf, "Inner", kFrameTemplate, 0, filterInit, &sInnerBlock);
                return kQvNoErr;
            });
            return kQvNoErr;
        },
        &block_);
    EXPECT_EQ(sInnerResult, 2);
    EXPECT_EQ(closed, 2);
    EXPECT_FLOAT_EQ(block_.outScale, 10.0f) << "no further event after the failure";
    EXPECT_EQ(manager_.takeFailure(), "--set 99=1: the dialog has no item 99");
    // The next dialog runs normally.
    block_ = Block{};
    EXPECT_EQ(run({}), 1);
}

// ---- describe --------------------------------------------------------------------------

TEST_F(DialogsTest, DescribeFindsPagesLabelsAndValuesAndLeavesWithCancel) {
    // Opening on link 2 lets the description mark entry 2 as selected.
    block_.link = 2;
    auto source = std::make_shared<DescribeSource>();
    manager_.setEventSource(source);
    // The describe source records a snapshot and then leaves with Cancel, so the result is 2 and
    // no failure is recorded.
    EXPECT_EQ(sDialog->Modal(kSelf, "Filter Dialog", kFrameTemplate, 0, filterInit, &block_), 2);
    ASSERT_TRUE(source->result());
    const DialogSnapshot& snap = *source->result();
    EXPECT_EQ(snap.title, "Angulon Plug-in");
    EXPECT_EQ(snap.width, 470);
    EXPECT_EQ(snap.height, 217);
    // Two pages are found because there are two page buttons, each with a label, that toggle
    // disjoint sets of items. Page 1 is reported as open because init opened it.
    ASSERT_EQ(snap.pages.size(), 2u);
    EXPECT_EQ(snap.openPage, 1);
    EXPECT_EQ(snap.pages[0].buttonId, 60);
    EXPECT_EQ(snap.pages[0].label, "Points");
    EXPECT_EQ(snap.pages[1].label, "Apply");
    EXPECT_EQ(snap.pages[0].items, (std::vector<int>{7, 9, 40, 70}));
    EXPECT_EQ(snap.pages[1].items, (std::vector<int>{4, 43, 55}));
    // Both page-1 and page-2 labels sit on the same row: each field gets its own page's.
    EXPECT_EQ(snap.item(7)->label, "Out direction (%)");
    EXPECT_EQ(snap.item(4)->label, "Apply pattern");
    EXPECT_EQ(snap.item(4)->page, 2);
    EXPECT_EQ(snap.item(7)->precision, 2);
    // Item 4 never had a precision set, so it is described with 0 decimals.
    EXPECT_EQ(snap.item(4)->precision, 0);
    EXPECT_EQ(snap.item(4)->max, 100);
    EXPECT_EQ(snap.item(55)->entries.at(2).selected, true);
    EXPECT_FALSE(snap.item(9)->enabled);

    std::ostringstream text;
    printDescription(snap, text);
    const std::string s = text.str();
    // The selected entry is marked with "*", and its text is printed raw with its leading space.
    // Number values and limits are printed at the field's precision.
    for (const char* line : {"Dialog \"Angulon Plug-in\", size 470 x 217\n",
                             "  page 1: button 60, label 63 \"Points\"; items 7 9 40 70\n",
                             "  page 2: button 61, label 64 \"Apply\"; items 4 43 55\n",
                             "  7  number field  label \"Out direction (%)\"  value 10.00  limits "
                             "-2000.00 to 2000.00  2 decimals  page 1\n",
                             "      * 2: \" Link 2\"\n"})
        EXPECT_NE(s.find(line), std::string::npos) << line << "\n---\n" << s;
    EXPECT_FALSE(manager_.takeFailure());
}

}  // namespace
