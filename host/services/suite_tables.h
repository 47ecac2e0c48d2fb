// What the two files of suite functions share: their registration, the guard that keeps
// exceptions out of the plug-in, and the document the suites work on.
#pragma once

#include <new>

#include "api/types.h"
#include "host_services.h"
#include "suite_registry.h"

namespace qv::host {

void registerArtSuites(SuiteRegistry& registry);      // suites_art.cpp
void registerServiceSuites(SuiteRegistry& registry);  // suites_services.cpp

// Runs a suite function body; an exception never crosses into the plug-in.
template <class F>
QvErr guarded(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kQvOutOfMemoryErr;
    } catch (...) {
        return kQvBadParameterErr;
    }
}

// The document of the bound host services, or null.
inline doc::Document* currentDocument() {
    HostServices* hs = HostServices::current();
    return hs ? hs->document() : nullptr;
}

}  // namespace qv::host
