// The test host: a plug-in linked into the test program runs in a real host session
// against the host's own services, document, dialog manager and suite registry. The layer
// adds only what tests need to see and to provoke:
//
//  - suites that are missing or whose acquisition or release fails (removeSuite,
//    failAcquire, failRelease), with the attempts and successes counted per suite;
//  - members of host suites that fail with a chosen code, count their calls or show their
//    arguments (fail, count, calls, observe): the suite's table is replaced, under the same
//    name and version, by a copy whose chosen members are trampolines (suite_hooks.h);
//  - memory that runs out at the nth request of NewHandle or AllocateBlock;
//  - what the user is shown: the dialog manager's own record of alerts, error dialogs and
//    informational dialogs, and which informational dialog a plug-in opened and how it
//    closed;
//  - the dialog driven through the dialog manager's own events (DialogScript);
//  - the document, the host services (view, memory, random generator) and the seed.
//
// The plug-in is loaded through an in-process module whose entry point is the linked
// PluginMain (or another entry) and whose resources are the deliverable's compiled
// resources, which a test may change. Every message the plug-in receives carries the test
// host's basic suite, which stands between the plug-in and the session's one.
//
// One test host at a time (the session behind it is the only one alive).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "api/host_api.h"
#include "document/document.h"
#include "host/dialogs/events.h"
#include "host/dialogs/manager.h"
#include "host_services.h"
#include "plugin_resources.h"
#include "session.h"
#include "suite_hooks.h"

namespace qv::testhost {

// The compiled resources of a deliverable, read from the build's .res file.
host::PluginResources compiledResources(std::string_view deliverable = "QV27_Angulon");

// An informational dialog a plug-in opened (error dialog, About box), and how it closed.
// Its texts are in the dialog manager's record (TestHost::shown).
struct Presented {
    int templateId = 0;
    std::string name;             // the name the plug-in gave Modal ("Error Dialog")
    bool closeHasNotify = false;  // the closing button had the plug-in's own procedure
    int closedBy = 0;
};

// User events for the filter dialog, in order, with checks in between: a step given with
// then() runs when the dialog asks for its next event, on the open dialog. The events go to
// the first dialog that asks; when they run out the dialog is closed with OK (or Cancel).
// An event the dialog manager cannot apply fails the test.
class DialogScript : public adm::EventSource {
  public:
    using Step = std::function<void(adm::Dialog&)>;

    DialogScript& set(int itemId, double value);
    DialogScript& check(int itemId, bool checked);
    DialogScript& toggle(int itemId);
    DialogScript& choose(int popupId, int index);
    DialogScript& choose(int popupId, std::string text);
    DialogScript& preset(std::string text);
    DialogScript& press(int itemId);
    DialogScript& press(std::string text);
    // A pick at artwork point (h, v) with `modifiers` held (none: a drag).
    DialogScript& pick(int itemId, double h, double v,
                       std::optional<std::uint32_t> modifiers = std::nullopt);
    DialogScript& page(int numberOrId);
    DialogScript& close();
    DialogScript& event(adm::Event event);
    DialogScript& then(Step step);
    DialogScript& cancelAtEnd();

    std::optional<adm::Event> next(const adm::Dialog& dialog) override;
    adm::Event whenExhausted(const adm::Dialog& dialog) override;
    bool rejected(const adm::Event& event, const std::string& message) override;

    // Whether every step was played.
    bool finished() const { return position_ == steps_.size(); }

  private:
    struct Entry {
        std::optional<adm::Event> event;
        Step step;
    };
    std::vector<Entry> steps_;
    std::size_t position_ = 0;
    bool cancelAtEnd_ = false;
    std::uintptr_t target_ = 0;
};

// A segment as text, for failure messages.
std::string describe(const doc::Segment& segment);

// Helpers on an open dialog for the steps of a DialogScript.
adm::Item& itemOf(adm::Dialog& dialog, int id);  // fails the test when the item is missing
std::vector<int> creationOrder(const adm::Dialog& dialog);
// ID of the popup's selected entry, -1 when none is selected.
int selectedEntryId(const adm::Item& popup);

struct PathOptions {
    bool selected = true;
    bool closed = false;
};

struct TestHostOptions {
    std::uint64_t seed = 1;
    std::string deliverable = "QV27_Angulon";
    // The plug-in's resources; the deliverable's compiled resources when not given.
    std::optional<host::PluginResources> resources = std::nullopt;
    // The plug-in's entry point; the linked PluginMain when not given.
    QvPluginMainProc entry = nullptr;
    // Send "Startup" on construction (otherwise call start()).
    bool start = true;
};

class TestHost {
  public:
    explicit TestHost(TestHostOptions options = {});
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    static TestHost* active();

    // --- The plug-in ----------------------------------------------------------------------
    // Loads the plug-in and sends "SP Interface"/"Startup"; returns its code. A plug-in whose
    // start-up fails is shut down and dropped by the session, and may be started again.
    QvErr start();
    bool started() const { return plugin_ != nullptr; }
    host::LoadedPlugin& plugin();
    // The filter the plug-in registered (fails the test when it registered none).
    host::RegisteredFilter& filter();
    // The resources the plug-in reads (its string lists, dialog templates); a test may
    // change them at any time.
    host::PluginResources& resources();

    // A message with the common record; "AI Filter" messages carry the filter's record.
    QvErr send(const char* caller, const char* selector);
    QvErr about();
    QvErr unload();
    QvErr reload();
    QvErr shutdown();
    // "AI Get Parameters" alone, its dialog driven by `script`, and "AI Go" alone. The first
    // one opens a document transaction when none is open; a non-zero answer rolls it back,
    // Go's 0 commits it.
    QvErr getParameters(DialogScript script = {});
    QvErr go();
    // Get Parameters then Go, as the host's Filter menu runs them.
    host::Invocation invoke(DialogScript script = {});
    host::Invocation repeat();
    // The kept parameter block as a record of type T (fails the test when there is none).
    template <class T>
    T& block() {
        return *static_cast<T*>(blockAddress());
    }

    // Runs `body` inside a message to the plug-in (host services, dialog manager and the
    // plug-in's message scope bound), with the plug-in's suite table acquired around it as
    // PluginMain does; returns the acquisition's code when it fails, else body's.
    QvErr run(const std::function<QvErr(QvMessageData&)>& body);
    QvErr run(const std::function<QvErr()>& body);
    // The same without the suite table.
    QvErr runBare(const std::function<QvErr(QvMessageData&)>& body);
    // The basic suite the plug-in receives in its messages.
    const QvBasicSuite* basic() const;

    // --- Engine runs -------------------------------------------------------------------------
    // The invocation begins (the document's state that the host's undo returns to) and the
    // selection list is gathered, as the filter dialog does when it opens.
    QvErr openInvocation();
    // One run of the filter's engine on `block` inside a plug-in message: as the dialog's
    // preview (`finalRun` 0, `previewCurrent` 1) or as the host's Go (`finalRun` 1).
    QvErr preview(void* block);
    QvErr finalRun(void* block);
    // Whether the shell's selection list is released (not gathered, no handle held).
    bool selectionReleased() const;
    // Releases the selection list, as a run's end does.
    void releaseSelection();

    struct Message {
        std::string caller, selector;
        QvErr result = kQvNoErr;
    };
    // Every message the plug-in answered, in order (test messages not included).
    const std::vector<Message>& messages() const { return messages_; }

    // --- Suite acquisition ------------------------------------------------------------------
    // Acquisitions of `name` answer `code` (the host's suite-not-found code by default).
    void removeSuite(std::string_view name, QvErr code = kQvSuiteNotFoundErr);
    void failAcquire(std::string_view name, QvErr code, When when = When::always());
    void failRelease(std::string_view name, QvErr code, When when = When::always());
    void restoreSuite(std::string_view name);
    // Attempts in order, and successful acquisitions and releases per suite name.
    const std::vector<std::string>& acquireAttempts() const { return acquireAttempts_; }
    const std::vector<std::string>& releaseAttempts() const { return releaseAttempts_; }
    int attempts(std::string_view name) const;
    int acquired(std::string_view name) const;
    int released(std::string_view name) const;
    void clearAcquisitionLog();

    // --- Suite members --------------------------------------------------------------------
    // Counts the member's calls from now on (and makes the other operations possible). A
    // member must be instrumented before the message in which the plug-in acquires its
    // suite; the test host instruments the members it observes itself at construction.
    template <class Suite, class R, class... A>
    void count(R (QV_API* Suite::*member)(A...));
    // Calls since the member was instrumented or the counts were reset.
    template <class Suite, class R, class... A>
    int calls(R (QV_API* Suite::*member)(A...));
    // The member answers `code` for the calls `when` names, without calling the host.
    template <class Suite, class... A>
    void fail(QvErr (QV_API* Suite::*member)(A...), QvErr code, When when = When::always());
    // The member calls the host again.
    template <class Suite, class R, class... A>
    void pass(R (QV_API* Suite::*member)(A...));
    // `observer(result, args...)` (or `observer(args...)` for members without a result) after
    // every call; one observer per member.
    template <class Suite, class R, class... A, class F>
    void observe(R (QV_API* Suite::*member)(A...), F observer);
    void resetCounts();

    // The nth request for memory from now (NewHandle or AllocateBlock, 1 = the next) answers
    // -108 and leaves no handle or block; the requests after it are served again.
    void runOutOfMemoryAt(int n);

    // --- What the user is shown ---------------------------------------------------------
    // The dialog manager's record, in order: error dialogs, informational dialogs, alerts
    // and notes on user events.
    const std::vector<adm::Shown>& shown() { return dialogs().shown(); }
    std::vector<adm::ErrorDialog> errorDialogs() { return adm::errorDialogsOf(shown()); }
    std::vector<std::string> alerts() { return adm::alertsOf(shown()); }
    // The informational dialogs opened, in order.
    const std::vector<Presented>& presented() const { return presented_; }
    // "ADM User Changed Notifier" sent by the plug-in to item `itemId` of the last dialog.
    int notificationsSent(int itemId) const;

    // --- The host -----------------------------------------------------------------------
    host::Session& session() { return *session_; }
    doc::Document& document() { return session_->document(); }
    void setDocument(doc::Document document) { session_->setDocument(std::move(document)); }
    host::HostServices& services() { return session_->hostServices(); }
    adm::DialogManager& dialogs() { return session_->dialogs(); }

    // The random generator: seeding it, and the draws it will give next.
    void seed(std::uint64_t seed);
    std::uint64_t seed() const { return seed_; }
    std::vector<float> upcomingDraws(std::size_t n) const;
    int drawsTaken() { return calls(&QvRandomSuite::FloatRnd); }

    // A path in layer "Layer 1" (made on first use), behind the art added before it, so
    // that the selection lists paths in the order they were added.
    doc::ArtId addPath(const std::vector<doc::Segment>& segments, PathOptions options = {});
    doc::ArtId layer();
    // The segments of a path of the document.
    const std::vector<doc::Segment>& segments(doc::ArtId path);

  private:
    friend struct EntryPoint;

    struct SuiteCopy {
        std::string name;
        std::int32_t version = 0;
        const void* real = nullptr;
        std::shared_ptr<void> table;
    };
    struct AcquisitionPlan {
        std::optional<FailPlan> acquire, release;
    };

    void* blockAddress();
    QvErr dispatch(const char* caller, const char* selector, void* message);
    int present(const adm::Dialog& dialog);
    // The copy of `Suite`'s table in the registry, made on first use.
    template <class Suite>
    Suite& tableCopy();
    detail::Hook& hookOf(const void* suiteTag, std::size_t slot, const char* what);
    template <class Suite, class R, class... A>
    detail::Hook& instrument(R (QV_API* Suite::*member)(A...));
    void noteInstrumentedTable(const std::string& name);
    static QvErr QV_API acquire(const char* name, std::int32_t version, const void** suite);
    static QvErr QV_API release(const char* name, std::int32_t version);

    TestHostOptions options_;
    std::uint64_t seed_ = 1;
    std::unique_ptr<host::Session> session_;
    host::PluginResources resources_;
    host::LoadedPlugin* plugin_ = nullptr;
    int depth_ = 0;  // messages open
    const std::function<QvErr(QvMessageData&)>* pending_ = nullptr;
    std::vector<Message> messages_;

    std::map<const void*, SuiteCopy> copies_;
    std::map<std::pair<const void*, std::size_t>, detail::Hook> hooks_;
    // The slots of detail::ActiveHooks this test host set, cleared when it ends.
    std::vector<detail::Hook**> activeSlots_;

    std::map<std::string, AcquisitionPlan, std::less<>> acquisitionPlans_;
    std::vector<std::string> acquireAttempts_, releaseAttempts_;
    std::map<std::string, int, std::less<>> acquired_, released_;

    int memoryRequestsToFailure_ = 0;  // 0: memory does not run out
    std::vector<Presented> presented_;
    std::vector<std::pair<std::uintptr_t, int>> notifications_;  // (dialog, item)
};

// ---------------------------------------------------------------------------------------

template <class Suite>
Suite& TestHost::tableCopy() {
    const void* tag = detail::suiteTag<Suite>();
    auto it = copies_.find(tag);
    if (it == copies_.end()) {
        const char* name = SuiteName<Suite>::kName;
        const std::int32_t version = SuiteName<Suite>::kVersion;
        const void* real = session_->registry().find(name, version);
        if (!real) throw std::logic_error(std::string("the host offers no ") + name);
        auto copy = std::make_shared<Suite>(*static_cast<const Suite*>(real));
        session_->registry().add(name, version, copy.get());
        noteInstrumentedTable(name);
        it = copies_.emplace(tag, SuiteCopy{name, version, real, copy}).first;
    }
    return *static_cast<Suite*>(it->second.table.get());
}

template <class Suite, class R, class... A>
detail::Hook& TestHost::instrument(R (QV_API* Suite::*member)(A...)) {
    Suite& copy = tableCopy<Suite>();
    const std::size_t slot = detail::slotOf(member);
    const auto key = std::make_pair(detail::suiteTag<Suite>(), slot);
    auto it = hooks_.find(key);
    if (it != hooks_.end()) return it->second;
    const Suite& real = *static_cast<const Suite*>(copies_.at(key.first).real);
    if (!(real.*member))
        throw std::logic_error(std::string(SuiteName<Suite>::kName) + " has no function in slot " +
                               std::to_string(slot));
    detail::Hook& hook = hooks_[key];
    hook.label = std::string(SuiteName<Suite>::kName) + ", slot " + std::to_string(slot);
    hook.real = reinterpret_cast<void (*)()>(real.*member);
    detail::Hook*& active = detail::ActiveHooks<Suite>::hooks[slot];
    active = &hook;
    activeSlots_.push_back(&active);
    copy.*member = detail::Trampolines<Suite, R, A...>::at(slot);
    return hook;
}

template <class Suite, class R, class... A>
void TestHost::count(R (QV_API* Suite::*member)(A...)) {
    instrument(member);
}

template <class Suite, class R, class... A>
int TestHost::calls(R (QV_API* Suite::*member)(A...)) {
    return hookOf(detail::suiteTag<Suite>(), detail::slotOf(member), SuiteName<Suite>::kName).calls;
}

template <class Suite, class... A>
void TestHost::fail(QvErr (QV_API* Suite::*member)(A...), QvErr code, When when) {
    instrument(member).plan = FailPlan{code, when};
}

template <class Suite, class R, class... A>
void TestHost::pass(R (QV_API* Suite::*member)(A...)) {
    instrument(member).plan.reset();
}

template <class Suite, class R, class... A, class F>
void TestHost::observe(R (QV_API* Suite::*member)(A...), F observer) {
    detail::Hook& hook = instrument(member);
    if constexpr (std::is_void_v<R>)
        hook.observer = std::make_shared<std::function<void(A...)>>(std::move(observer));
    else
        hook.observer = std::make_shared<std::function<void(R, A...)>>(std::move(observer));
}

// A grid of selected closed wavy rings of smooth anchors, the benchmarks' drawing. Ring k is
// centred at (20 + dh·(k mod columns), 20 + dv·(k div columns)) with radius
// r(t) = radius + wave·sin 5t, and each anchor's handles lie along the tangent a third of the
// way to its neighbours.
struct RingGrid {
    int rings = 100;
    int anchors = 100;
    int columns = 10;
    double dh = 30, dv = 30;
    double radius = 10, wave = 2;
};
void addWavyRings(TestHost& host, const RingGrid& grid);

}  // namespace qv::testhost
