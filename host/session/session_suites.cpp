// The suites the session itself answers: the basic suite, "SP Access Suite",
// "AI Filter Suite" and "AI Menu Suite". They are plain function tables; each operation finds
// the session through Session::current() and never lets an exception reach the plug-in.
#include <cstring>

#include "session.h"
#include "session_suites.h"
#include "suite_guard.h"

namespace qv::host {

namespace {

// A length-prefixed string: the first byte is the length.
std::string fromLengthPrefixed(const unsigned char* text) {
    // The first byte is the length, so a string holds at most 255 characters. The bytes after the
    // prefix are copied as they are, no terminator is expected, and a prefix of zero gives an
    // empty string.
    return std::string(reinterpret_cast<const char*>(text) + 1, text[0]);
}

}  // namespace

// The operations are static members so the function tables below can point at them. They read the
// session's messageStack_, registry_ and filters_ directly.
struct SessionSuites {
    // The plug-in the innermost message is addressed to, or null outside messages.
    static LoadedPlugin* caller(Session& session) {
        // Nested messages push onto the stack, so the back is the plug-in whose message is running
        // now.
        return session.messageStack_.empty() ? nullptr : session.messageStack_.back();
    }

    // --- Basic suite ---------------------------------------------------------------------
    static QvErr QV_API acquireSuite(const char* name, std::int32_t version, const void** suite) {
        // The out-parameter is cleared before any check, so every failure leaves the plug-in
        // holding null.
        if (suite) *suite = nullptr;
        Session* session = Session::current();
        if (!session || !name || !suite) return kQvBadParameterErr;
        return guarded([&]() -> QvErr {
            const void* table = session->registry_.find(name, version);
            if (!table) return kQvSuiteNotFoundErr;
            // Acquisitions are counted per plug-in and per (name, version) only while a message is
            // delivered. Outside messages the table is still handed out but nothing is counted.
            // Acquiring one suite twice raises its key to 2 and totalAcquisitions_ by 2.
            if (LoadedPlugin* plugin = caller(*session)) {
                ++plugin->acquisitions_[{name, version}];
                ++plugin->totalAcquisitions_;
            }
            *suite = table;
            return kQvNoErr;
        });
    }

    static QvErr QV_API releaseSuite(const char* name, std::int32_t version) {
        Session* session = Session::current();
        if (!session || !name) return kQvBadParameterErr;
        return guarded([&]() -> QvErr {
            // An unknown suite is refused before the caller is looked up, so such a release fails
            // even outside messages.
            if (!session->registry_.find(name, version)) return kQvSuiteNotFoundErr;
            LoadedPlugin* plugin = caller(*session);
            // Nothing was counted outside messages, so a release made there succeeds without
            // touching any count.
            if (!plugin) return kQvNoErr;
            auto it = plugin->acquisitions_.find({name, version});
            // Releasing more often than acquiring is the plug-in's fault; refuse it so the
            // counts stay meaningful.
            if (it == plugin->acquisitions_.end() || it->second <= 0) return kQvBadParameterErr;
            // A count that reaches zero erases its key, so acquisitions_ holds only suites still
            // held; releases never lower totalAcquisitions_.
            if (--it->second == 0) plugin->acquisitions_.erase(it);
            return kQvNoErr;
        });
    }

    static QvBool8 QV_API isEqual(const char* a, const char* b) {
        // Two null pointers compare equal; a null pointer and a string do not.
        if (!a || !b) return a == b;
        return std::strcmp(a, b) == 0 ? 1 : 0;
    }

    // --- AI Filter Suite -----------------------------------------------------------------
    static QvErr QV_API addFilter(QvPluginRef self, const char* name, const QvFilterMenuData* data,
                                  std::int32_t /*options*/, QvFilterHandle* filter) {
        if (filter) *filter = nullptr;
        Session* session = Session::current();
        if (!session || !name || !data || !data->category || !data->title || !filter)
            return kQvBadParameterErr;
        // `self` is mapped to a loaded plug-in before anything is allocated, and an unknown
        // reference is refused.
        LoadedPlugin* plugin = session->pluginFor(self);
        if (!plugin) return kQvBadParameterErr;
        return guarded([&]() -> QvErr {
            auto entry = std::make_unique<RegisteredFilter>();
            entry->plugin = plugin;
            entry->name = name;
            entry->category = fromLengthPrefixed(data->category);
            entry->title = fromLengthPrefixed(data->title);
            *filter = reinterpret_cast<QvFilterHandle>(entry.get());
            session->filters_.push_back(std::move(entry));
            return kQvNoErr;
        });
    }

    static QvErr QV_API getFilterMenuItem(QvFilterHandle handle, QvMenuItemHandle* item) {
        if (item) *item = nullptr;
        Session* session = Session::current();
        // A missing session or an unknown handle is a bad parameter, and `item` is left null.
        RegisteredFilter* filter = session ? session->filterFor(handle) : nullptr;
        if (!filter || !item) return kQvBadParameterErr;
        *item = reinterpret_cast<QvMenuItemHandle>(&filter->menu);
        return kQvNoErr;
    }

    // --- AI Menu Suite -------------------------------------------------------------------
    static QvErr QV_API updateMenuItemAutomatically(QvMenuItemHandle item, std::int32_t action,
                                                    std::int32_t inArtworkMask,
                                                    std::int32_t notInArtworkMask,
                                                    std::int32_t selectedMask,
                                                    std::int32_t notSelectedMask,
                                                    std::int32_t ifTrue, std::int32_t ifNotTrue) {
        Session* session = Session::current();
        if (!session) return kQvBadParameterErr;
        // Each filter's menu address is compared in turn, so an item that getFilterMenuItem did
        // not hand out gets kQvBadParameterErr.
        for (const auto& filter : session->filters_) {
            if (reinterpret_cast<QvMenuItemHandle>(&filter->menu) != item) continue;
            // The whole rule is replaced with its first field set to true, so a later call
            // overwrites every earlier mask.
            filter->menu = MenuRule{true,         action,          inArtworkMask, notInArtworkMask,
                                    selectedMask, notSelectedMask, ifTrue,        ifNotTrue};
            return kQvNoErr;
        }
        return kQvBadParameterErr;
    }
};

namespace {

const QvBasicSuite kBasicSuite = {
    &SessionSuites::acquireSuite,
    &SessionSuites::releaseSuite,
    &SessionSuites::isEqual,
};

const QvAccessSuite kAccessSuite = {nullptr};

QvFilterSuite makeFilterSuite() {
    // Value-initialising leaves every member that is not assigned below null.
    QvFilterSuite suite{};
    suite.AddFilter = &SessionSuites::addFilter;
    suite.GetFilterMenuItem = &SessionSuites::getFilterMenuItem;
    return suite;
}
const QvFilterSuite kFilterSuite = makeFilterSuite();

QvMenuSuite makeMenuSuite() {
    QvMenuSuite suite{};
    suite.UpdateMenuItemAutomatically = &SessionSuites::updateMenuItemAutomatically;
    return suite;
}
const QvMenuSuite kMenuSuite = makeMenuSuite();

}  // namespace

// This table is not added to the registry here; it is reached only through this accessor.
const QvBasicSuite* sessionBasicSuite() {
    return &kBasicSuite;
}

void registerSessionSuites(SuiteRegistry& registry) {
    // acquireSuite finds these tables by name and version through registry_.find.
    registry.add(kQvAccessSuite, kQvAccessSuiteVersion, &kAccessSuite);
    registry.add(kQvFilterSuite, kQvFilterSuiteVersion, &kFilterSuite);
    registry.add(kQvMenuSuite, kQvMenuSuiteVersion, &kMenuSuite);
}

}  // namespace qv::host
