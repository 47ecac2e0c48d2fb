// The radial distortion filter's parameter block: 33 fields of 32 bits, in this order. The
// host stores the block with the filter between runs, so the layout never changes.
#pragma once

#include "api/types.h"
#include "block.h"

typedef struct PufforaParams {
    int32_t settingsChoice;          // 0  last chosen settings entry, 0..8
    int32_t colorMode;               // 1  stroke colour rule of the overlay copy, 0..10
    int32_t distortionType;          // 2  how the new distance is computed, 0..11
    int32_t distortionKind;          // 3  how the distance is measured, 0..14
    int32_t page;                    // 4  dialog page: 1 Bloat, 2 Center, 3 Repeats, 4 Settings
    int32_t centerMode;              // 5  where the centre lies, 0..8
    int32_t repeatCount;             // 6  extra passes over each path, 0..300
    QvReal viewZoom;                 // 7  zoom of document view 0, percent
    QvReal sketchWidth;              // 8  largest shift of the overlay copy's coordinates
    QvReal overlayWidth;             // 9  overlay stroke width, tenths of a point; 0: none
    QvReal radius;                   // 10 target distance from the centre, points
    QvReal factor;                   // 11 percent of the way towards the radius per pass
    QvReal jitter;                   // 12 largest random shift of each anchor, points
    QvReal interpolateAnchors;       // 13 percent of the way back to the original anchor
    QvReal interpolateHandles;       // 14 the same for the direction points
    QvReal repeatScaling;            // 15 percent by which each pass's strength is scaled
    QvReal userCenterH;              // 16 the user centre, horizontal
    QvReal userCenterV;              // 17 the user centre, vertical
    QvBool32 symbolize;              // 18 make a symbol from each distorted art
    QvBool32 preview;                // 19 "Preview": run the engine on every change
    QvBool32 fixedDirectionPoints;   // 20 direction points stay where they are
    QvBool32 warpRandom;             // 21 random warp envelope per art
    QvBool32 reverse;                // 22 mirror every moved point through the centre
    QvBool32 settingsPerPathRandom;  // 23 scale eight settings by a draw per art
    QvBool32 directionPointsFollowCenter;  // 24 both direction points onto the centre
    QvBool32 pointsRandom;                 // 25 each segment kept as it was with chance 1/2
    QvBool32 finalRun;                     // 26 1 while the engine runs for the host's Go
    QvBool32 previewCurrent;               // 27 1 when the document holds the current preview
    QvBool32 dialogBoundsSaved;            // 28 1 once dialogBounds is valid
    int32_t dialogBounds[4];               // 29-32 left, top, right, bottom of the dialog
} PufforaParams;

static_assert(sizeof(PufforaParams) == 33 * 4, "the block is 33 fields of 32 bits");
static_assert(offsetof(PufforaParams, radius) == 10 * 4, "radius is field 10");
static_assert(offsetof(PufforaParams, preview) == 19 * 4, "preview is field 19");
static_assert(offsetof(PufforaParams, finalRun) == 26 * 4, "finalRun is field 26");
static_assert(offsetof(PufforaParams, previewCurrent) == 27 * 4, "previewCurrent is field 27");
static_assert(offsetof(PufforaParams, dialogBoundsSaved) == 28 * 4, "dialogBoundsSaved is 28");
static_assert(offsetof(PufforaParams, dialogBounds) == 29 * 4, "dialogBounds is 29-32");

// The 32-bit field index of a block member.
#define PUFFORA_FIELD(member) (static_cast<int32_t>(offsetof(PufforaParams, member) / 4))

enum {
    kPufforaPresetCount = 9,
    kPufforaKindCount = 15,
    kPufforaTypeCount = 12,
    kPufforaCenterCount = 9,
    kPufforaColorCount = 11,
};

// The block's 30 members (33 fields of 32 bits), in order.
extern const QvBlockField kPufforaBlockFields[30];

// Popup entries; an entry's ID is its position.
extern const char* const kPufforaPresetNames[kPufforaPresetCount];
extern const char* const kPufforaKindNames[kPufforaKindCount];
extern const char* const kPufforaTypeNames[kPufforaTypeCount];
extern const char* const kPufforaCenterNames[kPufforaCenterCount];
extern const char* const kPufforaColorNames[kPufforaColorCount];

// A new block: radius 100, factor 30, repeat scaling 100, zoom 100, page 1, preview on,
// the user centre at the centre of document view 0 ((0, 0) without the view service);
// finalRun and dialogBounds are left as the host delivered them.
void pufforaFillDefaults(void* block);
// Reset the settings (keeping page, viewZoom, finalRun and the placement; the user centre
// is read again from the view) and apply settings entry `choice`; an unknown entry only
// resets.
void pufforaApplyPreset(void* block, int32_t choice);
// Reset the distortion settings and draw new ones from the host's random generator, in a
// fixed order; the overlay widths, the user centre, "Warp [R]" and "Symbolize" stay.
// Without the random suite nothing changes and the host's code is returned.
QvErr pufforaTumble(void* block);
