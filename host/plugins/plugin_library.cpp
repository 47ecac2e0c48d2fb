/*
 * Opens a plug-in library in a fixed order: it reads the embedded resources from the file without
 * loading it, finds and parses the property list, and checks that list with describePlugin; only
 * then does it load the code with dlopen and look up the entry point named in the list. unload and
 * reload share the handle and entry fields. reload always unloads first, so a reload that throws
 * leaves the library unloaded with a null entry.
 */
#include "plugin_library.h"

#include <dlfcn.h>

#include "elf_section.h"
#include "plugin_error.h"
#include "resource_file.h"

namespace qv::host {

PluginResources readPluginResources(const std::filesystem::path& file) {
    auto bytes = readElfSection(file, kResourceSection);
    if (!bytes) {
        throw PluginError(file.string() + ": not a plug-in: no resources section " +
                          kResourceSection);
    }
    return parseResources(*bytes, file.string());
}

void PluginLibrary::Closer::operator()(void* handle) const noexcept {
    if (handle) dlclose(handle);
}

PluginLibrary PluginLibrary::open(const std::filesystem::path& file) {
    PluginLibrary lib;
    lib.path_ = file;
    lib.resources_ = std::make_unique<PluginResources>(readPluginResources(file));

    const std::string what = file.string();
    auto pipl = lib.resources_->pipl.find(kPropertyListId);
    if (pipl == lib.resources_->pipl.end()) {
        throw PluginError(what + ": no property list PIPL " + std::to_string(kPropertyListId));
    }
    const PropertyList list =
        parsePropertyList(pipl->second, what + ": damaged property list PIPL 16000");
    lib.info_ = describePlugin(list, what);
    lib.reload();
    return lib;
}

void PluginLibrary::unload() {
    entry_ = nullptr;
    handle_.reset();
}

void PluginLibrary::reload() {
    unload();
    // A path without a slash would make the loader search the library path instead.
    const std::filesystem::path target = path_.has_parent_path() ? path_ : "./" / path_;
    // Clears any earlier loader error, so the dlerror call after a failed dlopen reports only this
    // failure.
    dlerror();
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here and not at
    // the first call.
    std::unique_ptr<void, Closer> handle(dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char* why = dlerror();
        throw PluginError(path_.string() + ": cannot load: " + (why ? why : "unknown error"));
    }
    void* symbol = dlsym(handle.get(), info_.entryName.c_str());
    if (!symbol) {
        throw PluginError(path_.string() + ": entry point '" + info_.entryName + "' not found");
    }
    entry_ = reinterpret_cast<QvPluginMainProc>(symbol);
    // The handle is stored only after the entry point is found; on either throw above, the local
    // guard closes the library.
    handle_ = std::move(handle);
}

}  // namespace qv::host
