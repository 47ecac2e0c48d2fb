// The filter dialog shared by every deliverable. A filter describes its dialog in tables
// (QvDialogSpec: items, popups, pages, read-back order) and supplies a few procedures of
// its own (dimming, presets, Tumble, value-picker formulas); the shell builds the dialog,
// reads it back, previews, switches pages, saves the placement and zooms.
//
// Every dialog uses these block fields: `preview`, `settingsChoice` (the settings popup's
// field), `page`, `viewZoom` (the zoom field's field), `finalRun`, `previewCurrent`,
// `dialogBounds` (four integers) and `dialogBoundsSaved`.
#pragma once

#include "api/host_api.h"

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
    kQvItemPerSet = 2,        // field is an array indexed by the dialog's set field
};

// One dialog item, in creation order.
typedef struct QvItemSpec {
    int32_t id;
    uint8_t kind;             // QvItemKind
    uint8_t proc;             // QvItemProcKind
    uint8_t flags;            // QvItemFlags
    int8_t page;              // page the item belongs to, 1..n; 0 = shown on every page
    const char* text;         // check boxes, labels and text buttons; null for none
    QvADMRect rect;           // left, top, right, bottom
    int32_t field;            // 32-bit field index in the block, or kQvNoField
    QvReal min, max;          // number fields' limits
    int32_t target;           // value picker: the item whose field it sets
    QvItemNotifyProc notify;  // kQvProcCustom only
} QvItemSpec;

// A popup's entries; entry n gets ID n. Popups are filled in the order of this table.
typedef struct QvPopupSpec {
    int32_t item;
    const char* const* entries;
    int32_t count;
} QvPopupSpec;

// A page: its button, the label under the button (bold while the page is shown), and the
// lead item whose notification refreshes the page (it runs the common notifier).
typedef struct QvPageSpec {
    int32_t button;
    int32_t label;
    int32_t lead;
} QvPageSpec;

// What a value-picker formula gets: the pointer as an artwork point, document view 0 and
// the block.
typedef struct QvPickContext {
    int32_t button;
    QvRealPoint point;
    QvDocumentViewHandle view;
    void* block;
} QvPickContext;

// The formula of the value picker `ctx->button`: *value receives the new value of the
// picker's target field (integer fields take it truncated). A non-zero result sets nothing.
typedef QvErr (*QvPickProc)(const QvPickContext* ctx, double* value);
// A filter's step inside a shared procedure (dimming, init, refresh).
typedef void (*QvDialogHookProc)(QvDialogRef dialog, void* block);
// Apply settings entry `choice` to the block (the entry's ID is already stored).
typedef void (*QvPresetProc)(void* block, int32_t choice);
// Randomise the block; a non-zero result leaves the block and the dialog as they were.
typedef QvErr (*QvTumbleProc)(void* block);

typedef struct QvDialogSpec {
    int32_t width, height;  // the dialog's size after the frame is placed
    const QvItemSpec* items;
    int32_t itemCount;
    const QvPopupSpec* popups;
    int32_t popupCount;
    // Items the common notifier reads back, in this order; a programmatic change writes
    // the same items back from the block.
    const int32_t* readBack;
    int32_t readBackCount;
    const QvPageSpec* pages;  // page n is pages[n - 1]
    int32_t pageCount;
    int32_t previewField;
    int32_t pageField;
    int32_t boundsField;  // first of the four integers of `dialogBounds`
    int32_t boundsSavedField;
    QvBool8 saveBoundsOnChange;  // the common notifier saves the placement too (not only OK)
    // Per-set fields (kQvItemPerSet): element block[setField] (0 .. setCount - 1) of the
    // item's field array. setItem, when not 0, is the popup that chooses the set; a value
    // picker reads it before it computes.
    int32_t setField;
    int32_t setCount;
    int32_t setItem;
    QvDialogHookProc dim;             // after the common notifier's read-back; may be null
    QvDialogHookProc afterPopups;     // init, after the popups are filled; may be null
    QvDialogHookProc afterWriteBack;  // programmatic change, after the write-back; may be null
    QvPresetProc applyPreset;
    QvTumbleProc tumble;
    QvPickProc pick;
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
// page outside 1..pageCount counts as page 1).
void dialogRefreshPage(QvDialogRef dialog, const void* block);
// A programmatic change: write back, the filter's refresh step, then the page refresh.
void dialogProgrammaticChange(QvDialogRef dialog, const void* block);
// The block of the dialog that owns `item` (its user data).
void* dialogBlockOf(QvItemRef item);
