// Registration of the host's suite tables, one function per source file.
#pragma once

#include "suite_registry.h"

namespace qv::host {

void registerArtSuites(SuiteRegistry& registry);      // suites_art.cpp
void registerServiceSuites(SuiteRegistry& registry);  // suites_services.cpp

}  // namespace qv::host
