// The path cutting filter's parameter block: 48 fields of 32 bits, in this order. The host
// stores the block with the filter between runs, so the layout never changes.
#pragma once

#include "api/types.h"
#include "block.h"

typedef struct FissuraParams {
    QvBool32 preview;            // 0  "Preview": run the engine on every change
    QvReal viewZoom;             // 1  zoom of document view 0, percent
    QvReal shiftH1;              // 2  horizontal shift of a piece's first anchor, points
    QvReal shiftV1;              // 3  vertical shift of the first anchor
    QvReal shiftH2;              // 4  horizontal shift of the second anchor
    QvReal shiftV2;              // 5  vertical shift of the second anchor
    QvReal resizeH;              // 6  horizontal scale of each piece, percent
    QvReal resizeV;              // 7  vertical scale of each piece, percent
    QvReal rotate;               // 8  rotation of each piece, degrees
    QvReal radial;               // 9  push away from the centre of the source path, points
    QvReal widthRandom;          // 10 stroke-width randomisation; a tenth of it is added
    QvReal randomCreate;         // 11 chance, percent, that a segment makes a piece
    QvReal direction;            // 12 offset added to the direction handles, points
    int32_t cutPointMode;        // 13 where a piece ends: 0 next anchor, 1 the one after, 2 either
    int32_t alignmentMode;       // 14 0 none, 1..14 the alignment rules
    int32_t settingsChoice;      // 15 last chosen settings entry, 0..12
    int32_t patternSkip;         // 16 segments skipped after each run of pieces
    int32_t patternRun;          // 17 pieces made before each skip
    int32_t generations;         // 18 passes over each path
    int32_t page;                // 19 dialog page: Split, Apply, Size, Factors, Settings
    QvReal rotatePerElement;     // 20 factor on the rotation after every segment, percent
    QvReal directionFactor;      // 21 factor on the direction offset per generation, percent
    QvReal shiftFactor;          // 22 the same for the shifts
    QvReal widthFactor;          // 23 the same for the width randomisation
    QvReal radialFactor;         // 24 the same for the radial push
    QvReal rotateFactor;         // 25 the same for the rotation
    QvReal resizeFactor;         // 26 the same for the scale
    QvBool32 linkShift;          // 27 one shift value for both anchors and both axes
    QvBool32 shiftRandom;        // 28 random size and sign of the shifts
    QvBool32 directionRandom;    // 29 random size of each handle offset
    QvBool32 noFill;             // 30 pieces get no fill
    QvBool32 deleteOriginal;     // 31 the selected art is deleted when the filter is applied
    QvBool32 placeAbove;         // 32 pieces above all art, else below all art
    QvBool32 closePaths;         // 33 pieces are closed paths
    QvBool32 strokeRandom;       // 34 random stroke colour
    QvBool32 resizeRandom;       // 35 random scale
    QvBool32 rotateRandom;       // 36 random rotation
    QvBool32 radialRandom;       // 37 random radial push
    QvBool32 opacityRandom;      // 38 random opacity
    QvBool32 blendRandom;        // 39 random blending mode
    QvBool32 warpRandom;         // 40 random warp envelope per piece
    QvBool32 finalRun;           // 41 1 while the engine runs for the host's Go
    QvBool32 previewCurrent;     // 42 1 when the document holds the current preview
    int32_t dialogBounds[4];     // 43-46 left, top, right, bottom of the dialog
    QvBool32 dialogBoundsSaved;  // 47 1 once dialogBounds is valid
} FissuraParams;

static_assert(sizeof(FissuraParams) == 48 * 4, "the block is 48 fields of 32 bits");
static_assert(offsetof(FissuraParams, cutPointMode) == 13 * 4, "cutPointMode is field 13");
static_assert(offsetof(FissuraParams, page) == 19 * 4, "page is field 19");
static_assert(offsetof(FissuraParams, linkShift) == 27 * 4, "linkShift is field 27");
static_assert(offsetof(FissuraParams, warpRandom) == 40 * 4, "warpRandom is field 40");
static_assert(offsetof(FissuraParams, finalRun) == 41 * 4, "finalRun is field 41");
static_assert(offsetof(FissuraParams, previewCurrent) == 42 * 4, "previewCurrent is field 42");
static_assert(offsetof(FissuraParams, dialogBoundsSaved) == 47 * 4, "dialogBoundsSaved is 47");

// The 32-bit field index of a block member.
#define FISSURA_FIELD(member) (static_cast<int32_t>(offsetof(FissuraParams, member) / 4))

enum {
    kFissuraSettingsCount = 13,
    kFissuraAlignmentCount = 15,
    kFissuraCutPointCount = 3,
    kFissuraMemberCount = 45,
};

// The block's 45 members (48 fields of 32 bits), in order.
extern const QvBlockField kFissuraBlockFields[kFissuraMemberCount];

// Entries of the settings popup (IDs 0 .. 12), the alignment popup (0 .. 14) and the
// cut-point popup (0 .. 2).
extern const char* const kFissuraSettingsNames[kFissuraSettingsCount];
extern const char* const kFissuraAlignmentNames[kFissuraAlignmentCount];
extern const char* const kFissuraCutPointNames[kFissuraCutPointCount];

// A new block with every default; finalRun and dialogBounds are left as the host
// delivered them.
void fissuraFillDefaults(void* block);
// Reset the settings (keeping viewZoom, page, finalRun and the placement), then apply
// settings entry `choice`; an unknown entry only resets.
void fissuraApplySettings(void* block, int32_t choice);
// Reset most settings and draw new ones from the host's random generator, in a fixed
// order. Without the random suite nothing changes and the host's code is returned.
QvErr fissuraTumble(void* block);
