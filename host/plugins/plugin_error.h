// The one error type of plug-in loading: its message names the file and the problem, ready
// to show to the user as it is.
#pragma once

#include <stdexcept>

namespace qv::host {

class PluginError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace qv::host
