/*
 * Runs a plug-in in-process inside a host session for tests. One TestHost at a time is active
 * through a global, and the plug-in's entry point reaches it there. Every message goes through
 * dispatch, which puts the test host's own basic suite into the message. That lets suite
 * acquisition and release be logged and failed on plan, and lets a test body run as a plug-in
 * message. The constructor makes the session, instruments notification, random and memory members,
 * and may start the plug-in. The destructor drops failure plans before the session shuts the
 * plug-in down. DialogScript feeds scripted events to the dialog manager, and the remaining
 * helpers build document art for tests.
 */
#include "test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "block.h"
#include "filter.h"
#include "globals.h"
#include "host/dialogs/model.h"
#include "plugin.h"
#include "resource_file.h"
#include "session_suites.h"
#include "shell/selection.h"
#include "suites.h"

namespace qv::testhost {

namespace {

// The running test host, or null. The constructor refuses to start while it is set, and EntryPoint
// and the static acquire and release callbacks reach the host only through it.
TestHost* gActive = nullptr;

// The message the test host sends itself to run a test's code inside a plug-in message.
constexpr const char* kTestCaller = "QV Test Host";
// A message whose caller is kTestCaller and whose selector is this, sent while a body is pending,
// runs that body in dispatch instead of reaching the plug-in.
constexpr const char* kRunSelector = "Run";

// A freshly loaded plug-in library has its static data zeroed; so has the linked plug-in
// when its module is made, and again when its code is "taken out of memory" at unload.
void forgetPluginStatics() {
    gGlobals = nullptr;
    suitesResetNesting();
    // Each suite pointer the filter lists is set back to null, as it would be in freshly zeroed
    // static data, so the plug-in acquires its suites again.
    for (const QvSuiteEntry& entry : kQvFilter.suites) *entry.pointer = nullptr;
}

}  // namespace

// The plug-in's entry point as the session sees it: every message goes through the test
// host, which hands the plug-in its own basic suite.
struct EntryPoint {
    static QvErr QV_API main(const char* caller, const char* selector, void* message) {
        // With no active test host the message never reaches the plug-in and answers bad
        // parameter.
        if (!gActive) return kQvBadParameterErr;
        return gActive->dispatch(caller, selector, message);
    }
};

namespace {

class InProcessModule : public host::PluginModule {
  public:
    InProcessModule(std::string name, const host::PluginResources& resources)
        : name_(std::move(name)), resources_(resources) {
        // Making the module zeroes the plug-in's statics, as loading a fresh library would.
        forgetPluginStatics();
    }
    const std::string& deliverable() const override { return name_; }
    QvPluginMainProc entry() const override { return &EntryPoint::main; }
    const host::PluginResources& resources() const override { return resources_; }
    // Unloading zeroes them again, so a reload starts from the same state as the first load.
    void unloadCode() override { forgetPluginStatics(); }

  private:
    std::string name_;
    // Held by reference, so the resources must outlive the module; start passes the test host's
    // own resources_ member.
    const host::PluginResources& resources_;
};

// Only acquire and release are the test host's own; string comparison goes straight to the
// session's basic suite.
QvBool8 QV_API isEqual(const char* a, const char* b) {
    return host::sessionBasicSuite()->IsEqual(a, b);
}

}  // namespace

namespace detail {

void noActiveHook(std::size_t slot) {
    std::fprintf(stderr,
                 "test host: a suite trampoline (slot %zu) was called without its test host\n",
                 slot);
    std::abort();
}

}  // namespace detail

// Reads "<QV_COMPILED_RESOURCE_DIR>/<deliverable>.res", so a deliverable named "Wave" reads
// "Wave.res" in that directory.
host::PluginResources compiledResources(std::string_view deliverable) {
    const std::filesystem::path file =
        std::filesystem::path(QV_COMPILED_RESOURCE_DIR) / (std::string(deliverable) + ".res");
    return host::readResourceFile(file);
}

// ---------------------------------------------------------------------------------------
// DialogScript

DialogScript& DialogScript::event(adm::Event event) {
    // An event step carries no callback; then() adds the opposite kind of entry, a callback with
    // no event.
    steps_.push_back({std::move(event), {}});
    return *this;
}
DialogScript& DialogScript::set(int itemId, double value) {
    return event(adm::Event::setValue(itemId, value));
}
DialogScript& DialogScript::check(int itemId, bool checked) {
    return event(adm::Event::check(itemId, checked));
}
DialogScript& DialogScript::toggle(int itemId) {
    return event(adm::Event::check(itemId, std::nullopt));
}
DialogScript& DialogScript::choose(int popupId, int index) {
    return event(adm::Event::chooseIndex(popupId, index));
}
DialogScript& DialogScript::choose(int popupId, std::string text) {
    return event(adm::Event::chooseText(popupId, std::move(text)));
}
DialogScript& DialogScript::preset(std::string text) {
    return event(adm::Event::chooseText(std::nullopt, std::move(text)));
}
DialogScript& DialogScript::press(int itemId) {
    // The item id is sent as text, so press(3) gives the same event as press("3").
    return event(adm::Event::press(std::to_string(itemId)));
}
DialogScript& DialogScript::press(std::string text) {
    return event(adm::Event::press(std::move(text)));
}
DialogScript& DialogScript::pick(int itemId, double h, double v,
                                 std::optional<std::uint32_t> modifiers) {
    // The pick factory takes no modifiers, so they are set on the event afterwards; nullopt is
    // passed on as it is.
    adm::Event e = adm::Event::pick(itemId, h, v);
    e.modifiers = modifiers;
    return event(std::move(e));
}
DialogScript& DialogScript::page(int numberOrId) {
    return event(adm::Event::page(numberOrId));
}
DialogScript& DialogScript::close() {
    return event(adm::Event::close());
}
DialogScript& DialogScript::then(Step step) {
    steps_.push_back({std::nullopt, std::move(step)});
    return *this;
}
DialogScript& DialogScript::cancelAtEnd() {
    cancelAtEnd_ = true;
    return *this;
}

std::optional<adm::Event> DialogScript::next(const adm::Dialog& dialog) {
    // The first dialog asked about becomes the script's target; later requests for any other
    // dialog get no event, because the script only drives that one.
    if (target_ == 0) target_ = dialog.handle;
    if (dialog.handle != target_) return std::nullopt;
    // Callback steps run at once, in order, until an event step is reached. For steps [set,
    // then(f), press], the first call returns the set event, and the second runs f and then
    // returns the press.
    while (position_ < steps_.size()) {
        Entry& entry = steps_[position_++];
        if (entry.event) return entry.event;
        // The dialog the manager is asking for is the innermost open one.
        adm::DialogManager* manager = adm::installedDialogManager();
        if (!manager || manager->openDialogs().empty()) {
            // A callback with no open dialog is recorded as a test failure and skipped, and the
            // script goes on.
            ADD_FAILURE() << "a dialog step ran without an open dialog";
            continue;
        }
        // The callback gets the innermost open dialog, which may be a nested one rather than the
        // target.
        entry.step(*manager->openDialogs().back());
    }
    return std::nullopt;
}

adm::Event DialogScript::whenExhausted(const adm::Dialog& dialog) {
    // Once the steps run out, only the target dialog is closed; any other dialog gets the base
    // class's answer.
    if (cancelAtEnd_ && dialog.handle == target_) return adm::Event::close();
    return EventSource::whenExhausted(dialog);
}

bool DialogScript::rejected(const adm::Event&, const std::string& message) {
    ADD_FAILURE() << "the dialog manager refused a scripted event: " << message;
    return false;
}

adm::Item& itemOf(adm::Dialog& dialog, int id) {
    if (adm::Item* item = dialog.item(id)) return *item;
    ADD_FAILURE() << "the dialog has no item " << id;
    // A missing item yields a shared static item, reset to its default on each miss. Changes made
    // through it last only until the next miss.
    static adm::Item missing;
    missing = adm::Item{};
    return missing;
}

std::vector<int> creationOrder(const adm::Dialog& dialog) {
    std::vector<int> ids;
    // Ids in the order dialog.items holds the items.
    for (const auto& item : dialog.items) ids.push_back(item->id);
    return ids;
}

int selectedEntryId(const adm::Item& popup) {
    const adm::Entry* entry = popup.selectedEntry();
    // -1 when the popup has no selected entry.
    return entry ? entry->id : -1;
}

// ---------------------------------------------------------------------------------------
// TestHost

TestHost::TestHost(TestHostOptions options) : options_(std::move(options)), seed_(options_.seed) {
    // Only one host may run at a time. The session is made before gActive is set, and the
    // resources are read after.
    if (gActive) throw std::logic_error("a test host is already running");
    session_ = std::make_unique<host::Session>(host::SessionOptions{seed_});
    gActive = this;
    // Resources given in the options win over the compiled resource file.
    resources_ = options_.resources ? *options_.resources : compiledResources(options_.deliverable);

    dialogs().setInformationPresenter(
        [this](const adm::Dialog& dialog) { return present(dialog); });

    // What every test may want to see: notifications, draws, memory requests.
    observe(&QvADMItemSuite::SendNotify, [this](QvItemRef ref, const char*) {
        adm::DialogManager* manager = adm::installedDialogManager();
        if (const adm::Item* item = manager ? manager->item(ref) : nullptr)
            notifications_.emplace_back(item->dialogHandle, item->id);
    });
    // Counts the random generator's float draws so tests can read how many were taken.
    count(&QvRandomSuite::FloatRnd);
    auto runsOut = [this] {
        // One countdown shared by both memory members. With n = 3, the first two requests pass,
        // the third fails, and the counter then stays 0, so later requests pass again.
        return memoryRequestsToFailure_ > 0 && --memoryRequestsToFailure_ == 0;
    };
    // An answer that returns a value replaces the host's call, and nullopt falls through to the
    // host. A failed request also nulls the handle it would have filled.
    instrument(&QvMdMemorySuite::NewHandle).answer =
        std::make_shared<std::function<std::optional<QvErr>(int32_t, QvMemHandle*)>>(
            [runsOut](int32_t, QvMemHandle* handle) -> std::optional<QvErr> {
                if (!runsOut()) return std::nullopt;
                if (handle) *handle = nullptr;
                return kQvOutOfMemoryErr;
            });
    instrument(&QvBlocksSuite::AllocateBlock).answer =
        std::make_shared<std::function<std::optional<QvErr>(size_t, const char*, void**)>>(
            [runsOut](size_t, const char*, void** block) -> std::optional<QvErr> {
                if (!runsOut()) return std::nullopt;
                if (block) *block = nullptr;
                return kQvOutOfMemoryErr;
            });

    // A start-up failure is recorded as a test failure instead of being thrown, so the host stays
    // usable.
    if (options_.start) {
        const QvErr code = start();
        if (code != kQvNoErr)
            ADD_FAILURE() << options_.deliverable << ": start-up answered "
                          << host::describeCode(code);
    }
}

TestHost::~TestHost() {
    // The session shuts the plug-in down against the host as it is, without the test's
    // failures, while the test host still answers its messages and reaches the session.
    acquisitionPlans_.clear();
    for (auto& [key, hook] : hooks_) hook.plan.reset();
    memoryRequestsToFailure_ = 0;
    // The session is destroyed through its deleter while gActive still points here, so shutdown
    // messages still pass through dispatch. release() then drops the pointer so unique_ptr does
    // not delete it again.
    session_.get_deleter()(session_.get());
    (void)session_.release();
    forgetPluginStatics();
    // Clearing the slots makes any later trampoline call abort in noActiveHook instead of reaching
    // hooks that are about to be freed.
    for (detail::Hook** slot : activeSlots_) *slot = nullptr;
    gActive = nullptr;
}

TestHost* TestHost::active() {
    return gActive;
}

// --- The plug-in --------------------------------------------------------------------------

QvErr TestHost::start() {
    // A second start throws, since the plug-in is already in the session.
    if (plugin_) throw std::logic_error("the plug-in is already started");
    const std::size_t before = messages_.size();
    try {
        plugin_ =
            &session_->add(std::make_unique<InProcessModule>(options_.deliverable, resources_));
        return kQvNoErr;
    } catch (const host::SessionError&) {
        plugin_ = nullptr;
        // When the session throws, the start-up message sent since `before` gives the plug-in's
        // own answer, and start returns that code. If there is no such message, the error is
        // rethrown.
        for (std::size_t i = before; i < messages_.size(); ++i)
            if (messages_[i].selector == kQvSPStartupSelector) return messages_[i].result;
        throw;
    }
}

host::LoadedPlugin& TestHost::plugin() {
    if (!plugin_) throw std::logic_error("the plug-in is not started");
    return *plugin_;
}

host::RegisteredFilter& TestHost::filter() {
    host::RegisteredFilter* filter = session_->filterOf(plugin());
    // The plug-in loaded but registered no filter with the session.
    if (!filter) throw std::logic_error(options_.deliverable + " registered no filter");
    return *filter;
}

host::PluginResources& TestHost::resources() {
    return resources_;
}

QvErr TestHost::dispatch(const char* caller, const char* selector, void* message) {
    auto* data = static_cast<QvMessageData*>(message);
    // Replacing the basic suite sends every suite acquisition and release the plug-in makes during
    // this message through TestHost::acquire and release.
    if (data) data->basic = basic();
    ++depth_;
    // Leave keeps depth_ balanced even when the body or the entry point throws;
    // noteInstrumentedTable reads depth_ > 0 as an open message.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{depth_};
    if (pending_ && std::string_view(caller) == kTestCaller &&
        std::string_view(selector) == kRunSelector) {
        const auto* body = pending_;
        // pending_ is cleared before the body runs, so a Run message sent from inside the body
        // goes to the plug-in's entry point.
        pending_ = nullptr;
        return (*body)(*data);
    }
    // An entry point given in the options replaces PluginMain.
    const QvPluginMainProc entry = options_.entry ? options_.entry : &PluginMain;
    const QvErr result = entry(caller, selector, message);
    // Only messages that reach the entry point are logged, never Run bodies; a null caller or
    // selector is logged as an empty string.
    messages_.push_back({caller ? caller : "", selector ? selector : "", result});
    return result;
}

QvErr TestHost::send(const char* caller, const char* selector) {
    // Filter-caller messages go through the registered filter; any other caller is sent to the
    // plug-in itself.
    if (std::string_view(caller) == kQvFilterCaller)
        return session_->sendFilterMessage(filter(), selector);
    return session_->send(plugin(), caller, selector);
}

QvErr TestHost::about() {
    return session_->about(plugin());
}
QvErr TestHost::unload() {
    return session_->unload(plugin());
}
QvErr TestHost::reload() {
    return session_->reload(plugin());
}
QvErr TestHost::shutdown() {
    return session_->shutdown(plugin());
}

namespace {

// The dialog's events for one message, and the check that every step was played.
class ScriptBinding {
  public:
    ScriptBinding(adm::DialogManager& dialogs, DialogScript script)
        : dialogs_(dialogs),
          script_(std::make_shared<DialogScript>(std::move(script))),
          previous_(dialogs.eventSource()) {
        dialogs_.setEventSource(script_);
        // Clears any failure left over from an earlier dialog, so the destructor reports only this
        // message's failure.
        dialogs_.takeFailure();
    }
    ~ScriptBinding() {
        // The previous event source is restored before the checks, so later dialogs are no longer
        // driven by this script.
        dialogs_.setEventSource(previous_);
        if (auto failure = dialogs_.takeFailure())
            ADD_FAILURE() << "the dialog was abandoned: " << *failure;
        if (!script_->finished()) ADD_FAILURE() << "the dialog closed before its script ended";
    }
    ScriptBinding(const ScriptBinding&) = delete;
    ScriptBinding& operator=(const ScriptBinding&) = delete;
    std::shared_ptr<DialogScript> script() const { return script_; }

  private:
    adm::DialogManager& dialogs_;
    std::shared_ptr<DialogScript> script_;
    std::shared_ptr<adm::EventSource> previous_;
};

}  // namespace

QvErr TestHost::getParameters(DialogScript script) {
    host::RegisteredFilter& registered = filter();
    // A transaction is opened only when none is open. On success it stays open for go; on failure
    // it is rolled back.
    if (!document().inTransaction()) document().begin();
    QvErr result = kQvNoErr;
    {
        // The inner scope ends the binding, restoring the event source and running its checks,
        // before any rollback.
        ScriptBinding binding(dialogs(), std::move(script));
        result = session_->sendFilterMessage(registered, kQvGetParametersSelector);
    }
    if (result != kQvNoErr && document().inTransaction()) document().rollback();
    return result;
}

QvErr TestHost::go() {
    host::RegisteredFilter& registered = filter();
    if (!document().inTransaction()) document().begin();
    const QvErr result = session_->sendFilterMessage(registered, kQvGoSelector);
    // The transaction commits only on success and is rolled back on any other result.
    if (result == kQvNoErr)
        document().commit();
    else
        document().rollback();
    return result;
}

host::Invocation TestHost::invoke(DialogScript script) {
    host::RegisteredFilter& registered = filter();
    auto source = std::make_shared<DialogScript>(std::move(script));
    // The session drives the whole invocation with the script as event source; abandonment and
    // unfinished steps are checked afterwards.
    host::Invocation invocation = session_->invoke(registered, source);
    if (!invocation.message.empty())
        ADD_FAILURE() << "the dialog was abandoned: " << invocation.message;
    if (!source->finished()) ADD_FAILURE() << "the dialog closed before its script ended";
    return invocation;
}

host::Invocation TestHost::repeat() {
    return session_->repeat(filter());
}

void* TestHost::blockAddress() {
    host::RegisteredFilter& registered = filter();
    // parameters points to the block pointer, so both levels must be non-null.
    if (!registered.parameters || !*registered.parameters)
        throw std::logic_error("the filter has no parameter block yet");
    return *registered.parameters;
}

QvErr TestHost::openInvocation() {
    // A transaction is always begun here, then the selection is gathered inside a plug-in message.
    document().begin();
    return run([] { return selectionGather(); });
}

QvErr TestHost::preview(void* block) {
    return run([block] {
        // Preview clears finalRun and sets previewCurrent; finalRun sets finalRun and leaves
        // previewCurrent as it is.
        blockSetInt(block, kQvFilter.fields.finalRun, 0);
        blockSetInt(block, kQvFilter.fields.previewCurrent, 1);
        return kQvFilter.engine(block);
    });
}

QvErr TestHost::finalRun(void* block) {
    return run([block] {
        blockSetInt(block, kQvFilter.fields.finalRun, 1);
        return kQvFilter.engine(block);
    });
}

bool TestHost::selectionReleased() const {
    // Released means the globals exist, selectionCount is -1 and no selection is held.
    return gGlobals && gGlobals->selectionCount == -1 && !gGlobals->selection;
}

void TestHost::releaseSelection() {
    // The result of the Run message is dropped.
    run([] {
        selectionRelease();
        return kQvNoErr;
    });
}

QvErr TestHost::runBare(const std::function<QvErr(QvMessageData&)>& body) {
    const auto* previous = pending_;
    // The previous body is restored afterwards, so nested runBare calls each get their own. The
    // body must outlive the send because only its address is kept.
    pending_ = &body;
    const QvErr result = session_->send(plugin(), kTestCaller, kRunSelector);
    pending_ = previous;
    return result;
}

QvErr TestHost::run(const std::function<QvErr(QvMessageData&)>& body) {
    return runBare([&body](QvMessageData& message) {
        // The body runs only if the suites were acquired. Release runs either way, and an
        // acquisition error is what run returns.
        QvErr result = suitesAcquire(message.basic);
        if (result == kQvNoErr) result = body(message);
        suitesRelease(message.basic);
        return result;
    });
}

QvErr TestHost::run(const std::function<QvErr()>& body) {
    return run([&body](QvMessageData&) { return body(); });
}

const QvBasicSuite* TestHost::basic() const {
    // One static table serves every host; its acquire and release are static and find the running
    // host through gActive.
    static const QvBasicSuite suite = {&TestHost::acquire, &TestHost::release, &isEqual};
    return &suite;
}

// --- Suite acquisition --------------------------------------------------------------------

QvErr QV_API TestHost::acquire(const char* name, std::int32_t version, const void** suite) {
    const QvBasicSuite& real = *host::sessionBasicSuite();
    TestHost* h = gActive;
    // With no test host or a null name the call goes straight to the session, unlogged.
    if (!h || !name) return real.AcquireSuite(name, version, suite);
    // Logged before any plan applies, so failed attempts count in attempts().
    h->acquireAttempts_.emplace_back(name);
    auto plan = h->acquisitionPlans_.find(std::string_view(name));
    if (plan != h->acquisitionPlans_.end() && plan->second.acquire) {
        // failAcquire("X", err, When::nth(2)) has skip 1: the first acquire passes, the second
        // answers err and removes the plan because once is set, and the third passes again.
        if (std::optional<QvErr> code = plan->second.acquire->next()) {
            if (plan->second.acquire->when.once) plan->second.acquire.reset();
            // A failed acquisition also nulls the caller's suite pointer.
            if (suite) *suite = nullptr;
            return *code;
        }
    }
    const QvErr result = real.AcquireSuite(name, version, suite);
    // Only successful acquisitions are counted, per name.
    if (result == kQvNoErr) ++h->acquired_[name];
    return result;
}

QvErr QV_API TestHost::release(const char* name, std::int32_t version) {
    const QvBasicSuite& real = *host::sessionBasicSuite();
    TestHost* h = gActive;
    if (!h || !name) return real.ReleaseSuite(name, version);
    h->releaseAttempts_.emplace_back(name);
    auto plan = h->acquisitionPlans_.find(std::string_view(name));
    if (plan != h->acquisitionPlans_.end() && plan->second.release) {
        if (std::optional<QvErr> code = plan->second.release->next()) {
            if (plan->second.release->when.once) plan->second.release.reset();
            return *code;
        }
    }
    const QvErr result = real.ReleaseSuite(name, version);
    if (result == kQvNoErr) ++h->released_[name];
    return result;
}

void TestHost::removeSuite(std::string_view name, QvErr code) {
    // Every later acquisition of the suite fails with the code until restoreSuite drops the plan.
    failAcquire(name, code, When::always());
}

void TestHost::failAcquire(std::string_view name, QvErr code, When when) {
    // Replaces any earlier acquire plan for the name and keeps its release plan.
    acquisitionPlans_[std::string(name)].acquire = FailPlan{code, when};
}

void TestHost::failRelease(std::string_view name, QvErr code, When when) {
    acquisitionPlans_[std::string(name)].release = FailPlan{code, when};
}

void TestHost::restoreSuite(std::string_view name) {
    // Drops both the acquire and the release plan for the name.
    acquisitionPlans_.erase(std::string(name));
}

int TestHost::attempts(std::string_view name) const {
    // Counts every acquisition attempt for the name, failed ones included.
    return static_cast<int>(std::count(acquireAttempts_.begin(), acquireAttempts_.end(), name));
}

int TestHost::acquired(std::string_view name) const {
    auto it = acquired_.find(name);
    return it == acquired_.end() ? 0 : it->second;
}

int TestHost::released(std::string_view name) const {
    auto it = released_.find(name);
    return it == released_.end() ? 0 : it->second;
}

void TestHost::clearAcquisitionLog() {
    acquireAttempts_.clear();
    releaseAttempts_.clear();
    acquired_.clear();
    released_.clear();
}

// --- Suite members ------------------------------------------------------------------------

detail::Hook& TestHost::hookOf(const void* suiteTag, std::size_t slot, const char* what) {
    // Hooks are keyed by suite tag and slot; no entry means the member was never counted or
    // instrumented.
    auto it = hooks_.find({suiteTag, slot});
    if (it == hooks_.end())
        throw std::logic_error(std::string(what) + ", slot " + std::to_string(slot) +
                               ": not counted; count() it before the plug-in acquires the suite");
    return it->second;
}

void TestHost::noteInstrumentedTable(const std::string& name) {
    // The plug-in holds the host's own table until its next outermost message.
    if (depth_ > 0)
        ADD_FAILURE() << name
                      << " was instrumented while a message was open: the plug-in still calls "
                         "the host's own table; instrument it before the message";
}

void TestHost::resetCounts() {
    // Call counts go back to zero, while failure plans and observers stay.
    for (auto& [key, hook] : hooks_) hook.calls = 0;
}

// 0 turns the countdown off; 1 fails the very next memory request.
void TestHost::runOutOfMemoryAt(int n) {
    memoryRequestsToFailure_ = n;
}

// --- What the user is shown ---------------------------------------------------------------

int TestHost::present(const adm::Dialog& dialog) {
    // Closed as the manager closes it without a presenter: its default button pressed.
    Presented presented{dialog.templateId, dialog.name, false, adm::kOkItemId};
    // The closing item defaults to kOkItemId unless the dialog has a default push button, and the
    // first one found is used.
    for (const auto& item : dialog.items)
        if (item->type == adm::kDefaultPushButtonType) {
            presented.closedBy = item->id;
            break;
        }
    const int id = presented.closedBy;
    adm::Dialog* open = dialogs().openDialogs().empty() ? nullptr : dialogs().openDialogs().back();
    // The press is applied only when the presented dialog is the innermost open one. The dialog's
    // own closedBy then wins over the button id; otherwise only the default is recorded.
    if (open && open->handle == dialog.handle) {
        if (const adm::Item* button = open->item(id))
            presented.closeHasNotify = button->notify != nullptr;
        dialogs().apply(*open, adm::Event::press(std::to_string(id)));
        presented.closedBy = open->closedBy.value_or(id);
    }
    presented_.push_back(presented);
    return presented.closedBy;
}

int TestHost::notificationsSent(int itemId) const {
    // Counts only in the dialog with the largest handle seen. For (5,3), (7,3) and (7,4), item 3
    // gives 1.
    if (notifications_.empty()) return 0;
    std::uintptr_t last = 0;
    for (const auto& [dialog, id] : notifications_) last = std::max(last, dialog);
    return static_cast<int>(
        std::count(notifications_.begin(), notifications_.end(), std::make_pair(last, itemId)));
}

// --- The host -----------------------------------------------------------------------------

void TestHost::seed(std::uint64_t seed) {
    seed_ = seed;
    // The seed is kept here and passed on to the host's services.
    services().seed(seed);
}

std::vector<float> TestHost::upcomingDraws(std::size_t n) const {
    // A local copy of the host's generator, so reading ahead does not advance the host's own
    // sequence.
    host::SplitMix64 generator = session_->hostServices().random();
    std::vector<float> draws;
    for (std::size_t i = 0; i < n; ++i) draws.push_back(generator.nextFloat());
    return draws;
}

doc::ArtId TestHost::layer() {
    doc::Document& d = document();
    // Returns the root's first child that is a layer named "Layer 1", or creates one at index 0
    // when none exists.
    for (doc::ArtId id : d.find(d.root())->children)
        if (d.find(id)->type == doc::ArtType::Layer && d.find(id)->name == "Layer 1") return id;
    const doc::ArtId made = d.create(doc::ArtType::Layer, d.root(), 0);
    d.modify(made).name = "Layer 1";
    return made;
}

doc::ArtId TestHost::addPath(const std::vector<doc::Segment>& segments, PathOptions options) {
    doc::Document& d = document();
    const doc::ArtId parent = layer();
    // The path is appended as the layer's last child.
    const doc::ArtId id = d.create(doc::ArtType::Path, parent, d.find(parent)->children.size());
    doc::Art& art = d.modify(id);
    art.segments = segments;
    art.closed = options.closed;
    art.selected = options.selected;
    return id;
}

const std::vector<doc::Segment>& TestHost::segments(doc::ArtId path) {
    const doc::Art* art = document().find(path);
    // An unknown id throws instead of returning an empty list.
    if (!art) throw std::logic_error("no art " + std::to_string(path) + " in the document");
    return art->segments;
}

std::string describe(const doc::Segment& s) {
    // snprintf cuts the text at 199 characters if it is longer.
    char text[200];
    std::snprintf(text, sizeof text, "p(%g,%g) in(%g,%g) out(%g,%g) corner %d", s.p.h, s.p.v,
                  s.in.h, s.in.v, s.out.h, s.out.v, s.corner ? 1 : 0);
    return text;
}

void addWavyRings(TestHost& host, const RingGrid& grid) {
    using doc::Point;
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < grid.rings; ++k) {
        std::vector<doc::Segment> segments;
        // Ring k sits in column k % columns and row k / columns from (20, 20). With 4 columns,
        // ring 5 is centred at (20 + dh, 20 + dv).
        const double ch = 20.0 + grid.dh * (k % grid.columns);
        const double cv = 20.0 + grid.dv * (k / grid.columns);
        for (int j = 0; j < grid.anchors; ++j) {
            const double t = 2.0 * pi * j / grid.anchors;
            // The radius swings by wave with sin(5t), giving five lobes per ring.
            const double r = grid.radius + grid.wave * std::sin(5.0 * t);
            const Point p{ch + r * std::cos(t), cv + r * std::sin(t)};
            // The handle length is a third of the arc between anchors. With 8 anchors and r = 30
            // it is 2π·30/8/3 ≈ 7.85.
            const double step = 2.0 * pi * r / grid.anchors / 3.0;
            const Point d{-std::sin(t) * step, std::cos(t) * step};
            // The in handle lies behind the anchor and the out handle ahead of it along the
            // tangent, so the anchor is smooth and not a corner.
            segments.push_back({p, {p.h - d.h, p.v - d.v}, {p.h + d.h, p.v + d.v}, false});
        }
        host.addPath(segments, {.selected = true, .closed = true});
    }
}

}  // namespace qv::testhost
