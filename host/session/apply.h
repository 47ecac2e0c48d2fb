// Applying a filter to a document as one operation: open the document, select the art, run
// the filter with its dialog (or repeat it without the dialog on its kept parameter block),
// keep the parameter blocks, save. Front ends (the command line, a browser) call it and get
// what happened back as a value; nothing is printed.
//
// A failed run writes no file and leaves every file as it was; the input is never written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "art_changes.h"
#include "document/document.h"
#include "host/dialogs/shown.h"
#include "session.h"

namespace qv::adm {
class EventSource;
struct Dialog;
}  // namespace qv::adm

namespace qv::host {

class PluginModule;

// The plug-in library in `folder` that `name` denotes (resolvePlugin): "angulon".
struct PluginInFolder {
    std::filesystem::path folder;
    std::string name;
};
// Opens a module the caller provides (an in-process plug-in, a wrapped library).
using ModuleOpener = std::function<std::unique_ptr<PluginModule>()>;
using PluginChoice = std::variant<PluginInFolder, ModuleOpener>;

// An SVG file, or a document the caller holds.
using DocumentSource = std::variant<std::filesystem::path, doc::Document>;

struct ApplyRequest {
    PluginChoice plugin;
    DocumentSource document;
    // Replaces the document's colour swatches (its non-colour entries stay).
    std::optional<std::vector<doc::Swatch>> swatches;
    // Other files the run reads (the palette the swatches came from): no output may be one.
    std::vector<std::filesystem::path> reads;
    // The art to run on, by SVG id: a path or compound path, or a group or layer for the
    // paths inside it. Nullopt: every path and compound path on unlocked, visible layers.
    std::optional<std::vector<std::string>> select;
    // Run on the document's own selection as it is (`select` is then not used): a front end
    // where the user selected the art.
    bool keepSelection = false;
    std::uint64_t seed = 1;  // seed of the host's random generator

    // The filter's dialog takes its user events from `events` (null: it closes with OK at
    // once). With `repeat`, the filter runs again without its dialog on its kept parameter
    // block instead.
    std::shared_ptr<adm::EventSource> events;
    bool repeat = false;
    // Shows the dialogs that only inform (the plug-in's error dialog) itself and returns the
    // ID of the button that closed it; they are still recorded in the outcome. None: the
    // dialog manager presses their default button.
    std::function<int(const adm::Dialog&)> present;

    // Where the filters' parameter blocks are kept between runs: read before the run and
    // written back after it (also after a cancel).
    std::optional<std::filesystem::path> state;
    // The document after the run as SVG, and a PNG preview of it.
    std::optional<std::filesystem::path> output;
    std::optional<std::filesystem::path> png;

    // Whether the document handed back keeps the run as an undo step. A caller that only
    // saves (the command line) turns it off, so that the run's before-images are not held
    // while the outputs are written.
    bool keepUndo = true;

    // Told of each step: "reading in.svg", "running Angulon...", "writing out.svg".
    std::function<void(const std::string&)> progress;
};

struct ApplyOutcome {
    using Outcome = Invocation::Outcome;
    // The step that failed.
    enum class Stage {
        None,
        Input,       // the document could not be read
        Outputs,     // the outputs name the input or each other (nothing was run)
        Parameters,  // the state file could not be read
        Plugin,      // the plug-in could not be loaded or started, or has no filter
        Selection,   // an id cannot be selected, or there is nothing to run on
        Repeat,      // a repeat without a kept parameter block
        Dialog,      // the dialog was abandoned: a user event could not be applied
        Run,         // the filter answered a failure (its error dialog may say why)
        Save,        // an output could not be written (then none was)
    };

    Outcome outcome = Outcome::Applied;
    Stage stage = Stage::None;
    QvErr code = kQvNoErr;  // the code of the filter message that cancelled or failed
    std::string selector;   // that message's selector
    std::string message;    // why it failed, for a user

    // What the dialog manager showed, in order; the error dialog the plug-in showed last
    // and the alerts' texts are taken from it.
    std::vector<adm::Shown> shown;
    std::optional<adm::ErrorDialog> errorDialog;
    std::vector<std::string> alerts;

    ArtChanges changes;      // what an applied run changed
    doc::Document document;  // after the run (as opened unless applied); empty if not opened
    std::vector<std::filesystem::path> written;  // the files written, in order
    // What the host saw of a failed run beyond its code (the art a value that is not finite
    // was meant for, what a refused kept block holds); also at the end of `message`.
    std::string detail;
    // Lines for the user that did not stop the operation: plug-in folder entries skipped.
    std::vector<std::string> warnings;

    bool applied() const { return outcome == Outcome::Applied; }
    bool cancelled() const { return outcome == Outcome::Cancelled; }
    bool failed() const { return outcome == Outcome::Failed; }
    // Whether the plug-in itself told the user why it failed: its error dialog or an alert.
    bool reportedByPlugin() const {
        return failed() && stage == Stage::Run && (errorDialog || !alerts.empty());
    }
};

// Runs the whole operation in a host session of its own (no other session may be open).
ApplyOutcome applyFilter(ApplyRequest request);

}  // namespace qv::host
