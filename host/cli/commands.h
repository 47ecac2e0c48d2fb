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

#include "apply.h"
#include "host/dialogs/events.h"
#include "opener.h"

namespace qv::cli {

// The exit statuses of every command (the README's table): 0 done, 1 the filter or a file
// failed, 2 the command line or an input is at fault. A CommandError exits 1, a UsageError 2.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitBadInput = 2;

class CommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Whether an apply that failed at `stage` failed on what it was given (the command line, an
// input file, a state file, the dialog actions, the art to select): exit status 2. A filter
// that failed, a plug-in that cannot be loaded and an output that cannot be written: 1.
bool failedOnInput(host::ApplyOutcome::Stage stage);

// The error a failed apply is reported with: a UsageError or a CommandError by its stage.
[[noreturn]] void throwApplyFailure(host::ApplyOutcome::Stage stage, const std::string& message);

struct CommonOptions {
    std::optional<std::filesystem::path> plugins;  // --plugins DIR
    std::filesystem::path executable;              // argv[0], for <exe dir>/plugins
};

// How this command opens its sessions: the plug-in folder, the --swatches palette (read
// now) and the seed. A missing, unreadable or malformed palette is a UsageError naming the
// option and the file.
host::SessionOpener sessionOpener(const CommonOptions& options,
                                  const std::optional<std::filesystem::path>& palette,
                                  std::uint64_t seed);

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
