// The filter dialog shared by every deliverable. A filter describes its dialog in tables
// (QvDialogSpec: items with their value-picker formulas, popups, pages, read-back order)
// and supplies a few procedures of its own (dimming, presets, Tumble); the shell builds
// the dialog, reads it back, previews, switches pages, saves the placement and zooms.
//
// The block fields the dialog itself uses (`preview`, `settingsChoice`, `page`,
// `viewZoom`, `finalRun`, `previewCurrent`, `dialogBounds`, `dialogBoundsSaved`) come from
// the filter record's QvShellFields.
#pragma once

#include "api/host_api.h"
#include "block.h"
#include "rows.h"

// What an item is; it decides the dialog manager's type name and how its field is
// written and read.
enum QvItemKind {
    kQvItemFloat = 1,  // "ADM Spin Edit Type", real field, 2 decimals
    kQvItemInt,        // "ADM Spin Edit Type", integer field
    kQvItemCheck,      // "ADM Text Check Box Type", 0/1 field
    kQvItemPopup,      // "ADM Popup List Type", field = ID of the selected entry
    kQvItemLabel,      // "ADM Text Static Type"
    kQvItemButton,     // "ADM Text Push Button Type"
    kQvItemPicture,    // "ADM Picture Push Button Type": page buttons and value pickers
};

// Which of the shell's procedures an item gets.
enum QvItemProcKind {
    kQvProcNone = 0,  // Cancel, labels: the dialog manager's default handling
    kQvProcCommon,    // read everything back, dim, save the placement, preview
    kQvProcPage,      // page button: show its page
    kQvProcOK,        // close with OK and save the placement
    kQvProcZoom,      // set the view's zoom from the field, no preview
    kQvProcPreset,    // settings popup: apply the chosen preset, then refresh
    kQvProcTumble,    // randomise the settings, then refresh
    kQvProcPicker,    // value picker (track procedure): set `target` from the pointer
    kQvProcCustom,    // the item's own notify procedure (QvItemSpec::notify)
};

enum QvItemFlags {
    kQvItemCreateHidden = 1,  // hidden when created (items of the pages after the first)
    kQvItemPerSet = 2,        // field is an array indexed by the dialog's shown set
};

// What a value-picker formula gets: the pointer as an artwork point, document view 0 and
// the block.
typedef struct QvPickContext {
    int32_t button;
    QvRealPoint point;
    QvDocumentViewHandle view;
    void* block;
} QvPickContext;

// A formula of the row's own: *value receives the new value of the picker's target field.
// A non-zero result sets nothing.
typedef QvErr (*QvPickProc)(const QvPickContext* ctx, double* value);

// How a value picker turns the pointer's artwork point into its target's value. c is the
// coordinate the formula reads (h or v); arithmetic is single precision, as the host's.
enum QvPickKind {
    kQvPickNone = 0,
    kQvPickLinear,     // offset + scale·c
    kQvPickTrunc,      // offset + trunc(scale·c), trunc toward zero
    kQvPickTruncNeg,   // offset − trunc(scale·c): with a negative scale, a count from offset up
    kQvPickViewAngle,  // degrees of the host's angle from the pointer to the view's centre
    kQvPickProc,       // the row's own procedure
};

enum QvPickAxis {
    kQvPickH = 0,
    kQvPickV = 1,
};

typedef struct QvPickFormula {
    uint8_t kind = kQvPickNone;  // QvPickKind
    uint8_t axis = kQvPickH;     // QvPickAxis
    QvReal scale = 1;
    QvReal offset = 0;
    QvPickProc proc = nullptr;  // kQvPickProc only
} QvPickFormula;

// One dialog item, in creation order. Rows name their fields; what a row leaves out takes
// the default here:
//   {.id = 7, .kind = kQvItemFloat, .proc = kQvProcCommon, .page = 1,
//    .rect = {180, 70, 240, 90}, .field = F(outScaleH), .min = -2000, .max = 2000}
typedef struct QvItemSpec {
    int32_t id = 0;
    uint8_t kind = 0;                   // QvItemKind
    uint8_t proc = kQvProcNone;         // QvItemProcKind
    uint8_t flags = 0;                  // QvItemFlags
    int8_t page = 0;                    // page the item belongs to, 1..n; 0 = shown on every page
    const char* text = nullptr;         // check boxes, labels and text buttons
    QvADMRect rect = {0, 0, 0, 0};      // left, top, right, bottom
    int32_t field = kQvNoField;         // 32-bit field index in the block
    QvReal min = 0, max = 0;            // number fields' limits
    int32_t target = 0;                 // value picker: the item whose field it sets
    QvPickFormula pick = {};            // value picker: its formula
    QvItemNotifyProc notify = nullptr;  // kQvProcCustom only
} QvItemSpec;

// A popup's entries; entry n gets ID n. Popups are filled in the order of this table.
typedef struct QvPopupSpec {
    int32_t item;
    QvRows<const char*> entries;
} QvPopupSpec;

// A page: its button, the label under the button (bold while the page is shown), and the
// lead item whose notification refreshes the page (it runs the common notifier).
typedef struct QvPageSpec {
    int32_t button;
    int32_t label;
    int32_t lead;
} QvPageSpec;

// Per-set fields (kQvItemPerSet): the item shows and edits element block[field] (0 ..
// count - 1) of its field array. popup, when not 0, is the popup that chooses the set; a
// value picker reads it before it computes.
typedef struct QvSetSpec {
    int32_t field = kQvNoField;
    int32_t count = 0;
    int32_t popup = 0;
} QvSetSpec;

// The filter's dimming step, after the common notifier's read-back: `changed` is the ID of
// the item whose notification ran it.
typedef void (*QvDimProc)(QvDialogRef dialog, const void* block, int32_t changed);
// A filter's step inside a shared procedure (init, refresh).
typedef void (*QvDialogHookProc)(QvDialogRef dialog, void* block);
// Apply settings entry `choice` to the block (the entry's ID is already stored).
typedef void (*QvPresetProc)(void* block, int32_t choice);
// Randomise the block; a non-zero result leaves the block and the dialog as they were.
typedef QvErr (*QvTumbleProc)(void* block);

typedef struct QvDialogSpec {
    int32_t width = 0, height = 0;  // the dialog's size after the frame is placed
    QvRows<QvItemSpec> items = {};
    QvRows<QvPopupSpec> popups = {};
    // Items the common notifier reads back, in this order; a programmatic change writes
    // the same items back from the block.
    QvRows<int32_t> readBack = {};
    QvRows<QvPageSpec> pages = {};   // page n is pages[n - 1]
    QvBool8 saveBoundsOnChange = 1;  // the common notifier saves the placement (not only OK)
    QvSetSpec sets = {};
    QvDimProc dim = nullptr;                    // may be null
    QvDialogHookProc afterPopups = nullptr;     // init, after the popups are filled
    QvDialogHookProc afterWriteBack = nullptr;  // programmatic change, after the write-back
    QvPresetProc applyPreset = nullptr;
    QvTumbleProc tumble = nullptr;
} QvDialogSpec;

// The dialog's init procedure (QvFilterDefinition::dialogInit): places and sizes the
// frame, creates every item from kQvFilter.dialog, fills the popups, gathers the
// selection list and refreshes page `page` (which makes the first preview).
QvErr QV_API dialogInit(QvDialogRef dialog);

// The shared procedures, for filters that wire an item themselves.
QvErr QV_API dialogCommonNotify(QvItemRef item, QvNotifierRef notifier);
QvErr QV_API dialogPageNotify(QvItemRef item, QvNotifierRef notifier);
QvErr QV_API dialogOKNotify(QvItemRef item, QvNotifierRef notifier);
QvErr QV_API dialogZoomNotify(QvItemRef item, QvNotifierRef notifier);
QvErr QV_API dialogPresetNotify(QvItemRef item, QvNotifierRef notifier);
QvErr QV_API dialogTumbleNotify(QvItemRef item, QvNotifierRef notifier);
QvBool8 QV_API dialogPickerTrack(QvItemRef item, QvTrackerRef tracker);
// Only the dialog manager's default handling (the OK of the About box and error dialog).
QvErr QV_API dialogDefaultNotify(QvItemRef item, QvNotifierRef notifier);

// The value a picker's formula gives for the pointer in `ctx`; non-zero when it gives none.
QvErr dialogPickValue(const QvPickFormula& formula, const QvPickContext* ctx, double* value);

// Helpers for a filter's own procedures.
const QvItemSpec* dialogFindItem(int32_t id);
// Block field of an item's table row, resolving per-set fields; kQvNoField when it has none.
int32_t dialogItemField(const QvItemSpec* item, const void* block);
void dialogEnableItem(QvDialogRef dialog, int32_t id, QvBool8 enable);
// Write one item / every read-back item from the block.
void dialogWriteItem(QvDialogRef dialog, const void* block, int32_t id);
void dialogWriteBack(QvDialogRef dialog, const void* block);
// Read every read-back item into the block, in the table's order.
void dialogReadBack(QvDialogRef dialog, void* block);
// Send "ADM User Changed Notifier" to the lead item and the button of page `page` (a
// page outside 1..pages.count counts as page 1).
void dialogRefreshPage(QvDialogRef dialog, const void* block);
// A programmatic change: write back, the filter's refresh step, then the page refresh.
void dialogProgrammaticChange(QvDialogRef dialog, const void* block);
// The block of the dialog that owns `item` (its user data).
void* dialogBlockOf(QvItemRef item);
