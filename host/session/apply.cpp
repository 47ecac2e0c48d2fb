#include "apply.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "host/dialogs/events.h"
#include "host/dialogs/manager.h"
#include "host/svg/svg.h"
#include "host_services.h"
#include "kept_element.h"
#include "output_files.h"
#include "plugin_adapter.h"
#include "plugin_folder.h"
#include "selection.h"
#include "state_file.h"

namespace qv::host {

namespace fs = std::filesystem;
using Stage = ApplyOutcome::Stage;

namespace {

// A step that failed: it ends the operation with its stage and message.
class StepFailure : public std::runtime_error {
  public:
    StepFailure(Stage stage, const std::string& message)
        : std::runtime_error(message), stage(stage) {}
    Stage stage;
};

// Runs `step`; whatever it throws fails the operation at `stage` with the error's message.
template <class Step>
decltype(auto) during(Stage stage, Step&& step) {
    try {
        return step();
    } catch (const StepFailure&) {
        throw;
    } catch (const std::exception& e) {
        throw StepFailure(stage, e.what());
    }
}

std::string quoted(const fs::path& path) {
    std::string text = "'";
    return text.append(path.string()).append("'");
}

void requireFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec))
        throw StepFailure(Stage::Input, "input " + quoted(file) + " does not exist");
    if (fs::is_directory(file, ec))
        throw StepFailure(Stage::Input, "input " + quoted(file) + " is a folder");
}

// No output may be the input or another output: the input is never written, and no output
// replaces another.
void checkOutputs(const ApplyRequest& request) {
    const fs::path* input = std::get_if<fs::path>(&request.document);
    const auto clash = [&](const std::optional<fs::path>& a, const std::optional<fs::path>& b) {
        return a && b && sameFile(*a, *b);
    };
    const std::optional<fs::path> in = input ? std::optional(*input) : std::nullopt;
    if (clash(request.output, in))
        throw StepFailure(Stage::Outputs,
                          "the output " + quoted(*request.output) + " would overwrite the input");
    if (clash(request.png, in) || clash(request.png, request.output))
        throw StepFailure(Stage::Outputs,
                          "the preview " + quoted(*request.png) + " names the input or the output");
    if (clash(request.state, in) || clash(request.state, request.output) ||
        clash(request.state, request.png))
        throw StepFailure(Stage::Outputs, "the state file " + quoted(*request.state) +
                                              " names the input or an output");
    // Nor may an output be a file the run reads: the palette, or a library of the plug-in
    // folder (by device and inode, so that no other name or link gets past).
    std::vector<fs::path> read = request.reads;
    if (const auto* inFolder = std::get_if<PluginInFolder>(&request.plugin)) {
        if (inFolder->name.find('/') != std::string::npos) read.emplace_back(inFolder->name);
        try {
            for (const fs::path& library : findPlugins(inFolder->folder, nullptr))
                read.push_back(library);
        } catch (const std::exception&) {
            // A folder that cannot be listed is reported when the plug-in is loaded.
        }
    }
    for (const auto& file : {request.output, request.png, request.state})
        for (const fs::path& other : read)
            if (clash(file, other))
                throw StepFailure(Stage::Outputs, "the output " + quoted(*file) +
                                                      " would overwrite " + quoted(other) +
                                                      ", which the run reads");
    // Each file is written in the end; one that cannot be is refused before anything runs.
    for (const auto& file : {request.output, request.png, request.state})
        if (file) during(Stage::Outputs, [&] { checkOutputTarget(*file); });
}

std::unique_ptr<PluginModule> openModule(const PluginChoice& choice,
                                         std::vector<std::string>& warnings) {
    if (const auto* inFolder = std::get_if<PluginInFolder>(&choice))
        return openPluginModule(resolvePlugin(inFolder->folder, inFolder->name, &warnings));
    const auto& opener = std::get<ModuleOpener>(choice);
    std::unique_ptr<PluginModule> module = opener ? opener() : nullptr;
    if (!module) throw std::invalid_argument("no plug-in module to load");
    return module;
}

// What the host can see of a kept block the filter refused: the first 32-bit field holding
// the bits of a real that is not finite. The block's layout is the plug-in's: the field is
// named by its number, and its bits read both ways, since as an integer they are a count
// far outside any limit. A count outside its limits alone the host cannot tell apart.
std::string keptBlockFault(std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, bytes.data() + at, 4);
        if ((bits & 0x7f800000u) != 0x7f800000u) continue;
        std::int32_t count = 0;
        std::memcpy(&count, &bits, 4);
        const char* real = (bits & 0x007fffffu) != 0 ? "nan" : (bits >> 31) ? "-inf" : "inf";
        return "field " + std::to_string(at / 4) + " (bytes " + std::to_string(at) + " to " +
               std::to_string(at + 3) + ") holds " + real + " as a real, " + std::to_string(count) +
               " as a count";
    }
    return "a count in them lies outside its field's limits";
}

// One run of the operation, step by step.
class ApplyOperation {
  public:
    explicit ApplyOperation(ApplyRequest request) : request_(std::move(request)) {}

    ApplyOutcome run() {
        try {
            if (const fs::path* input = std::get_if<fs::path>(&request_.document))
                requireFile(*input);
            checkOutputs(request_);
            during(Stage::Parameters, [&] { loadState(); });
            during(Stage::Plugin, [&] { loadFilter(); });
            during(Stage::Parameters, [&] { checkKeptBlock(); });
            during(Stage::Input, [&] { openDocument(); });
            during(Stage::Selection, [&] { selectArt(); });
            during(Stage::Run, [&] { runFilter(); });
            if (!outcome_.failed()) during(Stage::Save, [&] { save(); });
        } catch (const StepFailure& failure) {
            outcome_.outcome = ApplyOutcome::Outcome::Failed;
            outcome_.stage = failure.stage;
            outcome_.message = failure.what();
        }
        finish();
        return std::move(outcome_);
    }

  private:
    void step(const std::string& text) const {
        if (request_.progress) request_.progress(text);
    }

    std::string documentName() const {
        const fs::path* input = std::get_if<fs::path>(&request_.document);
        return input ? quoted(*input) : std::string("the document");
    }

    void loadState() {
        if (request_.state) state_ = StateFile::load(*request_.state);
    }

    void loadFilter() {
        session_.emplace(SessionOptions{request_.seed});
        if (request_.present) session_->dialogs().setInformationPresenter(request_.present);
        plugin_ = &session_->add(openModule(request_.plugin, outcome_.warnings));
        filter_ = session_->filterOf(*plugin_);
        if (!filter_) throw std::runtime_error(plugin_->deliverable() + " registered no filter");
    }

    // A kept block of another length than the filter's cannot be its block (a damaged or
    // hand-edited state file): the filter never runs on it.
    void checkKeptBlock() const {
        const KeptParameters* kept = state_.find(plugin_->deliverable(), filter_->name);
        if (!kept || !request_.state) return;
        const auto length = session_->blockLength(*filter_);
        if (length && kept->bytes.size() != *length)
            throw StepFailure(Stage::Parameters,
                              "state file " + quoted(*request_.state) +
                                  ": the parameter block of " + plugin_->deliverable() + " is " +
                                  std::to_string(kept->bytes.size()) + " bytes, not the " +
                                  std::to_string(*length) + " of the filter's block");
    }

    void openDocument() {
        doc::Document document;
        if (const fs::path* input = std::get_if<fs::path>(&request_.document)) {
            step("reading " + input->string());
            auto imported = svg::importSvg(*input);
            if (!imported) throw std::runtime_error(imported.error().message);
            document = std::move(imported.value());
        } else {
            document = std::move(std::get<doc::Document>(request_.document));
        }
        if (request_.swatches) replaceColourSwatches(document.swatches, *request_.swatches);
        session_->setDocument(std::move(document));
        opened_ = true;
    }

    void selectArt() {
        doc::Document& document = session_->document();
        if (!request_.keepSelection)
            selectOnly(document,
                       chooseArt(document, request_.select, documentName(), keptElementWhy));
        if (!session_->menuItemEnabled(*filter_))
            throw StepFailure(
                Stage::Selection,
                filter_->title + " needs selected paths: " +
                    (request_.keepSelection ? std::string("the selection holds none")
                     : request_.select      ? std::string("the named art holds none")
                                       : documentName() + " has no path on an unlocked, visible "
                                                          "layer"));
    }

    void runFilter() {
        session_->restoreParameters(state_);
        session_->hostServices().clearRefusal();
        Invocation run;
        if (request_.repeat) {
            if (!filter_->parameters)
                throw StepFailure(Stage::Repeat,
                                  "no kept parameters for " + plugin_->deliverable() +
                                      (request_.state ? " in " + quoted(*request_.state) : ""));
            if (const KeptParameters* kept = state_.find(plugin_->deliverable(), filter_->name);
                kept && !kept->kept)
                throw StepFailure(Stage::Repeat,
                                  "no run of " + filter_->title + " was kept yet" +
                                      (request_.state ? " in " + quoted(*request_.state) : "") +
                                      ": its parameters are from a dialog that was cancelled");
            step("running " + filter_->title + " again");
            const std::size_t steps = session_->document().undoDepth();
            run = during(Stage::Repeat, [&] { return session_->repeat(*filter_); });
            if (run.applied()) outcome_.changes = changesOf(steps);
        } else {
            step("running " + filter_->title);
            auto events =
                request_.events ? request_.events : std::make_shared<adm::ScriptEventSource>();
            const std::size_t steps = session_->document().undoDepth();
            run = session_->invoke(*filter_, std::move(events));
            if (run.applied()) outcome_.changes = changesOf(steps);
        }
        if (!request_.keepUndo) session_->document().clearHistory();
        outcome_.outcome = run.outcome;
        outcome_.code = run.code;
        outcome_.selector = run.selector;
        if (run.outcome == Invocation::Outcome::Failed) throw StepFailure(failureOf(run));
    }

    // What the run changed, from the undo step it left (none when it changed nothing): no
    // copy of the document is taken for it.
    ArtChanges changesOf(std::size_t stepsBefore) {
        doc::Document& document = session_->document();
        return document.undoDepth() > stepsBefore ? changesOfLastStep(document) : ArtChanges{};
    }

    // Why the filter failed, for a user.
    StepFailure failureOf(const Invocation& run) {
        // What the host saw of the failure, beyond the code: the art a value that is not
        // finite was meant for, or what a refused kept block holds.
        const std::string& refusal = session_->hostServices().refusal();
        if (run.code == kQvNotFiniteErr && !refusal.empty()) {
            outcome_.detail = refusal;
        } else if (run.code == kQvBadParameterErr && request_.repeat) {
            if (auto bytes = session_->parameterBytes(*filter_))
                outcome_.detail = "the kept parameters cannot run: " + keptBlockFault(*bytes);
        }
        const std::string seen = outcome_.detail.empty() ? "" : "; " + outcome_.detail;
        if (!run.message.empty()) return {Stage::Dialog, run.message + seen};
        const std::string& title = filter_->title;
        if (run.code == kQvSuiteNotFoundErr)
            return {Stage::Run,
                    title + ": a host suite it needs is missing (" + describeCode(run.code) + ")"};
        const auto shown = adm::errorDialogsOf(session_->dialogs().shown());
        if (!shown.empty())
            return {Stage::Run, title + ": " + shown.back().message + " (code " +
                                    shown.back().code + ")" + seen};
        return {Stage::Run,
                title + ": " + run.selector + " failed with code " + describeCode(run.code) + seen};
    }

    void save() {
        OutputFiles files;
        const doc::Document& document = session_->document();
        const auto exportTo = [&](const fs::path& file) {
            auto result = svg::exportSvg(document, file);
            if (!result) throw std::runtime_error(result.error().message);
        };
        if (request_.output) {
            step("writing " + request_.output->string());
            files.add(*request_.output, exportTo);
        }
        if (request_.png) {
            step("writing " + request_.png->string());
            // The preview shows the SVG as written; without an SVG output, a scratch copy.
            fs::path svgFile;
            if (request_.output) {
                svgFile = files.staged(*request_.output);
            } else {
                svgFile = files.scratch(*request_.png, ".svg");
                exportTo(svgFile);
            }
            // What the drawing refers to is read beside the input it came from; never from
            // the output's folder, where the file to draw is written.
            const auto* input = std::get_if<fs::path>(&request_.document);
            std::error_code ec;
            const fs::path base = input ? fs::absolute(*input, ec) : fs::path();
            files.add(*request_.png, [&](const fs::path& file) {
                auto result = svg::renderPng(svgFile, file, base);
                if (!result) throw std::runtime_error(result.error().message);
            });
        }
        // Runs sharing the state file take turns from reading it again to replacing it.
        std::optional<StateFileLock> stateLock;
        if (request_.state) {
            // The filter's entry tells a later repeat whether a run was kept on it: this one
            // (applied) or one before it.
            const KeptParameters* before = state_.find(plugin_->deliverable(), filter_->name);
            const bool keptBefore = before && before->kept;
            session_->keepParameters(state_);
            if (const KeptParameters* entry = state_.find(plugin_->deliverable(), filter_->name)) {
                KeptParameters marked = *entry;
                marked.kept = keptBefore || outcome_.applied();
                state_.put(std::move(marked));
            }
            stateLock.emplace(*request_.state);
            files.add(*request_.state,
                      [&](const fs::path& file) { state_.rebased(*request_.state).save(file); });
        }
        files.commit();
        for (const auto& file : {request_.output, request_.png, request_.state})
            if (file) outcome_.written.push_back(*file);
    }

    // Shuts the plug-ins down and hands over what was shown and the document.
    void finish() {
        if (!session_) return;
        const auto& plugins = session_->plugins();
        for (auto it = plugins.rbegin(); it != plugins.rend(); ++it) session_->shutdown(**it);
        outcome_.shown = session_->dialogs().takeShown();
        if (auto dialogs = adm::errorDialogsOf(outcome_.shown); !dialogs.empty())
            outcome_.errorDialog = dialogs.back();
        outcome_.alerts = adm::alertsOf(outcome_.shown);
        if (opened_) outcome_.document = std::move(session_->document());
        session_.reset();
    }

    ApplyRequest request_;
    ApplyOutcome outcome_;
    StateFile state_;
    std::optional<Session> session_;
    LoadedPlugin* plugin_ = nullptr;
    RegisteredFilter* filter_ = nullptr;
    bool opened_ = false;
};

}  // namespace

ApplyOutcome applyFilter(ApplyRequest request) {
    return ApplyOperation(std::move(request)).run();
}

}  // namespace qv::host
