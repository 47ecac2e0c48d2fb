/*
 * Implements the C-callable dialog suites a plug-in is given. Each function looks up the model
 * object behind an opaque handle through the installed DialogManager, then reads or writes it.
 * Unknown handles, or no installed manager, make setters do nothing and getters return zero, null
 * or an error code. Several calls wrap their work in host::shielded together with a default return
 * value. Value getters note each read with the manager, which builds the dialog's read order. The
 * make functions fill one table per suite; each is built once into a function-local static and
 * registered by registerDialogSuites.
 */
#include "host/dialogs/suites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "host/dialogs/manager.h"
#include "host/services/suite_guard.h"

namespace qv::adm {

namespace {

// This can be null, and every entry point checks before use.
DialogManager* manager() {
    return installedDialogManager();
}

using host::shielded;

// Null both when no manager is installed and when the handle is unknown.
Item* itemOf(QvItemRef ref) {
    DialogManager* m = manager();
    return m ? m->item(ref) : nullptr;
}

Dialog* dialogOf(QvDialogRef ref) {
    DialogManager* m = manager();
    return m ? m->dialog(ref) : nullptr;
}

// ---- ADM Basic ------------------------------------------------------------------------

QvErr QV_API getIndexString(QvPluginRef self, int32_t listId, int32_t index, char* buffer,
                            int32_t max) {
    if (!buffer || max <= 0) return kQvBadParameterErr;
    // The buffer is emptied first, so every failure after this point still leaves a terminated
    // empty string.
    buffer[0] = '\0';
    return shielded<QvErr>(kNoSuchStringErr, [&]() -> QvErr {
        DialogManager* m = manager();
        if (!m) return kNoSuchStringErr;
        const auto text = m->indexString(self, listId, index);
        if (!text) return kNoSuchStringErr;
        // At most max - 1 bytes and the terminator.
        const std::size_t n = std::min(text->size(), static_cast<std::size_t>(max) - 1);
        std::memcpy(buffer, text->data(), n);
        buffer[n] = '\0';
        return kQvNoErr;
    });
}

void QV_API messageAlert(const char* text) {
    shielded([&] {
        // A null text is shown as an empty alert rather than skipped.
        if (DialogManager* m = manager()) m->alert(text ? text : "");
    });
}

// ---- ADM Dialog -----------------------------------------------------------------------

int32_t QV_API modal(QvPluginRef self, const char* name, int32_t templateId, int32_t,
                     QvDialogInitProc init, void* userData) {
    // The unnamed fourth argument is ignored. Without a manager the result is 0.
    return shielded<int32_t>(0, [&]() -> int32_t {
        DialogManager* m = manager();
        if (!m) return 0;
        return m->modal(self, name ? name : "", templateId, init, userData);
    });
}

void* QV_API getUserData(QvDialogRef ref) {
    const Dialog* d = dialogOf(ref);
    return d ? d->userData : nullptr;
}

// right - left without overflow, held to the 32-bit range.
std::int32_t spanOf(std::int32_t from, std::int32_t to) {
    // The difference is computed in 64 bits. For example, from -2147483648 to 2147483647 the span
    // is 4294967295, which is held to 2147483647. Reversed edges give a negative span.
    const std::int64_t span = std::int64_t{to} - from;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        span, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void QV_API setBoundsRect(QvDialogRef ref, const QvADMRect* bounds) {
    Dialog* d = dialogOf(ref);
    if (!d || !bounds) return;
    // The rectangle is stored as given, even when right is less than left.
    d->bounds = Rect{bounds->left, bounds->top, bounds->right, bounds->bottom};
    // Bounds come from the plug-in (and from blocks kept in files): the size is taken in a
    // wider type and held to what a 32-bit size can say.
    d->width = spanOf(bounds->left, bounds->right);
    d->height = spanOf(bounds->top, bounds->bottom);
}

void QV_API getBoundsRect(QvDialogRef ref, QvADMRect* bounds) {
    if (!bounds) return;
    const Dialog* d = dialogOf(ref);
    if (!d) {
        *bounds = QvADMRect{0, 0, 0, 0};
        return;
    }
    *bounds = QvADMRect{d->bounds.left, d->bounds.top, d->bounds.right, d->bounds.bottom};
}

void QV_API sizeDialog(QvDialogRef ref, int32_t width, int32_t height) {
    Dialog* d = dialogOf(ref);
    // Negative sizes are ignored. Left and top stay fixed, and only right and bottom move.
    if (!d || width < 0 || height < 0) return;
    // A size that would put the far edge past the 32-bit range is not taken: the dialog
    // keeps bounds it can represent.
    const std::int64_t right = std::int64_t{d->bounds.left} + width;
    const std::int64_t bottom = std::int64_t{d->bounds.top} + height;
    if (right > std::numeric_limits<std::int32_t>::max() ||
        bottom > std::numeric_limits<std::int32_t>::max())
        return;
    // Example: left 100 and width 50 give right 150.
    d->width = width;
    d->height = height;
    d->bounds.right = static_cast<std::int32_t>(right);
    d->bounds.bottom = static_cast<std::int32_t>(bottom);
}

QvItemRef QV_API getItem(QvDialogRef ref, int32_t itemId) {
    Dialog* d = dialogOf(ref);
    if (!d) return nullptr;
    const Item* item = d->item(itemId);
    return item ? DialogManager::ref(*item) : nullptr;
}

QvItemRef QV_API createItem(QvDialogRef ref, int32_t itemId, const char* itemType,
                            const QvADMRect* bounds, QvItemInitProc init, void* data) {
    return shielded<QvItemRef>(nullptr, [&]() -> QvItemRef {
        DialogManager* m = manager();
        Dialog* d = dialogOf(ref);
        // A dialog, a manager and a type are required. Missing bounds default to an empty
        // rectangle.
        if (!m || !d || !itemType) return nullptr;
        const Rect r =
            bounds ? Rect{bounds->left, bounds->top, bounds->right, bounds->bottom} : Rect{};
        // Null here means the manager made no item, and null is returned to the plug-in.
        Item* item = m->createItem(*d, itemId, itemType, r);
        if (!item) return nullptr;
        // User data is set before init runs, so init can already read it.
        item->userData = data;
        const QvItemRef handle = DialogManager::ref(*item);
        // Init's result is discarded: the handle is returned whatever it says.
        if (init) (void)init(handle);
        return handle;
    });
}

// ---- ADM Item -------------------------------------------------------------------------

void QV_API setTrackProc(QvItemRef ref, QvItemTrackProc proc) {
    if (Item* item = itemOf(ref)) item->track = proc;
}

// Reports handled for any handle, without looking the item up.
QvBool8 QV_API defaultTrack(QvItemRef, QvTrackerRef) {
    // Nothing special to track for any item kind: handled.
    return 1;
}

void QV_API setNotifyProc(QvItemRef ref, QvItemNotifyProc proc) {
    if (Item* item = itemOf(ref)) item->notify = proc;
}

void QV_API defaultNotify(QvItemRef ref, QvNotifierRef) {
    shielded([&] {
        DialogManager* m = manager();
        if (Item* item = itemOf(ref); m && item) m->defaultNotify(*item);
    });
}

void QV_API sendNotify(QvItemRef ref, const char* type) {
    shielded([&] {
        DialogManager* m = manager();
        if (Item* item = itemOf(ref); m && item)
            m->sendNotify(*item, type ? type : kQvUserChangedNotifier);
    });
}

QvDialogRef QV_API getDialog(QvItemRef ref) {
    DialogManager* m = manager();
    const Item* item = itemOf(ref);
    if (!m || !item) return nullptr;
    const Dialog* d = m->dialogOf(*item);
    return d ? DialogManager::ref(*d) : nullptr;
}

QvListRef QV_API getList(QvItemRef ref) {
    const Item* item = itemOf(ref);
    // Only items with an entry list (popups) have a list handle. Others get null.
    return item && item->listHandle ? DialogManager::listRef(*item) : nullptr;
}

void QV_API showItem(QvItemRef ref, QvBool8 show) {
    // Any nonzero value shows the item.
    if (Item* item = itemOf(ref)) item->visible = show != 0;
}

void QV_API enableItem(QvItemRef ref, QvBool8 enable) {
    if (Item* item = itemOf(ref)) item->enabled = enable != 0;
}

void QV_API setFont(QvItemRef ref, int32_t font) {
    if (Item* item = itemOf(ref)) item->font = font;
}

void QV_API setText(QvItemRef ref, const char* text) {
    shielded([&] {
        if (Item* item = itemOf(ref)) item->text = text ? text : "";
    });
}

void QV_API setUnits(QvItemRef ref, int32_t units) {
    // Units are only stored on the format; holdNumber does not use them.
    if (Item* item = itemOf(ref)) item->format.units = units;
}

void QV_API setPrecision(QvItemRef ref, int32_t decimals) {
    // Setting the precision rounds the held value again at once.
    if (Item* item = itemOf(ref)) item->setPrecision(decimals);
}

void QV_API setBooleanValue(QvItemRef ref, QvBool8 value) {
    if (Item* item = itemOf(ref)) item->checked = value != 0;
}

// The value of `ref`'s item, its read noted by the manager.
const Item* readItem(QvItemRef ref) {
    DialogManager* m = manager();
    const Item* item = m ? m->item(ref) : nullptr;
    if (item) m->noteValueRead(*item);
    return item;
}

QvBool8 QV_API getBooleanValue(QvItemRef ref) {
    const Item* item = readItem(ref);
    // An unknown item reads as unchecked, with no read noted.
    return item && item->checked ? 1 : 0;
}

void QV_API setIntValue(QvItemRef ref, int32_t value) {
    // The integer is held as a double. The first integer or real setter fixes the field's kind.
    if (Item* item = itemOf(ref)) item->setNumber(value, NumberKind::Integer);
}

int32_t QV_API getIntValue(QvItemRef ref) {
    const Item* item = readItem(ref);
    // An unknown item reads 0. A known one is rounded and clamped by intValue.
    return item ? item->intValue() : 0;
}

void QV_API setFloatValue(QvItemRef ref, QvReal value) {
    if (Item* item = itemOf(ref)) item->setNumber(value, NumberKind::Real);
}

QvReal QV_API getFloatValue(QvItemRef ref) {
    const Item* item = readItem(ref);
    // The held double is narrowed to QvReal on the way out.
    return item ? static_cast<QvReal>(item->number) : 0.0f;
}

void QV_API setMinIntValue(QvItemRef ref, int32_t value) {
    // Integer limits use the same setMin path as real ones and also decide the kind if it is
    // unset.
    if (Item* item = itemOf(ref)) item->setMin(value, NumberKind::Integer);
}

void QV_API setMaxIntValue(QvItemRef ref, int32_t value) {
    if (Item* item = itemOf(ref)) item->setMax(value, NumberKind::Integer);
}

void QV_API setMinFloatValue(QvItemRef ref, QvReal value) {
    if (Item* item = itemOf(ref)) item->setMin(value, NumberKind::Real);
}

void QV_API setMaxFloatValue(QvItemRef ref, QvReal value) {
    if (Item* item = itemOf(ref)) item->setMax(value, NumberKind::Real);
}

// ---- ADM List -------------------------------------------------------------------------

QvEntryRef QV_API insertEntry(QvListRef ref, int32_t index) {
    return shielded<QvEntryRef>(nullptr, [&]() -> QvEntryRef {
        DialogManager* m = manager();
        Item* popup = m ? m->list(ref) : nullptr;
        if (!popup) return nullptr;
        // The manager decides where the entry goes for the given index, and its result passes
        // straight through.
        Entry* e = m->insertEntry(*popup, index);
        return e ? DialogManager::ref(*e) : nullptr;
    });
}

QvEntryRef QV_API indexEntry(QvListRef ref, int32_t index) {
    DialogManager* m = manager();
    const Item* popup = m ? m->list(ref) : nullptr;
    // Negative or past-the-end indexes return null instead of reaching the vector.
    if (!popup || index < 0 || index >= static_cast<int32_t>(popup->entries.size())) return nullptr;
    return DialogManager::ref(*popup->entries[static_cast<std::size_t>(index)]);
}

QvEntryRef QV_API getActiveEntry(QvListRef ref) {
    DialogManager* m = manager();
    const Item* popup = m ? m->list(ref) : nullptr;
    // The read is noted even when no entry is selected and null is returned.
    if (popup) m->noteValueRead(*popup);
    const Entry* e = popup ? popup->selectedEntry() : nullptr;
    return e ? DialogManager::ref(*e) : nullptr;
}

// ---- ADM Entry ------------------------------------------------------------------------

Entry* entryOf(QvEntryRef ref) {
    DialogManager* m = manager();
    return m ? m->entry(ref) : nullptr;
}

void QV_API setEntryId(QvEntryRef ref, int32_t id) {
    if (Entry* e = entryOf(ref)) e->id = id;
}

int32_t QV_API getEntryId(QvEntryRef ref) {
    const Entry* e = entryOf(ref);
    return e ? e->id : 0;
}

void QV_API selectEntry(QvEntryRef ref, QvBool8 select) {
    DialogManager* m = manager();
    Entry* e = entryOf(ref);
    // The owning popup is found from the entry handle separately. Both must be known before the
    // manager changes the selection.
    Item* popup = m ? m->entryOwner(ref) : nullptr;
    if (e && popup) m->selectEntry(*popup, *e, select != 0);
}

void QV_API setEntryText(QvEntryRef ref, const char* text) {
    shielded([&] {
        if (Entry* e = entryOf(ref)) e->text = text ? text : "";
    });
}

// ---- ADM Tracker ----------------------------------------------------------------------

void QV_API getPoint(QvTrackerRef ref, QvADMPoint* point) {
    if (!point) return;
    DialogManager* m = manager();
    const auto* t = m ? m->tracker(ref) : nullptr;
    *point = t ? t->point : QvADMPoint{0, 0};
}

uint32_t QV_API getModifiers(QvTrackerRef ref) {
    DialogManager* m = manager();
    const auto* t = m ? m->tracker(ref) : nullptr;
    // An unknown tracker reports no modifiers.
    return t ? t->modifiers : 0u;
}

// ---- tables ---------------------------------------------------------------------------

QvADMBasicSuite makeBasic() {
    // Value-initialized, so any slot not assigned below stays null.
    QvADMBasicSuite s{};
    s.GetIndexString = getIndexString;
    s.MessageAlert = messageAlert;
    return s;
}

QvADMDialogSuite makeDialog() {
    QvADMDialogSuite s{};
    s.Modal = modal;
    s.GetUserData = getUserData;
    s.SetBoundsRect = setBoundsRect;
    s.GetBoundsRect = getBoundsRect;
    s.Size = sizeDialog;
    s.GetItem = getItem;
    s.CreateItem = createItem;
    return s;
}

QvADMItemSuite makeItem() {
    QvADMItemSuite s{};
    s.SetTrackProc = setTrackProc;
    s.DefaultTrack = defaultTrack;
    s.SetNotifyProc = setNotifyProc;
    s.DefaultNotify = defaultNotify;
    s.SendNotify = sendNotify;
    s.GetDialog = getDialog;
    s.GetList = getList;
    s.Show = showItem;
    s.Enable = enableItem;
    s.SetFont = setFont;
    s.SetText = setText;
    s.SetUnits = setUnits;
    s.SetPrecision = setPrecision;
    s.SetBooleanValue = setBooleanValue;
    s.GetBooleanValue = getBooleanValue;
    s.SetIntValue = setIntValue;
    s.GetIntValue = getIntValue;
    s.SetFloatValue = setFloatValue;
    s.GetFloatValue = getFloatValue;
    s.SetMinIntValue = setMinIntValue;
    s.SetMaxIntValue = setMaxIntValue;
    s.SetMinFloatValue = setMinFloatValue;
    s.SetMaxFloatValue = setMaxFloatValue;
    return s;
}

QvADMListSuite makeList() {
    QvADMListSuite s{};
    s.InsertEntry = insertEntry;
    s.IndexEntry = indexEntry;
    s.GetActiveEntry = getActiveEntry;
    return s;
}

QvADMEntrySuite makeEntry() {
    QvADMEntrySuite s{};
    s.SetID = setEntryId;
    s.GetID = getEntryId;
    s.Select = selectEntry;
    s.SetText = setEntryText;
    return s;
}

QvADMTrackerSuite makeTracker() {
    QvADMTrackerSuite s{};
    s.GetPoint = getPoint;
    s.GetModifiers = getModifiers;
    return s;
}

// One empty, value-initialized table that serves every suite the host offers without functions.
const QvUnusedSuite kEmptySuite{};

}  // namespace

const QvADMBasicSuite& admBasicSuite() {
    // Built on the first call. The address stays the same afterwards, which is what the registry
    // stores.
    static const QvADMBasicSuite s = makeBasic();
    return s;
}
const QvADMDialogSuite& admDialogSuite() {
    static const QvADMDialogSuite s = makeDialog();
    return s;
}
const QvADMItemSuite& admItemSuite() {
    static const QvADMItemSuite s = makeItem();
    return s;
}
const QvADMListSuite& admListSuite() {
    static const QvADMListSuite s = makeList();
    return s;
}
const QvADMEntrySuite& admEntrySuite() {
    static const QvADMEntrySuite s = makeEntry();
    return s;
}
const QvADMTrackerSuite& admTrackerSuite() {
    static const QvADMTrackerSuite s = makeTracker();
    return s;
}

}  // namespace qv::adm

namespace qv::host {

void registerDialogSuites(SuiteRegistry& registry) {
    using namespace qv::adm;
    registry.add(kQvADMBasicSuite, kQvADMBasicSuiteVersion, &admBasicSuite());
    registry.add(kQvADMDialogSuite, kQvADMDialogSuiteVersion, &admDialogSuite());
    registry.add(kQvADMItemSuite, kQvADMItemSuiteVersion, &admItemSuite());
    registry.add(kQvADMListSuite, kQvADMListSuiteVersion, &admListSuite());
    registry.add(kQvADMEntrySuite, kQvADMEntrySuiteVersion, &admEntrySuite());
    registry.add(kQvADMTrackerSuite, kQvADMTrackerSuiteVersion, &admTrackerSuite());
    // The icon and notifier suites share the same empty table, so a plug-in that asks for them
    // still gets a table.
    registry.add(kQvIconSuite, kQvIconSuiteVersion, &kEmptySuite);
    registry.add(kQvNotifierSuite, kQvNotifierSuiteVersion, &kEmptySuite);
}

}  // namespace qv::host
