// The path cutting dialog: five pages ("Split", "Apply", "Size", "Factors", "Settings")
// of fields behind five page buttons, described as tables for the shell's dialog.
#include "dialog_tables.h"

#include "filter.h"
#include "params.h"

namespace {

// F keeps each table row short by wrapping FISSURA_FIELD, which binds an item to a member of
// FissuraParams. It is undefined again after kPages, so it is visible only to the tables in this
// namespace.
#define F(member) FISSURA_FIELD(member)

// In kItems every item with a page of 2 to 5 carries this flag, and no item of page 1 does. Items
// with no page (zoom, Preview, the settings popup, the push buttons, the page buttons and their
// labels) carry no page and no flag. A new item on a later page needs the flag too, or it appears
// at creation on top of page 1, whose rects it shares.
constexpr uint8_t kHidden = kQvItemCreateHidden;

// Items in creation order: number fields, labels, check boxes, popups, value pickers, push
// buttons, page buttons and their labels. Items of pages 2 to 5 are created hidden.
// clang-format off
const QvItemSpec kItems[] = {
    {.id = 4, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {180, 70, 240, 90}, .field = F(shiftH1), .min = -300, .max = 300},
    {.id = 5, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {280, 70, 340, 90}, .field = F(shiftV1), .min = -300, .max = 300},
    {.id = 6, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {180, 92, 240, 112}, .field = F(shiftH2), .min = -300, .max = 300},
    {.id = 7, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {280, 92, 340, 112}, .field = F(shiftV2), .min = -300, .max = 300},
    {.id = 13, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {180, 114, 240, 134}, .field = F(direction), .min = -500, .max = 500},
    {.id = 11, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {180, 136, 240, 156}, .field = F(radial), .min = -500, .max = 500},
    {.id = 20, .kind = kQvItemFloat, .proc = kQvProcZoom, .rect = {420, 220, 480, 240}, .field = F(viewZoom), .min = 1, .max = 500},
    {.id = 16, .kind = kQvItemInt, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {180, 70, 240, 90}, .field = F(generations), .min = 1, .max = 30},
    {.id = 14, .kind = kQvItemInt, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {180, 92, 240, 112}, .field = F(patternSkip), .min = 0, .max = 40},
    {.id = 15, .kind = kQvItemInt, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {280, 92, 340, 112}, .field = F(patternRun), .min = 1, .max = 40},
    {.id = 12, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {180, 114, 240, 134}, .field = F(widthRandom), .min = -200, .max = 200},
    {.id = 24, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {180, 136, 240, 156}, .field = F(randomCreate), .min = 0, .max = 100},
    {.id = 8, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .rect = {180, 70, 240, 90}, .field = F(resizeH), .min = -1000, .max = 1000},
    {.id = 9, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .rect = {280, 70, 340, 90}, .field = F(resizeV), .min = -1000, .max = 1000},
    {.id = 10, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .rect = {180, 92, 240, 112}, .field = F(rotate), .min = -1000, .max = 1000},
    {.id = 17, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 4, .rect = {180, 70, 240, 90}, .field = F(shiftFactor), .min = -1000, .max = 1000},
    {.id = 18, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 4, .rect = {180, 92, 240, 112}, .field = F(widthFactor), .min = -1000, .max = 1000},
    {.id = 19, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 4, .rect = {180, 114, 240, 134}, .field = F(radialFactor), .min = -1000, .max = 1000},
    {.id = 22, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 4, .rect = {180, 136, 240, 156}, .field = F(resizeFactor), .min = -1000, .max = 1000},
    {.id = 21, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 4, .rect = {180, 158, 240, 178}, .field = F(rotateFactor), .min = -1000, .max = 1000},
    {.id = 23, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 4, .rect = {180, 180, 240, 200}, .field = F(directionFactor), .min = -1000, .max = 1000},
    {.id = 25, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 4, .rect = {180, 202, 240, 220}, .field = F(rotatePerElement), .min = -1000, .max = 1000},

    {.id = 80, .kind = kQvItemLabel, .page = 1, .text = "Shift (p)", .rect = {10, 80, 178, 100}},
    {.id = 81, .kind = kQvItemLabel, .page = 1, .text = "Direction (p)", .rect = {10, 114, 178, 134}},
    {.id = 82, .kind = kQvItemLabel, .page = 1, .text = "Radial (p)", .rect = {10, 136, 178, 156}},
    {.id = 83, .kind = kQvItemLabel, .flags = kHidden, .page = 2, .text = "Splits generated", .rect = {10, 70, 178, 90}},
    {.id = 84, .kind = kQvItemLabel, .flags = kHidden, .page = 2, .text = "Apply pattern", .rect = {10, 92, 178, 112}},
    {.id = 85, .kind = kQvItemLabel, .flags = kHidden, .page = 2, .text = "Width [R]", .rect = {10, 114, 178, 134}},
    {.id = 94, .kind = kQvItemLabel, .flags = kHidden, .page = 2, .text = "Random Create (%)", .rect = {10, 136, 178, 156}},
    {.id = 86, .kind = kQvItemLabel, .flags = kHidden, .page = 3, .text = "Resize (%)", .rect = {10, 70, 178, 90}},
    {.id = 87, .kind = kQvItemLabel, .flags = kHidden, .page = 3, .text = "Rotate (o)", .rect = {10, 92, 178, 112}},
    {.id = 88, .kind = kQvItemLabel, .flags = kHidden, .page = 4, .text = "Shift factor (%)", .rect = {10, 70, 178, 90}},
    {.id = 89, .kind = kQvItemLabel, .flags = kHidden, .page = 4, .text = "Width factor (%)", .rect = {10, 92, 178, 112}},
    {.id = 90, .kind = kQvItemLabel, .flags = kHidden, .page = 4, .text = "Radial factor (%)", .rect = {10, 114, 178, 134}},
    {.id = 92, .kind = kQvItemLabel, .flags = kHidden, .page = 4, .text = "Resize factor (%)", .rect = {10, 136, 178, 156}},
    {.id = 91, .kind = kQvItemLabel, .flags = kHidden, .page = 4, .text = "Rotate factor (%)", .rect = {10, 158, 178, 178}},
    {.id = 93, .kind = kQvItemLabel, .flags = kHidden, .page = 4, .text = "Direction factor (%)", .rect = {10, 180, 178, 200}},
    {.id = 95, .kind = kQvItemLabel, .flags = kHidden, .page = 4, .text = "Rotate / element (%)", .rect = {10, 202, 178, 220}},

    {.id = 3, .kind = kQvItemCheck, .proc = kQvProcCommon, .text = "Preview", .rect = {400, 130, 480, 144}, .field = F(preview)},
    {.id = 43, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Opacity [R]", .rect = {10, 70, 180, 84}, .field = F(opacityRandom)},
    {.id = 44, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Blend mode [R]", .rect = {10, 87, 180, 101}, .field = F(blendRandom)},
    {.id = 35, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "No fill for split", .rect = {10, 104, 180, 118}, .field = F(noFill)},
    {.id = 39, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Stroke [R]", .rect = {10, 121, 180, 135}, .field = F(strokeRandom)},
    {.id = 40, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Resize [R]", .rect = {10, 138, 180, 152}, .field = F(resizeRandom)},
    {.id = 41, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Rotate [R]", .rect = {10, 155, 180, 169}, .field = F(rotateRandom)},
    {.id = 42, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Radial [R]", .rect = {10, 172, 180, 186}, .field = F(radialRandom)},
    {.id = 36, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Delete [after OK]", .rect = {10, 189, 180, 203}, .field = F(deleteOriginal)},
    {.id = 37, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Place split above", .rect = {10, 206, 180, 220}, .field = F(placeAbove)},
    {.id = 38, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Close split paths", .rect = {181, 70, 399, 84}, .field = F(closePaths)},
    {.id = 45, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Warp [R]", .rect = {181, 87, 399, 101}, .field = F(warpRandom)},
    {.id = 46, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Shift [R]", .rect = {181, 104, 399, 118}, .field = F(shiftRandom)},
    {.id = 47, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Direction [R]", .rect = {181, 121, 399, 135}, .field = F(directionRandom)},
    {.id = 48, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 5, .text = "Link shift", .rect = {181, 138, 399, 152}, .field = F(linkShift)},

    {.id = 60, .kind = kQvItemPopup, .proc = kQvProcPreset, .rect = {400, 155, 480, 175}, .field = F(settingsChoice)},
    {.id = 61, .kind = kQvItemPopup, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .rect = {10, 155, 240, 175}, .field = F(alignmentMode)},
    {.id = 62, .kind = kQvItemPopup, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {10, 165, 240, 185}, .field = F(cutPointMode)},

    {.id = 120, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {250, 70, 270, 90}, .target = 4, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = 0.2f, .offset = -30}},
    {.id = 121, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {350, 70, 370, 90}, .target = 5, .pick = {.kind = kQvPickLinear, .axis = kQvPickV, .scale = 0.2f, .offset = -30}},
    {.id = 131, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {250, 92, 270, 112}, .target = 6, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = 0.2f, .offset = -30}},
    {.id = 132, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {350, 92, 370, 112}, .target = 7, .pick = {.kind = kQvPickLinear, .axis = kQvPickV, .scale = 0.2f, .offset = -30}},
    {.id = 122, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {250, 114, 270, 134}, .target = 13, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = 0.2f, .offset = -50}},
    {.id = 123, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {250, 136, 270, 156}, .target = 11, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = 0.2f, .offset = -50}},
    {.id = 124, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 2, .rect = {250, 70, 270, 90}, .target = 16, .pick = {.kind = kQvPickTruncNeg, .scale = -0.05f, .offset = 1}},
    {.id = 125, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 2, .rect = {250, 92, 270, 112}, .target = 14, .pick = {.kind = kQvPickTrunc, .scale = 0.05f}},
    {.id = 126, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 2, .rect = {350, 92, 370, 112}, .target = 15, .pick = {.kind = kQvPickTruncNeg, .scale = -0.05f, .offset = 1}},
    {.id = 127, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 2, .rect = {250, 114, 270, 134}, .target = 12, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = 0.1f, .offset = -10}},
    {.id = 128, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 3, .rect = {250, 70, 270, 90}, .target = 8, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = 0.1f}},
    {.id = 129, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 3, .rect = {350, 70, 370, 90}, .target = 9, .pick = {.kind = kQvPickLinear, .axis = kQvPickV, .scale = 0.1f}},
    {.id = 130, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 3, .rect = {250, 92, 270, 112}, .target = 10, .pick = {.kind = kQvPickViewAngle}},

    {.id = 1, .kind = kQvItemButton, .proc = kQvProcOK, .text = "OK", .rect = {400, 10, 480, 30}},
    {.id = 2, .kind = kQvItemButton, .text = "Cancel", .rect = {400, 40, 480, 60}},
    {.id = 70, .kind = kQvItemButton, .proc = kQvProcCommon, .text = "Shuffle", .rect = {400, 70, 480, 90}},
    {.id = 71, .kind = kQvItemButton, .proc = kQvProcTumble, .text = "Tumble", .rect = {400, 100, 480, 120}},

    {.id = 100, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {10, 5, 60, 35}},
    {.id = 101, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {80, 5, 130, 35}},
    {.id = 102, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {150, 5, 200, 35}},
    {.id = 103, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {220, 5, 270, 35}},
    {.id = 104, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {290, 5, 340, 35}},
    {.id = 105, .kind = kQvItemLabel, .text = "Split", .rect = {11, 40, 79, 55}},
    {.id = 106, .kind = kQvItemLabel, .text = "Apply", .rect = {82, 40, 149, 55}},
    {.id = 107, .kind = kQvItemLabel, .text = "Size", .rect = {156, 40, 219, 55}},
    {.id = 108, .kind = kQvItemLabel, .text = "Factors", .rect = {221, 40, 289, 55}},
    {.id = 109, .kind = kQvItemLabel, .text = "Settings", .rect = {290, 40, 350, 55}},
};
// clang-format on

// Filled in this order: alignment, cut point, settings.
const QvPopupSpec kPopups[] = {
    {.item = 61, .entries = qvRows(kFissuraAlignmentNames)},
    {.item = 62, .entries = qvRows(kFissuraCutPointNames)},
    {.item = 60, .entries = qvRows(kFissuraSettingsNames)},
};

// What the common notifier reads back, in order (and a programmatic change writes back):
// the two mode popups, "Preview", the number fields but the zoom, the check boxes of page 5.
const int32_t kReadBack[] = {61, 62, 3,  4,  5,  6,  7,  13, 11, 16, 14, 15, 12,
                             24, 8,  9,  10, 17, 18, 19, 22, 21, 23, 25, 43, 44,
                             35, 39, 40, 41, 42, 36, 37, 38, 45, 46, 47, 48};

// The rows run in the order of the page labels "Split" to "Settings", and each lead is an item of
// the page with that number in kItems. Lead 4 is the first shift field of page 1, 16 is "Splits
// generated" on page 2, 8 is "Resize" on page 3, 17 is "Shift factor" on page 4, and 37 is "Place
// split above" on page 5. Changing a page's items may require changing its lead, so the lead stays
// on that page.
const QvPageSpec kPages[] = {
    {.button = 100, .label = 105, .lead = 4},   // "Split"
    {.button = 101, .label = 106, .lead = 16},  // "Apply"
    {.button = 102, .label = 107, .lead = 8},   // "Size"
    {.button = 103, .label = 108, .lead = 17},  // "Factors"
    {.button = 104, .label = 109, .lead = 37},  // "Settings"
};

#undef F

}  // namespace

// Hooked in as the dialog's dim callback. It ignores which item changed and sets all three
// dependent fields from linkShift on every call, so the result depends only on the block's current
// state and not on the order of changes. Items 5, 6 and 7 are the first vertical shift and the
// second shift pair, so with the link on only item 4 (the first horizontal shift) stays editable.
void fissuraDim(QvDialogRef dialog, const void* block, int32_t /*changed*/) {
    // The caller must pass a FissuraParams block. The cast is not checked, and a block of any
    // other layout would be read at the wrong offsets.
    const FissuraParams* p = static_cast<const FissuraParams*>(block);
    // Only exactly 1 disables. For example, linkShift 1 gives enable 0, while 0 or any other value
    // such as 2 gives enable 1.
    const QvBool8 enable = p->linkShift == 1 ? 0 : 1;
    // Item 4 is never passed to dialogEnableItem here, so it keeps whatever state it was created
    // with, whichever way linkShift is set.
    dialogEnableItem(dialog, 6, enable);
    dialogEnableItem(dialog, 7, enable);
    dialogEnableItem(dialog, 5, enable);
}

// Every item rect fits inside 490 by 250: the largest right edge is 480 (the push buttons and zoom
// field) and the largest bottom is 240 (the zoom field). The tables are handed over through
// qvRows, so adding or removing a row needs no separate count. The only item with proc
// kQvProcTumble is the "Tumble" button, and the only one with kQvProcPreset is the settings popup
// 60.
const QvDialogSpec kFissuraDialog = {
    .width = 490,
    .height = 250,
    .items = qvRows(kItems),
    .popups = qvRows(kPopups),
    .readBack = qvRows(kReadBack),
    .pages = qvRows(kPages),
    .saveBoundsOnChange = 1,
    .dim = fissuraDim,
    .applyPreset = fissuraApplySettings,
    .tumble = fissuraTumble,
};
