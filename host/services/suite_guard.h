// Suite functions are called from plug-in code: no exception may leave them. Every host
// part that implements suites (services, dialog manager, session) runs their bodies here.
// Standard library only.
#pragma once

#include <new>

#include "api/types.h"

namespace qv::host {

// A body returning a result code: running out of memory answers -108, any other
// exception 'PARM'.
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

// A body returning a value: any exception answers `fallback`.
template <class R, class F>
R shielded(R fallback, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

// A body without a result: an exception is dropped.
template <class F>
void shielded(F&& body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

}  // namespace qv::host
