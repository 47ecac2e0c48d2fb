/*
 * Adapts an opened plug-in library into a session module. name_ is read from library_ after the
 * move, which relies on library_ being declared before name_.
 */
#include "plugin_adapter.h"

namespace qv::host {

LibraryModule::LibraryModule(PluginLibrary library)
    : library_(std::move(library)), name_(library_.name()) {}

std::unique_ptr<PluginModule> openPluginModule(const std::filesystem::path& file) {
    return std::make_unique<LibraryModule>(PluginLibrary::open(file));
}

}  // namespace qv::host
