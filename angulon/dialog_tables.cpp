// The anchor-point dialog: three pages ("Points", "Apply", "Settings") of fields behind
// three page buttons, described as tables for the shell's dialog.
#include "dialog_tables.h"

#include "block.h"
#include "params.h"
#include "suites.h"

namespace {

#define F(member) ANGULON_FIELD(member)

constexpr uint8_t kHidden = kQvItemCreateHidden;

// Items in creation order. Items of pages 2 and 3 are created hidden.
// clang-format off
const QvItemSpec kItems[] = {
    // id kind proc flags page text rect field min max target notify
    {7, kQvItemFloat, kQvProcCommon, 0, 1, nullptr, {180, 70, 240, 90}, F(outScaleH), -2000, 2000, 0, nullptr},
    {6, kQvItemFloat, kQvProcCommon, 0, 1, nullptr, {280, 70, 340, 90}, F(outScaleV), -2000, 2000, 0, nullptr},
    {9, kQvItemFloat, kQvProcCommon, 0, 1, nullptr, {180, 92, 240, 112}, F(inScaleH), -2000, 2000, 0, nullptr},
    {8, kQvItemFloat, kQvProcCommon, 0, 1, nullptr, {280, 92, 340, 112}, F(inScaleV), -2000, 2000, 0, nullptr},
    {11, kQvItemFloat, kQvProcCommon, 0, 1, nullptr, {180, 114, 240, 134}, F(shiftH), -4000, 4000, 0, nullptr},
    {10, kQvItemFloat, kQvProcCommon, 0, 1, nullptr, {280, 114, 340, 134}, F(shiftV), -4000, 4000, 0, nullptr},
    {14, kQvItemFloat, kQvProcZoom, 0, 0, nullptr, {400, 190, 460, 210}, F(viewZoom), 1, 500, 0, nullptr},
    {4, kQvItemInt, kQvProcCommon, kHidden, 2, nullptr, {180, 70, 240, 90}, F(patternSkip), 0, 100, 0, nullptr},
    {5, kQvItemInt, kQvProcCommon, kHidden, 2, nullptr, {280, 70, 340, 90}, F(patternRun), 1, 100, 0, nullptr},
    {12, kQvItemFloat, kQvProcCommon, kHidden, 2, nullptr, {180, 92, 240, 112}, F(interpolateAnchor), -1000, 1000, 0, nullptr},
    {13, kQvItemFloat, kQvProcCommon, kHidden, 2, nullptr, {280, 92, 340, 112}, F(interpolateDirection), -1000, 1000, 0, nullptr},
    {15, kQvItemFloat, kQvProcCommon, kHidden, 2, nullptr, {180, 114, 240, 134}, F(rotate), -360, 360, 0, nullptr},
    {40, kQvItemLabel, kQvProcNone, 0, 1, "Out direction (%)", {10, 70, 178, 90}, kQvNoField, 0, 0, 0, nullptr},
    {41, kQvItemLabel, kQvProcNone, 0, 1, "In direction (%)", {10, 92, 178, 112}, kQvNoField, 0, 0, 0, nullptr},
    {42, kQvItemLabel, kQvProcNone, 0, 1, "Shift anchor (p)", {10, 114, 178, 134}, kQvNoField, 0, 0, 0, nullptr},
    {43, kQvItemLabel, kQvProcNone, kHidden, 2, "Apply pattern", {10, 70, 178, 90}, kQvNoField, 0, 0, 0, nullptr},
    {44, kQvItemLabel, kQvProcNone, kHidden, 2, "Interpolate", {10, 92, 178, 112}, kQvNoField, 0, 0, 0, nullptr},
    {45, kQvItemLabel, kQvProcNone, kHidden, 2, "Rotate (o)", {10, 114, 178, 134}, kQvNoField, 0, 0, 0, nullptr},
    {56, kQvItemPopup, kQvProcPreset, 0, 0, nullptr, {380, 155, 460, 175}, F(settingsChoice), 0, 0, 0, nullptr},
    {55, kQvItemPopup, kQvProcCommon, kHidden, 2, nullptr, {10, 150, 200, 170}, F(linkMode), 0, 0, 0, nullptr},
    {3, kQvItemCheck, kQvProcCommon, 0, 0, "Preview", {380, 130, 460, 144}, F(preview), 0, 0, 0, nullptr},
    {26, kQvItemCheck, kQvProcCommon, kHidden, 3, "Maths [R]", {10, 70, 330, 84}, F(mathsRandom), 0, 0, 0, nullptr},
    {28, kQvItemCheck, kQvProcCommon, kHidden, 3, "Points [R]", {10, 87, 330, 101}, F(pointsRandom), 0, 0, 0, nullptr},
    {29, kQvItemCheck, kQvProcCommon, kHidden, 3, "Settings [R]", {10, 104, 330, 118}, F(settingsRandom), 0, 0, 0, nullptr},
    {27, kQvItemCheck, kQvProcCommon, kHidden, 3, "Warp [R]", {10, 121, 330, 135}, F(warpRandom), 0, 0, 0, nullptr},
    {30, kQvItemCheck, kQvProcCommon, kHidden, 3, "Anchor center", {10, 138, 330, 152}, F(anchorCenter), 0, 0, 0, nullptr},
    {31, kQvItemCheck, kQvProcCommon, kHidden, 3, "Even-odd", {10, 155, 330, 169}, F(evenOdd), 0, 0, 0, nullptr},
    {70, kQvItemPicture, kQvProcPicker, 0, 1, nullptr, {250, 70, 270, 90}, kQvNoField, 0, 0, 7, nullptr},
    {71, kQvItemPicture, kQvProcPicker, 0, 1, nullptr, {350, 70, 370, 90}, kQvNoField, 0, 0, 6, nullptr},
    {72, kQvItemPicture, kQvProcPicker, 0, 1, nullptr, {250, 92, 270, 112}, kQvNoField, 0, 0, 9, nullptr},
    {73, kQvItemPicture, kQvProcPicker, 0, 1, nullptr, {350, 92, 370, 112}, kQvNoField, 0, 0, 8, nullptr},
    {74, kQvItemPicture, kQvProcPicker, 0, 1, nullptr, {250, 114, 270, 134}, kQvNoField, 0, 0, 11, nullptr},
    {75, kQvItemPicture, kQvProcPicker, 0, 1, nullptr, {350, 114, 370, 134}, kQvNoField, 0, 0, 10, nullptr},
    {76, kQvItemPicture, kQvProcPicker, kHidden, 2, nullptr, {250, 70, 270, 90}, kQvNoField, 0, 0, 4, nullptr},
    {77, kQvItemPicture, kQvProcPicker, kHidden, 2, nullptr, {350, 70, 370, 90}, kQvNoField, 0, 0, 5, nullptr},
    {78, kQvItemPicture, kQvProcPicker, kHidden, 2, nullptr, {250, 92, 270, 112}, kQvNoField, 0, 0, 12, nullptr},
    {79, kQvItemPicture, kQvProcPicker, kHidden, 2, nullptr, {350, 92, 370, 112}, kQvNoField, 0, 0, 13, nullptr},
    {80, kQvItemPicture, kQvProcPicker, kHidden, 2, nullptr, {250, 114, 270, 134}, kQvNoField, 0, 0, 15, nullptr},
    {1, kQvItemButton, kQvProcOK, 0, 0, "OK", {380, 10, 460, 30}, kQvNoField, 0, 0, 0, nullptr},
    {2, kQvItemButton, kQvProcNone, 0, 0, "Cancel", {380, 40, 460, 60}, kQvNoField, 0, 0, 0, nullptr},
    {50, kQvItemButton, kQvProcCommon, 0, 0, "Shuffle", {380, 70, 460, 90}, kQvNoField, 0, 0, 0, nullptr},
    {51, kQvItemButton, kQvProcTumble, 0, 0, "Tumble", {380, 100, 460, 120}, kQvNoField, 0, 0, 0, nullptr},
    {60, kQvItemPicture, kQvProcPage, 0, 0, nullptr, {10, 5, 60, 35}, kQvNoField, 0, 0, 0, nullptr},
    {61, kQvItemPicture, kQvProcPage, 0, 0, nullptr, {80, 5, 130, 35}, kQvNoField, 0, 0, 0, nullptr},
    {62, kQvItemPicture, kQvProcPage, 0, 0, nullptr, {150, 5, 200, 35}, kQvNoField, 0, 0, 0, nullptr},
    {63, kQvItemLabel, kQvProcNone, 0, 0, "Points", {15, 40, 65, 55}, kQvNoField, 0, 0, 0, nullptr},
    {64, kQvItemLabel, kQvProcNone, 0, 0, "Apply", {82, 40, 149, 55}, kQvNoField, 0, 0, 0, nullptr},
    {65, kQvItemLabel, kQvProcNone, 0, 0, "Settings", {160, 40, 210, 55}, kQvNoField, 0, 0, 0, nullptr},
};
// clang-format on

const QvPopupSpec kPopups[] = {
    {55, kAngulonLinkNames, 4},
    {56, kAngulonPresetNames, kAngulonPresetCount},
};

// What the common notifier reads back, in order (and a programmatic change writes back).
const int32_t kReadBack[] = {55, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 26, 27, 28, 29, 30, 31};

const QvPageSpec kPages[] = {
    {60, 63, 7},   // "Points"
    {61, 64, 4},   // "Apply"
    {62, 65, 26},  // "Settings"
};

#undef F

// 1/12 in single precision, as the pattern pickers use it.
constexpr QvReal kTwelfth = 0.0833333358f;

}  // namespace

void angulonDim(QvDialogRef dialog, void* block) {
    const AngulonParams* p = static_cast<const AngulonParams*>(block);
    // Items 6, 7, 8, 9: outScaleV, outScaleH, inScaleV, inScaleH.
    QvBool8 outH, inScales;
    switch (p->linkMode) {
        case 0:
            outH = 1, inScales = 1;
            break;
        case 1:
        case 2:
            outH = 0, inScales = 0;
            break;
        case 3:
            outH = 1, inScales = 0;
            break;
        default:
            return;
    }
    dialogEnableItem(dialog, 6, 1);
    dialogEnableItem(dialog, 7, outH);
    dialogEnableItem(dialog, 8, inScales);
    dialogEnableItem(dialog, 9, inScales);
}

QvErr angulonPick(const QvPickContext* ctx, double* value) {
    const QvReal x = ctx->point.h;
    const QvReal y = ctx->point.v;
    switch (ctx->button) {
        case 70:
        case 72:
        case 78:
        case 79:
            *value = x - 100.0f;
            return kQvNoErr;
        case 71:
        case 73:
            *value = y - 100.0f;
            return kQvNoErr;
        case 74:
            *value = x - 150.0f;
            return kQvNoErr;
        case 75:
            *value = y - 150.0f;
            return kQvNoErr;
        case 76:
            *value = truncToInt(x * kTwelfth);
            return kQvNoErr;
        case 77:
            *value = 1.0 - truncToInt(x * -kTwelfth);
            return kQvNoErr;
        case 80: {
            // The angle of the view's centre seen from the pointer, in degrees.
            QV_REQUIRE_SUITE(sRealMath);
            QV_REQUIRE_SUITE(sDocumentView);
            QvRealPoint center = {0, 0};
            QvErr error = sDocumentView->GetDocumentViewCenter(ctx->view, &center);
            if (error != kQvNoErr) return error;
            *value = sRealMath->RadianToDegree(sRealMath->PointAngle(&ctx->point, &center));
            return kQvNoErr;
        }
        default:
            return kQvBadParameterErr;
    }
}

const QvDialogSpec kAngulonDialog = {
    470,
    217,
    kItems,
    sizeof kItems / sizeof kItems[0],
    kPopups,
    sizeof kPopups / sizeof kPopups[0],
    kReadBack,
    sizeof kReadBack / sizeof kReadBack[0],
    kPages,
    sizeof kPages / sizeof kPages[0],
    ANGULON_FIELD(preview),
    ANGULON_FIELD(page),
    ANGULON_FIELD(dialogBounds),
    ANGULON_FIELD(dialogBoundsSaved),
    1,  // the placement is saved at every change
    kQvNoField,
    0,
    0,
    angulonDim,
    nullptr,
    nullptr,
    angulonApplyPreset,
    angulonTumble,
    angulonPick,
};
