// The scripted host of the shell's and the filters' unit tests.
#include "fake_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "globals.h"
#include "suites.h"

namespace fake {

namespace {

// Made on demand by host() and replaced by reset(); every suite function reads and writes its
// state.
Host* gHost = nullptr;
// Only the addresses of these are used, as distinct opaque handles; their values are never read.
int gSelf = 0;
int gFilter = 0;
int gMenuItem = 0;
int gView = 0;
int gNotifier = 0;

// Refs handed to the plug-in are pointers to the fake's own objects, cast back here.
Item* asItem(QvItemRef ref) {
    return reinterpret_cast<Item*>(ref);
}
Dialog* asDialog(QvDialogRef ref) {
    return reinterpret_cast<Dialog*>(ref);
}
Entry* asEntry(QvEntryRef ref) {
    return reinterpret_cast<Entry*>(ref);
}

// --- basic suite ---------------------------------------------------------------------

std::map<std::string, std::pair<int32_t, const void*>>& tables();

// Records the name and counts attempts per name. A failAttempt entry {n, code} fails only the nth
// attempt: with n = 2, the first and third attempts succeed. A failAcquire entry fails every
// attempt. Otherwise the name must be in tables() with the exact version. *suite is written, and
// the success counted in acquired, only when the call succeeds.
QvErr QV_API acquireSuite(const char* name, int32_t version, const void** suite) {
    Host& h = host();
    h.acquireOrder.push_back(name);
    int attempt = ++h.attempts[name];
    auto nth = h.failAttempt.find(name);
    if (nth != h.failAttempt.end() && nth->second.first == attempt) return nth->second.second;
    auto failure = h.failAcquire.find(name);
    if (failure != h.failAcquire.end()) return failure->second;
    auto table = tables().find(name);
    if (table == tables().end() || table->second.first != version) return kQvSuiteNotFoundErr;
    *suite = table->second.second;
    ++h.acquired[name];
    return kQvNoErr;
}

// The version is ignored. A failRelease entry answers its code without counting a release; the
// name is still recorded in releaseOrder.
QvErr QV_API releaseSuite(const char* name, int32_t) {
    Host& h = host();
    h.releaseOrder.push_back(name);
    auto failure = h.failRelease.find(name);
    if (failure != h.failRelease.end()) return failure->second;
    ++h.released[name];
    return kQvNoErr;
}

QvBool8 QV_API isEqual(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// --- blocks and memory ---------------------------------------------------------------

QvErr QV_API allocateBlock(size_t size, const char* name, void** block) {
    // A non-zero failAllocateBlock is returned as the error, with no allocation.
    if (host().failAllocateBlock) return host().failAllocateBlock;
    *block = std::malloc(size);
    std::memset(*block, 0xCD, size);  // never zero: the shell must set every field
    // The block is tracked by pointer with its name; freeBlock removes it and reset frees any left
    // over.
    host().blocks[*block] = name;
    return kQvNoErr;
}

QvErr QV_API freeBlock(void* block) {
    // An untracked pointer answers kQvBadParameterErr and is not freed.
    if (!host().blocks.erase(block)) return kQvBadParameterErr;
    std::free(block);
    ++host().blocksFreed;
    return kQvNoErr;
}

QvErr QV_API newHandle(int32_t size, QvMemHandle* handle) {
    if (host().failNewHandle) return host().failNewHandle;
    // Answers success without writing *handle.
    if (host().newHandleLeavesNull) return kQvNoErr;
    void** h = new void*;
    *h = std::calloc(1, static_cast<size_t>(size) + 1);
    host().handles.insert(h);
    *handle = h;
    return kQvNoErr;
}

QvErr QV_API disposeHandle(QvMemHandle handle) {
    // An untracked handle answers kQvBadParameterErr.
    if (!host().handles.erase(handle)) return kQvBadParameterErr;
    std::free(*handle);
    delete handle;
    ++host().handlesDisposed;
    return kQvNoErr;
}

// --- strings, user -------------------------------------------------------------------

QvErr QV_API getIndexString(QvPluginRef, int32_t list, int32_t index, char* buffer, int32_t max) {
    // The key is the sum list + index, so list 100 with index 2 and list 101 with index 1 find the
    // same string. A missing key answers -1.
    auto entry = host().strings.find(list + index);
    if (entry == host().strings.end()) return -1;
    // Truncated to max bytes including the terminator.
    std::snprintf(buffer, static_cast<size_t>(max), "%s", entry->second.c_str());
    return kQvNoErr;
}

void QV_API messageAlert(const char* text) {
    host().alerts.push_back(text);
}

QvErr QV_API realToString(QvReal value, int16_t decimals, unsigned char* text) {
    char buffer[256];
    // For example, 1.5 with 2 decimals gives "1.50" and n = 4.
    int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
    // Length-prefixed: text[0] holds the length and the characters follow, with no terminator.
    text[0] = static_cast<unsigned char>(n);
    std::memcpy(text + 1, buffer, static_cast<size_t>(n));
    return kQvNoErr;
}

QvErr QV_API stringToReal(const unsigned char* text, QvReal* value) {
    // Reads text[0] characters after the length byte.
    std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // An empty string or any trailing character, such as "1.5x", answers kQvBadParameterErr and
    // leaves *value unchanged.
    if (s.empty() || *end != 0) return kQvBadParameterErr;
    *value = static_cast<QvReal>(v);
    return kQvNoErr;
}

// --- filter and menu -----------------------------------------------------------------

QvErr QV_API addFilter(QvPluginRef, const char* name, const QvFilterMenuData* data, int32_t,
                       QvFilterHandle* filter) {
    if (host().failAddFilter) return host().failAddFilter;
    host().filterNames.push_back(name);
    // Category and title are length-prefixed: the first byte is the length and the text follows.
    host().categories.emplace_back(reinterpret_cast<const char*>(data->category + 1),
                                   data->category[0]);
    host().titles.emplace_back(reinterpret_cast<const char*>(data->title + 1), data->title[0]);
    *filter = reinterpret_cast<QvFilterHandle>(&gFilter);
    return kQvNoErr;
}

QvErr QV_API getFilterMenuItem(QvFilterHandle, QvMenuItemHandle* item) {
    *item = reinterpret_cast<QvMenuItemHandle>(&gMenuItem);
    return kQvNoErr;
}

QvErr QV_API updateMenuItem(QvMenuItemHandle, int32_t action, int32_t a, int32_t b, int32_t c,
                            int32_t d, int32_t e, int32_t f) {
    // Every argument is recorded, in call order.
    host().menuUpdates.push_back({action, a, b, c, d, e, f});
    return kQvNoErr;
}

// --- selection and art ---------------------------------------------------------------

QvErr QV_API getMatchingArt(const QvMatchSpec* criteria, int16_t n, QvMemHandle* list,
                            int32_t* count) {
    // The criteria are recorded before the failure check, so tests can read them even when the
    // call fails.
    host().lastSpecs.assign(criteria, criteria + n);
    if (host().failMatching) return host().failMatching;
    *count = static_cast<int32_t>(host().matches.size());
    *list = nullptr;
    // With no matches, the count is 0 and the list stays null.
    if (host().matches.empty()) return kQvNoErr;
    // The list is a new tracked handle holding a copy of the matches; the caller must dispose it.
    newHandle(static_cast<int32_t>(host().matches.size() * sizeof(QvArtHandle)), list);
    std::memcpy(**list, host().matches.data(), host().matches.size() * sizeof(QvArtHandle));
    return kQvNoErr;
}

QvErr QV_API getArtType(QvArtHandle art, int16_t* type) {
    auto found = host().artTypes.find(art);
    *type = found == host().artTypes.end() ? int16_t{kQvPathArt} : found->second;
    return kQvNoErr;
}

QvErr QV_API getArtFirstChild(QvArtHandle art, QvArtHandle* child) {
    // operator[] inserts an empty list for unknown art, which then has no child.
    auto& list = host().children[art];
    *child = list.empty() ? nullptr : list.front();
    return kQvNoErr;
}

QvErr QV_API getArtSibling(QvArtHandle art, QvArtHandle* sibling) {
    *sibling = nullptr;
    // Searches every parent's list; the last child, or art found in no list, gets nullptr.
    for (auto& [parent, list] : host().children)
        for (size_t i = 0; i + 1 < list.size(); ++i)
            if (list[i] == art) *sibling = list[i + 1];
    return kQvNoErr;
}

QvErr QV_API getArtBounds(QvArtHandle art, QvRealRect* bounds) {
    // Art listed in failBounds answers kQvLockedErr; all other art has the same fixed bounds.
    if (host().failBounds.count(art)) return kQvLockedErr;
    *bounds = {0, 10, 10, 0};
    return kQvNoErr;
}

// --- undo, document, view, maths, random ---------------------------------------------

QvErr QV_API undoChanges() {
    ++host().undos;
    // Every call is counted, and every call answers failUndo.
    return host().failUndo;
}

QvErr QV_API redrawDocument() {
    ++host().redraws;
    return kQvNoErr;
}

QvErr QV_API getNthDocumentView(int32_t, QvDocumentViewHandle* view) {
    *view = reinterpret_cast<QvDocumentViewHandle>(&gView);
    return kQvNoErr;
}

QvErr QV_API getViewCenter(QvDocumentViewHandle, QvRealPoint* center) {
    *center = host().viewCenter;
    return kQvNoErr;
}

QvErr QV_API setViewZoom(QvDocumentViewHandle, QvReal zoom) {
    host().zooms.push_back(zoom);
    return kQvNoErr;
}

QvErr QV_API viewToArtwork(QvDocumentViewHandle, const QvViewPoint* p, QvRealPoint* a) {
    *a = {static_cast<QvReal>(p->h), static_cast<QvReal>(p->v)};
    return kQvNoErr;
}

QvReal QV_API degreeToRadian(QvReal d) {
    return d * 3.14159265f / 180.0f;
}
QvReal QV_API radianToDegree(QvReal r) {
    return r * 180.0f / 3.14159265f;
}

QvReal QV_API pointAngle(const QvRealPoint* a, const QvRealPoint* b) {
    double angle = std::atan2(b->v - a->v, b->h - a->h);
    // Brings the result into [0, 2π): for a = (0,0) and b = (0,-1), atan2 gives -π/2, which
    // becomes 3π/2.
    if (angle < 0) angle += 2 * M_PI;
    return static_cast<QvReal>(angle);
}

QvReal QV_API floatRnd() {
    ++host().drawsTaken;
    // Queued draws are used first, then defaultDraw; drawsTaken counts both.
    if (host().draws.empty()) return host().defaultDraw;
    QvReal r = host().draws.front();
    host().draws.pop_front();
    return r;
}

// --- dialog manager ------------------------------------------------------------------

void addTemplateItems(Dialog& d) {
    auto add = [&](int32_t id, const char* type) {
        auto item = std::make_unique<Item>();
        item->dialog = &d;
        item->id = id;
        item->type = type;
        d.items.push_back(std::move(item));
    };
    // Only these two templates get items before init runs; dialogs from other templates start with
    // none and get their items from the plug-in's init through createItem.
    if (d.templateId == 16050) add(1, kQvTextPushButtonType);
    if (d.templateId == 16051) {
        add(1, kQvTextPushButtonType);
        add(2, kQvTextStaticType);
        add(3, kQvTextStaticType);
    }
}

int32_t QV_API modal(QvPluginRef, const char* name, int32_t templateId, int32_t,
                     QvDialogInitProc init, void* userData) {
    Host& h = host();
    // An unknown template answers 0 without making a dialog.
    if (!h.templates.count(templateId)) return 0;
    h.dialogs.push_back(std::make_unique<Dialog>());
    Dialog& d = *h.dialogs.back();
    d.name = name;
    d.templateId = templateId;
    d.userData = userData;
    addTemplateItems(d);
    if (init) init(d.ref());
    // The script runs after init and only when init has not already closed the dialog. Template
    // 16100 gets script and every other template gets otherScript.
    if (templateId == 16100 && h.script && d.closedBy == 0) h.script(d);
    if (templateId != 16100 && h.otherScript && d.closedBy == 0) h.otherScript(d);
    // A dialog that nothing closed is closed with closeWith.
    if (d.closedBy == 0) d.closedBy = h.closeWith;
    if (templateId == 16051) {
        Item* message = d.item(2);
        Item* code = d.item(3);
        // The texts of items 2 and 3 are recorded as an error dialog, or empty when an item is
        // missing.
        h.errorDialogs.push_back({message ? message->text : "", code ? code->text : ""});
    }
    return d.closedBy;
}

void* QV_API getUserData(QvDialogRef dialog) {
    return asDialog(dialog)->userData;
}
void QV_API setBoundsRect(QvDialogRef dialog, const QvADMRect* r) {
    asDialog(dialog)->bounds = *r;
    asDialog(dialog)->boundsSet = true;
}
void QV_API getBoundsRect(QvDialogRef dialog, QvADMRect* r) {
    *r = asDialog(dialog)->bounds;
}
void QV_API sizeDialog(QvDialogRef dialog, int32_t w, int32_t h) {
    asDialog(dialog)->width = w;
    asDialog(dialog)->height = h;
}
QvItemRef QV_API getItem(QvDialogRef dialog, int32_t id) {
    Item* item = asDialog(dialog)->item(id);
    return item ? item->ref() : nullptr;
}
QvItemRef QV_API createItem(QvDialogRef dialog, int32_t id, const char* type, const QvADMRect* r,
                            QvItemInitProc, void*) {
    Dialog& d = *asDialog(dialog);
    auto item = std::make_unique<Item>();
    item->dialog = &d;
    item->id = id;
    item->type = type;
    item->rect = *r;
    d.items.push_back(std::move(item));
    return d.items.back()->ref();
}

void QV_API setTrackProc(QvItemRef item, QvItemTrackProc proc) {
    asItem(item)->track = proc;
}
QvBool8 QV_API defaultTrack(QvItemRef, QvTrackerRef) {
    return 1;
}
void QV_API setNotifyProc(QvItemRef item, QvItemNotifyProc proc) {
    asItem(item)->notify = proc;
}
void QV_API defaultNotify(QvItemRef ref, QvNotifierRef) {
    Item* item = asItem(ref);
    // Only push buttons 1 or 2 close the dialog, and only the first close counts.
    if ((item->id == 1 || item->id == 2) && item->type == kQvTextPushButtonType &&
        item->dialog->closedBy == 0)
        item->dialog->closedBy = item->id;
}
void QV_API sendNotify(QvItemRef ref, const char*) {
    Item* item = asItem(ref);
    ++item->notifications;
    // A custom notify proc replaces the default, so a button with one closes its dialog only if
    // that proc closes it.
    if (item->notify)
        item->notify(ref, reinterpret_cast<QvNotifierRef>(&gNotifier));
    else
        defaultNotify(ref, nullptr);
}
QvDialogRef QV_API getDialog(QvItemRef item) {
    return asItem(item)->dialog->ref();
}
QvListRef QV_API getList(QvItemRef item) {
    // The item itself serves as its list.
    return reinterpret_cast<QvListRef>(asItem(item));
}
void QV_API show(QvItemRef item, QvBool8 visible) {
    asItem(item)->visible = visible != 0;
}
void QV_API enable(QvItemRef item, QvBool8 enabled) {
    asItem(item)->enabled = enabled != 0;
}
void QV_API setFont(QvItemRef item, int32_t font) {
    asItem(item)->font = font;
}
void QV_API setText(QvItemRef item, const char* text) {
    asItem(item)->text = text;
}
void QV_API setUnits(QvItemRef item, int32_t units) {
    asItem(item)->units = units;
}
void QV_API setPrecision(QvItemRef item, int32_t p) {
    asItem(item)->precision = p;
}
void QV_API setBoolean(QvItemRef item, QvBool8 v) {
    asItem(item)->boolean = v != 0;
}
QvBool8 QV_API getBoolean(QvItemRef item) {
    return asItem(item)->boolean ? 1 : 0;
}
void QV_API itemSetInt(QvItemRef ref, int32_t v) {
    Item* item = asItem(ref);
    // Clamped to [minInt, maxInt]. If min exceeds max, the result is max.
    item->integer = std::min(std::max(v, item->minInt), item->maxInt);
}
int32_t QV_API getInt(QvItemRef item) {
    return asItem(item)->integer;
}
void QV_API itemSetReal(QvItemRef ref, QvReal v) {
    Item* item = asItem(ref);
    // Clamped like the integer value.
    item->real = std::min(std::max(v, item->minReal), item->maxReal);
}
QvReal QV_API getReal(QvItemRef item) {
    return asItem(item)->real;
}
void QV_API setMinInt(QvItemRef item, int32_t v) {
    asItem(item)->minInt = v;
}
void QV_API setMaxInt(QvItemRef item, int32_t v) {
    asItem(item)->maxInt = v;
}
void QV_API setMinReal(QvItemRef item, QvReal v) {
    asItem(item)->minReal = v;
}
void QV_API setMaxReal(QvItemRef item, QvReal v) {
    asItem(item)->maxReal = v;
}

QvEntryRef QV_API insertEntry(QvListRef list, int32_t index) {
    Item* item = reinterpret_cast<Item*>(list);
    auto at =
        item->entries.begin() + std::min<size_t>(static_cast<size_t>(index), item->entries.size());
    auto entry = item->entries.insert(at, Entry{item, 0, ""});
    return reinterpret_cast<QvEntryRef>(&*entry);
}
QvEntryRef QV_API indexEntry(QvListRef list, int32_t index) {
    Item* item = reinterpret_cast<Item*>(list);
    // Out-of-range indices answer nullptr.
    if (index < 0 || static_cast<size_t>(index) >= item->entries.size()) return nullptr;
    return reinterpret_cast<QvEntryRef>(&item->entries[static_cast<size_t>(index)]);
}
QvEntryRef QV_API getActiveEntry(QvListRef list) {
    Item* item = reinterpret_cast<Item*>(list);
    // No active entry answers nullptr.
    if (item->active < 0) return nullptr;
    return reinterpret_cast<QvEntryRef>(&item->entries[static_cast<size_t>(item->active)]);
}
void QV_API setEntryID(QvEntryRef entry, int32_t id) {
    asEntry(entry)->id = id;
}
int32_t QV_API getEntryID(QvEntryRef entry) {
    return asEntry(entry)->id;
}
void QV_API selectEntry(QvEntryRef ref, QvBool8 select) {
    Entry* entry = asEntry(ref);
    // Deselecting is ignored; selecting makes the entry's position the active index.
    if (!select) return;
    Item* item = entry->owner;
    for (size_t i = 0; i < item->entries.size(); ++i)
        if (&item->entries[i] == entry) item->active = static_cast<int32_t>(i);
}
void QV_API setEntryText(QvEntryRef entry, const char* text) {
    asEntry(entry)->text = text;
}

void QV_API trackerPoint(QvTrackerRef, QvADMPoint* p) {
    *p = host().pointer;
}
uint32_t QV_API trackerModifiers(QvTrackerRef) {
    return host().modifiers;
}

// --- suite tables --------------------------------------------------------------------

template <typename Suite>
Suite make(void (*fill)(Suite&)) {
    Suite s;
    // Zero-filled first, so every function a suite does not fill is null.
    std::memset(&s, 0, sizeof s);
    fill(s);
    return s;
}

const QvBasicSuite kBasic = {acquireSuite, releaseSuite, isEqual};

// The tables are function-local statics, built on the first call and shared by every later call.
std::map<std::string, std::pair<int32_t, const void*>>& tables() {
    static const QvBlocksSuite blocks = {allocateBlock, freeBlock};
    static const QvMdMemorySuite memory = {newHandle, disposeHandle};
    static const QvADMBasicSuite admBasic = make<QvADMBasicSuite>([](QvADMBasicSuite& s) {
        s.GetIndexString = getIndexString;
        s.MessageAlert = messageAlert;
    });
    static const QvUserSuite user = make<QvUserSuite>([](QvUserSuite& s) {
        s.RealToString = realToString;
        s.StringToReal = stringToReal;
    });
    static const QvFilterSuite filter = make<QvFilterSuite>([](QvFilterSuite& s) {
        s.AddFilter = addFilter;
        s.GetFilterMenuItem = getFilterMenuItem;
    });
    static const QvMenuSuite menu =
        make<QvMenuSuite>([](QvMenuSuite& s) { s.UpdateMenuItemAutomatically = updateMenuItem; });
    static const QvMatchingArtSuite matching =
        make<QvMatchingArtSuite>([](QvMatchingArtSuite& s) { s.GetMatchingArt = getMatchingArt; });
    static const QvArtSuite artSuite = make<QvArtSuite>([](QvArtSuite& s) {
        s.GetArtType = getArtType;
        s.GetArtFirstChild = getArtFirstChild;
        s.GetArtSibling = getArtSibling;
        s.GetArtBounds = getArtBounds;
    });
    static const QvUndoSuite undo =
        make<QvUndoSuite>([](QvUndoSuite& s) { s.UndoChanges = undoChanges; });
    static const QvDocumentSuite document =
        make<QvDocumentSuite>([](QvDocumentSuite& s) { s.RedrawDocument = redrawDocument; });
    static const QvDocumentViewSuite view = make<QvDocumentViewSuite>([](QvDocumentViewSuite& s) {
        s.GetNthDocumentView = getNthDocumentView;
        s.GetDocumentViewCenter = getViewCenter;
        s.SetDocumentViewZoom = setViewZoom;
        s.ViewPointToArtworkPoint = viewToArtwork;
    });
    static const QvRealMathSuite math = make<QvRealMathSuite>([](QvRealMathSuite& s) {
        s.DegreeToRadian = degreeToRadian;
        s.RadianToDegree = radianToDegree;
        s.PointAngle = pointAngle;
    });
    static const QvRandomSuite random = {floatRnd};
    static const QvADMDialogSuite dialog = make<QvADMDialogSuite>([](QvADMDialogSuite& s) {
        s.Modal = modal;
        s.GetUserData = getUserData;
        s.SetBoundsRect = setBoundsRect;
        s.GetBoundsRect = getBoundsRect;
        s.Size = sizeDialog;
        s.GetItem = getItem;
        s.CreateItem = createItem;
    });
    static const QvADMItemSuite item = make<QvADMItemSuite>([](QvADMItemSuite& s) {
        s.SetTrackProc = setTrackProc;
        s.DefaultTrack = defaultTrack;
        s.SetNotifyProc = setNotifyProc;
        s.DefaultNotify = defaultNotify;
        s.SendNotify = sendNotify;
        s.GetDialog = getDialog;
        s.GetList = getList;
        s.Show = show;
        s.Enable = enable;
        s.SetFont = setFont;
        s.SetText = setText;
        s.SetUnits = setUnits;
        s.SetPrecision = setPrecision;
        s.SetBooleanValue = setBoolean;
        s.GetBooleanValue = getBoolean;
        s.SetIntValue = itemSetInt;
        s.GetIntValue = getInt;
        s.SetFloatValue = itemSetReal;
        s.GetFloatValue = getReal;
        s.SetMinIntValue = setMinInt;
        s.SetMaxIntValue = setMaxInt;
        s.SetMinFloatValue = setMinReal;
        s.SetMaxFloatValue = setMaxReal;
    });
    static const QvADMListSuite list = make<QvADMListSuite>([](QvADMListSuite& s) {
        s.InsertEntry = insertEntry;
        s.IndexEntry = indexEntry;
        s.GetActiveEntry = getActiveEntry;
    });
    static const QvADMEntrySuite entry = make<QvADMEntrySuite>([](QvADMEntrySuite& s) {
        s.SetID = setEntryID;
        s.GetID = getEntryID;
        s.Select = selectEntry;
        s.SetText = setEntryText;
    });
    static const QvADMTrackerSuite tracker = make<QvADMTrackerSuite>([](QvADMTrackerSuite& s) {
        s.GetPoint = trackerPoint;
        s.GetModifiers = trackerModifiers;
    });
    // Suites the tests never call: empty tables, so that acquisition succeeds.
    static const unsigned char empty[512] = {};

    // Keyed by suite name to the one version offered and its table; acquireSuite refuses any other
    // version.
    static std::map<std::string, std::pair<int32_t, const void*>> all = {
        {kQvBlocksSuite, {kQvBlocksSuiteVersion, &blocks}},
        {kQvAccessSuite, {kQvAccessSuiteVersion, empty}},
        {kQvMdMemorySuite, {kQvMdMemorySuiteVersion, &memory}},
        {kQvRealMathSuite, {kQvRealMathSuiteVersion, &math}},
        {kQvArtSuite, {kQvArtSuiteVersion, &artSuite}},
        {kQvUserSuite, {kQvUserSuiteVersion, &user}},
        {kQvDocumentSuite, {kQvDocumentSuiteVersion, &document}},
        {kQvDocumentViewSuite, {kQvDocumentViewSuiteVersion, &view}},
        {kQvUndoSuite, {kQvUndoSuiteVersion, &undo}},
        {kQvMatchingArtSuite, {kQvMatchingArtSuiteVersion, &matching}},
        {kQvPathSuite, {kQvPathSuiteVersion, empty}},
        {kQvPathStyleSuite, {kQvPathStyleSuiteVersion, empty}},
        {kQvRandomSuite, {kQvRandomSuiteVersion, &random}},
        {kQvTagSuite, {kQvTagSuiteVersion, empty}},
        {kQvBlendStyleSuite, {kQvBlendStyleSuiteVersion, empty}},
        {kQvTransformArtSuite, {kQvTransformArtSuiteVersion, empty}},
        {kQvEnvelopeSuite, {kQvEnvelopeSuiteVersion, empty}},
        {kQvSymbolSuite, {kQvSymbolSuiteVersion, empty}},
        {kQvSwatchListSuite, {kQvSwatchListSuiteVersion, empty}},
        {kQvShapeConstructionSuite, {kQvShapeConstructionSuiteVersion, empty}},
        {kQvRealBezierSuite, {kQvRealBezierSuiteVersion, empty}},
        {kQvMenuSuite, {kQvMenuSuiteVersion, &menu}},
        {kQvFilterSuite, {kQvFilterSuiteVersion, &filter}},
        {kQvADMBasicSuite, {kQvADMBasicSuiteVersion, &admBasic}},
        {kQvADMDialogSuite, {kQvADMDialogSuiteVersion, &dialog}},
        {kQvADMItemSuite, {kQvADMItemSuiteVersion, &item}},
        {kQvIconSuite, {kQvIconSuiteVersion, empty}},
        {kQvNotifierSuite, {kQvNotifierSuiteVersion, empty}},
        {kQvADMListSuite, {kQvADMListSuiteVersion, &list}},
        {kQvADMEntrySuite, {kQvADMEntrySuiteVersion, &entry}},
        {kQvADMTrackerSuite, {kQvADMTrackerSuiteVersion, &tracker}},
    };
    return all;
}

}  // namespace

int32_t Item::activeID() const {
    // No active entry answers -1.
    if (active < 0) return -1;
    return entries[static_cast<size_t>(active)].id;
}

Item* Dialog::item(int32_t id) {
    for (auto& item : items)
        if (item->id == id) return item.get();
    return nullptr;
}

Item& Dialog::at(int32_t id) {
    Item* found = item(id);
    // A missing item fails the test but returns a shared static dummy, so the caller can go on
    // without crashing.
    EXPECT_NE(found, nullptr) << "no item " << id;
    static Item missing;
    return found ? *found : missing;
}

std::vector<int32_t> Dialog::creationOrder() const {
    std::vector<int32_t> ids;
    for (auto& item : items) ids.push_back(item->id);
    return ids;
}

Host& host() {
    if (!gHost) gHost = new Host;
    return *gHost;
}

void reset() {
    // Frees blocks and handles the code under test left behind, then clears its globals, nesting
    // and every suite pointer, so the next test starts with nothing acquired.
    for (auto& [block, name] : host().blocks) std::free(block);
    for (QvMemHandle h : host().handles) {
        std::free(*h);
        delete h;
    }
    delete gHost;
    gHost = new Host;
    gGlobals = nullptr;
    suitesResetNesting();
    sBlocks = nullptr;
    sAccess = nullptr;
    sMdMemory = nullptr;
    sRealMath = nullptr;
    sArt = nullptr;
    sUser = nullptr;
    sDocument = nullptr;
    sDocumentView = nullptr;
    sUndo = nullptr;
    sMatchingArt = nullptr;
    sPath = nullptr;
    sPathStyle = nullptr;
    sRandom = nullptr;
    sTag = nullptr;
    sBlendStyle = nullptr;
    sTransformArt = nullptr;
    sEnvelope = nullptr;
    sSymbol = nullptr;
    sSwatchList = nullptr;
    sShapeConstruction = nullptr;
    sRealBezier = nullptr;
    sMenu = nullptr;
    sFilter = nullptr;
    sADMBasic = nullptr;
    sADMDialog = nullptr;
    sADMItem = nullptr;
    sADMIcon = nullptr;
    sADMNotifier = nullptr;
    sADMList = nullptr;
    sADMEntry = nullptr;
    sADMTracker = nullptr;
}

const QvBasicSuite* basicSuite() {
    return &kBasic;
}

QvPluginRef self() {
    return reinterpret_cast<QvPluginRef>(&gSelf);
}

QvMessageData message() {
    QvMessageData m;
    m.check = 0;
    m.self = self();
    m.globals = nullptr;
    m.basic = basicSuite();
    return m;
}

QvFilterMessage filterMessage(QvFilterHandle filter, QvMemHandle parameters) {
    QvFilterMessage m;
    m.d = message();
    m.filter = filter;
    m.parameters = parameters;
    return m;
}

QvArtHandle art(int n) {
    // Multiples of 16 serve as distinct handles; here they are only map keys and values.
    return reinterpret_cast<QvArtHandle>(static_cast<uintptr_t>(n) * 16);
}

void acquireAll() {
    // ASSERT in a helper ends only this function on failure, not the calling test.
    ASSERT_EQ(suitesAcquire(basicSuite()), kQvNoErr);
}

void press(Dialog& dialog, int32_t id) {
    // Notifies as a user change, so a custom notify proc or the default close logic runs.
    sendNotify(dialog.at(id).ref(), kQvUserChangedNotifier);
}

void setReal(Dialog& dialog, int32_t id, QvReal value) {
    // The value is clamped to the item's range before the notify.
    itemSetReal(dialog.at(id).ref(), value);
    press(dialog, id);
}

void setInt(Dialog& dialog, int32_t id, int32_t value) {
    itemSetInt(dialog.at(id).ref(), value);
    press(dialog, id);
}

void setCheck(Dialog& dialog, int32_t id, bool value) {
    // Set directly, then notified.
    dialog.at(id).boolean = value;
    press(dialog, id);
}

void choose(Dialog& dialog, int32_t popup, int32_t index) {
    // The active index is set unchecked.
    dialog.at(popup).active = index;
    press(dialog, popup);
}

QvBool8 pick(Dialog& dialog, int32_t id, uint32_t modifiers, QvADMPoint pointer) {
    host().modifiers = modifiers;
    host().pointer = pointer;
    Item& item = dialog.at(id);
    // An item without a track proc answers 0; the proc gets a null tracker ref and reads the
    // pointer and modifiers through the tracker functions above.
    if (!item.track) return 0;
    return item.track(item.ref(), nullptr);
}

}  // namespace fake
