// The commands of qvhost. Each returns the process's exit status; errors that stop a
// command are thrown (CommandError and the libraries' own errors) and reported by main as
// one line on standard error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/dialogs/events.h"

namespace qv::cli {

class CommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct CommonOptions {
    std::optional<std::filesystem::path> plugins;  // --plugins DIR
    std::filesystem::path executable;              // argv[0], for <exe dir>/plugins
};

struct ApplyOptions {
    std::string plugin;
    std::filesystem::path input, output;
    std::optional<std::filesystem::path> png;
    std::uint64_t seed = 1;
    std::optional<std::filesystem::path> swatches;
    std::optional<std::vector<std::string>> select;
    std::optional<std::filesystem::path> state;
    std::vector<adm::Event> actions;  // in the order given
    bool cancel = false;
    bool last = false;
    bool progress = false;
};

// The plug-in folder: --plugins, else the build's plug-in folder, else <exe dir>/plugins.
std::filesystem::path pluginFolder(const CommonOptions& options);

int listFilters(const CommonOptions& options);
int showAbout(const CommonOptions& options, const std::string& plugin);
// Prints the dialog's description as text, or as JSON (describe_json.h) with `json`.
int describeDialog(const CommonOptions& options, const std::string& plugin, bool json = false);
// Runs the apply operation (host/session/apply.h) and prints from its outcome: what the
// dialogs showed, then the one-line error of a failure the plug-in did not report itself.
int applyFilter(const CommonOptions& options, const ApplyOptions& apply);
// Sends one message with the common message record (or, for "AI Filter", the filter
// message with the kept parameters) on an empty document; prints the result code.
int sendMessage(const CommonOptions& options, const std::string& plugin, const std::string& caller,
                const std::string& selector);
// Runs a scenario file (host/scenario/scenario.h) on the plug-in folder's libraries and
// prints its results on standard output.
int runScenarioFile(const CommonOptions& options, const std::filesystem::path& file);

}  // namespace qv::cli
