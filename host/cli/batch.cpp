/*
 * Runs one filter over many inputs by starting copies of qvhost itself, each doing a single apply
 * that writes one file into the output folder. applyBatch first checks the inputs, outputs and
 * --state against each other and copies any --state into a scratch folder. Unless --last or
 * --cancel is given, it drives the dialog once, on the first input the filter can run on, and
 * merges the entries that run changed back into --state. Workers then repeat that kept block, or
 * cancel, on every input, at most -j at a time. Each worker's ending is counted and reported on
 * standard error, and the exit status is 1 when any input failed.
 */
#include "batch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "apply.h"
#include "arguments.h"
#include "host/dialogs/events.h"
#include "host/dialogs/shown.h"
#include "opener.h"
#include "output_files.h"
#include "state_file.h"
#include "system/leftovers.h"

// Handed to posix_spawn so that each worker gets this process's environment.
extern char** environ;

namespace qv::cli {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) {
    return std::string("'").append(path.string()).append("'");
}

// A scratch folder for the kept block and the workers' logs, removed at the end.
class Scratch {
  public:
    // mkdtemp fills in the pattern in place, so the created folder's name is read back from
    // `pattern`.
    Scratch() {
        std::string pattern = sys::scratchFolderPattern("batch");
        if (!::mkdtemp(pattern.data()))
            throw CommandError(std::string("cannot make a scratch folder: ") +
                               std::strerror(errno));
        dir_ = pattern;
    }
    // Errors are swallowed so that the destructor never throws; the folder goes with everything in
    // it.
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Copying is deleted so that two objects never remove the same folder.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    fs::path operator/(const std::string& name) const { return dir_ / name; }

  private:
    fs::path dir_;
};

// Only the stem is kept: "a/pic.svgz" and "b/pic.svg" both give "pic.svg", a clash that applyBatch
// refuses.
fs::path outputName(const fs::path& input) {
    return fs::path(input.stem()).concat(".svg");
}

// The last non-empty line of a worker's log, without the program's prefix.
std::string lastLine(const fs::path& log) {
    // A missing or unreadable log reads as empty and gives the fallback message.
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
    const std::string prefix = "qvhost: ";
    if (last.rfind(prefix, 0) == 0) last.erase(0, prefix.size());
    return last.empty() ? std::string("failed without a message") : last;
}

// What every worker runs besides its input and output.
struct WorkerArguments {
    std::vector<std::string> common;  // --plugins, --swatches, --select, --seed
    enum class Mode { Last, Cancel } mode = Mode::Last;
    // Set to the scratch copy; used only in Last mode, where each worker gets its own copy so that
    // no two workers share one file.
    std::optional<fs::path> state;  // the block each worker repeats with (copied per worker)
};

class Workers {
  public:
    Workers(const WorkerArguments& args, const Scratch& scratch, std::size_t total)
        : args_(args), scratch_(scratch), total_(total) {}

    // Starts a worker for input `index`; false (with the failure reported) when it cannot.
    bool start(std::size_t index, const fs::path& input, const fs::path& output) {
        // Gives "qvhost apply PLUGIN IN -o OUT", then the common options, then --cancel or --state
        // COPY --last.
        std::vector<std::string> argv = {self(),         "apply", "",
                                         input.string(), "-o",    output.string()};
        argv[2] = plugin;
        argv.insert(argv.end(), args_.common.begin(), args_.common.end());
        if (args_.mode == WorkerArguments::Mode::Cancel) {
            argv.push_back("--cancel");
        } else {
            const fs::path state = scratch_ / ("state-" + std::to_string(index) + ".json");
            std::error_code ec;
            fs::copy_file(*args_.state, state, fs::copy_options::overwrite_existing, ec);
            // report counts this input as failed and returns false, so the input gets no worker.
            if (ec) return report(index, input, "cannot copy the kept parameters: " + ec.message());
            argv.insert(argv.end(), {"--state", state.string(), "--last"});
        }
        const fs::path log = scratch_ / ("worker-" + std::to_string(index) + ".log");
        std::vector<char*> raw;
        // raw points into argv's strings, so argv must stay alive until posix_spawn returns.
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is /dev/null, and standard output goes to a fresh log readable only by
        // the owner. File actions run in order, so the dup2 below sends standard error into that
        // same log, where lastLine can find the worker's message.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        // raw[0] is an absolute path from self(), so no PATH search is involved.
        const int err = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (err != 0)
            return report(index, input,
                          std::string("cannot start a worker: ") + std::strerror(err));
        // Keyed by pid so that reap can find which input a finished child belongs to.
        running_.emplace(pid, Running{index, input, output, log});
        return true;
    }

    // Waits for one worker to end and reports it.
    void reap() {
        int status = 0;
        pid_t pid = -1;
        // Waits for any child, retrying when a signal interrupts the wait.
        do pid = ::waitpid(-1, &status, 0);
        while (pid < 0 && errno == EINTR);
        if (pid < 0) {
            // Clearing the map makes running() zero, which ends applyBatch's waiting loops instead
            // of leaving them spinning.
            running_.clear();  // no children left to wait for
            return;
        }
        auto it = running_.find(pid);
        // A child not started through this object is ignored and not counted.
        if (it == running_.end()) return;
        const Running r = it->second;
        running_.erase(it);
        // Only exit status 0 counts as written. A signal reports its number, and any other ending
        // reports the last line of the worker's log.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            ++done_;
            // done_ + failed_ is the number finished so far, e.g. "[3/10]".
            std::cerr << "qvhost: [" << done_ + failed_ << "/" << total_ << "] wrote "
                      << r.output.string() << "\n"
                      << std::flush;
        } else if (WIFSIGNALED(status)) {
            report(r.index, r.input,
                   "the worker ended on signal " + std::to_string(WTERMSIG(status)));
        } else {
            report(r.index, r.input, lastLine(r.log));
        }
    }

    std::size_t running() const { return running_.size(); }
    std::size_t failed() const { return failed_; }
    std::string plugin;

  private:
    struct Running {
        std::size_t index;
        fs::path input, output, log;
    };

    bool report(std::size_t /*index*/, const fs::path& input, const std::string& why) {
        ++failed_;
        std::cerr << "qvhost: [" << done_ + failed_ << "/" << total_ << "] " << input.string()
                  << ": " << why << "\n"
                  << std::flush;
        return false;
    }

    // Reads the /proc/self/exe link, so this works only where /proc exists; otherwise it throws
    // CommandError, which ends the batch.
    static std::string self() {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec) throw CommandError("cannot find qvhost's own executable to start workers");
        return exe.string();
    }

    // References to applyBatch's locals, which are declared before the Workers object and so
    // outlive it.
    const WorkerArguments& args_;
    const Scratch& scratch_;
    std::size_t total_;
    std::size_t done_ = 0, failed_ = 0;
    std::map<pid_t, Running> running_;
};

}  // namespace

// Each line is one path, taken as written apart from a trailing CR from CRLF input. Blank lines
// are skipped. A NUL is refused because the path would be cut short in a worker's argv.
std::vector<fs::path> readInputList(std::istream& in) {
    std::vector<fs::path> paths;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        if (line.find('\0') != std::string::npos)
            throw UsageError("-: a line of standard input holds a NUL character");
        paths.emplace_back(line);
    }
    return paths;
}

int applyBatch(const CommonOptions& options, const ApplyOptions& apply, BatchOptions batch) {
    // "-" means the list of inputs is read from standard input, one path per line.
    const bool fromStdin = std::count(batch.inputs.begin(), batch.inputs.end(), fs::path("-")) > 0;
    if (fromStdin) {
        if (batch.inputs.size() > 1)
            throw UsageError("-: the list of inputs on standard input stands alone (no other IN)");
        batch.inputs = readInputList(std::cin);
        if (batch.inputs.empty()) throw UsageError("-: standard input named no file");
    }
    if (batch.jobs < 1) throw UsageError("-j: give at least 1 worker");
    if (apply.png) throw UsageError("--png writes one preview: it cannot go with --out-dir");
    // --last repeats a block kept in a file, so it needs --state.
    if (apply.last && !apply.state)
        throw UsageError("--last: give the --state FILE of an earlier run");
    // Every output is DIR/<input's name>.svg; two inputs of one name would write one file.
    std::map<fs::path, fs::path> names;
    // Keyed by output name; a second input with the same name fails, and the message names both
    // inputs.
    for (const fs::path& in : batch.inputs) {
        auto [it, fresh] = names.emplace(outputName(in), in);
        if (!fresh)
            throw UsageError("two inputs named " + quoted(outputName(in)) + " (" +
                             quoted(it->second) + " and " + quoted(in) +
                             ") would write one output in --out-dir");
    }
    // No output of the batch may be a file it reads, nor another output: the same rule as
    // a single apply's, with the user's names in the messages.
    const host::SessionOpener opener = sessionOpener(options, apply.swatches, apply.seed);
    std::vector<fs::path> outputs;
    for (const fs::path& in : batch.inputs) outputs.push_back(batch.outDir / outputName(in));
    std::vector<std::pair<fs::path, std::string>> reads;
    for (const fs::path& in : batch.inputs) reads.emplace_back(in, "the input " + quoted(in));
    if (apply.swatches)
        reads.emplace_back(*apply.swatches, "the palette " + quoted(*apply.swatches));
    try {
        for (const fs::path& library : opener.pluginFiles(nullptr))
            reads.emplace_back(library, "the plug-in " + quoted(library));
    } catch (const std::exception&) {
        // A plug-in folder that cannot be listed is reported when the plug-in is loaded.
    }
    // Each output is checked against each file the batch reads: every input, the palette and every
    // plug-in file.
    for (const fs::path& out : outputs)
        for (const auto& [file, what] : reads)
            if (host::sameFile(out, file))
                throw UsageError("the output " + quoted(out) + " would overwrite " + what);
    // --state may not be a file that is read or an output. checkOutputTarget's refusal is rethrown
    // as a usage error with "--state" in front.
    if (apply.state) {
        for (const auto& [file, what] : reads)
            if (host::sameFile(*apply.state, file))
                throw UsageError("--state " + quoted(*apply.state) + " names " + what);
        for (const fs::path& out : outputs)
            if (host::sameFile(*apply.state, out))
                throw UsageError("--state " + quoted(*apply.state) + " names the output " +
                                 quoted(out));
        try {
            host::checkOutputTarget(*apply.state);
        } catch (const host::OutputError& e) {
            throw UsageError(std::string("--state ") + e.what());
        }
    }

    std::error_code ec;
    fs::create_directories(batch.outDir, ec);
    // The is_directory check also catches an existing path that is not a folder.
    if (ec || !fs::is_directory(batch.outDir))
        throw CommandError("--out-dir " + quoted(batch.outDir) + ": cannot make the folder" +
                           (ec ? ": " + ec.message() : std::string()));

    // Made only after every check, so a refused command leaves no scratch folder behind.
    Scratch scratch;
    WorkerArguments args;
    if (options.plugins)
        args.common.insert(args.common.end(), {"--plugins", options.plugins->string()});
    if (apply.swatches)
        args.common.insert(args.common.end(), {"--swatches", apply.swatches->string()});
    if (apply.select) {
        std::string ids;
        // The ids are joined back with commas into a single --select value for the workers.
        for (const std::string& id : *apply.select) ids.append(ids.empty() ? "" : ",").append(id);
        args.common.insert(args.common.end(), {"--select", ids});
    }
    // The seed is always passed, so every worker runs with the same seed.
    args.common.insert(args.common.end(), {"--seed", std::to_string(apply.seed)});

    const fs::path kept = scratch / "state.json";
    // With no existing --state there is no copy; an error from exists counts as "absent".
    if (apply.state && fs::exists(*apply.state, ec)) {
        fs::copy_file(*apply.state, kept, ec);
        if (ec) throw CommandError("--state " + quoted(*apply.state) + ": " + ec.message());
    }
    args.state = kept;
    // The kept blocks as the batch found them: what the dialog's run changes is told from it.
    std::optional<host::StateFile> atStart;
    try {
        // If this load fails, atStart stays empty, so the merge below treats every entry as
        // changed.
        if (apply.state) atStart = host::StateFile::load(kept);
    } catch (const host::StateFileError&) {
        // A damaged state file is reported by the run that reads it.
    }
    std::size_t first = 0;  // the input the dialog runs on
    // With --cancel no dialog runs, and every worker cancels.
    if (apply.cancel) {
        args.mode = WorkerArguments::Mode::Cancel;
    } else if (!apply.last) {
        // The dialog, once: on the first input it can run on; its output is not kept.
        using Stage = host::ApplyOutcome::Stage;
        // An input that fails at the Input, Selection or Run stage is skipped, and the next input
        // is tried. A failure at any other stage ends the whole batch.
        for (; first < batch.inputs.size(); ++first) {
            host::ApplyRequest request = opener.request(apply.plugin);
            request.document = batch.inputs[first];
            request.select = apply.select;
            // The dialog is driven by the scripted actions instead of a user.
            request.events = std::make_shared<adm::ScriptEventSource>(apply.actions, false);
            request.state = kept;
            request.keepUndo = false;
            std::cerr << "qvhost: driving the dialog on " << batch.inputs[first].string() << "\n"
                      << std::flush;
            const host::ApplyOutcome outcome = host::applyFilter(std::move(request));
            // What the dialog showed; a failure of this one file is reported by its worker.
            auto printShown = [&outcome] {
                for (const adm::Shown& shown : outcome.shown)
                    adm::printShown(shown, std::cout, std::cerr);
            };
            // Cancelling the dialog makes every worker cancel too.
            if (outcome.cancelled()) {
                printShown();
                args.mode = WorkerArguments::Mode::Cancel;
                break;
            }
            if (!outcome.failed()) {
                printShown();
                break;
            }
            const bool thisFile = outcome.stage == Stage::Input ||
                                  outcome.stage == Stage::Selection || outcome.stage == Stage::Run;
            // For a failure of this one file, what the dialog showed is not printed, because that
            // file's worker reports it.
            if (!thisFile) printShown();
            if (!thisFile)
                throwApplyFailure(outcome.stage,
                                  outcome.message.empty() ? "the dialog failed" : outcome.message);
        }
        // Every input failed at a per-file stage, so no block was made for the workers.
        if (first == batch.inputs.size())
            throw CommandError("the filter could not run on any of the inputs (the first one: " +
                               quoted(batch.inputs.front()) + ")");
        if (apply.state && args.mode == WorkerArguments::Mode::Last) {
            // As a single apply does, the block the dialog made is kept in --state: the
            // entries the dialog's run changed go into the file as it is now, under its lock.
            try {
                // The file is reloaded under its lock, and only entries that are new or differ in
                // bytes or kept from atStart are put. Entries left unchanged keep what the file
                // holds now, so writes another process made since the start survive.
                const host::StateFileLock lock(*apply.state);
                host::StateFile now = host::StateFile::load(*apply.state);
                const host::StateFile made = host::StateFile::load(kept);
                for (const host::KeptParameters& entry : made.entries()) {
                    const auto* old =
                        atStart ? atStart->find(entry.deliverable, entry.filter) : nullptr;
                    if (!old || old->bytes != entry.bytes || old->kept != entry.kept)
                        now.put(entry);
                }
                now.save(*apply.state);
            } catch (const host::StateFileError& e) {
                throw CommandError(e.what());
            }
        }
    } else {
        // The copy at the start is skipped when --state does not exist, so there is no kept block
        // to repeat.
        if (!fs::exists(kept, ec))
            throw UsageError("--last: " + quoted(*apply.state) + " does not exist");
    }

    Workers workers(args, scratch, batch.inputs.size());
    workers.plugin = apply.plugin;
    for (std::size_t i = 0; i < batch.inputs.size(); ++i) {
        while (workers.running() >= static_cast<std::size_t>(batch.jobs)) workers.reap();
        // The result is not needed: a failed start is already counted and reported.
        workers.start(i, batch.inputs[i], batch.outDir / outputName(batch.inputs[i]));
    }
    while (workers.running() > 0) workers.reap();
    const std::size_t failed = workers.failed();
    std::cerr << "qvhost: " << batch.inputs.size() - failed << " of " << batch.inputs.size()
              << " files written" << (failed ? ", " + std::to_string(failed) + " failed" : "")
              << "\n";
    // Exits with 1 when any input failed, even if the others were written.
    return failed ? 1 : 0;
}

}  // namespace qv::cli
