// The host session: the plug-ins loaded into one run of the host, the suites they acquire,
// the messages sent to them and the filters they register.
//
// The session owns the suite registry, the host services (document, memory, random...), the
// dialog manager and every loaded plug-in. It answers the basic suite (acquire and release
// by name and version, string equality), "SP Access Suite", "AI Filter Suite" and
// "AI Menu Suite"; the other suites come from the services and the dialog manager.
//
// Life cycle: add() sends "SP Interface"/"Startup"; the destructor sends "Shutdown" to every
// running plug-in, newest first. A filter invocation is "AI Filter"/"AI Get Parameters"
// then, when that answered 0, "AI Filter"/"AI Go", inside one document transaction that
// becomes one step of the host's undo history.
//
// The plug-in side reaches the session through plain function tables that carry no
// context; the session therefore keeps the plug-in a message is addressed to on a stack of
// message scopes (messages nest while a modal dialog is open). One session at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/host_api.h"
#include "plugin_module.h"
#include "suite_registry.h"

namespace qv::doc {
class Document;
}
namespace qv::adm {
class EventSource;
class DialogManager;
}  // namespace qv::adm

namespace qv::host {

class StateFile;
class HostServices;

class SessionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class LoadedPlugin;

// How the host's menu keeps a filter's item up to date (UpdateMenuItemAutomatically).
struct MenuRule {
    bool automatic = false;
    std::int32_t action = 0;
    std::int32_t inArtworkMask = 0, notInArtworkMask = 0;
    std::int32_t selectedMask = 0, notSelectedMask = 0;
    std::int32_t ifTrue = 0, ifNotTrue = 0;
};

// A filter a plug-in registered with AddFilter: one entry of the host's Filter menu.
struct RegisteredFilter {
    LoadedPlugin* plugin = nullptr;
    std::string name;                  // the name the plug-in registered it under
    std::string category;              // the menu category, "KMT <Paths>"
    std::string title;                 // the menu title, "Angulon..."
    QvMemHandle parameters = nullptr;  // the filter's parameter block, kept between runs
    // Bytes of `parameters` that hold the kept block when the host made the handle from
    // stored bytes (it makes such handles larger; see setParameterBytes); 0 otherwise.
    std::size_t keptSize = 0;
    // Bytes of the block the plug-in made itself (the handle it allocated); 0 until it
    // made one. It tells a kept block that cannot be the filter's.
    std::size_t madeSize = 0;
    MenuRule menu;
};

class LoadedPlugin {
  public:
    explicit LoadedPlugin(std::unique_ptr<PluginModule> module);

    const std::string& deliverable() const { return module_->deliverable(); }
    const PluginResources& resources() const { return module_->resources(); }
    // The reference the plug-in receives as its `self`.
    QvPluginRef ref() const;

    bool running() const { return running_; }    // started and not shut down
    bool unloaded() const { return unloaded_; }  // between "Unload" and "Reload"
    // The globals field the host keeps for the plug-in (handed over at "Unload").
    void* globals() const { return globals_; }

    // Outstanding acquisitions per (suite name, version): acquisitions minus releases.
    const std::map<std::pair<std::string, std::int32_t>, int>& acquisitions() const {
        return acquisitions_;
    }
    // Sum of all outstanding acquisitions; 0 when they balance.
    int outstandingAcquisitions() const;
    // Every acquisition made so far, balanced or not.
    int totalAcquisitions() const { return totalAcquisitions_; }

  private:
    friend class Session;
    friend struct SessionSuites;
    std::unique_ptr<PluginModule> module_;
    bool running_ = false;
    bool unloaded_ = false;
    void* globals_ = nullptr;
    std::map<std::pair<std::string, std::int32_t>, int> acquisitions_;
    int totalAcquisitions_ = 0;
};

// The outcome of a filter invocation. Cancelled: "AI Get Parameters" or "AI Go" answered
// 'STOP'.
// Failed: any other non-zero answer ('S!Fd' included: the plug-in did nothing), a non-zero
// "AI Go", or a dialog abandoned over a user event that could not be applied. Only an
// applied invocation changes the document.
struct Invocation {
    enum class Outcome { Applied, Cancelled, Failed };
    Outcome outcome = Outcome::Applied;
    QvErr code = kQvNoErr;  // the code of the message that failed or cancelled
    std::string selector;   // that message's selector
    std::string message;    // why a dialog was abandoned (a script event that failed)
    bool applied() const { return outcome == Outcome::Applied; }
};

// Text of a result code as the error dialog shows four-character codes: 'STOP', or the
// decimal number when the code is not four printable characters.
std::string describeCode(QvErr code);
// "applied", "cancelled" or "failed".
const char* outcomeName(Invocation::Outcome outcome);

struct SessionOptions {
    std::uint64_t seed = 1;  // the random service's seed
};

// Whether a filter's menu item is enabled by `rule` for `document` and its selection.
bool menuItemEnabled(const MenuRule& rule, const doc::Document& document);

class Session {
  public:
    explicit Session(SessionOptions options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // --- Plug-ins ---------------------------------------------------------------------
    // Takes the plug-in and sends it "SP Interface"/"Startup". Throws SessionError naming
    // the plug-in and the code when start-up fails; the plug-in is then shut down and
    // dropped with any filter it registered.
    LoadedPlugin& add(std::unique_ptr<PluginModule> module);
    const std::vector<std::unique_ptr<LoadedPlugin>>& plugins() const { return plugins_; }
    LoadedPlugin* findPlugin(std::string_view deliverable);
    // The plug-in a `self` reference stands for, or null.
    LoadedPlugin* pluginFor(QvPluginRef self) const;

    // --- Messages ---------------------------------------------------------------------
    // Any caller and selector with the common message record; the globals field goes in
    // and comes back as the host keeps it.
    QvErr send(LoadedPlugin& plugin, const char* caller, const char* selector);
    QvErr about(LoadedPlugin& plugin);
    // "SP Access"/"Unload": the host keeps the globals field the plug-in hands over and
    // may take the plug-in's code out of memory. Refused ('PARM') while the plug-in is
    // handling a message.
    QvErr unload(LoadedPlugin& plugin);
    // "SP Access"/"Reload": the kept globals field goes back.
    QvErr reload(LoadedPlugin& plugin);
    // "SP Interface"/"Shutdown" (also sent by the destructor).
    QvErr shutdown(LoadedPlugin& plugin);

    // --- Filters ----------------------------------------------------------------------
    std::vector<RegisteredFilter*> filters() const;
    RegisteredFilter* filterOf(const LoadedPlugin& plugin) const;
    // The filter a handle stands for, or null.
    RegisteredFilter* filterFor(QvFilterHandle handle) const;
    // Whether the filter's menu item is enabled for the current document and selection.
    bool menuItemEnabled(const RegisteredFilter& filter) const;

    // "AI Get Parameters" (its dialog takes its events from `events`), then "AI Go".
    // A dialog abandoned because an event could not be applied makes the invocation fail
    // with the dialog manager's message.
    Invocation invoke(RegisteredFilter& filter, std::shared_ptr<adm::EventSource> events);
    // "AI Go" alone on the kept parameter block: repeats the filter without its dialog.
    Invocation repeat(RegisteredFilter& filter);
    // One "AI Filter" message on the filter's kept block, outside any transaction or event
    // source binding: invoke() and repeat() build on it; test hosts send "AI Get Parameters"
    // and "AI Go" apart with it. A block the plug-in makes becomes the kept block.
    QvErr sendFilterMessage(RegisteredFilter& filter, const char* selector);
    // The filter last applied, or null.
    RegisteredFilter* lastFilter() const { return lastFilter_; }

    // The kept parameter block's bytes, or nullopt when the filter has none yet.
    std::optional<std::vector<std::uint8_t>> parameterBytes(const RegisteredFilter& filter) const;
    // Replaces the kept parameter block by a new one holding `bytes`. The host cannot know
    // the size a plug-in expects, and stored bytes may be short (a damaged or hand-edited
    // state file): the new handle is zero-filled to at least kMinimumRestoredBlock bytes
    // so that such a block gives wrong values at worst, never an access outside it.
    void setParameterBytes(RegisteredFilter& filter, std::span<const std::uint8_t> bytes);
    static constexpr std::size_t kMinimumRestoredBlock = 64 * 1024;
    // The length of the filter's parameter block: the size of the block the plug-in made
    // in this session, else the length the host knows for its deliverable
    // (knownBlockLength); nullopt when neither is known.
    std::optional<std::size_t> blockLength(const RegisteredFilter& filter) const;
    // Parameter blocks from and into a state file, matched by deliverable and filter name.
    void restoreParameters(const StateFile& state);
    void keepParameters(StateFile& state) const;

    // --- Document and services --------------------------------------------------------
    doc::Document& document();
    // Replaces the document (no filter may be running).
    void setDocument(doc::Document document);
    // The host's undo and redo: whole filter invocations.
    bool undo();
    bool redo();

    adm::DialogManager& dialogs();
    HostServices& hostServices();
    // The zoom of the document's view (1 = 100 %), which a filter's dialog may have set.
    double viewZoom() const;
    const SuiteRegistry& registry() const { return registry_; }
    // The registry itself, for test hosts that put an instrumented copy of a table in place
    // of the real one before the plug-in acquires it.
    SuiteRegistry& registry() { return registry_; }

    // The session the plug-in side is talking to (the one alive), or null.
    static Session* current();

  private:
    friend struct SessionSuites;
    class MessageScope;

    QvErr dispatch(LoadedPlugin& plugin, const char* caller, const char* selector, void* message);
    // "AI Go" inside the open transaction; it becomes one undo step when Go answers 0,
    // and is rolled back otherwise.
    Invocation goAndCommit(RegisteredFilter& filter);

    struct Parts;  // document, host services, dialog manager
    SuiteRegistry registry_;
    std::unique_ptr<Parts> parts_;
    std::vector<std::unique_ptr<LoadedPlugin>> plugins_;
    std::vector<std::unique_ptr<RegisteredFilter>> filters_;
    RegisteredFilter* lastFilter_ = nullptr;
    std::vector<LoadedPlugin*> messageStack_;  // innermost last
};

}  // namespace qv::host
