// The host's dialog manager: modal dialogs built from a plug-in's dialog templates and
// filled at run time, the plug-in's notify and track procedures called on user events, and
// the dialogs that only inform (error dialog, About box, alerts) shown without a screen.
// What those showed is kept as a record (shown.h) for the caller to read; printing it as it
// is shown is the caller's choice (setStreams).
//
// The session owns one DialogManager, configures it (where a plug-in's resources come
// from, how an artwork point becomes a view point, where user events come from) and
// installs it for the suite tables (suites.h) while plug-ins run.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/adm_types.h"
#include "host/dialogs/events.h"
#include "host/dialogs/model.h"
#include "host/dialogs/shown.h"
#include "host/plugins/plugin_resources.h"

namespace qv::adm {

// Template IDs of the dialogs every plug-in carries for information only.
inline constexpr int kAboutTemplateId = 16050;
inline constexpr int kErrorTemplateId = 16051;

// A plug-in's resources, or null when the plug-in is unknown.
using ResourceResolver = std::function<const host::PluginResources*(QvPluginRef)>;
// An artwork point (points, v up) as a point of document view 0 (pixels, v down).
using PointConverter = std::function<QvADMPoint(double h, double v)>;
// Shows a dialog that only informs (no field, popup, check box or picture button) once its
// init has run; returns the ID of the button that closes it. By default the manager
// records it (and prints it when streams are set) and presses its default button.
using InformationPresenter = std::function<int(const Dialog&)>;

class DialogManager {
  public:
    DialogManager();
    ~DialogManager();
    DialogManager(const DialogManager&) = delete;
    DialogManager& operator=(const DialogManager&) = delete;

    // --- configuration ---------------------------------------------------------------
    void setResourceResolver(ResourceResolver resolver) { resolver_ = std::move(resolver); }
    // Without a converter an artwork point is taken as the view point, rounded.
    void setPointConverter(PointConverter converter) { converter_ = std::move(converter); }
    // Without a source every interactive dialog ends at once with OK.
    void setEventSource(std::shared_ptr<EventSource> source) { source_ = std::move(source); }
    const std::shared_ptr<EventSource>& eventSource() const { return source_; }
    // Also prints what is shown, when it is shown (printShown): errors, alerts and event
    // notes to `err`, About texts to `out`. Both must outlive the manager or the next call
    // of setStreams or clearStreams. Off by default: the record alone.
    void setStreams(std::ostream& out, std::ostream& err);
    void clearStreams();
    // An information presenter shows informational dialogs itself; they are still recorded
    // but not printed.
    void setInformationPresenter(InformationPresenter presenter) {
        presenter_ = std::move(presenter);
    }

    // --- outcome ---------------------------------------------------------------------
    // Why the last abandoned dialog was abandoned (a rejected user event, a script error);
    // cleared by the call.
    std::optional<std::string> takeFailure();
    // Throws DialogScriptError with the failure, if any (and clears it).
    void throwIfFailed();
    // What was shown that asked nothing of the user (error dialogs, informational dialogs,
    // alerts, event notes), in order, since the last takeShown.
    const std::vector<Shown>& shown() const { return shown_; }
    std::vector<Shown> takeShown();

    // --- the operations behind the suites --------------------------------------------
    // Runs a modal dialog from template `templateId` of the plug-in's resources: builds it,
    // runs `init`, then the user events until the dialog ends; returns the closing item's
    // ID. 0 when the template is missing (init is not run) or init fails.
    int modal(QvPluginRef plugin, std::string_view name, int templateId, QvDialogInitProc init,
              void* userData);
    // Entry `index` of string list `list` of the plug-in's resources.
    std::optional<std::string> indexString(QvPluginRef plugin, int list, int index) const;
    void alert(std::string_view text);

    Item* createItem(Dialog& dialog, int id, std::string_view type, const Rect& bounds);
    Entry* insertEntry(Item& popup, int index);
    // The item's notify procedure with a notifier of `type`; the default notification when
    // it has none. Runs whatever the item's state (hidden, disabled). A procedure that
    // answers non-zero (its preview failed) is shown as an alert naming the user event.
    void sendNotify(Item& item, std::string_view type);
    // Ends the item's modal dialog when it is the OK or Cancel push button.
    void defaultNotify(Item& item);
    void selectEntry(Item& popup, Entry& entry, bool select);
    // The plug-in read the value of `item` (its number, check mark or chosen entry): noted in
    // its dialog's valuesRead.
    void noteValueRead(const Item& item);

    // Applies a user event to `dialog` as a person would: only visible, enabled items;
    // then the item's notify procedure (or the default notification) runs. Throws
    // DialogScriptError naming the action when the event cannot be applied.
    void apply(Dialog& dialog, const Event& event);

    // The open modal dialogs, outermost first.
    const std::vector<Dialog*>& openDialogs() const { return open_; }

    // --- handles ---------------------------------------------------------------------
    // Each returns null for a null, dead or foreign handle.
    Dialog* dialog(QvDialogRef ref) const;
    Item* item(QvItemRef ref) const;
    Item* list(QvListRef ref) const;  // the popup that owns the list
    Entry* entry(QvEntryRef ref) const;
    Item* entryOwner(QvEntryRef ref) const;
    Dialog* dialogOf(const Item& item) const;
    struct Tracker {
        QvADMPoint point{};
        std::uint32_t modifiers = 0;
    };
    const Tracker* tracker(QvTrackerRef ref) const;

    static QvDialogRef ref(const Dialog& d) { return reinterpret_cast<QvDialogRef>(d.handle); }
    static QvItemRef ref(const Item& i) { return reinterpret_cast<QvItemRef>(i.handle); }
    static QvListRef listRef(const Item& i) { return reinterpret_cast<QvListRef>(i.listHandle); }
    static QvEntryRef ref(const Entry& e) { return reinterpret_cast<QvEntryRef>(e.handle); }

    // Deepest nesting of modal dialogs; a deeper Modal returns 0.
    static constexpr int kMaxDepth = 16;

  private:
    enum class Kind { Dialog, Item, List, Entry, Tracker, Notifier };
    struct Target {
        Kind kind;
        void* object;
        void* owner;  // the popup of a list or entry
    };
    struct Notifier {
        std::string type;
    };

    std::uintptr_t issue(Kind kind, void* object, void* owner = nullptr);
    void retire(std::uintptr_t token);
    void* lookup(std::uintptr_t token, Kind kind, void** owner = nullptr) const;
    void retireDialog(Dialog& dialog);

    std::unique_ptr<Dialog> build(const host::DialogTemplate& tmpl, QvPluginRef plugin,
                                  std::string_view name, int templateId, void* userData);
    void runLoop(Dialog& dialog);
    int presentInformation(Dialog& dialog);
    void abandon(Dialog& dialog, const std::string& message);
    void show(Shown shown, bool print = true);  // records it; prints it when streams are set
    void userAction(Item& item);
    void pressToClose(Dialog& dialog, int id);

    Item& requireItem(Dialog& dialog, const Event& event, int id);
    void requireUsable(const Item& item, const Event& event) const;

    ResourceResolver resolver_;
    PointConverter converter_;
    std::shared_ptr<EventSource> source_;
    InformationPresenter presenter_;
    std::ostream* out_ = nullptr;
    std::ostream* err_ = nullptr;
    std::vector<Shown> shown_;

    std::unordered_map<std::uintptr_t, Target> handles_;
    std::uintptr_t nextToken_ = 0x10000;
    std::vector<Dialog*> open_;
    std::optional<std::string> failure_;
    bool abandoning_ = false;
    std::string action_;  // the user event being applied ("--set 9=40"), for failure notes
};

// The record of an informational dialog: the error dialog (template kErrorTemplateId) by its
// message (item 2) and code (item 3), any other by its title and visible static texts.
Shown shownOf(const Dialog& dialog);

// Whether a dialog only informs: it shows some text and has nothing a user sets (number
// fields, popups, check boxes, picture buttons), only texts, frames and push buttons.
bool isInformational(const Dialog& dialog);

// The manager the suite tables talk to; null when none is installed (every operation then
// answers a neutral result).
DialogManager* installedDialogManager();

// Installs a manager for the suite tables for the guard's lifetime; the previous one
// comes back afterwards.
class DialogManagerInstallation {
  public:
    explicit DialogManagerInstallation(DialogManager& manager);
    ~DialogManagerInstallation();
    DialogManagerInstallation(const DialogManagerInstallation&) = delete;
    DialogManagerInstallation& operator=(const DialogManagerInstallation&) = delete;

  private:
    DialogManager* previous_;
};

}  // namespace qv::adm
