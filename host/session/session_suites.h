// The suite tables the session answers itself (session_suites.cpp).
#pragma once

#include "api/sp_basic.h"
#include "suite_registry.h"

namespace qv::host {

// The basic suite every message carries.
const QvBasicSuite* sessionBasicSuite();
// "SP Access Suite", "AI Filter Suite" and "AI Menu Suite".
void registerSessionSuites(SuiteRegistry& registry);

}  // namespace qv::host
