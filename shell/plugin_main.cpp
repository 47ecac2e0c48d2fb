// The entry point: message dispatch and the plug-in's life cycle.
#include "plugin.h"

#include "error_report.h"
#include "filter.h"
#include "globals.h"
#include "suites.h"

QvGlobals* gGlobals = nullptr;

namespace {

QvErr dispatch(const QvBasicSuite* basic, const char* caller, const char* selector, void* message) {
    QvMessageData* data = static_cast<QvMessageData*>(message);
    if (basic->IsEqual(caller, kQvSPInterfaceCaller)) {
        if (basic->IsEqual(selector, kQvSPStartupSelector)) return startupPlugin(data);
        if (basic->IsEqual(selector, kQvSPAboutSelector)) {
            aboutBox(data);
            return kQvNoErr;
        }
        if (basic->IsEqual(selector, kQvSPShutdownSelector)) return shutdownPlugin(data);
        return kQvNoErr;
    }
    if (basic->IsEqual(caller, kQvMenuCaller)) {
        if (basic->IsEqual(selector, kQvGoSelector)) return kQvBadSelectionErr;
        return kQvNoErr;
    }
    if (basic->IsEqual(caller, kQvFilterCaller)) {
        QvFilterMessage* filter = static_cast<QvFilterMessage*>(message);
        if (basic->IsEqual(selector, kQvGetParametersSelector)) return getFilterParameters(filter);
        if (basic->IsEqual(selector, kQvGoSelector)) return goFilter(filter);
        return kQvNoErr;
    }
    return kQvNoErr;
}

}  // namespace

extern "C" QV_EXPORT QvErr QV_API PluginMain(const char* caller, const char* selector,
                                             void* message) {
    QvMessageData* data = static_cast<QvMessageData*>(message);
    if (!data || !data->basic || !data->basic->IsEqual || !caller || !selector)
        return kQvBadParameterErr;
    const QvBasicSuite* basic = data->basic;

    if (basic->IsEqual(caller, kQvSPAccessCaller)) {
        if (basic->IsEqual(selector, kQvSPUnloadSelector)) return unloadPlugin(data);
        if (basic->IsEqual(selector, kQvSPReloadSelector)) return reloadPlugin(data);
        return kQvNoErr;
    }

    QvErr result = suitesAcquire(basic);
    if (result == kQvNoErr) result = dispatch(basic, caller, selector, message);
    if (result != kQvNoErr && result != kQvSuiteNotFoundErr) errorReport(data, result);
    suitesRelease(basic);
    return result;
}

QvErr startupPlugin(QvMessageData* message) {
    QV_REQUIRE_SUITE(sBlocks);
    void* block = nullptr;
    QvErr error = sBlocks->AllocateBlock(sizeof(QvGlobals), "globals", &block);
    if (error != kQvNoErr) return error;
    if (!block) return kQvOutOfMemoryErr;
    gGlobals = static_cast<QvGlobals*>(block);
    gGlobals->filter = nullptr;
    gGlobals->filterCount = 0;
    gGlobals->basic = message->basic;
    gGlobals->selection = nullptr;
    gGlobals->selectionCount = -1;
    gGlobals->dialogAccepted = 0;
    return registerFilter(message);
}

QvErr shutdownPlugin(QvMessageData* message) {
    // The block service is acquired once more for the free, into the table's pointer;
    // afterwards the pointer holds what the table's own acquisition left there, so that
    // the table's release stays balanced.
    const QvBlocksSuite* tableBlocks = sBlocks;
    QvErr error = message->basic->AcquireSuite(kQvBlocksSuite, kQvBlocksSuiteVersion,
                                               reinterpret_cast<const void**>(&sBlocks));
    if (error == kQvNoErr && sBlocks) {
        if (gGlobals) sBlocks->FreeBlock(gGlobals);
        gGlobals = nullptr;
        message->basic->ReleaseSuite(kQvBlocksSuite, kQvBlocksSuiteVersion);
    }
    sBlocks = tableBlocks;
    message->globals = nullptr;
    return error;
}

QvErr unloadPlugin(QvMessageData* message) {
    // The host keeps the block while the library is away.
    message->globals = gGlobals;
    return kQvNoErr;
}

QvErr reloadPlugin(QvMessageData* message) {
    gGlobals = static_cast<QvGlobals*>(message->globals);
    suitesResetNesting();
    return kQvNoErr;
}

#if defined(_WIN32)
// The library's operating-system entry point, called by the loader when a process loads
// and unloads the library (and as threads start and end): there is nothing to set up or
// tear down, so it reports success at once. Not exported.
extern "C" int __stdcall DllMain(void* /*instance*/, unsigned long /*reason*/, void* /*reserved*/) {
    return 1;
}
#endif
