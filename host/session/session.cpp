/*
 * Runs one host session. It owns the document, host services and dialog manager, loads plug-in
 * modules, delivers their messages and drives filter invocations. Every message goes through send
 * or sendFilterMessage into dispatch, which pushes a MessageScope that binds the plug-in, services
 * and dialogs for the call. invoke and repeat wrap Get Parameters and Go in one document
 * transaction, which is committed only when Go answers zero.
 */
#include "session.h"

#include <algorithm>
#include <cstring>

#include "document/document.h"
#include "host/dialogs/manager.h"
#include "host/dialogs/suites.h"
#include "host_services.h"
#include "plugin_folder.h"
#include "session_suites.h"

namespace qv::host {

namespace {

Session* gCurrent = nullptr;

// The host's marker in every message record.
constexpr std::uint32_t kMessageCheck = 0x51563237;  // 'QV27'

// Messages nest while a modal dialog is open; a plug-in that keeps sending messages to
// itself from its dialog procedures must not exhaust the stack.
constexpr std::size_t kMaxMessageDepth = 32;

}  // namespace

const char* outcomeName(Invocation::Outcome outcome) {
    switch (outcome) {
        case Invocation::Outcome::Applied:
            return "applied";
        case Invocation::Outcome::Cancelled:
            return "cancelled";
        case Invocation::Outcome::Failed:
            break;
    }
    return "failed";
}

std::string describeCode(QvErr code) {
    const auto u = static_cast<std::uint32_t>(code);
    const char chars[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16),
                           static_cast<char>(u >> 8), static_cast<char>(u)};
    // The four bytes are taken high byte first. A code whose bytes are all printable ASCII becomes
    // those four characters in single quotes; any other code becomes its decimal value, so code 5
    // (bytes 0,0,0,5) gives "5".
    if (std::all_of(chars, chars + 4, [](char c) { return c >= 0x20 && c < 0x7f; }))
        return std::string("'").append(chars, 4).append("'");
    return std::to_string(code);
}

// ---------------------------------------------------------------------------------------
// LoadedPlugin

LoadedPlugin::LoadedPlugin(std::unique_ptr<PluginModule> module) : module_(std::move(module)) {}

QvPluginRef LoadedPlugin::ref() const {
    // The reference is this object's address. plugins_ holds each plug-in by unique_ptr, so the
    // address survives vector growth, and pluginFor maps it back by scanning.
    return reinterpret_cast<QvPluginRef>(const_cast<LoadedPlugin*>(this));
}

int LoadedPlugin::outstandingAcquisitions() const {
    int sum = 0;
    for (const auto& [key, count] : acquisitions_) sum += count;
    return sum;
}

// ---------------------------------------------------------------------------------------
// Session

struct Session::Parts {
    // document is declared before services, so it is constructed first and the pointer handed to
    // services refers to a built object.
    explicit Parts(std::uint64_t seed) : services(&document, seed) {}
    doc::Document document;
    HostServices services;
    adm::DialogManager dialogs;
};

// Everything a message needs bound while the plug-in runs: the plug-in it is addressed to
// (for the basic suite's counts), the host services and the dialog manager.
class Session::MessageScope {
  public:
    MessageScope(Session& session, LoadedPlugin& plugin)
        : session_(session),
          services_(session.parts_->services),
          dialogs_(session.parts_->dialogs) {
        // The plug-in is pushed in the body, after the services scope and dialog installation are
        // bound. The destructor pops it before those members are torn down in reverse order.
        session.messageStack_.push_back(&plugin);
    }
    ~MessageScope() { session_.messageStack_.pop_back(); }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

  private:
    Session& session_;
    HostServices::Scope services_;
    adm::DialogManagerInstallation dialogs_;
};

Session::Session(SessionOptions options) : parts_(std::make_unique<Parts>(options.seed)) {
    if (gCurrent) throw SessionError("a host session is already running");
    gCurrent = this;
    registerHostSuites(registry_);
    registerDialogSuites(registry_);
    registerSessionSuites(registry_);

    // Dialogs name their plug-in only by its self reference. This maps the reference back to that
    // plug-in's resources, or to null for a reference no loaded plug-in has.
    parts_->dialogs.setResourceResolver([this](QvPluginRef self) -> const PluginResources* {
        const LoadedPlugin* plugin = pluginFor(self);
        return plugin ? &plugin->resources() : nullptr;
    });
    parts_->dialogs.setPointConverter([this](double h, double v) {
        const QvViewPoint p = parts_->services.artworkToView(doc::Point{h, v});
        return QvADMPoint{p.h, p.v};
    });
}

// Only plug-ins still running get Shutdown. shutdown catches exceptions, so a plug-in's answer
// cannot throw out of the destructor.
Session::~Session() {
    // Newest first, the reverse of loading.
    for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it)
        if ((*it)->running_) shutdown(**it);
    gCurrent = nullptr;
}

Session* Session::current() {
    return gCurrent;
}

doc::Document& Session::document() {
    return parts_->document;
}
adm::DialogManager& Session::dialogs() {
    return parts_->dialogs;
}
HostServices& Session::hostServices() {
    return parts_->services;
}
double Session::viewZoom() const {
    return parts_->services.view().zoom;
}

void Session::setDocument(doc::Document document) {
    // Refused while any message is being handled or a transaction is open, so an invocation never
    // sees its document swapped midway.
    if (!messageStack_.empty() || parts_->document.inTransaction())
        throw SessionError("the document cannot be replaced while a filter runs");
    parts_->document = std::move(document);
}

bool Session::undo() {
    return !parts_->document.inTransaction() && parts_->document.undo();
}
bool Session::redo() {
    return !parts_->document.inTransaction() && parts_->document.redo();
}

// --- Plug-ins ------------------------------------------------------------------------

LoadedPlugin& Session::add(std::unique_ptr<PluginModule> module) {
    // The plug-in is stored and marked running before Startup. pluginFor can therefore find it
    // during Startup, and the shutdown below really sends Shutdown.
    plugins_.push_back(std::make_unique<LoadedPlugin>(std::move(module)));
    LoadedPlugin& plugin = *plugins_.back();
    plugin.running_ = true;
    const QvErr result = send(plugin, kQvSPInterfaceCaller, kQvSPStartupSelector);
    if (result == kQvNoErr) return plugin;

    // A plug-in that failed to start is shut down again (it may hold a globals block) and
    // forgotten with the filters it registered.
    const std::string name = plugin.deliverable();
    shutdown(plugin);
    // Filters point at their plug-in, so they are erased before it is destroyed.
    std::erase_if(filters_, [&](const auto& f) { return f->plugin == &plugin; });
    // pop_back destroys the plug-in and the module that owns its name, which is why the name was
    // copied beforehand.
    plugins_.pop_back();
    throw SessionError(name + ": start-up failed with code " + describeCode(result));
}

LoadedPlugin* Session::findPlugin(std::string_view deliverable) {
    for (const auto& p : plugins_)
        if (p->deliverable() == deliverable) return p.get();
    return nullptr;
}

LoadedPlugin* Session::pluginFor(QvPluginRef self) const {
    for (const auto& p : plugins_)
        if (p->ref() == self) return p.get();
    return nullptr;
}

// --- Messages ------------------------------------------------------------------------

QvErr Session::dispatch(LoadedPlugin& plugin, const char* caller, const char* selector,
                        void* message) {
    // The depth check comes before any scope is pushed; a message past the limit is answered
    // kQvBadParameterErr without reaching the plug-in.
    if (messageStack_.size() >= kMaxMessageDepth) return kQvBadParameterErr;
    QvPluginMainProc entry = plugin.module_->entry();
    if (!entry) return kQvBadParameterErr;
    MessageScope scope(*this, plugin);
    return entry(caller, selector, message);
}

QvErr Session::send(LoadedPlugin& plugin, const char* caller, const char* selector) {
    // Only non-access callers bring an unloaded plug-in back. Access messages such as Unload and
    // Reload go out with the plug-in as it stands.
    const bool access = std::strcmp(caller, kQvSPAccessCaller) == 0;
    if (!access && plugin.unloaded_) {
        // A message for an unloaded plug-in brings it back first, as the user expects.
        if (QvErr r = reload(plugin); r != kQvNoErr) return r;
    }
    QvMessageData message{kMessageCheck, plugin.ref(), plugin.globals_, sessionBasicSuite()};
    const QvErr result = dispatch(plugin, caller, selector, &message);
    // The plug-in may replace the globals field during any message. The host keeps whatever comes
    // back and hands it in on the next message.
    plugin.globals_ = message.globals;
    return result;
}

QvErr Session::about(LoadedPlugin& plugin) {
    return send(plugin, kQvSPInterfaceCaller, kQvSPAboutSelector);
}

QvErr Session::unload(LoadedPlugin& plugin) {
    if (plugin.unloaded_ || !plugin.running_) return kQvNoErr;
    // Code that is running (a message is open, a dialog waits) stays in memory.
    if (std::find(messageStack_.begin(), messageStack_.end(), &plugin) != messageStack_.end())
        return kQvBadParameterErr;
    // Unload is sent while the code is still in memory. The flag is set and the code dropped even
    // when the plug-in answers an error.
    const QvErr result = send(plugin, kQvSPAccessCaller, kQvSPUnloadSelector);
    plugin.unloaded_ = true;
    plugin.module_->unloadCode();
    return result;
}

QvErr Session::reload(LoadedPlugin& plugin) {
    if (!plugin.unloaded_) return kQvNoErr;
    // The code comes back before Reload is sent, because the plug-in must be in memory to answer
    // it.
    plugin.module_->reloadCode();
    plugin.unloaded_ = false;
    return send(plugin, kQvSPAccessCaller, kQvSPReloadSelector);
}

QvErr Session::shutdown(LoadedPlugin& plugin) {
    if (!plugin.running_) return kQvNoErr;
    QvErr result = kQvNoErr;
    try {
        result = send(plugin, kQvSPInterfaceCaller, kQvSPShutdownSelector);
    } catch (...) {
        result = kQvBadParameterErr;  // never leave a destructor by an exception
    }
    // running_ is cleared whatever the answer, so the destructor does not send Shutdown again to a
    // plug-in that failed it.
    plugin.running_ = false;
    return result;
}

// --- Filters -------------------------------------------------------------------------

std::vector<RegisteredFilter*> Session::filters() const {
    std::vector<RegisteredFilter*> list;
    for (const auto& f : filters_) list.push_back(f.get());
    return list;
}

RegisteredFilter* Session::filterOf(const LoadedPlugin& plugin) const {
    for (const auto& f : filters_)
        if (f->plugin == &plugin) return f.get();
    return nullptr;
}

RegisteredFilter* Session::filterFor(QvFilterHandle handle) const {
    for (const auto& f : filters_)
        if (reinterpret_cast<QvFilterHandle>(f.get()) == handle) return f.get();
    return nullptr;
}

bool Session::menuItemEnabled(const RegisteredFilter& filter) const {
    return host::menuItemEnabled(filter.menu, parts_->document);
}

bool menuItemEnabled(const MenuRule& rule, const doc::Document& document) {
    if (!rule.automatic || (rule.action & kQvAutoEnableMenuItem) == 0) return true;

    // Mask bit 2 is path art: paths and compound paths. Art on locked or hidden layers
    // never counts as selected.
    auto isPathArt = [](const doc::Art& art) {
        return art.type == doc::ArtType::Path || art.type == doc::ArtType::CompoundPath;
    };
    auto any = [&](std::int32_t mask, bool selectedOnly) {
        // Only the path-art bit is understood. A mask holding other bits alone finds nothing, so
        // needs() disables the item and forbids() enables it.
        if ((mask & kQvPathArtMask) == 0) return false;
        for (doc::ArtId id : document.walk(document.root())) {
            const doc::Art* art = document.find(id);
            if (!art || !isPathArt(*art)) continue;
            // For the artwork masks any path counts, even one on a locked or hidden layer. For the
            // selected masks the path must be selected and editable.
            if (!selectedOnly || (document.isSelected(id) && document.editable(id))) return true;
        }
        return false;
    };
    auto needs = [&](std::int32_t mask, bool selectedOnly) {
        // A zero mask imposes no condition. For example, inArtworkMask = kQvPathArtMask on a
        // document without paths makes any() false, so the item is disabled.
        return mask == 0 || any(mask, selectedOnly);
    };
    auto forbids = [&](std::int32_t mask, bool selectedOnly) {
        return mask == 0 || !any(mask, selectedOnly);
    };
    return needs(rule.inArtworkMask, false) && forbids(rule.notInArtworkMask, false) &&
           needs(rule.selectedMask, true) && forbids(rule.notSelectedMask, true);
}

QvErr Session::sendFilterMessage(RegisteredFilter& filter, const char* selector) {
    LoadedPlugin& plugin = *filter.plugin;
    if (plugin.unloaded_) {
        if (QvErr r = reload(plugin); r != kQvNoErr) return r;
    }
    QvFilterMessage message{};
    message.d = {kMessageCheck, plugin.ref(), plugin.globals_, sessionBasicSuite()};
    message.filter = reinterpret_cast<QvFilterHandle>(&filter);
    message.parameters = filter.parameters;
    const QvErr result = dispatch(plugin, kQvFilterCaller, selector, &message);
    plugin.globals_ = message.d.globals;
    // A changed handle means the plug-in allocated its own block. keptSize is reset because the
    // block is not a host-restored one, and madeSize records its size when the handle is live; a
    // null handle leaves madeSize as it was.
    if (message.parameters != filter.parameters) {
        filter.parameters = message.parameters;  // the plug-in made its own block
        filter.keptSize = 0;
        if (filter.parameters && parts_->services.liveHandle(filter.parameters))
            filter.madeSize = parts_->services.handleSize(filter.parameters);
    }
    return result;
}

namespace {

// Sets the dialog manager's event source for one invocation and puts the previous back.
class EventSourceBinding {
  public:
    EventSourceBinding(adm::DialogManager& dialogs, std::shared_ptr<adm::EventSource> source)
        : dialogs_(dialogs), previous_(dialogs.eventSource()) {
        dialogs_.setEventSource(std::move(source));
        // Clears any failure left from an earlier run, so takeFailure() after Get Parameters
        // reports only this invocation.
        dialogs_.takeFailure();
    }
    ~EventSourceBinding() { dialogs_.setEventSource(previous_); }
    EventSourceBinding(const EventSourceBinding&) = delete;
    EventSourceBinding& operator=(const EventSourceBinding&) = delete;

  private:
    adm::DialogManager& dialogs_;
    std::shared_ptr<adm::EventSource> previous_;
};

// Takes back a transaction that an exception leaves open.
class TransactionGuard {
  public:
    explicit TransactionGuard(doc::Document& document) : document_(document) {}
    ~TransactionGuard() {
        // Acts only when an exception leaves the transaction open. On normal exits invoke and
        // goAndCommit commit or roll back themselves.
        if (document_.inTransaction()) document_.rollback();
    }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

  private:
    doc::Document& document_;
};

}  // namespace

Invocation Session::invoke(RegisteredFilter& filter, std::shared_ptr<adm::EventSource> events) {
    doc::Document& document = parts_->document;
    // An open transaction or a message in progress means a filter is already running, including a
    // nested call from inside a plug-in's dialog.
    if (document.inTransaction() || !messageStack_.empty())
        throw SessionError("a filter is already running");
    if (!filter.plugin->running_)
        throw SessionError(filter.plugin->deliverable() + " is not running");

    // The binding is declared before the guard, so on exit the transaction is rolled back before
    // the previous event source is restored.
    EventSourceBinding binding(parts_->dialogs, std::move(events));
    // Every change from Get Parameters to the end of Go is one transaction: previews come
    // and go inside it, and the host's undo steps over it as a whole.
    document.begin();
    // The guard is constructed only after begin(), so it never rolls back a transaction this call
    // did not open.
    TransactionGuard guard(document);
    const QvErr parameters = sendFilterMessage(filter, kQvGetParametersSelector);
    // The failure is taken even on success: a dialog failure turns an otherwise zero answer into a
    // failed invocation.
    const auto failure = parts_->dialogs.takeFailure();
    if (parameters == kQvNoErr && !failure) return goAndCommit(filter);

    // Cancelled or failed: the plug-in has undone its previews; whatever is left goes too,
    // and nothing enters the undo history.
    document.rollback();
    // A dialog failure outranks the code. After that, kQvStopErr counts as cancelled and every
    // other non-zero code counts as failed.
    if (failure)
        return {Invocation::Outcome::Failed, parameters, kQvGetParametersSelector, *failure};
    if (parameters == kQvStopErr)
        return {Invocation::Outcome::Cancelled, parameters, kQvGetParametersSelector, {}};
    return {Invocation::Outcome::Failed, parameters, kQvGetParametersSelector, {}};
}

Invocation Session::repeat(RegisteredFilter& filter) {
    doc::Document& document = parts_->document;
    if (document.inTransaction() || !messageStack_.empty())
        throw SessionError("a filter is already running");
    if (!filter.plugin->running_)
        throw SessionError(filter.plugin->deliverable() + " is not running");
    if (!filter.parameters || parts_->services.handleSize(filter.parameters) == 0)
        throw SessionError(filter.title +
                           " has no parameters to repeat: run it with its "
                           "dialog first");
    document.begin();
    TransactionGuard guard(document);
    return goAndCommit(filter);
}

Invocation Session::goAndCommit(RegisteredFilter& filter) {
    doc::Document& document = parts_->document;
    const QvErr go = sendFilterMessage(filter, kQvGoSelector);
    if (go != kQvNoErr) {
        // Rolling back here means a failed Go leaves the document as it was before Get Parameters
        // and adds no undo step.
        document.rollback();
        // 'STOP': the run was stopped (the plug-in shows nothing for it); any other code
        // is a failure, also when part of the art had changed.
        return {go == kQvStopErr ? Invocation::Outcome::Cancelled : Invocation::Outcome::Failed,
                go,
                kQvGoSelector,
                {}};
    }
    document.commit();
    // lastFilter_ changes only on an applied run. The default Invocation returned is Applied with
    // code 0.
    lastFilter_ = &filter;
    return {};
}

std::optional<std::vector<std::uint8_t>> Session::parameterBytes(
    const RegisteredFilter& filter) const {
    if (!filter.parameters || !parts_->services.liveHandle(filter.parameters)) return std::nullopt;
    auto bytes = parts_->services.handleBytes(filter.parameters);
    // Only a host-made block is trimmed, to the stored length: restoring 100 bytes makes a
    // 65536-byte handle with keptSize 100, and those 100 bytes come back. With keptSize 0 the
    // whole handle is returned.
    if (filter.keptSize > 0 && filter.keptSize <= bytes.size())
        bytes = bytes.first(filter.keptSize);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void Session::setParameterBytes(RegisteredFilter& filter, std::span<const std::uint8_t> bytes) {
    HostServices& services = parts_->services;
    // The new handle is made and filled before the old one is disposed. Stored blocks of 70000
    // bytes keep their size, while smaller ones are padded up to 65536.
    QvMemHandle handle = services.newHandle(std::max(bytes.size(), kMinimumRestoredBlock));
    std::copy(bytes.begin(), bytes.end(), services.handleBytes(handle).begin());
    if (filter.parameters && services.liveHandle(filter.parameters))
        services.disposeHandle(filter.parameters);
    filter.parameters = handle;
    // madeSize is left untouched, so blockLength still prefers the size of a block the plug-in
    // made in this session.
    filter.keptSize = bytes.size();
}

std::optional<std::size_t> Session::blockLength(const RegisteredFilter& filter) const {
    if (filter.madeSize > 0) return filter.madeSize;
    return knownBlockLength(filter.plugin->deliverable());
}

}  // namespace qv::host
