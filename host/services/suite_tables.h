// What the two files of suite functions share: their registration and the document the
// suites work on (suite_guard.h keeps exceptions out of the plug-in).
#pragma once

#include "host_services.h"
#include "suite_guard.h"
#include "suite_registry.h"

namespace qv::host {

void registerArtSuites(SuiteRegistry& registry);      // suites_art.cpp
void registerServiceSuites(SuiteRegistry& registry);  // suites_services.cpp

// The document of the bound host services, or null.
inline doc::Document* currentDocument() {
    HostServices* hs = HostServices::current();
    return hs ? hs->document() : nullptr;
}

}  // namespace qv::host
