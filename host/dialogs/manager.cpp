/*
 * Runs a plug-in's modal dialogs. build turns a resource template into a Dialog, and every dialog,
 * item, list, entry, tracker and notifier is reached through an integer token that issue hands out
 * and lookup resolves, so a ref kept after its dialog closes resolves to null. modal pushes the
 * dialog on open_, runs init, and then either presents it as informational or feeds EventSource
 * events through apply until closedBy is set. apply checks each event against the item's type,
 * visibility and enablement, then calls the item's notify procedure through sendNotify. The first
 * failure is kept in failure_, and abandoning_ makes enclosing dialogs end as cancelled.
 */
#include "host/dialogs/manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <ostream>
#include <sstream>
#include <utility>

namespace qv::adm {

namespace {

// The manager the suite tables reach. It is set and restored by DialogManagerInstallation and
// cleared when the installed manager itself is destroyed.
DialogManager* gInstalled = nullptr;

std::string upper(std::string_view text) {
    std::string s(text);
    // Each byte is cast to unsigned char first, because toupper on a negative char value is
    // undefined.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The item type of a template control: push buttons, texts and frames by the control's
// class and style (the class may come as its name or as its predefined atom).
std::string templateItemType(const host::TemplateItem& t) {
    // Classes compare case-insensitively, so "button", "Button" and "0x80" all take the first
    // branch.
    const std::string cls = upper(t.windowClass);
    // Only the low four bits pick the button kind. For example, style 0x50010003 gives 3, a check
    // box. Style 1 or the template's default flag gives the default push button.
    const std::uint32_t buttonStyle = t.style & 0xFu;
    if (cls == "BUTTON" || cls == "0X0080" || cls == "0X80" || cls == "128") {
        if (buttonStyle == 2 || buttonStyle == 3) return std::string(kTextCheckBoxType);
        if (t.defaultButton || buttonStyle == 1) return std::string(kDefaultPushButtonType);
        return std::string(kPushButtonType);
    }
    if (cls == "STATIC" || cls == "0X0082" || cls == "0X82" || cls == "130") {
        // Low five bits equal to 7, or the template's frame flag, make a black frame; any other
        // static is a static text.
        if (t.frame || (t.style & 0x1Fu) == 7) return std::string(kBlackFrameType);
        return std::string(kStaticTextType);
    }
    // Any other class becomes the item type unchanged, and build keeps it without the
    // isKnownItemType test that createItem makes.
    return t.windowClass;
}

// A result code as the error dialog shows it: its four characters when they are all
// printable ("NaN!"), else its decimal number.
std::string codeText(QvErr code) {
    // Splits the code into bytes, high byte first. For example, 0x4E614E21 gives 'N','a','N','!'
    // and prints as NaN!. A code with any byte outside 0x20 to 0x7E, such as 0, prints as its
    // decimal number.
    const auto u = static_cast<std::uint32_t>(code);
    const char chars[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16),
                           static_cast<char>(u >> 8), static_cast<char>(u)};
    if (std::all_of(chars, chars + 4, [](char c) { return c >= 0x20 && c < 0x7f; }))
        return std::string(chars, 4);
    return std::to_string(code);
}

std::string itemName(const Item& item) {
    return "item " + std::to_string(item.id);
}

// Picture buttons are tested before isPushButtonType so they get their own wording. Unknown kinds
// fall back to quoting the raw type string.
std::string typeDescription(const Item& item) {
    if (item.isNumberField()) return "a number field";
    if (item.isPopup()) return "a popup list";
    if (item.isCheckBox()) return "a check box";
    if (item.type == kPicturePushButtonType) return "a picture button";
    if (isPushButtonType(item.type)) return "a push button";
    if (isStaticTextType(item.type)) return "a static text";
    return "of type \"" + item.type + "\"";
}

// With a decimals setting the value prints with exactly that many digits after the point. Without
// one it prints with six and trailing zeros are stripped: 2.5 gives "2.500000", then "2.5", and 40
// gives "40.000000", then "40".
std::string formatNumber(double value, const NumberFormat& format) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(format.decimals().value_or(6));
    s << value;
    std::string text = s.str();
    if (!format.decimals() && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        // A bare trailing point left by stripping goes too, so "40." becomes "40".
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

// Page buttons are the picture buttons that are not value pickers (those track the
// pointer), in the order the dialog created them.
std::vector<Item*> pageButtons(Dialog& dialog) {
    std::vector<Item*> buttons;
    for (auto& item : dialog.items)
        if (item->type == kPicturePushButtonType && !item->track) buttons.push_back(item.get());
    return buttons;
}

}  // namespace

// Returns false at the first item a user sets. Otherwise it is true only when some static text is
// non-empty, so a dialog of just buttons and frames, or an empty one, goes through the event loop.
bool isInformational(const Dialog& dialog) {
    bool hasText = false;
    for (const auto& item : dialog.items) {
        if (item->isNumberField() || item->isPopup() || item->isCheckBox() ||
            item->type == kPicturePushButtonType)
            return false;
        hasText = hasText || (isStaticTextType(item->type) && !item->text.empty());
    }
    return hasText;
}

DialogManager::DialogManager() = default;

DialogManager::~DialogManager() {
    if (gInstalled == this) gInstalled = nullptr;
}

void DialogManager::setStreams(std::ostream& out, std::ostream& err) {
    // Kept as raw pointers; show prints only while both are set.
    out_ = &out;
    err_ = &err;
}

void DialogManager::clearStreams() {
    out_ = nullptr;
    err_ = nullptr;
}

std::vector<Shown> DialogManager::takeShown() {
    // The vector is cleared after the move so shown_ is certainly empty for the next batch; a
    // moved-from vector is only valid, not guaranteed empty.
    std::vector<Shown> shown = std::move(shown_);
    shown_.clear();
    return shown;
}

void DialogManager::show(Shown shown, bool print) {
    if (print && out_ && err_) printShown(shown, *out_, *err_);
    // Recorded even when nothing prints, so takeShown sees every item whatever the streams.
    shown_.push_back(std::move(shown));
}

std::optional<std::string> DialogManager::takeFailure() {
    // Same move-then-reset pattern as takeShown: the caller gets the message once.
    auto failure = std::move(failure_);
    failure_.reset();
    return failure;
}

void DialogManager::throwIfFailed() {
    if (auto failure = takeFailure()) throw DialogScriptError(*failure);
}

// ---------------------------------------------------------------------------------------
// Handles: tokens that are never reused, so a dead handle finds nothing.

std::uintptr_t DialogManager::issue(Kind kind, void* object, void* owner) {
    // Tokens start at 0x10000 and step by 0x10 (0x10000, 0x10010, 0x10020, ...). The counter only
    // increases, so a retired token is not handed out again to a newer object.
    const std::uintptr_t token = nextToken_;
    nextToken_ += 0x10;
    handles_[token] = Target{kind, object, owner};
    return token;
}

void DialogManager::retire(std::uintptr_t token) {
    handles_.erase(token);
}

void* DialogManager::lookup(std::uintptr_t token, Kind kind, void** owner) const {
    const auto it = handles_.find(token);
    // A token of the wrong kind also yields null, so an item ref passed as a dialog ref is refused
    // rather than reinterpreted. *owner is written only on success.
    if (it == handles_.end() || it->second.kind != kind) return nullptr;
    if (owner) *owner = it->second.owner;
    return it->second.object;
}

Dialog* DialogManager::dialog(QvDialogRef ref) const {
    // The ref's pointer value is the token itself; nothing is dereferenced until lookup has found
    // a live entry.
    return static_cast<Dialog*>(lookup(reinterpret_cast<std::uintptr_t>(ref), Kind::Dialog));
}

Item* DialogManager::item(QvItemRef ref) const {
    return static_cast<Item*>(lookup(reinterpret_cast<std::uintptr_t>(ref), Kind::Item));
}

Item* DialogManager::list(QvListRef ref) const {
    return static_cast<Item*>(lookup(reinterpret_cast<std::uintptr_t>(ref), Kind::List));
}

Entry* DialogManager::entry(QvEntryRef ref) const {
    return static_cast<Entry*>(lookup(reinterpret_cast<std::uintptr_t>(ref), Kind::Entry));
}

Item* DialogManager::entryOwner(QvEntryRef ref) const {
    void* owner = nullptr;
    // The owner is the popup recorded by insertEntry.
    if (!lookup(reinterpret_cast<std::uintptr_t>(ref), Kind::Entry, &owner)) return nullptr;
    return static_cast<Item*>(owner);
}

Dialog* DialogManager::dialogOf(const Item& item) const {
    // Goes through the item's stored dialog token, so it yields null once retireDialog has run.
    return static_cast<Dialog*>(lookup(item.dialogHandle, Kind::Dialog));
}

const DialogManager::Tracker* DialogManager::tracker(QvTrackerRef ref) const {
    return static_cast<const Tracker*>(
        lookup(reinterpret_cast<std::uintptr_t>(ref), Kind::Tracker));
}

// Retires every entry, list, item and dialog token but frees nothing: the Dialog's owner does
// that. Any ref the plug-in still holds then resolves to null.
void DialogManager::retireDialog(Dialog& dialog) {
    for (auto& item : dialog.items) {
        for (auto& e : item->entries) retire(e->handle);
        if (item->listHandle) retire(item->listHandle);
        retire(item->handle);
    }
    retire(dialog.handle);
}

// ---------------------------------------------------------------------------------------
// Items and entries

Item* DialogManager::createItem(Dialog& dialog, int id, std::string_view type, const Rect& bounds) {
    // An ID names one item: GetItem could not tell two apart.
    if (!isKnownItemType(type) || dialog.item(id)) return nullptr;
    // Reaching here, the type is known and the ID is free in this dialog. Nothing is issued for a
    // refused item.
    auto item = std::make_unique<Item>();
    item->id = id;
    item->type = std::string(type);
    item->bounds = bounds;
    item->dialogHandle = dialog.handle;
    item->handle = issue(Kind::Item, item.get());
    // Only a popup gets a second token, for its entry list; list() resolves it to this same Item.
    if (item->isPopup()) item->listHandle = issue(Kind::List, item.get());
    // Items are held by unique_ptr, so the returned pointer stays valid as later items are pushed.
    dialog.items.push_back(std::move(item));
    return dialog.items.back().get();
}

Entry* DialogManager::insertEntry(Item& popup, int index) {
    // Entries go only into popups; other items get null.
    if (!popup.isPopup()) return nullptr;
    const int count = static_cast<int>(popup.entries.size());
    // Out-of-range indexes are clamped. With 3 entries, -5 inserts at 0 and 9 appends at 3.
    index = std::clamp(index, 0, count);
    auto entry = std::make_unique<Entry>();
    // The popup is recorded as the token's owner for entryOwner.
    entry->handle = issue(Kind::Entry, entry.get(), &popup);
    Entry* raw = entry.get();
    popup.entries.insert(popup.entries.begin() + index, std::move(entry));
    return raw;
}

void DialogManager::selectEntry(Item& popup, Entry& entry, bool select) {
    // Selecting clears the other entries first, so selecting through here leaves one selected.
    // Deselecting touches only this entry.
    if (select)
        for (auto& e : popup.entries) e->selected = false;
    entry.selected = select;
}

void DialogManager::sendNotify(Item& item, std::string_view type) {
    if (!item.notify) {
        defaultNotify(item);
        return;
    }
    Notifier notifier{std::string(type)};
    // The notifier lives on this frame, and its token is retired right after the procedure
    // returns.
    const std::uintptr_t token = issue(Kind::Notifier, &notifier);
    // Handle and ID are copied before the call, so the alert below does not read the item after
    // the procedure has run.
    const std::uintptr_t itemHandle = item.handle;
    const int itemId = item.id;
    const QvErr result = item.notify(reinterpret_cast<QvItemRef>(itemHandle),
                                     reinterpret_cast<QvNotifierRef>(token));
    retire(token);
    // A notify procedure answers its update of the dialog and the document (the preview);
    // the dialog stays open, and the user is told that what it shows is not the result.
    if (result != kQvNoErr)
        show(Alert{(action_.empty() ? "item " + std::to_string(itemId) : action_) +
                   ": the preview failed (code " + codeText(result) + ")"});
}

void DialogManager::defaultNotify(Item& item) {
    // Only the OK and Cancel push buttons close anything. The first close wins, since an existing
    // closedBy is kept.
    if ((item.id != kOkItemId && item.id != kCancelItemId) || !isPushButtonType(item.type)) return;
    Dialog* owner = dialogOf(item);
    if (owner && !owner->closedBy) owner->closedBy = item.id;
}

void DialogManager::noteValueRead(const Item& item) {
    Dialog* owner = dialogOf(item);
    if (!owner) return;
    auto& read = owner->valuesRead;
    // Each ID is recorded once, in first-read order. apply empties the list at the start of every
    // event.
    if (std::find(read.begin(), read.end(), item.id) == read.end()) read.push_back(item.id);
}

void DialogManager::userAction(Item& item) {
    sendNotify(item, kQvUserChangedNotifier);
}

// ---------------------------------------------------------------------------------------
// Modal dialogs

std::unique_ptr<Dialog> DialogManager::build(const host::DialogTemplate& tmpl, QvPluginRef plugin,
                                             std::string_view name, int templateId,
                                             void* userData) {
    auto dialog = std::make_unique<Dialog>();
    dialog->name = std::string(name);
    dialog->templateId = templateId;
    dialog->plugin = plugin;
    dialog->title = tmpl.title;
    dialog->width = tmpl.width;
    dialog->height = tmpl.height;
    dialog->bounds = Rect{0, 0, tmpl.width, tmpl.height};
    dialog->fontSize = tmpl.fontSize;
    dialog->fontName = tmpl.fontName;
    dialog->userData = userData;
    // The number of dialogs already open, so the outermost dialog has depth 0.
    dialog->depth = static_cast<int>(open_.size());
    dialog->handle = issue(Kind::Dialog, dialog.get());
    for (const auto& t : tmpl.items) {
        const std::string type = templateItemType(t);
        auto item = std::make_unique<Item>();
        item->id = t.id;
        item->type = type;
        // Templates give origin and size, while Rect takes the far corner: x 10 with width 50
        // spans 10 to 60.
        item->bounds = Rect{t.x, t.y, t.x + t.width, t.y + t.height};
        item->text = t.text;
        item->dialogHandle = dialog->handle;
        item->handle = issue(Kind::Item, item.get());
        dialog->items.push_back(std::move(item));
    }
    return dialog;
}

int DialogManager::modal(QvPluginRef plugin, std::string_view name, int templateId,
                         QvDialogInitProc init, void* userData) {
    // A seventeenth nested dialog (kMaxDepth is 16), a missing resolver, unknown resources or a
    // missing template return 0 before anything is built or init runs.
    if (static_cast<int>(open_.size()) >= kMaxDepth || !resolver_) return 0;
    const host::PluginResources* resources = resolver_(plugin);
    if (!resources) return 0;
    const auto found = resources->dialogs.find(templateId);
    if (found == resources->dialogs.end()) return 0;

    // owned is declared before closer, so it is destroyed after it: retireDialog still walks a
    // live Dialog.
    std::unique_ptr<Dialog> owned = build(found->second, plugin, name, templateId, userData);
    Dialog& dialog = *owned;
    // Pushed before init runs, so openDialogs already lists the dialog during init.
    open_.push_back(&dialog);
    // Closes the dialog whatever happens: its handles die with it.
    struct Closer {
        DialogManager& m;
        Dialog& d;
        // Runs on every return and exception path. pop_back removes this dialog because nested
        // modal calls pop their own before returning.
        ~Closer() {
            m.open_.pop_back();
            m.retireDialog(d);
            // Only the outermost dialog clears abandoning_, so each enclosing runLoop still sees
            // it and the next top-level dialog starts clear.
            if (m.open_.empty()) m.abandoning_ = false;
        }
    } closer{*this, dialog};

    try {
        // A failing init returns 0 unless init itself closed the dialog; then its closing ID is
        // returned.
        if (init && init(ref(dialog)) != kQvNoErr && !dialog.closedBy) return 0;
        if (!dialog.closedBy) {
            if (isInformational(dialog))
                dialog.closedBy = presentInformation(dialog);
            else
                runLoop(dialog);
        }
    } catch (const std::exception& e) {
        // Nothing may escape into the plug-in: the dialog ends as cancelled.
        abandon(dialog, e.what());
    } catch (...) {
        abandon(dialog, "the dialog failed");
    }
    // Evaluated before closer's destructor runs, while the dialog's handles still live.
    return dialog.closedBy.value_or(kCancelItemId);
}

void DialogManager::abandon(Dialog& dialog, const std::string& message) {
    // The first message is kept until takeFailure, so later abandons by enclosing dialogs do not
    // overwrite the cause.
    if (!failure_) failure_ = message;
    abandoning_ = true;
    if (!dialog.closedBy) dialog.closedBy = kCancelItemId;
}

void DialogManager::runLoop(Dialog& dialog) {
    // The source stays alive for this dialog even if a procedure installs another one.
    const std::shared_ptr<EventSource> source = source_;
    while (!dialog.closedBy) {
        // A nested dialog gave up: every dialog it is nested in ends as cancelled.
        if (abandoning_) {
            dialog.closedBy = kCancelItemId;
            break;
        }
        std::optional<Event> event;
        // Without a source there are no events, and an OK press labelled "OK" is made up instead.
        if (source) event = source->next(dialog);
        const bool exhausted = !event;
        if (exhausted) {
            if (source) {
                // An exhausted source gets a last say through whenExhausted; its event is applied
                // like any other.
                event = source->whenExhausted(dialog);
            } else {
                event = Event::press(std::to_string(kOkItemId));
                event->action = "OK";
            }
        }
        try {
            apply(dialog, *event);
        } catch (const DialogScriptError& e) {
            // A rejected event is skipped only when the source accepts the rejection and the event
            // did not come after exhaustion. Otherwise the dialog is abandoned with the error.
            if (!exhausted && source && source->rejected(*event, e.what())) continue;
            abandon(dialog, e.what());
            break;
        }
        // If even the post-exhaustion event did not close the dialog, it is abandoned rather than
        // asked again.
        if (exhausted && !dialog.closedBy)
            abandon(dialog, event->describe() + ": the dialog did not close");
    }
    // Events the user gave that the closed dialog never took: the dialog ends as
    // cancelled, so that nothing runs on half of what was asked.
    if (source && !abandoning_ && dialog.closedBy) {
        const std::string left = source->leftOver(dialog);
        if (!left.empty()) {
            const int closedBy = *dialog.closedBy;
            std::string message = left;
            message.append(": left over after the dialog closed with ")
                .append(closedBy == kOkItemId       ? std::string("OK")
                        : closedBy == kCancelItemId ? std::string("Cancel")
                                                    : "item " + std::to_string(closedBy));
            // Cleared first so abandon sets Cancel. For example, an OK the user's events closed
            // with becomes Cancel.
            dialog.closedBy.reset();
            abandon(dialog, message);
        }
    }
}

int DialogManager::presentInformation(Dialog& dialog) {
    // A presenter shows the dialog itself: it is recorded, not printed.
    show(shownOf(dialog), /*print=*/!presenter_);
    if (presenter_) return presenter_(dialog);
    // Press the default button (the OK button of the error dialog and the About box).
    const Item* button = nullptr;
    // The first default push button in creation order, else item kOkItemId. With neither, the ID
    // kOkItemId is pressed and nothing is found, so nothing is notified.
    for (const auto& item : dialog.items)
        if (item->type == kDefaultPushButtonType) {
            button = item.get();
            break;
        }
    if (!button) button = dialog.item(kOkItemId);
    const int id = button ? button->id : kOkItemId;
    pressToClose(dialog, id);
    // If the press did not set closedBy (a notify procedure that does not close), id is still
    // returned as the closing item.
    return dialog.closedBy.value_or(id);
}

void DialogManager::pressToClose(Dialog& dialog, int id) {
    // Only an item of a button type is pressed; a missing item or another type leaves the dialog
    // as it is.
    if (Item* button = dialog.item(id); button && isButtonType(button->type)) userAction(*button);
}

Shown shownOf(const Dialog& dialog) {
    if (dialog.templateId == kErrorTemplateId) {
        // Missing message or code items give empty strings, not a failure.
        const Item* message = dialog.item(2);
        const Item* code = dialog.item(3);
        return ErrorDialog{dialog.title, message ? message->text : std::string(),
                           code ? code->text : std::string()};
    }
    InformationDialog information{dialog.title, {}};
    // Other dialogs list their visible, non-empty static texts in item order.
    for (const auto& item : dialog.items)
        if (isStaticTextType(item->type) && item->visible && !item->text.empty())
            information.texts.push_back(item->text);
    return information;
}

std::optional<std::string> DialogManager::indexString(QvPluginRef plugin, int list,
                                                      int index) const {
    // Null without a resolver, for an unknown plug-in, or whatever listEntry answers for a missing
    // list or index.
    if (!resolver_) return std::nullopt;
    const host::PluginResources* resources = resolver_(plugin);
    if (!resources) return std::nullopt;
    return resources->listEntry(list, index);
}

void DialogManager::alert(std::string_view text) {
    show(Alert{std::string(text)});
}

// ---------------------------------------------------------------------------------------
// User events

Item& DialogManager::requireItem(Dialog& dialog, const Event& event, int id) {
    Item* item = dialog.item(id);
    if (!item)
        throw DialogScriptError(event.describe() + ": the dialog has no item " +
                                std::to_string(id));
    return *item;
}

void DialogManager::requireUsable(const Item& item, const Event& event) const {
    // Visibility is checked before enablement, so an item both hidden and disabled is reported as
    // hidden.
    if (!item.visible)
        throw DialogScriptError(event.describe() + ": " + itemName(item) +
                                " is hidden (not on the current page; choose its page first)");
    if (!item.enabled)
        throw DialogScriptError(event.describe() + ": " + itemName(item) + " is disabled (dimmed)");
}

void DialogManager::apply(Dialog& dialog, const Event& event) {
    // What the user did, for what its notify procedures report.
    struct Action {
        std::string& text;
        std::string saved;
        ~Action() { text = std::move(saved); }
    } action{action_, std::exchange(action_, event.describe())};
    const auto fail = [&](const std::string& why) {
        throw DialogScriptError(event.describe() + ": " + why);
    };
    // Values read during init or earlier events are dropped; only this event's notifications
    // count.
    dialog.valuesRead.clear();
    switch (event.kind) {
        case Event::Kind::SetValue: {
            // A missing item ID becomes 0 and fails as "no item 0" unless the dialog has such an
            // item.
            Item& item = requireItem(dialog, event, event.itemId.value_or(0));
            if (!item.isNumberField())
                fail(itemName(item) + " is " + typeDescription(item) + ", not a number field");
            requireUsable(item, event);
            // Checked after the item checks, so a wrong or unusable item is reported first.
            if (!std::isfinite(event.number)) fail("the value is not a finite number");
            // An unset number kind is set as Real.
            item.setNumber(event.number, item.format.kind == NumberKind::Unset ? NumberKind::Real
                                                                               : item.format.kind);
            // Say so when the field kept the value within its limits: the user asked for more.
            const auto decimals = item.format.decimals();
            // The limits are compared with the asked value after roundToDecimals when the field
            // has decimals, not with the raw number.
            const double asked = decimals ? roundToDecimals(event.number, *decimals) : event.number;
            if (asked < item.format.min || asked > item.format.max)
                show(EventNote{event.describe() + ": " + itemName(item) + " holds " +
                               formatNumber(item.number, item.format) + " (limits " +
                               formatNumber(item.format.min, item.format) + " to " +
                               formatNumber(item.format.max, item.format) + ")"});
            // A limit note does not stop the event: the notify procedure still runs.
            userAction(item);
            return;
        }
        case Event::Kind::Choose: {
            Item* popup = nullptr;
            if (event.itemId) {
                popup = &requireItem(dialog, event, *event.itemId);
                if (!popup->isPopup())
                    fail(itemName(*popup) + " is " + typeDescription(*popup) +
                         ", not a popup list");
            } else {
                // The presets popup: the one whose first entry is " Reset".
                for (auto& item : dialog.items)
                    if (item->isPopup() && !item->entries.empty() &&
                        isPresetsFirstEntry(item->entries.front()->text)) {
                        popup = item.get();
                        break;
                    }
                if (!popup)
                    fail("the dialog has no presets popup (a popup whose first entry is Reset)");
            }
            requireUsable(*popup, event);
            Entry* chosen = nullptr;
            // An index wins over text. With 4 entries valid indexes are 0 to 3; an empty popup
            // reports "0 to -1".
            if (event.index) {
                const int count = static_cast<int>(popup->entries.size());
                if (*event.index < 0 || *event.index >= count)
                    fail("entry index " + std::to_string(*event.index) + " is outside 0 to " +
                         std::to_string(count - 1) + " of " + itemName(*popup));
                chosen = popup->entries[static_cast<std::size_t>(*event.index)].get();
            } else {
                // Both sides are trimmed and the first matching entry wins; the error lists every
                // entry's trimmed text.
                const auto wanted = trimBlanks(event.text);
                for (auto& e : popup->entries)
                    if (trimBlanks(e->text) == wanted) {
                        chosen = e.get();
                        break;
                    }
                if (!chosen) {
                    std::string known;
                    for (const auto& e : popup->entries)
                        known += (known.empty() ? "" : ", ") + std::string(trimBlanks(e->text));
                    fail(itemName(*popup) + " has no entry \"" + std::string(wanted) +
                         "\" (entries: " + known + ")");
                }
            }
            selectEntry(*popup, *chosen, true);
            userAction(*popup);
            return;
        }
        case Event::Kind::Check: {
            Item& item = requireItem(dialog, event, event.itemId.value_or(0));
            if (!item.isCheckBox())
                fail(itemName(item) + " is " + typeDescription(item) + ", not a check box");
            requireUsable(item, event);
            // Without an explicit state the check mark toggles.
            item.checked = event.checked.value_or(!item.checked);
            userAction(item);
            return;
        }
        case Event::Kind::Press: {
            Item* button = nullptr;
            const auto target = trimBlanks(event.text);
            int id = 0;
            // The text names an ID only if the whole trimmed text parses as an int: "1" is item 1,
            // while "1a" or "OK" go to the text match.
            const auto [end, ec] =
                std::from_chars(target.data(), target.data() + target.size(), id);
            const bool byId =
                !target.empty() && ec == std::errc() && end == target.data() + target.size();
            if (byId) button = dialog.item(id);
            // An ID that hits a non-button fails at once instead of falling back to matching by
            // text.
            if (button && !isButtonType(button->type))
                fail(itemName(*button) + " is " + typeDescription(*button) + ", not a button");
            if (!button) {
                const std::string wanted = shownButtonText(target);
                // Several buttons may share a text; a usable one is the one a person can press.
                for (auto& item : dialog.items)
                    if (isButtonType(item->type) && shownButtonText(item->text) == wanted &&
                        (!button || (!button->visible && item->visible)))
                        button = item.get();
            }
            // The ID named no item and no button's shown text equals it either.
            if (!button && byId) fail("the dialog has no item " + std::to_string(id));
            if (!button) {
                std::string known;
                for (const auto& item : dialog.items)
                    if (isPushButtonType(item->type) && item->visible)
                        known += (known.empty() ? "" : ", ") + shownButtonText(item->text);
                fail("the dialog has no button \"" + std::string(target) + "\"" +
                     (known.empty() ? std::string() : " (buttons: " + known + ")"));
            }
            requireUsable(*button, event);
            userAction(*button);
            return;
        }
        case Event::Kind::Pick: {
            Item& item = requireItem(dialog, event, event.itemId.value_or(0));
            if (item.type != kPicturePushButtonType || !item.track)
                fail(itemName(item) + " is not a value picker");
            requireUsable(item, event);
            Tracker tracker;
            // Without modifiers from the event, the drag modifier is assumed.
            tracker.modifiers = event.modifiers.value_or(kQvTrackDragModifier);
            if (converter_) {
                tracker.point = converter_(event.h, event.v);
            } else {
                // Without a converter the artwork point is rounded to the nearest integer, so 12.5
                // becomes 13.
                tracker.point = QvADMPoint{static_cast<std::int32_t>(std::lround(event.h)),
                                           static_cast<std::int32_t>(std::lround(event.v))};
            }
            const std::uintptr_t token = issue(Kind::Tracker, &tracker);
            // The tracker and its token live only for the track call; the token is retired even if
            // track throws.
            struct Retire {
                DialogManager& m;
                std::uintptr_t t;
                ~Retire() { m.retire(t); }
            } retireTracker{*this, token};
            // Returning false leaves the event to the manager's own tracking, which does
            // nothing more for a picture button.
            (void)item.track(ref(item), reinterpret_cast<QvTrackerRef>(token));
            return;
        }
        case Event::Kind::Close:
            // Closing the window keeps an existing close and otherwise cancels; no notify
            // procedure runs.
            if (!dialog.closedBy) dialog.closedBy = kCancelItemId;
            return;
        case Event::Kind::Page: {
            const auto buttons = pageButtons(dialog);
            // n from 1 to the number of page buttons picks by position; otherwise n is matched
            // against their item IDs. With page buttons 30 and 31, n 2 picks 31 and n 30 picks 30;
            // a missing index is 0.
            const int n = event.index.value_or(0);
            Item* button = nullptr;
            if (n >= 1 && n <= static_cast<int>(buttons.size()))
                button = buttons[static_cast<std::size_t>(n - 1)];
            else
                for (Item* b : buttons)
                    if (b->id == n) button = b;
            if (!button) {
                std::string ids;
                for (const Item* b : buttons)
                    ids += (ids.empty() ? "" : ", ") + std::to_string(b->id);
                fail("there is no page " + std::to_string(n) + " (the dialog has " +
                     std::to_string(buttons.size()) + " page" + (buttons.size() == 1 ? "" : "s") +
                     (buttons.empty() ? "" : "; page buttons " + ids) + ")");
            }
            requireUsable(*button, event);
            userAction(*button);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------

DialogManager* installedDialogManager() {
    return gInstalled;
}

DialogManagerInstallation::DialogManagerInstallation(DialogManager& manager)
    : previous_(gInstalled) {
    gInstalled = &manager;
}

DialogManagerInstallation::~DialogManagerInstallation() {
    // Restores the saved manager rather than null, even if another installation happened in
    // between.
    gInstalled = previous_;
}

}  // namespace qv::adm
