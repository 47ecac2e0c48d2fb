// The wedge dialog: five pages ("Slices", "Size", "Center", "Points", "Settings") behind
// five page buttons, and one set of per-set controls that shows the slice set chosen in
// the slice-set popup, described as tables for the shell's dialog.
#include "dialog_tables.h"

#include "filter.h"
#include "params.h"
#include "suites.h"

namespace {

// Shorthand for naming a WedgeryParams field in the tables; it is undefined before the namespace
// closes, so it stays local to this file.
#define F(member) WEDGERY_FIELD(member)

constexpr uint8_t kHidden = kQvItemCreateHidden;
// kSet marks items whose field is one of the per-set arrays. Such an item reads and writes the
// slot of the set chosen in popup 36, not a single value.
constexpr uint8_t kSet = kQvItemPerSet;
constexpr uint8_t kHiddenSet = kQvItemCreateHidden | kQvItemPerSet;

// Items in creation order: number fields, labels, popups, value pickers, check boxes, push
// buttons, page buttons and their labels. Items of pages 2 to 5 are created hidden.
// clang-format off
const QvItemSpec kItems[] = {
    {.id = 4, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kSet, .page = 1, .rect = {180, 150, 240, 170}, .field = F(approach), .min = -4000, .max = 4000},
    {.id = 17, .kind = kQvItemFloat, .proc = kQvProcZoom, .rect = {450, 190, 510, 210}, .field = F(viewZoom), .min = 1, .max = 500},
    {.id = 13, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 2, .rect = {180, 70, 240, 90}, .field = F(sliceRotate), .min = -1000, .max = 1000},
    {.id = 14, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 2, .rect = {180, 92, 240, 112}, .field = F(scaleH), .min = -1000, .max = 1000},
    {.id = 15, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 2, .rect = {250, 92, 310, 112}, .field = F(scaleV), .min = -1000, .max = 1000},
    {.id = 11, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 2, .rect = {180, 114, 240, 134}, .field = F(shiftH), .min = -5000, .max = 5000},
    {.id = 12, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 2, .rect = {250, 114, 310, 134}, .field = F(shiftV), .min = -5000, .max = 5000},
    {.id = 21, .kind = kQvItemInt, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {180, 140, 240, 160}, .field = F(repeats), .min = 1, .max = 10},
    {.id = 7, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 3, .rect = {180, 70, 240, 90}, .field = F(userCenterH), .min = -5000, .max = 5000},
    {.id = 8, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 3, .rect = {280, 70, 340, 90}, .field = F(userCenterV), .min = -5000, .max = 5000},
    {.id = 9, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 3, .rect = {180, 100, 240, 120}, .field = F(variantH), .min = -5000, .max = 5000},
    {.id = 10, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 3, .rect = {280, 100, 340, 120}, .field = F(variantV), .min = -5000, .max = 5000},
    {.id = 5, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 4, .rect = {180, 70, 240, 90}, .field = F(dividePoint), .min = -300, .max = 300},
    {.id = 16, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 4, .rect = {180, 92, 240, 112}, .field = F(thresholdGap), .min = 0, .max = 1000},
    {.id = 18, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 4, .rect = {180, 114, 240, 134}, .field = F(randomCreate), .min = 0, .max = 100},
    {.id = 19, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 4, .rect = {180, 136, 240, 156}, .field = F(handleOffsetIn), .min = -100, .max = 100},
    {.id = 20, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 4, .rect = {280, 136, 340, 156}, .field = F(handleOffsetOut), .min = -100, .max = 100},
    {.id = 6, .kind = kQvItemInt, .proc = kQvProcCommon, .flags = kHidden, .page = 4, .rect = {180, 158, 240, 178}, .field = F(pointStep), .min = 1, .max = 20},

    {.id = 70, .kind = kQvItemLabel, .page = 1, .text = "Approach center (%)", .rect = {10, 150, 178, 170}},
    {.id = 71, .kind = kQvItemLabel, .flags = kHidden, .page = 2, .text = "Slice rotate (o)", .rect = {10, 70, 178, 90}},
    {.id = 72, .kind = kQvItemLabel, .flags = kHidden, .page = 2, .text = "Scale (%)", .rect = {10, 92, 178, 112}},
    {.id = 78, .kind = kQvItemLabel, .flags = kHidden, .page = 2, .text = "Repeats", .rect = {10, 140, 178, 160}},
    {.id = 74, .kind = kQvItemLabel, .flags = kHidden, .page = 4, .text = "Dividepoint (%)", .rect = {10, 70, 178, 90}},
    {.id = 75, .kind = kQvItemLabel, .flags = kHidden, .page = 4, .text = "Threshold gap (/10p)", .rect = {10, 92, 178, 112}},
    {.id = 76, .kind = kQvItemLabel, .flags = kHidden, .page = 4, .text = "Random create(%)", .rect = {10, 114, 178, 134}},
    {.id = 77, .kind = kQvItemLabel, .flags = kHidden, .page = 4, .text = "Direction (p)", .rect = {10, 136, 178, 156}},

    {.id = 30, .kind = kQvItemPopup, .proc = kQvProcPreset, .rect = {430, 155, 510, 175}, .field = F(settingsChoice)},
    {.id = 36, .kind = kQvItemPopup, .proc = kQvProcCustom, .page = 1, .rect = {10, 70, 200, 90}, .field = F(currentSet), .notify = wedgerySetNotify},
    {.id = 34, .kind = kQvItemPopup, .proc = kQvProcCommon, .flags = kSet, .page = 1, .rect = {10, 110, 200, 130}, .field = F(sliceMode)},
    {.id = 31, .kind = kQvItemPopup, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 2, .rect = {10, 114, 170, 134}, .field = F(shiftMode)},
    {.id = 32, .kind = kQvItemPopup, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 3, .rect = {10, 70, 170, 90}, .field = F(centerMode)},
    {.id = 33, .kind = kQvItemPopup, .proc = kQvProcCommon, .flags = kHiddenSet, .page = 3, .rect = {10, 100, 170, 120}, .field = F(centerVariantMode)},
    {.id = 35, .kind = kQvItemPopup, .proc = kQvProcCommon, .flags = kHidden, .page = 4, .rect = {10, 160, 178, 180}, .field = F(pointsMode)},

    {.id = 100, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {250, 150, 270, 170}, .target = 4, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = 0.5f}},
    {.id = 101, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 2, .rect = {250, 70, 270, 90}, .target = 13, .pick = {.kind = kQvPickViewAngle}},
    {.id = 102, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 3, .rect = {250, 100, 270, 120}, .target = 9, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = 0.5f}},
    {.id = 103, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 3, .rect = {350, 100, 370, 120}, .target = 10, .pick = {.kind = kQvPickLinear, .axis = kQvPickV, .scale = 0.5f}},
    {.id = 104, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 4, .rect = {250, 70, 270, 90}, .target = 5, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = 0.2f}},
    {.id = 105, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 4, .rect = {250, 114, 270, 134}, .target = 18, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = 0.2f}},
    {.id = 106, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 4, .rect = {250, 136, 270, 156}, .target = 19, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = 0.2f}},
    {.id = 107, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 4, .rect = {350, 136, 370, 156}, .target = 20, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = 0.2f}},
    {.id = 108, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 4, .rect = {250, 158, 270, 178}, .target = 6, .pick = {.kind = kQvPickTrunc, .axis = kQvPickH, .scale = 0.06666667f}},

    {.id = 3, .kind = kQvItemCheck, .proc = kQvProcCommon, .text = "Preview", .rect = {430, 130, 510, 144}, .field = F(preview)},
    {.id = 48, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Delete original [after OK]", .rect = {10, 70, 200, 84}, .field = F(deleteOriginal)},
    {.id = 49, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Fill [R]", .rect = {10, 87, 200, 101}, .field = F(fillRandom)},
    {.id = 47, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Swatches [R]", .rect = {10, 104, 200, 118}, .field = F(swatchesRandom)},
    {.id = 45, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Opacity [R]", .rect = {10, 121, 200, 135}, .field = F(opacityRandom)},
    {.id = 46, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Warp [R]", .rect = {10, 138, 200, 152}, .field = F(warpRandom)},

    {.id = 1, .kind = kQvItemButton, .proc = kQvProcOK, .text = "OK", .rect = {430, 10, 510, 30}},
    {.id = 2, .kind = kQvItemButton, .text = "Cancel", .rect = {430, 40, 510, 60}},
    {.id = 60, .kind = kQvItemButton, .proc = kQvProcCommon, .text = "Shuffle", .rect = {430, 70, 510, 90}},
    {.id = 61, .kind = kQvItemButton, .proc = kQvProcTumble, .text = "Tumble", .rect = {430, 100, 510, 120}},

    {.id = 90, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {10, 5, 60, 35}},
    {.id = 91, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {80, 5, 130, 35}},
    {.id = 92, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {150, 5, 200, 35}},
    {.id = 93, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {220, 5, 270, 35}},
    {.id = 94, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {290, 5, 340, 35}},
    {.id = 95, .kind = kQvItemLabel, .text = "Slices", .rect = {12, 40, 79, 55}},
    {.id = 96, .kind = kQvItemLabel, .text = "Size", .rect = {84, 40, 149, 55}},
    {.id = 97, .kind = kQvItemLabel, .text = "Center", .rect = {152, 40, 219, 55}},
    {.id = 98, .kind = kQvItemLabel, .text = "Points", .rect = {222, 40, 289, 55}},
    {.id = 99, .kind = kQvItemLabel, .text = "Settings", .rect = {291, 40, 360, 55}},
};
// clang-format on

// Filled in this order: settings, slice sets, slice modes, centres, centre variants,
// shifts, points.
const QvPopupSpec kPopups[] = {
    {.item = 30, .entries = qvRows(kWedgerySettingsNames)},
    {.item = 36, .entries = qvRows(kWedgerySetNames)},
    {.item = 34, .entries = qvRows(kWedgerySliceModeNames)},
    {.item = 32, .entries = qvRows(kWedgeryCenterNames)},
    {.item = 33, .entries = qvRows(kWedgeryVariantNames)},
    {.item = 31, .entries = qvRows(kWedgeryShiftNames)},
    {.item = 35, .entries = qvRows(kWedgeryPointsNames)},
};

// What the common notifier reads back, in order (and a programmatic change writes back):
// "Preview", the slice set (which the per-set items after it follow), the set's four mode
// popups, the points popup, the per-set number fields, the check boxes of page 5, the
// threshold, the step and the repeats.
const int32_t kReadBack[] = {3,  36, 34, 32, 33, 31, 35, 4,  5,  7,  8,  9,  10, 11, 12,
                             13, 14, 15, 18, 19, 20, 48, 49, 47, 45, 46, 16, 6,  21};

// The per-set controls the slice-set handler shows.
const int32_t kPerSetItems[] = {4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20, 34, 32, 33, 31};

// Each page's button, the label under it (item 95's bold font shows page 1 is current), and its
// lead item, which is that page's first item in kItems.
const QvPageSpec kPages[] = {
    {.button = 90, .label = 95, .lead = 4},   // "Slices"
    {.button = 91, .label = 96, .lead = 13},  // "Size"
    {.button = 92, .label = 97, .lead = 7},   // "Center"
    {.button = 93, .label = 98, .lead = 5},   // "Points"
    {.button = 94, .label = 99, .lead = 48},  // "Settings"
};

// Indexed by currentSet, one label per slice set; showSet writes it over item 70's table text.
const char* const kApproachLabels[kWedgerySetCount] = {
    "Approach [Slices 1]", "Approach [Slices 2]",  "Approach [Slices 3]",  "Approach [Slices 4]",
    "Approach [Slices 5]", "Approach [Slices 6]",  "Approach [Slices 7]",  "Approach [Slices 8]",
    "Approach [Slices 9]", "Approach [Slices 10]", "Approach [Slices 11]", "Approach [Slices 12]",
};

// Shows slice set `currentSet`: the approach label and every per-set control.
void showSet(QvDialogRef dialog, const void* block) {
    // The label is changed only for a set inside 0 to 11. An out-of-range set keeps the old label,
    // but the per-set items below are still written.
    const int32_t set = static_cast<const WedgeryParams*>(block)->currentSet;
    if (set >= 0 && set < kWedgerySetCount) {
        if (QvItemRef label = sADMDialog->GetItem(dialog, 70))
            sADMItem->SetText(label, kApproachLabels[set]);
    }
    // Writes every per-set control from the block, so each control shows its slot for the current
    // set.
    for (int32_t id : kPerSetItems) dialogWriteItem(dialog, block, id);
}

// Init, after the popups are filled: the slice-set popup is notified, so that its handler
// shows the set before the dialog does.
void notifySetPopup(QvDialogRef dialog, void*) {
    // A user-change notify runs wedgerySetNotify, which reads the popup's active entry into
    // currentSet and shows that set. The four per-set popups' entries are selected this way while
    // the dialog opens.
    if (QvItemRef popup = sADMDialog->GetItem(dialog, 36))
        sADMItem->SendNotify(popup, kQvUserChangedNotifier);
}

// After a settings entry or Tumble the write-back has shown every value; the approach
// label follows the shown set.
void relabel(QvDialogRef dialog, void* block) {
    // Runs after the write-back, so after a settings entry or Tumble that resets currentSet to 0,
    // the label reads "Approach [Slices 1]" again.
    showSet(dialog, block);
}

#undef F

}  // namespace

// The user-centre fields 7 and 8 are enabled only when the current set's centre mode is 1; any
// other mode disables them. A set outside 0 to 11 is read as set 0. For example, set 3 with
// centerMode[2] = 1 enables both fields. The changed item's id is ignored.
void wedgeryDim(QvDialogRef dialog, const void* block, int32_t /*changed*/) {
    const WedgeryParams* p = static_cast<const WedgeryParams*>(block);
    int32_t set = p->currentSet;
    if (set < 0 || set >= kWedgerySetCount) set = 0;
    const QvBool8 enable = p->centerMode[set] == 1 ? 1 : 0;
    dialogEnableItem(dialog, 7, enable);
    dialogEnableItem(dialog, 8, enable);
}

QvErr QV_API wedgerySetNotify(QvItemRef item, QvNotifierRef) {
    // Without all four dialog suites it returns before touching the block.
    if (!sADMItem || !sADMDialog || !sADMList || !sADMEntry) return kQvSuiteNotFoundErr;
    QvDialogRef dialog = sADMItem->GetDialog(item);
    void* block = dialog ? sADMDialog->GetUserData(dialog) : nullptr;
    // The block is the dialog's user data; without it there is nothing to show.
    if (!block) return kQvBadParameterErr;
    QvListRef list = sADMItem->GetList(item);
    QvEntryRef entry = list ? sADMList->GetActiveEntry(list) : nullptr;
    // The entry's ID becomes the set index; slice-set entries have IDs 0 to 11. With no active
    // entry, currentSet is kept and that set is shown again.
    if (entry) static_cast<WedgeryParams*>(block)->currentSet = sADMEntry->GetID(entry);
    // Only shows the set; choosing a set makes no preview and does not run the dim rule.
    showSet(dialog, block);
    return kQvNoErr;
}

// The whole dialog for the shell. The items, popups, read-back order and pages come from the
// tables above. `sets` ties currentSet and its popup 36 to the per-set items. The hooks cover
// dimming, notifying the set popup after the popups are filled, relabelling after a write-back,
// and the settings entries and Tumble. saveBoundsOnChange is 0, while OK still saves the
// placement.
const QvDialogSpec kWedgeryDialog = {
    .width = 520,
    .height = 220,
    .items = qvRows(kItems),
    .popups = qvRows(kPopups),
    .readBack = qvRows(kReadBack),
    .pages = qvRows(kPages),
    .saveBoundsOnChange = 0,
    .sets = {.field = WEDGERY_FIELD(currentSet), .count = kWedgerySetCount, .popup = 36},
    .dim = wedgeryDim,
    .afterPopups = notifySetPopup,
    .afterWriteBack = relabel,
    .applyPreset = wedgeryApplySettings,
    .tumble = wedgeryTumble,
};
