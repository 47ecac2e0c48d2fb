// The session's parameter blocks from and into a state file. Apart from session.cpp so that
// the session itself needs no file format: a host without state files (the Windows test
// host) links the session alone.
#include "session.h"
#include "state_file.h"

namespace qv::host {

void Session::restoreParameters(const StateFile& state) {
    for (const auto& filter : filters_) {
        if (const KeptParameters* kept = state.find(filter->plugin->deliverable(), filter->name))
            setParameterBytes(*filter, kept->bytes);
    }
}

void Session::keepParameters(StateFile& state) const {
    for (const auto& filter : filters_) {
        if (auto bytes = parameterBytes(*filter))
            state.put({filter->plugin->deliverable(), filter->name, std::move(*bytes)});
    }
}

}  // namespace qv::host
