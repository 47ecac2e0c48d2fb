/*
 * SessionOpener reads the setup's palette once, in its constructor, and reuses those swatches and
 * the seed for every request and every applyPalette call. Plug-in lookup goes to the folder
 * functions on the setup's folder, and load hands an opened module to the session.
 */
#include "opener.h"

#include "host_services.h"
#include "plugin_adapter.h"
#include "plugin_folder.h"
#include "system/input_file.h"

namespace qv::host {

namespace fs = std::filesystem;

SessionOpener::SessionOpener(SessionSetup setup) : setup_(std::move(setup)) {
    // Without a palette, swatches_ stays empty, so requests replace no swatches and applyPalette
    // does nothing.
    if (!setup_.palette) return;
    try {
        // A palette is read only as a regular file of a bounded size.
        swatches_ = parseGplPalette(sys::readInputFile(*setup_.palette), setup_.palette->string());
    } catch (const sys::InputFileError& e) {
        // File errors and palette parse errors both become SetupError, so callers catch one type.
        throw SetupError(e.what());
    } catch (const PaletteError& e) {
        throw SetupError(e.what());
    }
}

std::unique_ptr<Session> SessionOpener::open() const {
    return std::make_unique<Session>(SessionOptions{setup_.seed});
}

std::vector<fs::path> SessionOpener::pluginFiles(std::vector<std::string>* warnings) const {
    return findPlugins(setup_.plugins, warnings);
}

fs::path SessionOpener::pluginFile(std::string_view name,
                                   std::vector<std::string>* warnings) const {
    return resolvePlugin(setup_.plugins, name, warnings);
}

LoadedPlugin& SessionOpener::load(Session& session, const fs::path& file) const {
    return session.add(openPluginModule(file));
}

std::unique_ptr<PluginModule> SessionOpener::module(std::string_view name) const {
    // A null warnings list means skipped folder entries are dropped here.
    return openPluginModule(pluginFile(name, nullptr));
}

ApplyRequest SessionOpener::request(std::string name) const {
    return request(PluginInFolder{setup_.plugins, std::move(name)});
}

ApplyRequest SessionOpener::requestForLibrary(fs::path file) const {
    // The path is moved into the opener, so the library is opened each time the request's opener
    // is called, not here.
    return request(ModuleOpener([file = std::move(file)] { return openPluginModule(file); }));
}

ApplyRequest SessionOpener::request(PluginChoice plugin) const {
    ApplyRequest request;
    request.plugin = std::move(plugin);
    request.swatches = swatches_;
    request.seed = setup_.seed;
    return request;
}

void SessionOpener::applyPalette(doc::Document& document) const {
    if (swatches_) replaceColourSwatches(document.swatches, *swatches_);
}

}  // namespace qv::host
