// The wedge filter's parameter block: 237 fields of 32 bits, in this order. The host stores
// the block with the filter between runs, so the layout never changes. Words 2 to 217 are
// eighteen arrays of twelve, one element per slice set.
#pragma once

#include "api/types.h"
#include "block.h"

enum { kWedgerySetCount = 12 };

typedef struct WedgeryParams {
    QvBool32 preview;                   // 0   "Preview": run the engine on every change
    int32_t currentSet;                 // 1   slice set shown in the dialog, 0 .. 11
    QvReal approach[kWedgerySetCount];  // 2   tip from divide point (0) to centre (100), %; 0 = set
                                        // off
    QvReal dividePoint[kWedgerySetCount];         // 14  curve parameter of the divide point, %
    int32_t sliceMode[kWedgerySetCount];          // 26  how the tip is placed, 0 .. 12
    int32_t centerMode[kWedgerySetCount];         // 38  which point is the slice centre, 0 .. 5
    QvReal userCenterH[kWedgerySetCount];         // 50  supplied centre, horizontal
    QvReal userCenterV[kWedgerySetCount];         // 62  supplied centre, vertical
    int32_t centerVariantMode[kWedgerySetCount];  // 74  how the centre offset develops, 0 .. 5
    QvReal variantH[kWedgerySetCount];            // 86  horizontal centre offset
    QvReal variantV[kWedgerySetCount];            // 98  vertical centre offset
    int32_t shiftMode[kWedgerySetCount];          // 110 how the shift develops, 0 .. 7
    QvReal shiftH[kWedgerySetCount];              // 122 horizontal shift of a slice
    QvReal shiftV[kWedgerySetCount];              // 134 vertical shift of a slice
    QvReal sliceRotate[kWedgerySetCount];         // 146 rotation about the slice's centre, degrees
    QvReal scaleH[kWedgerySetCount];              // 158 horizontal scale, %
    QvReal scaleV[kWedgerySetCount];              // 170 vertical scale, %
    QvReal randomCreate[kWedgerySetCount];        // 182 chance that a slice is made, %
    QvReal handleOffsetIn[kWedgerySetCount];      // 194 added to every in point
    QvReal handleOffsetOut[kWedgerySetCount];     // 206 added to every out point
    QvBool32 deleteOriginal;                      // 218 delete the selected art after OK
    QvBool32 fillRandom;                          // 219 random fill colour per slice
    QvReal viewZoom;                              // 220 zoom of document view 0, percent
    QvReal thresholdGap;                          // 221 minimum curve length, tenths of a point
    int32_t page;                                 // 222 dialog page 1 .. 5
    int32_t pointsMode;                           // 223 how the second anchor is chosen, 0 .. 10
    int32_t pointStep;                            // 224 step between visited anchors
    QvBool32 opacityRandom;                       // 225 random opacity per slice
    QvBool32 warpRandom;                          // 226 random warp envelope per slice
    QvBool32 swatchesRandom;                      // 227 fill with a random swatch's colour
    int32_t settingsChoice;                       // 228 last chosen settings entry, 0 .. 24
    int32_t repeats;                              // 229 passes over the selection
    QvBool32 finalRun;                            // 230 1 while the engine runs for the host's Go
    QvBool32 previewCurrent;     // 231 1 when the document holds the current preview
    int32_t dialogBounds[4];     // 232 left, top, right, bottom of the dialog
    QvBool32 dialogBoundsSaved;  // 236 1 once dialogBounds is valid
} WedgeryParams;

static_assert(sizeof(WedgeryParams) == 237 * 4, "the block is 237 fields of 32 bits");
static_assert(offsetof(WedgeryParams, approach) == 2 * 4, "approach starts at field 2");
static_assert(offsetof(WedgeryParams, centerMode) == 38 * 4, "centerMode starts at field 38");
static_assert(offsetof(WedgeryParams, shiftMode) == 110 * 4, "shiftMode starts at field 110");
static_assert(offsetof(WedgeryParams, handleOffsetOut) == 206 * 4, "handleOffsetOut at 206");
static_assert(offsetof(WedgeryParams, deleteOriginal) == 218 * 4, "deleteOriginal is field 218");
static_assert(offsetof(WedgeryParams, page) == 222 * 4, "page is field 222");
static_assert(offsetof(WedgeryParams, settingsChoice) == 228 * 4, "settingsChoice is 228");
static_assert(offsetof(WedgeryParams, finalRun) == 230 * 4, "finalRun is field 230");
static_assert(offsetof(WedgeryParams, dialogBounds) == 232 * 4, "dialogBounds is field 232");
static_assert(offsetof(WedgeryParams, dialogBoundsSaved) == 236 * 4, "dialogBoundsSaved is 236");

// The 32-bit field index of a block member (the first element of an array).
#define WEDGERY_FIELD(member) (static_cast<int32_t>(offsetof(WedgeryParams, member) / 4))

enum {
    kWedgerySettingsCount = 25,
    kWedgerySliceModeCount = 13,
    kWedgeryCenterCount = 6,
    kWedgeryVariantCount = 6,
    kWedgeryShiftCount = 8,
    kWedgeryPointsCount = 11,
    kWedgeryMemberCount = 36,
};

// The block's 36 members (237 fields of 32 bits), in order.
extern const QvBlockField kWedgeryBlockFields[kWedgeryMemberCount];

// Popup entries; an entry's ID is its position.
extern const char* const kWedgerySetNames[kWedgerySetCount];
extern const char* const kWedgerySettingsNames[kWedgerySettingsCount];
extern const char* const kWedgerySliceModeNames[kWedgerySliceModeCount];
extern const char* const kWedgeryCenterNames[kWedgeryCenterCount];
extern const char* const kWedgeryVariantNames[kWedgeryVariantCount];
extern const char* const kWedgeryShiftNames[kWedgeryShiftCount];
extern const char* const kWedgeryPointsNames[kWedgeryPointsCount];

// A new block with every default, the user centres of all twelve sets at the centre of
// document view 0; finalRun and dialogBounds are left as the host delivered them.
void wedgeryFillDefaults(void* block);
// Reset the settings (keeping viewZoom, page, finalRun and the placement; "Preview" on),
// then apply settings entry `choice`; an unknown entry only resets.
void wedgeryApplySettings(void* block, int32_t choice);
// Reset the first three slice sets and draw new settings for them from the host's random
// generator, in a fixed order. Without the random suite nothing changes and the host's
// code is returned.
QvErr wedgeryTumble(void* block);
