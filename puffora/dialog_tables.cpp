// The radial distortion dialog: four pages ("Bloat", "Center", "Repeats", "Settings") of
// fields behind four page buttons, described as tables for the shell's dialog.
#include "dialog_tables.h"

#include "filter.h"
#include "params.h"

namespace {

// A one-letter shorthand for PUFFORA_FIELD(member), used by every field-bound item; it is
// undefined again after the tables.
#define F(member) PUFFORA_FIELD(member)

// Only the items of pages 2 and 3 carry this flag. Items of pages 1 and 4, and the items with no
// page (buttons, page pictures, Preview, zoom, preset popup), are created visible.
constexpr uint8_t kHidden = kQvItemCreateHidden;

// One third in single precision, as the interpolation pickers use it.
constexpr QvReal kThird = 0.3333333f;

// Items in creation order. Items of pages 2 and 3 are created hidden; the page refresh at
// the end of the init sets every paged item's visibility.
// clang-format off
const QvItemSpec kItems[] = {
    {.id = 4, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {180, 130, 240, 150}, .field = F(radius), .min = -1000, .max = 1000},
    {.id = 5, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {180, 152, 240, 172}, .field = F(factor), .min = -1000, .max = 1000},
    {.id = 6, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {180, 174, 240, 194}, .field = F(jitter), .min = -200, .max = 200},
    {.id = 15, .kind = kQvItemFloat, .proc = kQvProcZoom, .rect = {330, 210, 390, 230}, .field = F(viewZoom), .min = 1, .max = 500},
    {.id = 7, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {180, 85, 240, 105}, .field = F(userCenterH), .min = -5000, .max = 5000},
    {.id = 8, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {180, 107, 240, 127}, .field = F(userCenterV), .min = -5000, .max = 5000},
    {.id = 11, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {180, 129, 240, 149}, .field = F(interpolateAnchors), .min = -1000, .max = 1000},
    {.id = 12, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {180, 151, 240, 171}, .field = F(interpolateHandles), .min = -1000, .max = 1000},
    {.id = 9, .kind = kQvItemInt, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .rect = {180, 70, 240, 90}, .field = F(repeatCount), .min = 0, .max = 300},
    {.id = 10, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .rect = {180, 92, 240, 112}, .field = F(repeatScaling), .min = -1000, .max = 1000},
    {.id = 13, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .rect = {180, 114, 240, 134}, .field = F(overlayWidth), .min = 0, .max = 100},
    {.id = 14, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .rect = {180, 136, 240, 156}, .field = F(sketchWidth), .min = 0, .max = 200},
    {.id = 70, .kind = kQvItemLabel, .page = 1, .text = "Radius (p)", .rect = {10, 130, 178, 150}},
    {.id = 71, .kind = kQvItemLabel, .page = 1, .text = "Factor", .rect = {10, 152, 178, 172}},
    {.id = 72, .kind = kQvItemLabel, .page = 1, .text = "Jitter (p)", .rect = {10, 174, 178, 194}},
    {.id = 76, .kind = kQvItemLabel, .flags = kHidden, .page = 2, .text = "Interpolate / original", .rect = {10, 139, 178, 159}},
    {.id = 74, .kind = kQvItemLabel, .flags = kHidden, .page = 3, .text = "Repeat applies", .rect = {10, 70, 178, 90}},
    {.id = 75, .kind = kQvItemLabel, .flags = kHidden, .page = 3, .text = "Repeats scaling", .rect = {10, 92, 178, 112}},
    {.id = 77, .kind = kQvItemLabel, .flags = kHidden, .page = 3, .text = "Width / overlay (/10p)", .rect = {10, 114, 178, 134}},
    {.id = 78, .kind = kQvItemLabel, .flags = kHidden, .page = 3, .text = "Width sketch (p)", .rect = {10, 136, 178, 156}},
    {.id = 90, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {250, 130, 270, 150}, .target = 4, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .offset = -100}},
    {.id = 91, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {250, 152, 270, 172}, .target = 5, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .offset = -100}},
    {.id = 92, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {250, 174, 270, 194}, .target = 6, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = 0.2f}},
    {.id = 93, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 2, .rect = {250, 129, 270, 149}, .target = 11, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = kThird, .offset = -100}},
    {.id = 94, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 2, .rect = {250, 151, 270, 171}, .target = 12, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .scale = kThird, .offset = -100}},
    {.id = 3, .kind = kQvItemCheck, .proc = kQvProcCommon, .text = "Preview", .rect = {310, 130, 390, 144}, .field = F(preview)},
    {.id = 20, .kind = kQvItemCheck, .proc = kQvProcCommon, .page = 4, .text = "Fixed direction points", .rect = {10, 70, 300, 84}, .field = F(fixedDirectionPoints)},
    {.id = 24, .kind = kQvItemCheck, .proc = kQvProcCommon, .page = 4, .text = "Direction points follow center", .rect = {10, 87, 300, 101}, .field = F(directionPointsFollowCenter)},
    {.id = 21, .kind = kQvItemCheck, .proc = kQvProcCommon, .page = 4, .text = "Warp [R]", .rect = {10, 104, 300, 118}, .field = F(warpRandom)},
    {.id = 22, .kind = kQvItemCheck, .proc = kQvProcCommon, .page = 4, .text = "Settings per path [R]", .rect = {10, 121, 300, 135}, .field = F(settingsPerPathRandom)},
    {.id = 23, .kind = kQvItemCheck, .proc = kQvProcCommon, .page = 4, .text = "Points [R]", .rect = {10, 138, 300, 152}, .field = F(pointsRandom)},
    {.id = 25, .kind = kQvItemCheck, .proc = kQvProcCommon, .page = 4, .text = "Reverse", .rect = {10, 155, 300, 169}, .field = F(reverse)},
    {.id = 26, .kind = kQvItemCheck, .proc = kQvProcCommon, .page = 4, .text = "Symbolize", .rect = {10, 172, 300, 186}, .field = F(symbolize)},
    {.id = 44, .kind = kQvItemPopup, .proc = kQvProcPreset, .rect = {310, 160, 390, 180}, .field = F(settingsChoice)},
    {.id = 40, .kind = kQvItemPopup, .proc = kQvProcCommon, .page = 1, .rect = {10, 70, 200, 90}, .field = F(distortionType)},
    {.id = 41, .kind = kQvItemPopup, .proc = kQvProcCommon, .page = 1, .rect = {10, 100, 200, 120}, .field = F(distortionKind)},
    {.id = 42, .kind = kQvItemPopup, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {10, 95, 175, 115}, .field = F(centerMode)},
    {.id = 43, .kind = kQvItemPopup, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .rect = {10, 170, 200, 190}, .field = F(colorMode)},
    {.id = 1, .kind = kQvItemButton, .proc = kQvProcOK, .text = "OK", .rect = {310, 10, 390, 30}},
    {.id = 2, .kind = kQvItemButton, .text = "Cancel", .rect = {310, 40, 390, 60}},
    {.id = 30, .kind = kQvItemButton, .proc = kQvProcCommon, .text = "Shuffle", .rect = {310, 70, 390, 90}},
    {.id = 32, .kind = kQvItemButton, .proc = kQvProcTumble, .text = "Tumble", .rect = {310, 100, 390, 120}},
    {.id = 60, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {10, 5, 60, 35}},
    {.id = 61, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {80, 5, 130, 35}},
    {.id = 62, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {150, 5, 200, 35}},
    {.id = 63, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {220, 5, 270, 35}},
    {.id = 64, .kind = kQvItemLabel, .text = "Bloat", .rect = {15, 40, 69, 55}},
    {.id = 65, .kind = kQvItemLabel, .text = "Center", .rect = {80, 40, 136, 55}},
    {.id = 66, .kind = kQvItemLabel, .text = "Repeats", .rect = {149, 40, 210, 55}},
    {.id = 67, .kind = kQvItemLabel, .text = "Settings", .rect = {225, 40, 300, 55}},
};
// clang-format on

// Filled in this order.
const QvPopupSpec kPopups[] = {
    {.item = 40, .entries = qvRows(kPufforaTypeNames)},
    {.item = 41, .entries = qvRows(kPufforaKindNames)},
    {.item = 42, .entries = qvRows(kPufforaCenterNames)},
    {.item = 43, .entries = qvRows(kPufforaColorNames)},
    {.item = 44, .entries = qvRows(kPufforaPresetNames)},
};

// What the common notifier reads back, in order (and a programmatic change writes back).
const int32_t kReadBack[] = {3,  40, 41, 42, 43, 4,  5,  6,  7,  8,  11, 12,
                             13, 14, 9,  10, 20, 24, 21, 22, 23, 25, 26};

// Each entry ties a page picture run by kQvProcPage to its caption label and to a lead item. Entry
// n's lead is the first item of page n in kItems: 4 (radius) for page 1, 7 (userCenterH) for page
// 2, 9 (repeatCount) for page 3, and 20 (fixedDirectionPoints) for page 4. The buttons sit side by
// side at the top (x 10, 80, 150, 220), with their labels 35 units below them.
const QvPageSpec kPages[] = {
    {.button = 60, .label = 64, .lead = 4},   // "Bloat"
    {.button = 61, .label = 65, .lead = 7},   // "Center"
    {.button = 62, .label = 66, .lead = 9},   // "Repeats"
    {.button = 63, .label = 67, .lead = 20},  // "Settings"
};

#undef F

}  // namespace

// Works from the whole parameter block, whatever item changed, so the third argument is unused.
// Each call sets the enabled state of the same six items, so the result depends only on the
// current values and never on the order of changes. The block is read as PufforaParams, the layout
// the F fields of kItems refer to.
void pufforaDim(QvDialogRef dialog, const void* block, int32_t /*changed*/) {
    const PufforaParams* p = static_cast<const PufforaParams*>(block);
    // Only centerMode 2 enables the two center fields, 7 (userCenterH) and 8 (userCenterV); every
    // other mode dims both, so a kept center value has no effect on what can be typed until the
    // mode is 2.
    const QvBool8 userCentre = p->centerMode == 2 ? 1 : 0;
    dialogEnableItem(dialog, 7, userCentre);
    dialogEnableItem(dialog, 8, userCentre);
    dialogEnableItem(dialog, 24, p->fixedDirectionPoints == 0 ? 1 : 0);
    // Only an overlay width of exactly 0.0 dims the sketch width (14) and the color mode popup
    // (43). Any other value enables them, including a tiny value such as 0.1 within the field's
    // range of 0 to 100.
    const QvBool8 overlay = p->overlayWidth != 0.0f ? 1 : 0;
    dialogEnableItem(dialog, 14, overlay);
    dialogEnableItem(dialog, 43, overlay);
    dialogEnableItem(dialog, 20, p->directionPointsFollowCenter == 0 ? 1 : 0);
}

// The 400 by 240 box holds every item: the rightmost edge is x 390 (buttons, Preview, zoom) and
// the lowest is y 230 (zoom field 15). readBack lists exactly the 23 field-bound items run by
// kQvProcCommon. viewZoom (15) and settingsChoice (44) are bound to fields too, but they go
// through kQvProcZoom and kQvProcPreset and are left out. Button 30 is common but has no field.
// dim points at pufforaDim, which sets the enabled state of items on pages 2, 3 and 4.
const QvDialogSpec kPufforaDialog = {
    .width = 400,
    .height = 240,
    .items = qvRows(kItems),
    .popups = qvRows(kPopups),
    .readBack = qvRows(kReadBack),
    .pages = qvRows(kPages),
    .saveBoundsOnChange = 1,
    .dim = pufforaDim,
    .applyPreset = pufforaApplyPreset,
    .tumble = pufforaTumble,
};
