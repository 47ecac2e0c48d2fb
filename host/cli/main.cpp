// qvhost: loads the filter plug-ins, opens SVG files, runs a filter with its dialog driven by
// the command line, and saves SVG (and a PNG preview).
#include <CLI/CLI.hpp>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "batch.h"
#include "commands.h"
#include "open_command.h"
#include "system/interrupt_cleanup.h"
#include "system/large_pages.h"
#include "system/leftovers.h"

namespace {

// Each row gives the option, its value's type name and its help text; the loop below registers
// every row as an apply option.
constexpr const char* kActions[][3] = {
    {"--preset", "TEXT", "choose TEXT in the dialog's presets popup (blanks trimmed)"},
    {"--set", "ID=VALUE", "type VALUE into number field ID"},
    {"--check", "ID=0|1", "set check box ID"},
    {"--choose", "ID=TEXT|INDEX", "choose an entry of popup ID"},
    {"--press", "TEXT|ID", "press a button"},
    {"--pick", "ID=H,V", "drag value picker ID to the artwork point (H, V)"},
    {"--page", "N", "show page N of the dialog"},
};

// The bytes of the regular files among `files` (what cannot be read counts nothing here; the
// command reports it).
unsigned long long regularFileBytes(const std::vector<std::filesystem::path>& files) {
    // Folders, "-" and files that cannot be sized add nothing, so the total can be zero.
    unsigned long long total = 0;
    for (const std::filesystem::path& f : files) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(f, ec)) {
            const auto size = std::filesystem::file_size(f, ec);
            if (!ec) total += size;
        }
    }
    return total;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: the leak report's list of suppressed library caches (see the SVG
// library's previews) is not news on every run.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
    using namespace qv::cli;
    CLI::App app{"qvhost: runs the QV27 path filters on SVG drawings"};
    app.require_subcommand(1);
    app.fallthrough();  // --plugins also after the command

    CommonOptions common;
    // argv[0] is kept so that the plug-in folder beside the executable can be found when neither
    // --plugins nor the build's folder is available.
    common.executable = argv[0];
    std::string pluginsDir;
    // Parsed into a string; only a non-empty one becomes common.plugins after parsing, so
    // --plugins "" acts as if it were not given.
    app.add_option("--plugins", pluginsDir, "folder of the plug-in libraries")->type_name("DIR");

    // list
    auto* list = app.add_subcommand("list", "the filters of the plug-ins found");

    // about
    std::string aboutPlugin;
    auto* about = app.add_subcommand("about", "the About box's texts of a plug-in");
    about->add_option("PLUGIN", aboutPlugin, "deliverable name or short form")->required();

    // describe
    std::string describePlugin;
    auto* describe = app.add_subcommand("describe", "the pages and items of a filter's dialog");
    describe->add_option("PLUGIN", describePlugin, "deliverable name or short form")->required();
    bool describeAsJson = false;
    describe->add_flag("--json", describeAsJson,
                       "as JSON: pages, items with limits and defaults, the read-back order");

    // apply
    ApplyOptions apply;
    std::string select;
    auto* applyCmd =
        app.add_subcommand("apply",
                           "run a filter on the paths of an SVG drawing, its dialog driven by the "
                           "dialog actions in the order given");
    applyCmd->add_option("PLUGIN", apply.plugin, "deliverable name or short form")->required();
    BatchOptions batch;
    applyCmd
        ->add_option("IN", batch.inputs,
                     "the drawing (SVG); several with --out-dir, or - for a list of them on "
                     "standard input, one a line")
        ->required();
    auto* output =
        applyCmd->add_option("-o,--output", apply.output, "where to write the result (SVG)")
            ->type_name("OUT.svg");
    auto* outDir =
        applyCmd
            ->add_option("--out-dir", batch.outDir,
                         "write each input's result as DIR/<name>.svg (the dialog is driven once)")
            ->type_name("DIR");
    // -o is the single-file form and --out-dir the batch form, so they cannot be given together.
    output->excludes(outDir);
    applyCmd->add_option("-j,--jobs", batch.jobs, "with --out-dir: files run at once (default 1)")
        ->type_name("N");
    applyCmd->add_option("--png", apply.png, "also write a PNG preview")->type_name("OUT.png");
    // Kept as text and parsed by parseSeed only when given, so ApplyOptions' default of 1
    // otherwise stands.
    std::string seed;
    applyCmd->add_option("--seed", seed, "seed of the host's random generator (default 1)")
        ->type_name("N");
    applyCmd->add_option("--swatches", apply.swatches, "the document's colours (GIMP palette)")
        ->type_name("FILE.gpl");
    applyCmd->add_option("--select", select, "run on the art with these SVG ids only")
        ->type_name("ID,...");
    applyCmd->add_option("--state", apply.state, "keep the filters' parameters in FILE (JSON)")
        ->type_name("FILE");
    // Each action is parsed and appended as it is met, so the order holds across options: --set
    // 3=10 --press OK --set 3=20 gives three events in that order. The option name is captured by
    // value because the loop variable does not outlive the loop, and each occurrence takes exactly
    // one value.
    for (const auto& [name, type, help] : kActions) {
        const std::string option = name;
        applyCmd
            ->add_option_function<std::string>(
                option,
                [&apply, option](const std::string& value) {
                    apply.actions.push_back(qv::adm::parseScriptAction(option, value));
                },
                help)
            ->type_name(type)
            ->trigger_on_parse()
            ->allow_extra_args(false);
    }
    auto* cancel = applyCmd->add_flag("--cancel", apply.cancel, "close the dialog with Cancel");
    auto* last = applyCmd->add_flag("--last", apply.last,
                                    "repeat the filter without its dialog on the kept parameters");
    // Closing with Cancel needs a dialog and --last runs without one, so the two cannot be
    // combined.
    cancel->excludes(last);
    applyCmd->add_flag("--progress", apply.progress, "show progress on standard error");

    // open
    std::string openFile, openSeed;
    int openPort = 0;
    auto* openCmd = app.add_subcommand(
        "open", "open a drawing in the host's page in the browser (127.0.0.1 only)");
    openCmd->add_option("IN", openFile, "the drawing (SVG)")->required();
    // 0 is left when --port is absent, which, per the help text, means a free port is chosen.
    openCmd->add_option("--port", openPort, "the port to listen on (default: a free one)")
        ->check(CLI::Range(1, 65535))
        ->type_name("N");
    openCmd->add_option("--seed", openSeed, "seed of the host's random generator (default 1)")
        ->type_name("N");

    // send (for tests and diagnosis): one message to a plug-in.
    std::string sendPlugin, sendCaller, sendSelector;
    auto* send = app.add_subcommand("send", "send one message to a plug-in");
    // An empty group keeps send out of --help while leaving it usable.
    send->group("");
    send->add_option("PLUGIN", sendPlugin)->required();
    send->add_option("CALLER", sendCaller)->required();
    send->add_option("SELECTOR", sendSelector)->required();

    // scenario (for tests): a scenario file run and printed as the Windows test host does.
    std::string scenarioFile;
    auto* scenario = app.add_subcommand("scenario", "run a scenario file and print its results");
    scenario->group("");
    scenario->add_option("FILE", scenarioFile)->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help arrives as a parse error with exit code 0; app.exit prints the usage and returns
        // 0, while every other parse error exits 2.
        if (e.get_exit_code() == 0) return app.exit(e);  // --help
        std::cerr << "qvhost: " << e.what() << " (qvhost --help shows the usage)\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "qvhost: " << e.what() << "\n";
        return 2;
    }

    // Large drawings get the heap on huge pages, and the heap serves the large blocks too.
    qv::sys::tuneHeapForLargeDocuments();
    // Large-page preference is sized from the inputs' total bytes and asked for only by apply and
    // open, the commands that read drawings.
    if (*applyCmd) qv::sys::preferLargePages(regularFileBytes(batch.inputs));
    if (*openCmd) qv::sys::preferLargePages(regularFileBytes({openFile}));

    try {
        // Set only after parsing has filled pluginsDir.
        if (!pluginsDir.empty()) common.plugins = pluginsDir;
        if (*list) return listFilters(common);
        if (*about) return showAbout(common, aboutPlugin);
        if (*describe) return describeDialog(common, describePlugin, describeAsJson);
        if (*openCmd) {
            qv::web::OpenOptions open;
            open.plugins = pluginFolder(common);
            open.file = openFile;
            open.port = openPort;
            if (openCmd->count("--seed")) open.seed = parseSeed(openSeed);
            {
                const std::filesystem::path dir = std::filesystem::path(openFile).parent_path();
                // Leftovers are removed from the drawing's folder, "." when the name has no folder
                // part.
                qv::sys::removeOldLeftoversOnce({dir.empty() ? std::filesystem::path(".") : dir});
            }
            // The callback prints the address once the page is served; the command returns when
            // the host ends.
            return qv::web::openInBrowser(open, [](const std::string& address) {
                std::cout << "qvhost: the page is at " << address << "\n"
                          << "qvhost: Ctrl-C ends the host\n"
                          << std::flush;
            });
        }
        if (*send) return sendMessage(common, sendPlugin, sendCaller, sendSelector);
        if (*scenario) return runScenarioFile(common, scenarioFile);
        if (*applyCmd) {
            // An interrupted run leaves no temporary file of its outputs behind.
            qv::sys::removeTemporariesOnInterrupt();
            if (applyCmd->count("--seed")) apply.seed = parseSeed(seed);
            // --select given with an empty value still reaches parseIdList, which decides what an
            // empty list means.
            if (!select.empty() || applyCmd->count("--select"))
                apply.select = parseIdList("--select", select);
            // Refused before any work is done, since a repeat has no dialog to act on.
            if (apply.last && !apply.actions.empty())
                throw UsageError(
                    "--last repeats the filter without its dialog: it takes no "
                    "dialog actions");
            // An empty name is no file: say which option has it, not "'': cannot write".
            if (*output && apply.output.empty())
                throw UsageError("-o: give a file name, not an empty one");
            // Each optional file given as an empty name is refused here, naming its own option.
            for (const auto& [option, given] :
                 {std::pair{"--png", &apply.png}, std::pair{"--state", &apply.state},
                  std::pair{"--swatches", &apply.swatches}})
                if (*given && (*given)->empty())
                    throw UsageError(std::string(option) + ": give a file name, not an empty one");
            if (*outDir && batch.outDir.empty())
                throw UsageError("--out-dir: give a folder name, not an empty one");
            // What a run that was killed (SIGKILL, a power cut) could not remove.
            const auto folderOf = [](const std::optional<std::filesystem::path>& file) {
                if (!file) return std::filesystem::path();  // none
                const std::filesystem::path dir = file->parent_path();
                return dir.empty() ? std::filesystem::path(".") : dir;
            };
            // Absent files are passed as empty paths, as is the output folder when --out-dir was
            // not given.
            qv::sys::removeOldLeftoversOnce(
                {folderOf(apply.output), folderOf(apply.png), folderOf(apply.state), batch.outDir});
            // The batch form is handled before the single-file checks, so a batch of one input
            // with --out-dir is accepted.
            if (*outDir) return applyBatch(common, apply, batch);
            // The checks below run only for the single-file form: one input, not "-", with -o and
            // without -j.
            if (batch.inputs.size() > 1)
                throw UsageError("several inputs need --out-dir DIR for their results");
            if (batch.inputs.front() == "-")
                throw UsageError("-: a list of inputs on standard input goes with --out-dir DIR");
            if (!*output) throw UsageError("--output is required (-o OUT.svg, or --out-dir DIR)");
            if (applyCmd->count("--jobs")) throw UsageError("-j goes with --out-dir");
            apply.input = batch.inputs.front();
            return applyFilter(common, apply);
        }
    } catch (const UsageError& e) {
        std::cerr << "qvhost: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const std::exception& e) {
        std::cerr << "qvhost: " << e.what() << "\n";
        return kExitFailed;
    }
    return kExitDone;
}
