// A loaded plug-in library: its embedded resources, its property list and its entry point.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "plugin_resources.h"
#include "property_list.h"
#include "shell/api/message.h"

namespace qv::host {

// The section of a plug-in library that holds its compiled resources.
inline constexpr const char* kResourceSection = ".qv_resources";

// Reads the resources embedded in plug-in library `file` without loading the library.
// Throws PluginError naming the file when it is not an ELF file, has no resources section
// or the resources are damaged.
PluginResources readPluginResources(const std::filesystem::path& file);

// Owns one loaded library. Opening checks the library before any of its code runs: its
// resources, its property list (kind, interface version, entry point name); then loads it
// and finds the entry point by that name. The library is closed on destruction.
class PluginLibrary {
  public:
    // Throws PluginError with a message naming the file:
    //   "<file>: not a plug-in: not an ELF file",
    //   "<file>: not a plug-in: no resources section .qv_resources",
    //   "<file>: no property list PIPL 16000",
    //   "<file>: not a plug-in: kind 'XXXX', expected 'SPEA'" (and the like),
    //   "<file>: cannot load: <reason>",
    //   "<file>: entry point 'X' not found".
    static PluginLibrary open(const std::filesystem::path& file);

    PluginLibrary(PluginLibrary&&) noexcept = default;
    PluginLibrary& operator=(PluginLibrary&&) noexcept = default;
    ~PluginLibrary() = default;

    const std::filesystem::path& path() const { return path_; }
    // The deliverable's name: the file name without ".so" ("QV27_Angulon").
    std::string name() const { return path_.stem().string(); }
    const PluginResources& resources() const { return *resources_; }
    const PluginInfo& info() const { return info_; }

    // The entry point; null while the library is unloaded.
    QvPluginMainProc entry() const { return entry_; }
    bool loaded() const { return handle_ != nullptr; }

    // Closes the library: its code and static data go away, its resources stay readable.
    void unload();
    // Loads the library again and finds its entry point. Throws PluginError as open().
    void reload();

  private:
    struct Closer {
        void operator()(void* handle) const noexcept;
    };

    PluginLibrary() = default;

    std::filesystem::path path_;
    std::unique_ptr<PluginResources> resources_;  // stable address across moves
    PluginInfo info_;
    std::unique_ptr<void, Closer> handle_;
    QvPluginMainProc entry_ = nullptr;
};

}  // namespace qv::host
