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
        if (auto bytes = parameterBytes(*filter)) {
            KeptParameters entry{filter->plugin->deliverable(), filter->name, std::move(*bytes)};
            // Whether a run was kept on it is the caller's to say; an entry keeps what it said.
            if (const KeptParameters* old = state.find(entry.deliverable, entry.filter))
                entry.kept = old->kept;
            state.put(std::move(entry));
        }
    }
}

}  // namespace qv::host
