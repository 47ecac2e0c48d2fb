// Opening a host session as every front end does: from a plug-in folder, with an optional
// palette for the document's colour swatches and the seed of the host's random generator.
// The command line, its batch workers and the page open their sessions and apply requests
// here, so that they find plug-ins and read palettes one way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "apply.h"
#include "document/document.h"
#include "session.h"

namespace qv::host {

class PluginModule;

// A setup that cannot be used: a palette that is missing, unreadable or malformed.
class SetupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SessionSetup {
    std::filesystem::path plugins;                 // the plug-in folder
    std::optional<std::filesystem::path> palette;  // a GIMP palette: the colour swatches
    std::uint64_t seed = 1;                        // the random service's seed
};

class SessionOpener {
  public:
    // Reads the palette at once: throws SetupError naming the file when it cannot be used.
    explicit SessionOpener(SessionSetup setup);

    const SessionSetup& setup() const { return setup_; }

    // A session with the setup's seed and no plug-in yet; the caller owns it.
    std::unique_ptr<Session> open() const;
    // The plug-in libraries of the folder, by file name; skipped entries go to `warnings`.
    // Throws PluginError when the folder cannot be read.
    std::vector<std::filesystem::path> pluginFiles(std::vector<std::string>* warnings) const;
    // The library of the folder that `name` denotes ("angulon", "QV27_Angulon", or a path
    // to a library). Throws PluginError naming the plug-ins found when none matches.
    std::filesystem::path pluginFile(std::string_view name,
                                     std::vector<std::string>* warnings) const;
    // Loads the library `file` into `session` and starts it (Session::add).
    LoadedPlugin& load(Session& session, const std::filesystem::path& file) const;
    // The library that `name` denotes, loaded but not started: for a caller that runs the
    // plug-in in a session of its own making.
    std::unique_ptr<PluginModule> module(std::string_view name) const;

    // The apply operation for the plug-in `name` of the folder, or for the library `file`,
    // with the setup's swatches and seed; the caller adds the document, selection, dialog
    // events and outputs.
    ApplyRequest request(std::string name) const;
    ApplyRequest requestForLibrary(std::filesystem::path file) const;
    // Gives `document` the palette's colour swatches (its other swatches stay); nothing
    // without a palette.
    void applyPalette(doc::Document& document) const;

  private:
    ApplyRequest request(PluginChoice plugin) const;

    SessionSetup setup_;
    std::optional<std::vector<doc::Swatch>> swatches_;
};

}  // namespace qv::host
