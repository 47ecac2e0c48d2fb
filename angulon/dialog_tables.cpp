// The anchor-point dialog: three pages ("Points", "Apply", "Settings") of fields behind
// three page buttons, described as tables for the shell's dialog.
#include "dialog_tables.h"

#include "filter.h"
#include "params.h"

namespace {

// Turns a block member into its 32-bit field index, which every .field below holds. For example,
// F(viewZoom) is 7 because viewZoom is the eighth 32-bit field of AngulonParams. The macro is
// undefined again before the namespace closes.
#define F(member) ANGULON_FIELD(member)

// Short name for the creation flag carried by the items of pages 2 and 3, so those pages start
// hidden while page 1 shows.
constexpr uint8_t kHidden = kQvItemCreateHidden;

// 1/12 in single precision, as the pattern pickers use it.
constexpr QvReal kTwelfth = 0.0833333358f;

// Items in creation order. Items of pages 2 and 3 are created hidden.
// clang-format off
const QvItemSpec kItems[] = {
    {.id = 7, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {180, 70, 240, 90}, .field = F(outScaleH), .min = -2000, .max = 2000},
    {.id = 6, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {280, 70, 340, 90}, .field = F(outScaleV), .min = -2000, .max = 2000},
    {.id = 9, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {180, 92, 240, 112}, .field = F(inScaleH), .min = -2000, .max = 2000},
    {.id = 8, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {280, 92, 340, 112}, .field = F(inScaleV), .min = -2000, .max = 2000},
    {.id = 11, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {180, 114, 240, 134}, .field = F(shiftH), .min = -4000, .max = 4000},
    {.id = 10, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1, .rect = {280, 114, 340, 134}, .field = F(shiftV), .min = -4000, .max = 4000},
    {.id = 14, .kind = kQvItemFloat, .proc = kQvProcZoom, .rect = {400, 190, 460, 210}, .field = F(viewZoom), .min = 1, .max = 500},
    {.id = 4, .kind = kQvItemInt, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {180, 70, 240, 90}, .field = F(patternSkip), .min = 0, .max = 100},
    {.id = 5, .kind = kQvItemInt, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {280, 70, 340, 90}, .field = F(patternRun), .min = 1, .max = 100},
    {.id = 12, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {180, 92, 240, 112}, .field = F(interpolateAnchor), .min = -1000, .max = 1000},
    {.id = 13, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {280, 92, 340, 112}, .field = F(interpolateDirection), .min = -1000, .max = 1000},
    {.id = 15, .kind = kQvItemFloat, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {180, 114, 240, 134}, .field = F(rotate), .min = -360, .max = 360},
    {.id = 40, .kind = kQvItemLabel, .page = 1, .text = "Out direction (%)", .rect = {10, 70, 178, 90}},
    {.id = 41, .kind = kQvItemLabel, .page = 1, .text = "In direction (%)", .rect = {10, 92, 178, 112}},
    {.id = 42, .kind = kQvItemLabel, .page = 1, .text = "Shift anchor (p)", .rect = {10, 114, 178, 134}},
    {.id = 43, .kind = kQvItemLabel, .flags = kHidden, .page = 2, .text = "Apply pattern", .rect = {10, 70, 178, 90}},
    {.id = 44, .kind = kQvItemLabel, .flags = kHidden, .page = 2, .text = "Interpolate", .rect = {10, 92, 178, 112}},
    {.id = 45, .kind = kQvItemLabel, .flags = kHidden, .page = 2, .text = "Rotate (o)", .rect = {10, 114, 178, 134}},
    {.id = 56, .kind = kQvItemPopup, .proc = kQvProcPreset, .rect = {380, 155, 460, 175}, .field = F(settingsChoice)},
    {.id = 55, .kind = kQvItemPopup, .proc = kQvProcCommon, .flags = kHidden, .page = 2, .rect = {10, 150, 200, 170}, .field = F(linkMode)},
    {.id = 3, .kind = kQvItemCheck, .proc = kQvProcCommon, .text = "Preview", .rect = {380, 130, 460, 144}, .field = F(preview)},
    {.id = 26, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .text = "Maths [R]", .rect = {10, 70, 330, 84}, .field = F(mathsRandom)},
    {.id = 28, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .text = "Points [R]", .rect = {10, 87, 330, 101}, .field = F(pointsRandom)},
    {.id = 29, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .text = "Settings [R]", .rect = {10, 104, 330, 118}, .field = F(settingsRandom)},
    {.id = 27, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .text = "Warp [R]", .rect = {10, 121, 330, 135}, .field = F(warpRandom)},
    {.id = 30, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .text = "Anchor center", .rect = {10, 138, 330, 152}, .field = F(anchorCenter)},
    {.id = 31, .kind = kQvItemCheck, .proc = kQvProcCommon, .flags = kHidden, .page = 3, .text = "Even-odd", .rect = {10, 155, 330, 169}, .field = F(evenOdd)},
    {.id = 70, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {250, 70, 270, 90}, .target = 7, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .offset = -100}},
    {.id = 71, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {350, 70, 370, 90}, .target = 6, .pick = {.kind = kQvPickLinear, .axis = kQvPickV, .offset = -100}},
    {.id = 72, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {250, 92, 270, 112}, .target = 9, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .offset = -100}},
    {.id = 73, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {350, 92, 370, 112}, .target = 8, .pick = {.kind = kQvPickLinear, .axis = kQvPickV, .offset = -100}},
    {.id = 74, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {250, 114, 270, 134}, .target = 11, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .offset = -150}},
    {.id = 75, .kind = kQvItemPicture, .proc = kQvProcPicker, .page = 1, .rect = {350, 114, 370, 134}, .target = 10, .pick = {.kind = kQvPickLinear, .axis = kQvPickV, .offset = -150}},
    {.id = 76, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 2, .rect = {250, 70, 270, 90}, .target = 4, .pick = {.kind = kQvPickTrunc, .scale = kTwelfth}},
    {.id = 77, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 2, .rect = {350, 70, 370, 90}, .target = 5, .pick = {.kind = kQvPickTruncNeg, .scale = -kTwelfth, .offset = 1}},
    {.id = 78, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 2, .rect = {250, 92, 270, 112}, .target = 12, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .offset = -100}},
    {.id = 79, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 2, .rect = {350, 92, 370, 112}, .target = 13, .pick = {.kind = kQvPickLinear, .axis = kQvPickH, .offset = -100}},
    {.id = 80, .kind = kQvItemPicture, .proc = kQvProcPicker, .flags = kHidden, .page = 2, .rect = {250, 114, 270, 134}, .target = 15, .pick = {.kind = kQvPickViewAngle}},
    {.id = 1, .kind = kQvItemButton, .proc = kQvProcOK, .text = "OK", .rect = {380, 10, 460, 30}},
    {.id = 2, .kind = kQvItemButton, .text = "Cancel", .rect = {380, 40, 460, 60}},
    {.id = 50, .kind = kQvItemButton, .proc = kQvProcCommon, .text = "Shuffle", .rect = {380, 70, 460, 90}},
    {.id = 51, .kind = kQvItemButton, .proc = kQvProcTumble, .text = "Tumble", .rect = {380, 100, 460, 120}},
    {.id = 60, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {10, 5, 60, 35}},
    {.id = 61, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {80, 5, 130, 35}},
    {.id = 62, .kind = kQvItemPicture, .proc = kQvProcPage, .rect = {150, 5, 200, 35}},
    {.id = 63, .kind = kQvItemLabel, .text = "Points", .rect = {15, 40, 65, 55}},
    {.id = 64, .kind = kQvItemLabel, .text = "Apply", .rect = {82, 40, 149, 55}},
    {.id = 65, .kind = kQvItemLabel, .text = "Settings", .rect = {160, 40, 210, 55}},
};
// clang-format on

const QvPopupSpec kPopups[] = {
    {.item = 55, .entries = qvRows(kAngulonLinkNames)},
    {.item = 56, .entries = qvRows(kAngulonPresetNames)},
};

// What the common notifier reads back, in order (and a programmatic change writes back).
const int32_t kReadBack[] = {55, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 26, 27, 28, 29, 30, 31};

// One row per page button: button is the picture item clicked, label is the text item under it,
// and lead is the first item of that page in kItems (7, 4 and 26 are the first page-1, page-2 and
// page-3 entries there). The ids here, in kPopups, in kReadBack, in each picker's .target (item 70
// edits item 7, outScaleH) and in angulonDim all refer to ids of kItems. Renumbering an item means
// changing every one of them.
const QvPageSpec kPages[] = {
    {.button = 60, .label = 63, .lead = 7},   // "Points"
    {.button = 61, .label = 64, .lead = 4},   // "Apply"
    {.button = 62, .label = 65, .lead = 26},  // "Settings"
};

#undef F

}  // namespace

// Recomputes the enabled state of the four direction fields from linkMode alone and ignores which
// item changed, so every call gives the same result for the same block. The states follow what
// each link mode reads in the engine: mode 0 uses all four scales, modes 1 and 2 use only
// outScaleV, and mode 3 uses the two out scales.
void angulonDim(QvDialogRef dialog, const void* block, int32_t /*changed*/) {
    // The block is taken as an AngulonParams; only linkMode is read.
    const AngulonParams* p = static_cast<const AngulonParams*>(block);
    // Items 6, 7, 8, 9: outScaleV, outScaleH, inScaleV, inScaleH.
    QvBool8 outH, inScales;
    // Example: linkMode 3 gives outH 1 and inScales 0, so items 6 and 7 stay enabled and items 8
    // and 9 are disabled.
    switch (p->linkMode) {
        case 0:
            outH = 1, inScales = 1;
            break;
        case 1:
        case 2:
            // Modes 1 and 2 differ only in the engine, which mirrors the in handle in mode 2, so
            // the dialog treats them alike.
            outH = 0, inScales = 0;
            break;
        case 3:
            outH = 1, inScales = 0;
            break;
        // A linkMode outside 0..3 leaves every field as it was; the engine scales no handle in
        // such a mode.
        default:
            return;
    }
    // Item 6, outScaleV, is enabled in every known mode because each scaling mode reads it. In
    // modes 1 and 2 it is the single scale applied to all four components.
    dialogEnableItem(dialog, 6, 1);
    dialogEnableItem(dialog, 7, outH);
    // Both in-handle fields share one flag, since only mode 0 reads the in scales.
    dialogEnableItem(dialog, 8, inScales);
    dialogEnableItem(dialog, 9, inScales);
}

// Ties the tables to the shell: a 470 by 217 dialog built from kItems, with its popups filled from
// the two name lists, kReadBack giving the ids read back, and kPages giving the page buttons. The
// three procedures are reached through this record. Item 56, the settings popup, carries the
// preset procedure, and item 51, the Tumble button, carries the tumble procedure.
const QvDialogSpec kAngulonDialog = {
    .width = 470,
    .height = 217,
    .items = qvRows(kItems),
    .popups = qvRows(kPopups),
    .readBack = qvRows(kReadBack),
    .pages = qvRows(kPages),
    .saveBoundsOnChange = 1,
    .dim = angulonDim,
    .applyPreset = angulonApplyPreset,
    .tumble = angulonTumble,
};
