// The anchor-point filter's parameter block: 29 fields of 32 bits, in this order. The host
// stores the block with the filter between runs, so the layout never changes.
#pragma once

#include "api/types.h"
#include "block.h"

typedef struct AngulonParams {
    QvBool32 preview;             // 0  "Preview": run the engine on every change
    int32_t settingsChoice;       // 1  last chosen settings preset, 0..12
    int32_t linkMode;             // 2  how the four direction scales combine, 0..3
    int32_t patternSkip;          // 3  segments left unchanged after each run
    int32_t page;                 // 4  dialog page: 1 Points, 2 Apply, 3 Settings
    int32_t patternRun;           // 5  segments transformed before each skip
    QvReal rotate;                // 6  rotation about the bounds' centre, degrees
    QvReal viewZoom;              // 7  zoom of document view 0, percent
    QvReal interpolateAnchor;     // 8  percent of the way from the new anchor back to the old
    QvReal interpolateDirection;  // 9  the same for both direction handles
    QvReal outScaleV;             // 10 vertical component of the out handle, percent
    QvReal outScaleH;             // 11 horizontal component of the out handle, percent
    QvReal inScaleV;              // 12 vertical component of the in handle, percent
    QvReal inScaleH;              // 13 horizontal component of the in handle, percent
    QvReal shiftV;                // 14 vertical shift, points
    QvReal shiftH;                // 15 horizontal shift, points
    QvBool32 evenOdd;             // 16 set the even-odd fill rule on every path
    QvBool32 anchorCenter;        // 17 put every anchor at its path's bounds centre
    QvBool32 mathsRandom;         // 18 random sign and size for every scale and shift
    QvBool32 warpRandom;          // 19 random warp envelope per path
    QvBool32 pointsRandom;        // 20 write each transformed segment with probability 1/2
    QvBool32 settingsRandom;      // 21 scale six amounts by random factors once per run
    QvBool32 finalRun;            // 22 1 while the engine runs for the host's Go
    QvBool32 previewCurrent;      // 23 1 when the document holds the current preview
    int32_t dialogBounds[4];      // 24-27 left, top, right, bottom of the dialog
    QvBool32 dialogBoundsSaved;   // 28 1 once dialogBounds is valid
} AngulonParams;

static_assert(sizeof(AngulonParams) == 29 * 4, "the block is 29 fields of 32 bits");
static_assert(offsetof(AngulonParams, previewCurrent) == 23 * 4, "previewCurrent is field 23");
static_assert(offsetof(AngulonParams, finalRun) == 22 * 4, "finalRun is field 22");
static_assert(offsetof(AngulonParams, dialogBoundsSaved) == 28 * 4, "dialogBoundsSaved is 28");

// The 32-bit field index of a block member.
#define ANGULON_FIELD(member) (static_cast<int32_t>(offsetof(AngulonParams, member) / 4))

enum { kAngulonPresetCount = 13 };

// The block's 26 members (29 fields of 32 bits), in order.
extern const QvBlockField kAngulonBlockFields[26];

// Entries of the settings popup, IDs 0 .. 12, and of the link popup, IDs 0 .. 3.
extern const char* const kAngulonPresetNames[kAngulonPresetCount];
extern const char* const kAngulonLinkNames[4];

// A new block: preview 1, page 1, patternRun 1, viewZoom 100, everything else 0;
// finalRun and dialogBounds are left as the host delivered them.
void angulonFillDefaults(void* block);
// Reset the settings (keeping page, viewZoom, finalRun and the placement) and apply
// settings entry `choice`; an unknown entry only resets.
void angulonApplyPreset(void* block, int32_t choice);
// Reset the settings and draw new ones from the host's random generator, in a fixed
// order. Without the random suite nothing changes and the host's code is returned.
QvErr angulonTumble(void* block);
