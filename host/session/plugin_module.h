// What the session needs of a loaded plug-in: its name, its entry point and its resources.
// The plug-in loader's libraries provide it; tests may provide in-process entry points.
#pragma once

#include <string>

#include "api/message.h"
#include "plugin_resources.h"

namespace qv::host {

class PluginModule {
  public:
    virtual ~PluginModule() = default;
    // The deliverable's name, "QV27_Angulon".
    virtual const std::string& deliverable() const = 0;
    virtual QvPluginMainProc entry() const = 0;
    virtual const PluginResources& resources() const = 0;
    // Between "SP Access"/"Unload" and "Reload" the host may take the plug-in's code out
    // of memory: its static data is gone, only what it handed the host survives. Modules
    // that cannot do that keep their code loaded.
    virtual void unloadCode() {}
    virtual void reloadCode() {}
};

}  // namespace qv::host
