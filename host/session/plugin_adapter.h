// Plug-in libraries as the session's plug-in modules.
#pragma once

#include <filesystem>
#include <memory>

#include "plugin_library.h"
#include "plugin_module.h"

namespace qv::host {

class LibraryModule : public PluginModule {
  public:
    explicit LibraryModule(PluginLibrary library);

    const std::string& deliverable() const override { return name_; }
    QvPluginMainProc entry() const override { return library_.entry(); }
    const PluginResources& resources() const override { return library_.resources(); }
    void unloadCode() override { library_.unload(); }
    void reloadCode() override { library_.reload(); }

    const PluginLibrary& library() const { return library_; }

  private:
    PluginLibrary library_;
    std::string name_;
};

// Opens the library at `file` (throws PluginError naming the file and the problem).
std::unique_ptr<PluginModule> openPluginModule(const std::filesystem::path& file);

}  // namespace qv::host
