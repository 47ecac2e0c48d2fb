/*
 * Implements the qvhost commands on top of a host session. Each command opens a session through a
 * SessionOpener, loads the named plug-in, sends it one request and turns the answer into printed
 * lines, an exit status or a thrown error. The Host class owns the opener and session for the
 * commands that talk to a plug-in directly: it prints the dialog manager's record after each step
 * and shuts the plug-ins down in reverse load order when it goes. applyFilter and runScenarioFile
 * build their own opener and hand the whole run to host::applyFilter or the scenario runner.
 * Failures are sorted by stage into UsageError (exit 2) or CommandError (exit 1) by failedOnInput
 * and throwApplyFailure, and main catches both.
 */
#include "commands.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <system_error>

#include "apply.h"
#include "arguments.h"
#include "describe_json.h"
#include "host/dialogs/describe.h"
#include "host/dialogs/manager.h"
#include "host/dialogs/read_order.h"
#include "host/dialogs/shown.h"
#include "opener.h"
#include "runner.h"
#include "scenario.h"
#include "session.h"
#include "system/quick_exit.h"

namespace qv::cli {

namespace fs = std::filesystem;
using host::Invocation;
using host::LoadedPlugin;
using host::RegisteredFilter;
using host::Session;

namespace {

std::string quoted(const fs::path& path) {
    // The path's text between single quotes, with nothing escaped; every error message that names
    // a file or folder uses it.
    return std::string("'").append(path.string()).append("'");
}

// Prints what the dialog manager showed as the headless host shows it: the error dialog,
// alerts and notes on standard error, the About box's texts on standard output.
void print(const std::vector<adm::Shown>& shown) {
    for (const adm::Shown& s : shown) adm::printShown(s, std::cout, std::cerr);
}

// Whether the plug-in told the user about a failure itself: its error dialog or an alert.
bool toldByPlugin(const std::vector<adm::Shown>& shown) {
    return !adm::errorDialogsOf(shown).empty() || !adm::alertsOf(shown).empty();
}

// One host session; what its dialog manager shows is printed from its record after each
// step, and what the plug-ins show on the way out when the host ends.
class Host {
  public:
    // The setup is the plug-in folder, no palette and seed 1; pluginFolder can throw CommandError
    // before any session exists.
    explicit Host(const CommonOptions& options)
        : opener_(host::SessionSetup{pluginFolder(options), {}, 1}), session_(opener_.open()) {}
    ~Host() {
        try {
            const auto& plugins = session_->plugins();
            // Plug-ins are shut down last loaded first, and only then is the record printed, so
            // whatever they show while shutting down is included.
            for (auto it = plugins.rbegin(); it != plugins.rend(); ++it) session_->shutdown(**it);
            printShown();
        } catch (...) {
            // Nothing leaves a destructor; the session shuts down whatever is left.
        }
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Prints what was shown since the last call, and returns it.
    std::vector<adm::Shown> printShown() {
        std::vector<adm::Shown> shown = session_->dialogs().takeShown();
        print(shown);
        return shown;
    }

    Session& session() { return *session_; }
    const host::SessionOpener& opener() const { return opener_; }

  private:
    // Declared before session_ on purpose: session_ is initialised from opener_.open(), and
    // members are built in declaration order.
    const host::SessionOpener opener_;
    const std::unique_ptr<Session> session_;
};

void printWarnings(const std::vector<std::string>& warnings) {
    for (const std::string& line : warnings) std::cerr << "qvhost: warning: " << line << "\n";
}

LoadedPlugin& loadPlugin(Host& host, const std::string& name) {
    std::vector<std::string> warnings;
    // Warnings from finding the library file are printed before the load is tried, so they appear
    // even when the load then throws.
    const fs::path file = host.opener().pluginFile(name, &warnings);
    printWarnings(warnings);
    try {
        LoadedPlugin& plugin = host.opener().load(host.session(), file);
        // Printed before returning, so what the plug-in showed while starting comes out ahead of
        // anything later steps show.
        host.printShown();
        return plugin;
    } catch (...) {
        host.printShown();  // what the plug-in showed while it failed to start
        throw;
    }
}

RegisteredFilter& filterOf(Session& session, LoadedPlugin& plugin) {
    RegisteredFilter* filter = session.filterOf(plugin);
    // A plug-in that loaded but registered nothing has no filter to run or describe, which ends
    // the command with exit 1.
    if (!filter) throw CommandError(plugin.deliverable() + " registered no filter");
    return *filter;
}

fs::path executablePath(const fs::path& argv0) {
    std::error_code ec;
    // On Linux this link names the running binary even when it was started through PATH or a
    // symlink; on any error, argv[0] is made absolute against the current folder instead.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return self;
    return fs::absolute(argv0, ec);
}

void requireFile(const fs::path& file, const std::string& what) {
    std::error_code ec;
    // With the error_code overloads, a check that cannot be made (no permission, say) counts as
    // false rather than throwing.
    if (!fs::exists(file, ec)) throw UsageError(what + " " + quoted(file) + " does not exist");
    if (fs::is_directory(file, ec)) throw UsageError(what + " " + quoted(file) + " is a folder");
}

// The one-line error for a failed apply, with the option it concerns where that helps.
std::string failureLine(const host::ApplyOutcome& outcome, const ApplyOptions& apply) {
    using Stage = host::ApplyOutcome::Stage;
    // The option is named only when --select was given; a selection failure without it keeps its
    // bare message.
    if (outcome.stage == Stage::Selection && apply.select) return "--select: " + outcome.message;
    // A failed repeat hints at --state only when none was given, e.g. "--last: <message> (give the
    // --state FILE of an earlier run)".
    if (outcome.stage == Stage::Repeat)
        return "--last: " + outcome.message +
               (apply.state ? "" : " (give the --state FILE of an earlier run)");
    return outcome.message;
}

}  // namespace

bool failedOnInput(host::ApplyOutcome::Stage stage) {
    using Stage = host::ApplyOutcome::Stage;
    // Any stage not listed falls to default and counts as a failure of the filter or host, so it
    // exits 1 rather than 2.
    switch (stage) {
        case Stage::Input:
        case Stage::Outputs:
        case Stage::Parameters:
        case Stage::Selection:
        case Stage::Repeat:
        case Stage::Dialog:
            return true;
        default:
            return false;
    }
}

void throwApplyFailure(host::ApplyOutcome::Stage stage, const std::string& message) {
    if (failedOnInput(stage)) throw UsageError(message);
    throw CommandError(message);
}

host::SessionOpener sessionOpener(const CommonOptions& options,
                                  const std::optional<fs::path>& palette, std::uint64_t seed) {
    // The file is checked first, so a missing file or a folder gets the plain message; a palette
    // the opener cannot parse is reported as a SetupError, rewrapped here with the option's name.
    if (palette) requireFile(*palette, "--swatches");
    try {
        return host::SessionOpener({pluginFolder(options), palette, seed});
    } catch (const host::SetupError& e) {
        throw UsageError(std::string("--swatches ") + e.what());
    }
}

fs::path pluginFolder(const CommonOptions& options) {
    std::error_code ec;
    // --plugins is taken as given: if it is not a folder the command fails, with no fallback to
    // the other two.
    if (options.plugins) {
        if (!fs::is_directory(*options.plugins, ec))
            throw CommandError("--plugins " + quoted(*options.plugins) + " is not a folder");
        return *options.plugins;
    }
    // The build's folder is tried before the one beside the executable, so a binary that can still
    // see its build tree uses that tree's plug-ins.
    const fs::path built = QV_BUILD_PLUGIN_DIR;
    if (fs::is_directory(built, ec)) return built;
    const fs::path beside = executablePath(options.executable).parent_path() / "plugins";
    if (fs::is_directory(beside, ec)) return beside;
    // The message names both folders that were tried, so the user can see which one to create or
    // pass.
    throw CommandError("no plug-in folder: neither " + quoted(built) + " nor " + quoted(beside) +
                       " exists (give --plugins DIR)");
}

int listFilters(const CommonOptions& options) {
    Host host(options);
    const fs::path& folder = host.opener().setup().plugins;
    bool problems = false;
    std::vector<std::string> warnings;
    const std::vector<fs::path> files = host.opener().pluginFiles(&warnings);
    printWarnings(warnings);
    // Each file is loaded in turn; a failure is printed and remembered but does not stop the rest,
    // so the table still appears and the exit status is 1.
    for (const fs::path& file : files) {
        try {
            host.opener().load(host.session(), file);
            host.printShown();
        } catch (const std::exception& e) {
            host.printShown();
            std::cerr << "qvhost: " << e.what() << "\n";
            problems = true;
        }
    }
    // Only when nothing loaded at all is there no table; this returns 1 whatever the individual
    // failures were.
    if (host.session().plugins().empty()) {
        std::cerr << "qvhost: no plug-in in " << quoted(folder) << "\n";
        return 1;
    }

    struct Row {
        std::string category, title, deliverable;
    };
    std::vector<Row> rows;
    // Rows follow the plug-ins' load order, one per filter the plug-in owns; a plug-in with no
    // filter still gets a "(no filter)" row so that it shows up.
    for (const auto& plugin : host.session().plugins()) {
        bool any = false;
        for (RegisteredFilter* filter : host.session().filters()) {
            if (filter->plugin != plugin.get()) continue;
            rows.push_back({filter->category, filter->title, plugin->deliverable()});
            any = true;
        }
        if (!any) rows.push_back({"-", "(no filter)", plugin->deliverable()});
    }
    // The minimum widths 8 and 5 are the lengths of "CATEGORY" and "TITLE", so the header always
    // fits its columns.
    std::size_t categoryWidth = 8, titleWidth = 5;
    for (const Row& row : rows) {
        categoryWidth = std::max(categoryWidth, row.category.size());
        titleWidth = std::max(titleWidth, row.title.size());
    }
    auto print = [&](const std::string& a, const std::string& b, const std::string& c) {
        std::cout << std::left << std::setw(static_cast<int>(categoryWidth)) << a << "  "
                  << std::setw(static_cast<int>(titleWidth)) << b << "  " << c << "\n";
    };
    print("CATEGORY", "TITLE", "DELIVERABLE");
    for (const Row& row : rows) print(row.category, row.title, row.deliverable);
    return problems ? 1 : 0;
}

int showAbout(const CommonOptions& options, const std::string& name) {
    Host host(options);
    LoadedPlugin& plugin = loadPlugin(host, name);
    const QvErr result = host.session().about(plugin);
    const auto shown = host.printShown();
    if (result != kQvNoErr) {
        // The host adds its own line only when the plug-in showed neither an error dialog nor an
        // alert, so the user sees one report; either way the exit status is 1.
        if (!toldByPlugin(shown))
            std::cerr << "qvhost: " << plugin.deliverable() << ": About answered "
                      << host::describeCode(result) << "\n";
        return 1;
    }
    return 0;
}

int describeDialog(const CommonOptions& options, const std::string& name, bool json) {
    Host host(options);
    LoadedPlugin& plugin = loadPlugin(host, name);
    RegisteredFilter& filter = filterOf(host.session(), plugin);
    // The source collects the dialog's snapshot; for JSON the probe, built around that same
    // source, is the one handed to invoke so that it can record the order in which items are read
    // back.
    auto source = std::make_shared<adm::DescribeSource>();
    // The JSON also gives the order in which the dialog reads its items back.
    auto probe = std::make_shared<adm::ReadOrderProbe>(source);
    const Invocation run =
        host.session().invoke(filter, json ? std::shared_ptr<adm::EventSource>(probe) : source);
    const auto shown = host.printShown();
    if (run.outcome == Invocation::Outcome::Failed) {
        // A host-side message wins; failing that, the host words the failure from the selector and
        // code only if the plug-in said nothing itself, otherwise it exits 1 quietly.
        if (!run.message.empty()) throw CommandError(run.message);
        if (!toldByPlugin(shown))
            throw CommandError(filter.title + ": " + run.selector + " answered " +
                               host::describeCode(run.code));
        return 1;
    }
    // A filter that ran without opening a dialog leaves no snapshot, so there is nothing to
    // describe.
    if (!source->result()) throw CommandError(filter.title + " opened no dialog");
    if (json)
        std::cout << describeJson({plugin.deliverable(), filter.title, filter.category},
                                  *source->result(), probe->order());
    else
        adm::printDescription(*source->result(), std::cout);
    return 0;
}

int sendMessage(const CommonOptions& options, const std::string& name, const std::string& caller,
                const std::string& selector) {
    // The filter message needs a document and parameters, so it is refused here with exit 2 before
    // any session is opened.
    if (caller == kQvFilterCaller)
        throw UsageError("send: \"AI Filter\" messages run through 'qvhost apply'");
    Host host(options);
    LoadedPlugin& plugin = loadPlugin(host, name);
    QvErr result = kQvNoErr;
    // Unload and reload go through the session's own calls; every other caller and selector pair
    // is sent as given.
    if (caller == kQvSPAccessCaller && selector == kQvSPUnloadSelector)
        result = host.session().unload(plugin);
    else if (caller == kQvSPAccessCaller && selector == kQvSPReloadSelector)
        result = host.session().reload(plugin);
    else
        result = host.session().send(plugin, caller.c_str(), selector.c_str());
    host.printShown();
    // The result code is printed on standard output whatever it is; anything but kQvNoErr gives
    // exit 1.
    std::cout << caller << "/" << selector << ": " << host::describeCode(result) << "\n";
    return result == kQvNoErr ? 0 : 1;
}

int applyFilter(const CommonOptions& options, const ApplyOptions& apply) {
    // A Host is not used: the palette and the seed belong to the session setup, so the opener is
    // built from this run's options.
    const host::SessionOpener opener = sessionOpener(options, apply.swatches, apply.seed);
    host::ApplyRequest request = opener.request(apply.plugin);
    if (apply.swatches) request.reads.push_back(*apply.swatches);
    request.document = apply.input;
    request.select = apply.select;
    request.repeat = apply.last;
    // With --last there is no event source at all, because the run repeats on kept parameters
    // without a dialog.
    if (!apply.last)
        request.events = std::make_shared<adm::ScriptEventSource>(apply.actions, apply.cancel);
    request.state = apply.state;
    request.output = apply.output;
    request.png = apply.png;
    request.keepUndo = false;  // the run is saved, never undone

    // Progress lines on standard error when asked for, and for inputs that take a while.
    std::error_code ec;
    const auto inputSize = fs::file_size(apply.input, ec);
    // The threshold is 1u << 20 = 1,048,576 bytes; if the size cannot be read (a missing input,
    // say), ec is set and only --progress turns progress on.
    if (apply.progress || (!ec && inputSize > (1u << 20)))
        request.progress = [](const std::string& text) {
            std::cerr << "qvhost: " << text << "\n" << std::flush;
        };

    const host::ApplyOutcome outcome = host::applyFilter(std::move(request));
    printWarnings(outcome.warnings);
    // What the dialogs showed is printed before success or failure is decided, so a failing run
    // still shows the plug-in's own messages first.
    print(outcome.shown);
    if (!outcome.failed()) {
        // Everything is written and the plug-ins are shut down: the document need not be
        // freed piece by piece.
        sys::endProcessNow(0);
        return 0;
    }
    // The plug-in's error dialog (printed above) says why, and the host adds what it saw.
    if (outcome.reportedByPlugin()) {
        if (!outcome.detail.empty())
            std::cerr << "qvhost: " << apply.plugin << ": " << outcome.detail << "\n";
        // The plug-in has already reported the failure, so the host adds at most its detail line
        // and exits 1 without throwing.
        return kExitFailed;
    }
    // Otherwise the failure's stage decides whether it surfaces as a UsageError (exit 2) or a
    // CommandError (exit 1).
    throwApplyFailure(outcome.stage, failureLine(outcome, apply));
}

int runScenarioFile(const CommonOptions& options, const fs::path& file) {
    requireFile(file, "scenario");
    // The whole file is read in binary as one string, so the parser sees the exact bytes.
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that failed without reaching end of file, such as one that never opened, is
    // reported as unreadable.
    if (!in && !in.eof()) throw CommandError("cannot read scenario " + quoted(file));
    const scenario::Scenario plan = scenario::parseScenario(text, file.string());
    // Scenarios run on the plug-in folder with no palette and seed 1, the same setup Host uses.
    const host::SessionOpener opener({pluginFolder(options), std::nullopt, 1});
    // The runner resolves each plug-in name it meets through this opener, so scenarios find
    // libraries in the same folder the other commands use.
    return scenario::runScenario(
        plan, [&opener](const std::string& name) { return opener.module(name); }, std::cout);
}

}  // namespace qv::cli
