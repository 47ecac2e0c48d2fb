// The filter dialog shared by every deliverable, driven by the filter's tables.
#include "dialog.h"

#include "block.h"
#include "filter.h"
#include "selection.h"
#include "suites.h"

namespace {

// The filter's dialog tables. They may be null, and dialogSuitesPresent treats a null table like a
// missing suite.
const QvDialogSpec* tables() {
    return kQvFilter.dialog;
}

// Block field indices that the shell keeps for itself: the page, the preview flags, the saved
// bounds, the zoom and the preset choice.
const QvShellFields& fields() {
    return kQvFilter.fields;
}

// The init, notify and track procedures check this first. The helpers below then use the suites
// and tables without testing them again.
bool dialogSuitesPresent() {
    return sADMDialog && sADMItem && sADMList && sADMEntry && tables();
}

// Float and int items both become spin-edit fields. Any kind not listed here becomes a picture
// push button.
const char* typeName(uint8_t kind) {
    switch (kind) {
        case kQvItemFloat:
        case kQvItemInt:
            return kQvSpinEditType;
        case kQvItemCheck:
            return kQvTextCheckBoxType;
        case kQvItemPopup:
            return kQvPopupListType;
        case kQvItemLabel:
            return kQvTextStaticType;
        case kQvItemButton:
            return kQvTextPushButtonType;
        default:
            return kQvPicturePushButtonType;
    }
}

// kQvProcCustom uses the row's own procedure. Any value not listed, including the picker, installs
// no notify procedure; createItem gives the picker a track procedure instead.
QvItemNotifyProc notifyProcOf(const QvItemSpec& item) {
    switch (item.proc) {
        case kQvProcCommon:
            return dialogCommonNotify;
        case kQvProcPage:
            return dialogPageNotify;
        case kQvProcOK:
            return dialogOKNotify;
        case kQvProcZoom:
            return dialogZoomNotify;
        case kQvProcPreset:
            return dialogPresetNotify;
        case kQvProcTumble:
            return dialogTumbleNotify;
        case kQvProcCustom:
            return item.notify;
        default:
            return nullptr;
    }
}

// The page (1 .. pageCount) that `page` names; anything else is page 1.
int32_t validPage(int32_t page) {
    // For example, with 3 pages, a stored page of 0 or 4 falls back to 1.
    return page >= 1 && page <= tables()->pages.count ? page : 1;
}

void createItem(QvDialogRef dialog, const void* block, const QvItemSpec& item) {
    QvItemRef ref =
        sADMDialog->CreateItem(dialog, item.id, typeName(item.kind), &item.rect, nullptr, nullptr);
    // An item the dialog manager fails to create is skipped, and the rest of the dialog is still
    // built.
    if (!ref) return;
    // For a per-set item, this resolves to the element of the set that the block currently names.
    int32_t field = dialogItemField(&item, block);
    switch (item.kind) {
        case kQvItemFloat:
            // Limits first: the field holds its value within them.
            sADMItem->SetUnits(ref, 0);
            sADMItem->SetPrecision(ref, 2);
            sADMItem->SetMinFloatValue(ref, item.min);
            sADMItem->SetMaxFloatValue(ref, item.max);
            if (field != kQvNoField) sADMItem->SetFloatValue(ref, blockGetReal(block, field));
            break;
        case kQvItemInt:
            sADMItem->SetUnits(ref, 0);
            sADMItem->SetMinIntValue(ref, truncToInt(item.min));
            sADMItem->SetMaxIntValue(ref, truncToInt(item.max));
            if (field != kQvNoField) sADMItem->SetIntValue(ref, blockGetInt(block, field));
            break;
        case kQvItemCheck:
            if (item.text) sADMItem->SetText(ref, item.text);
            // Any non-zero integer in the field shows as checked.
            if (field != kQvNoField)
                sADMItem->SetBooleanValue(ref, blockGetInt(block, field) != 0 ? 1 : 0);
            break;
        case kQvItemLabel:
        case kQvItemButton:
            if (item.text) sADMItem->SetText(ref, item.text);
            break;
        default:
            break;
    }
    // Because of the else, a picker row gets only its track procedure and never a notify
    // procedure.
    if (item.proc == kQvProcPicker) {
        sADMItem->SetTrackProc(ref, dialogPickerTrack);
    } else if (QvItemNotifyProc proc = notifyProcOf(item)) {
        sADMItem->SetNotifyProc(ref, proc);
    }
    // The item is hidden only after its value is set, so a hidden field still shows the block's
    // value once it is made visible.
    if (item.flags & kQvItemCreateHidden) sADMItem->Show(ref, 0);
}

// `index` is a list position, and an index past the end selects nothing. fillPopup gives each
// entry an ID equal to its index, so block values written as IDs are selected by the same number.
void selectPopupEntry(QvItemRef item, int32_t index) {
    QvListRef list = sADMItem->GetList(item);
    if (!list) return;
    if (QvEntryRef entry = sADMList->IndexEntry(list, index)) sADMEntry->Select(entry, 1);
}

void fillPopup(QvDialogRef dialog, const void* block, const QvPopupSpec& popup) {
    QvItemRef item = sADMDialog->GetItem(dialog, popup.item);
    if (!item) return;
    QvListRef list = sADMItem->GetList(item);
    if (!list) return;
    // Entry i gets ID i. readItem stores that ID back into the block, so a popup's field holds a
    // zero-based choice.
    for (int32_t i = 0; i < popup.entries.count; ++i) {
        QvEntryRef entry = sADMList->InsertEntry(list, i);
        if (!entry) continue;
        sADMEntry->SetText(entry, popup.entries[i]);
        sADMEntry->SetID(entry, i);
    }
    // A per-set popup is left without a selection: the set's refresh selects its entry.
    const QvItemSpec* row = dialogFindItem(popup.item);
    if (!row || (row->flags & kQvItemPerSet)) return;
    const int32_t field = dialogItemField(row, block);
    if (field != kQvNoField) selectPopupEntry(item, blockGetInt(block, field));
}

// The ID of a popup's selected entry; false when none is selected.
bool activeEntryID(QvItemRef item, int32_t* id) {
    QvListRef list = sADMItem->GetList(item);
    if (!list) return false;
    QvEntryRef entry = sADMList->GetActiveEntry(list);
    if (!entry) return false;
    *id = sADMEntry->GetID(entry);
    return true;
}

// Labels and buttons carry no value and are left alone. A popup with no active entry leaves its
// field unchanged.
void readItem(QvDialogRef dialog, void* block, const QvItemSpec& row) {
    QvItemRef item = sADMDialog->GetItem(dialog, row.id);
    int32_t field = dialogItemField(&row, block);
    if (!item || field == kQvNoField) return;
    switch (row.kind) {
        case kQvItemFloat:
            blockSetReal(block, field, sADMItem->GetFloatValue(item));
            break;
        case kQvItemInt:
            blockSetInt(block, field, sADMItem->GetIntValue(item));
            break;
        case kQvItemCheck:
            blockSetInt(block, field, sADMItem->GetBooleanValue(item) ? 1 : 0);
            break;
        case kQvItemPopup: {
            int32_t id = 0;
            if (activeEntryID(item, &id)) blockSetInt(block, field, id);
            break;
        }
        default:
            break;
    }
}

// Writes four consecutive int fields (left, top, right, bottom), then sets the flag that
// dialogInit checks before it restores them.
void saveBounds(QvDialogRef dialog, void* block) {
    QvADMRect bounds = {0, 0, 0, 0};
    sADMDialog->GetBoundsRect(dialog, &bounds);
    blockSetInt(block, fields().dialogBounds + 0, bounds.left);
    blockSetInt(block, fields().dialogBounds + 1, bounds.top);
    blockSetInt(block, fields().dialogBounds + 2, bounds.right);
    blockSetInt(block, fields().dialogBounds + 3, bounds.bottom);
    blockSetInt(block, fields().dialogBoundsSaved, 1);
}

// The table row of an item of this dialog.
const QvItemSpec* specOfItem(QvDialogRef dialog, QvItemRef item) {
    // A linear search that compares each row's created item with `item`. It gives null for an item
    // that has no row.
    for (const QvItemSpec& row : tables()->items)
        if (sADMDialog->GetItem(dialog, row.id) == item) return &row;
    return nullptr;
}

// The dialog of the item a procedure runs for, and its block (the dialog's user data);
// false when either is missing.
bool itemContext(QvItemRef item, QvDialogRef* dialog, void** block) {
    *dialog = sADMItem->GetDialog(item);
    *block = *dialog ? sADMDialog->GetUserData(*dialog) : nullptr;
    return *block != nullptr;
}

// The start of a notify procedure: the dialog manager's default handling of the
// notification, then the item's dialog and block. Non-zero when the procedure cannot go on.
QvErr notifyDefault(QvItemRef item, QvNotifierRef notifier, QvDialogRef* dialog, void** block) {
    if (!dialogSuitesPresent()) return kQvSuiteNotFoundErr;
    sADMItem->DefaultNotify(item, notifier);
    return itemContext(item, dialog, block) ? kQvNoErr : kQvBadParameterErr;
}

// Sends a user-change notification so that the item's notify procedure runs as if the user had
// changed it. A missing item is ignored.
void sendChanged(QvDialogRef dialog, int32_t id) {
    if (QvItemRef item = sADMDialog->GetItem(dialog, id))
        sADMItem->SendNotify(item, kQvUserChangedNotifier);
}

}  // namespace

// The first row with this id wins. The result is null when there are no tables or the id is
// unknown.
const QvItemSpec* dialogFindItem(int32_t id) {
    if (!tables()) return nullptr;
    for (const QvItemSpec& row : tables()->items)
        if (row.id == id) return &row;
    return nullptr;
}

// A per-set item's field is the first element of an array indexed by the current set. For example,
// with field 10 and 4 sets, a stored set of 2 gives 12, while a stored set of 7 gives 10.
int32_t dialogItemField(const QvItemSpec* item, const void* block) {
    if (item->field == kQvNoField) return kQvNoField;
    if (!(item->flags & kQvItemPerSet)) return item->field;
    int32_t set = blockGetInt(block, tables()->sets.field);
    // A set outside the arrays shows and edits the first set rather than another field.
    if (set < 0 || set >= tables()->sets.count) set = 0;
    return item->field + set;
}

// Unlike itemContext, this returns null instead of failing when the item suite or the dialog suite
// is missing.
void* dialogBlockOf(QvItemRef item) {
    if (!sADMItem || !sADMDialog) return nullptr;
    QvDialogRef dialog = sADMItem->GetDialog(item);
    return dialog ? sADMDialog->GetUserData(dialog) : nullptr;
}

void dialogEnableItem(QvDialogRef dialog, int32_t id, QvBool8 enable) {
    if (QvItemRef item = sADMDialog->GetItem(dialog, id)) sADMItem->Enable(item, enable);
}

// The reverse of readItem: copies the block's value into the control. Unknown ids, missing items
// and rows without a field are ignored.
void dialogWriteItem(QvDialogRef dialog, const void* block, int32_t id) {
    const QvItemSpec* row = dialogFindItem(id);
    QvItemRef item = sADMDialog->GetItem(dialog, id);
    if (!row || !item) return;
    int32_t field = dialogItemField(row, block);
    if (field == kQvNoField) return;
    switch (row->kind) {
        case kQvItemFloat:
            sADMItem->SetFloatValue(item, blockGetReal(block, field));
            break;
        case kQvItemInt:
            sADMItem->SetIntValue(item, blockGetInt(block, field));
            break;
        case kQvItemCheck:
            sADMItem->SetBooleanValue(item, blockGetInt(block, field) != 0 ? 1 : 0);
            break;
        case kQvItemPopup:
            selectPopupEntry(item, blockGetInt(block, field));
            break;
        default:
            break;
    }
}

// The same readBack list drives both directions, so only the items listed there are kept in step
// with the block.
void dialogWriteBack(QvDialogRef dialog, const void* block) {
    for (int32_t id : tables()->readBack) dialogWriteItem(dialog, block, id);
}

void dialogReadBack(QvDialogRef dialog, void* block) {
    for (int32_t id : tables()->readBack)
        if (const QvItemSpec* item = dialogFindItem(id)) readItem(dialog, block, *item);
}

// Re-announces the stored page by sending a change to its lead item and then to its button. With
// no pages this does nothing.
void dialogRefreshPage(QvDialogRef dialog, const void* block) {
    if (tables()->pages.count < 1) return;
    const QvPageSpec& page = tables()->pages[validPage(blockGetInt(block, fields().page)) - 1];
    sendChanged(dialog, page.lead);
    sendChanged(dialog, page.button);
}

// The order matters. Controls take the block's values first, then the filter's hook runs on the
// updated dialog, then the page is re-announced.
void dialogProgrammaticChange(QvDialogRef dialog, const void* block) {
    dialogWriteBack(dialog, block);
    if (tables()->afterWriteBack) tables()->afterWriteBack(dialog, const_cast<void*>(block));
    dialogRefreshPage(dialog, block);
}

QvErr QV_API dialogInit(QvDialogRef dialog) {
    if (!dialogSuitesPresent()) return kQvSuiteNotFoundErr;
    void* block = sADMDialog->GetUserData(dialog);
    if (!block) return kQvBadParameterErr;
    const QvDialogSpec& d = *tables();

    const QvShellFields& f = fields();
    // Bounds are restored only when the flag is exactly 1, the value saveBounds writes. The Size
    // call that follows then resets the width and height from the tables.
    if (blockGetInt(block, f.dialogBoundsSaved) == 1) {
        QvADMRect bounds = {
            blockGetInt(block, f.dialogBounds + 0), blockGetInt(block, f.dialogBounds + 1),
            blockGetInt(block, f.dialogBounds + 2), blockGetInt(block, f.dialogBounds + 3)};
        sADMDialog->SetBoundsRect(dialog, &bounds);
    }
    sADMDialog->Size(dialog, d.width, d.height);

    // Items are created before popups are filled, because fillPopup looks up the created items by
    // id.
    for (const QvItemSpec& item : d.items) createItem(dialog, block, item);
    for (const QvPopupSpec& popup : d.popups) fillPopup(dialog, block, popup);
    // Run after every popup is filled, so the hook sees complete lists.
    if (d.afterPopups) d.afterPopups(dialog, block);

    // OK always stays usable: the dialog must be able to end with item 1.
    dialogEnableItem(dialog, 1, 1);

    selectionGather();
    // Re-announces the stored page; with the page buttons' procedures this shows only that page's
    // items.
    dialogRefreshPage(dialog, block);
    return kQvNoErr;
}

QvErr QV_API dialogCommonNotify(QvItemRef item, QvNotifierRef notifier) {
    QvDialogRef dialog = nullptr;
    void* block = nullptr;
    if (QvErr error = notifyDefault(item, notifier, &dialog, &block)) return error;
    const QvDialogSpec& d = *tables();

    const QvShellFields& f = fields();
    // Cleared on every change notified here, before the engine can run from this procedure.
    blockSetInt(block, f.finalRun, 0);
    // The block is brought up to date from the controls before the dim hook and the engine read
    // it.
    dialogReadBack(dialog, block);
    if (d.dim) {
        const QvItemSpec* changed = specOfItem(dialog, item);
        // The dim hook receives 0 when the changed item has no row in the tables.
        d.dim(dialog, block, changed ? changed->id : 0);
    }
    if (d.saveBoundsOnChange) saveBounds(dialog, block);

    if (blockGetInt(block, f.preview) == 1) {
        // Only a preview that ran to the end is the result: after a failed one (which may
        // have changed some art and not the rest) the Go after OK computes afresh and
        // reports the failure, instead of keeping the pieces made so far.
        blockSetInt(block, f.previewCurrent, 1);
        // The engine's error is returned as this procedure's result, so a failed preview is
        // reported to the dialog manager.
        const QvErr error = kQvFilter.engine(block);
        if (error != kQvNoErr) blockSetInt(block, f.previewCurrent, 0);
        return error;
    }
    // With preview off, any earlier preview result is marked stale.
    blockSetInt(block, f.previewCurrent, 0);
    return kQvNoErr;
}

QvErr QV_API dialogPageNotify(QvItemRef item, QvNotifierRef) {
    // Unlike the procedures that use notifyDefault, this one does not run the dialog manager's
    // default handling first.
    if (!dialogSuitesPresent()) return kQvSuiteNotFoundErr;
    QvDialogRef dialog = nullptr;
    void* block = nullptr;
    if (!itemContext(item, &dialog, &block)) return kQvBadParameterErr;
    const QvDialogSpec& d = *tables();

    int32_t chosen = 0;
    // Every page label is reset to the normal font while the loop looks for the page whose button
    // is `item`.
    for (int32_t p = 1; p <= d.pages.count; ++p) {
        QvItemRef button = sADMDialog->GetItem(dialog, d.pages[p - 1].button);
        if (button == item) chosen = p;
        if (QvItemRef label = sADMDialog->GetItem(dialog, d.pages[p - 1].label))
            sADMItem->SetFont(label, kQvNormalFont);
    }
    if (chosen == 0) return kQvBadParameterErr;
    blockSetInt(block, fields().page, chosen);
    if (QvItemRef label = sADMDialog->GetItem(dialog, d.pages[chosen - 1].label))
        sADMItem->SetFont(label, kQvBoldFont);
    // Items on page 0 belong to no page and keep their visibility. Every other item is shown only
    // on its own page.
    for (const QvItemSpec& paged : d.items) {
        if (paged.page == 0) continue;
        if (QvItemRef ref = sADMDialog->GetItem(dialog, paged.id))
            sADMItem->Show(ref, paged.page == chosen ? 1 : 0);
    }
    return kQvNoErr;
}

QvErr QV_API dialogOKNotify(QvItemRef item, QvNotifierRef notifier) {
    QvDialogRef dialog = nullptr;
    void* block = nullptr;
    if (QvErr error = notifyDefault(item, notifier, &dialog, &block)) return error;
    // Bounds are saved after the default handling, so the next dialogInit reopens the dialog where
    // it was closed.
    saveBounds(dialog, block);
    return kQvNoErr;
}

QvErr QV_API dialogZoomNotify(QvItemRef item, QvNotifierRef) {
    if (!dialogSuitesPresent()) return kQvSuiteNotFoundErr;
    void* block = dialogBlockOf(item);
    if (!block) return kQvBadParameterErr;
    // The field holds a percentage, which is stored as entered and passed to the first document
    // view as a factor: 200 becomes 2.0.
    QvReal zoom = sADMItem->GetFloatValue(item);
    blockSetReal(block, fields().viewZoom, zoom);
    QV_REQUIRE_SUITE(sDocumentView);
    QvDocumentViewHandle view = nullptr;
    QvErr error = sDocumentView->GetNthDocumentView(0, &view);
    if (error != kQvNoErr) return error;
    return sDocumentView->SetDocumentViewZoom(view, zoom * 0.01f);
}

QvErr QV_API dialogPresetNotify(QvItemRef item, QvNotifierRef notifier) {
    QvDialogRef dialog = nullptr;
    void* block = nullptr;
    if (QvErr error = notifyDefault(item, notifier, &dialog, &block)) return error;
    int32_t choice = 0;
    // With no active entry this returns without touching the block.
    if (!activeEntryID(item, &choice)) return kQvNoErr;
    blockSetInt(block, fields().settingsChoice, choice);
    // The filter rewrites the block for the chosen preset, then dialogProgrammaticChange pushes
    // the new values into the controls.
    if (tables()->applyPreset) tables()->applyPreset(block, choice);
    dialogProgrammaticChange(dialog, block);
    return kQvNoErr;
}

QvErr QV_API dialogTumbleNotify(QvItemRef item, QvNotifierRef notifier) {
    QvDialogRef dialog = nullptr;
    void* block = nullptr;
    if (QvErr error = notifyDefault(item, notifier, &dialog, &block)) return error;
    if (tables()->tumble) {
        QvErr error = tables()->tumble(block);
        // If the tumble hook fails, the controls are not refreshed from the block.
        if (error != kQvNoErr) return error;
    }
    dialogProgrammaticChange(dialog, block);
    return kQvNoErr;
}

QvErr dialogPickValue(const QvPickFormula& formula, const QvPickContext* ctx, double* value) {
    // The pointer's vertical coordinate is used for kQvPickV, and the horizontal coordinate
    // otherwise.
    const QvReal c = formula.axis == kQvPickV ? ctx->point.v : ctx->point.h;
    switch (formula.kind) {
        case kQvPickLinear:
            *value = formula.offset + formula.scale * c;
            return kQvNoErr;
        case kQvPickTrunc:
            *value = static_cast<double>(formula.offset) + truncToInt(formula.scale * c);
            return kQvNoErr;
        case kQvPickTruncNeg:
            *value = static_cast<double>(formula.offset) - truncToInt(formula.scale * c);
            return kQvNoErr;
        case kQvPickViewAngle: {
            // The angle of the view's centre seen from the pointer, in degrees.
            QV_REQUIRE_SUITE(sRealMath);
            QV_REQUIRE_SUITE(sDocumentView);
            QvRealPoint center = {0, 0};
            QvErr error = sDocumentView->GetDocumentViewCenter(ctx->view, &center);
            if (error != kQvNoErr) return error;
            *value = sRealMath->RadianToDegree(sRealMath->PointAngle(&ctx->point, &center));
            return kQvNoErr;
        }
        case kQvPickProc:
            return formula.proc ? formula.proc(ctx, value) : kQvBadParameterErr;
        default:
            return kQvBadParameterErr;
    }
}

QvBool8 QV_API dialogPickerTrack(QvItemRef item, QvTrackerRef tracker) {
    if (!dialogSuitesPresent() || !sADMTracker) return 1;
    QvDialogRef dialog = nullptr;
    void* block = nullptr;
    if (!itemContext(item, &dialog, &block)) return 1;
    const QvDialogSpec& d = *tables();

    // Only a drag picks a value. Without the modifier, the procedure only re-announces the page
    // and returns.
    if (sADMTracker->GetModifiers(tracker) & kQvTrackDragModifier) {
        sADMItem->DefaultTrack(item, tracker);
        QvADMPoint pointer = {0, 0};
        sADMTracker->GetPoint(tracker, &pointer);
        // The set whose fields the picker edits is the one its popup shows now.
        if (d.sets.popup != 0) {
            QvItemRef setPopup = sADMDialog->GetItem(dialog, d.sets.popup);
            int32_t set = 0;
            // The set field is stored first, so that dialogItemField below resolves the target to
            // the set that the popup shows.
            if (setPopup && activeEntryID(setPopup, &set)) blockSetInt(block, d.sets.field, set);
        }
        QvPickContext context = {0, {0, 0}, nullptr, block};
        const QvItemSpec* button = specOfItem(dialog, item);
        const QvItemSpec* target = button ? dialogFindItem(button->target) : nullptr;
        QvDocumentViewHandle view = nullptr;
        QvViewPoint viewPoint = {pointer.h, pointer.v};
        // The view point is mapped through the first document view. If the target, the view suite
        // or either call is missing or fails, nothing is written.
        if (target && sDocumentView && sDocumentView->GetNthDocumentView(0, &view) == kQvNoErr &&
            sDocumentView->ViewPointToArtworkPoint(view, &viewPoint, &context.point) == kQvNoErr) {
            context.button = button->id;
            context.view = view;
            double value = 0;
            int32_t field = dialogItemField(target, block);
            if (field != kQvNoField &&
                dialogPickValue(button->pick, &context, &value) == kQvNoErr) {
                if (target->kind == kQvItemInt) {
                    // Int targets truncate toward zero and are held to the int32 range. Other
                    // targets are stored as a single-precision real.
                    blockSetInt(block, field, truncToInt(value));
                } else {
                    blockSetReal(block, field, static_cast<QvReal>(value));
                }
                // Only the target control is updated from the block; no other control is read
                // back.
                dialogWriteItem(dialog, block, target->id);
            }
        }
    }
    dialogRefreshPage(dialog, block);
    // Returns 1 on every path, including when suites or the block are missing.
    return 1;
}

QvErr QV_API dialogDefaultNotify(QvItemRef item, QvNotifierRef notifier) {
    // Runs only the dialog manager's default handling, and reports success even when the item
    // suite is missing.
    if (sADMItem) sADMItem->DefaultNotify(item, notifier);
    return kQvNoErr;
}
