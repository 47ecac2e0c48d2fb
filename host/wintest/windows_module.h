// A plug-in DLL loaded by the Windows loader, as the session's plug-in module: its
// resources are read from the loaded DLL through the Windows resource API, its entry point
// is the one its property list names.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "plugin_module.h"
#include "plugin_resources.h"
#include "property_list.h"

namespace qv::wintest {

class WindowsModule : public host::PluginModule {
  public:
    // Loads the DLL (LoadLibraryW), reads every resource it carries, checks its property
    // list "PIPL" 16000 (a filter plug-in of interface version 2 naming its entry point in
    // 'wx86') and finds that entry point (GetProcAddress). Throws host::PluginError naming
    // the file and the problem.
    explicit WindowsModule(const std::filesystem::path& dll);
    ~WindowsModule() override;
    WindowsModule(const WindowsModule&) = delete;
    WindowsModule& operator=(const WindowsModule&) = delete;

    const std::string& deliverable() const override { return name_; }
    QvPluginMainProc entry() const override { return entry_; }
    const host::PluginResources& resources() const override { return resources_; }
    const host::PluginInfo& info() const { return info_; }

  private:
    std::string name_;
    void* module_ = nullptr;  // HMODULE
    host::PluginResources resources_;
    host::PluginInfo info_;
    QvPluginMainProc entry_ = nullptr;
};

}  // namespace qv::wintest
