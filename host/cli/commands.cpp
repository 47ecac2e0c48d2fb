#include "commands.h"

#include <unistd.h>

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <streambuf>
#include <system_error>

#include "arguments.h"
#include "document/document.h"
#include "host/dialogs/describe.h"
#include "host/dialogs/manager.h"
#include "host_services.h"
#include "plugin_adapter.h"
#include "plugin_folder.h"
#include "session.h"
#include "state_file.h"
#include "svg_io.h"

namespace qv::cli {

namespace fs = std::filesystem;
using host::Invocation;
using host::LoadedPlugin;
using host::RegisteredFilter;
using host::Session;

namespace {

std::string quoted(const fs::path& path) {
    return std::string("'").append(path.string()).append("'");
}

// Forwards to another stream buffer and remembers whether anything went through: tells
// whether a plug-in showed its error dialog (the headless dialog manager writes it to
// standard error).
class WatchedBuffer : public std::streambuf {
  public:
    explicit WatchedBuffer(std::streambuf* target) : target_(target) {}
    bool used() const { return used_; }

  protected:
    int overflow(int c) override {
        used_ = true;
        return c == traits_type::eof() ? traits_type::not_eof(c)
                                       : target_->sputc(static_cast<char>(c));
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        used_ = used_ || n > 0;
        return target_->sputn(s, n);
    }
    int sync() override { return target_->pubsync(); }

  private:
    std::streambuf* target_;
    bool used_ = false;
};

// One host session with the dialog manager's texts on the process's streams; errors it
// prints are watched.
struct Host {
    explicit Host(std::uint64_t seed = 1) : session(host::SessionOptions{seed}) {
        session.dialogs().setStreams(std::cout, errors);
    }
    ~Host() { errors.flush(); }

    WatchedBuffer errorBuffer{std::cerr.rdbuf()};
    std::ostream errors{&errorBuffer};
    Session session;  // after the streams: shut down (and may still print) before them
};

LoadedPlugin& loadPlugin(Session& session, const fs::path& folder, const std::string& name) {
    const fs::path file = host::resolvePlugin(folder, name);
    return session.add(host::openPluginModule(file));
}

RegisteredFilter& filterOf(Session& session, LoadedPlugin& plugin) {
    RegisteredFilter* filter = session.filterOf(plugin);
    if (!filter) throw CommandError(plugin.deliverable() + " registered no filter");
    return *filter;
}

// Progress lines on standard error, for runs that take a while.
class Progress {
  public:
    explicit Progress(bool on) : on_(on) {}
    void step(const std::string& text) const {
        if (on_) std::cerr << "qvhost: " << text << "\n" << std::flush;
    }

  private:
    bool on_;
};

bool isPathArt(const doc::Art& art) {
    return art.type == doc::ArtType::Path || art.type == doc::ArtType::CompoundPath;
}

// Paths and compound paths at or below `from` that a filter may change: on unlocked,
// visible layers, not members of a compound path or the inside of an envelope.
std::vector<doc::ArtId> selectablePaths(const doc::Document& document, doc::ArtId from) {
    std::vector<doc::ArtId> found;
    for (doc::ArtId id : document.walk(from)) {
        const doc::Art* art = document.find(id);
        if (!art || !isPathArt(*art) || !document.editable(id)) continue;
        const doc::Art* parent = document.find(art->parent);
        if (parent &&
            (parent->type == doc::ArtType::CompoundPath || parent->type == doc::ArtType::Envelope))
            continue;
        found.push_back(id);
    }
    return found;
}

// Selects every path and compound path on unlocked visible layers, or only the art named
// by `ids` (a group or layer selects the paths inside it). Throws CommandError for an id
// that names nothing or art that cannot be selected.
void selectArt(doc::Document& document, const std::optional<std::vector<std::string>>& ids,
               const fs::path& input) {
    for (doc::ArtId id : document.walk(document.root()))
        if (document.find(id)->selected) document.modify(id).selected = false;

    std::vector<doc::ArtId> chosen;
    if (!ids) {
        chosen = selectablePaths(document, document.root());
    } else {
        for (const std::string& name : *ids) {
            doc::ArtId target = doc::kNoArt;
            for (doc::ArtId id : document.walk(document.root()))
                if (document.find(id)->svgId == name) {
                    target = id;
                    break;
                }
            const std::string what = "--select: " + quoted(input);
            if (target == doc::kNoArt)
                throw CommandError(what + " has no element with id '" + name + "'");
            if (!document.editable(target))
                throw CommandError(what + ": '" + name + "' is on a locked or hidden layer");
            const doc::Art& art = *document.find(target);
            if (isPathArt(art)) {
                chosen.push_back(target);
            } else if (art.type == doc::ArtType::Group || art.type == doc::ArtType::Layer) {
                auto inside = selectablePaths(document, target);
                if (inside.empty()) throw CommandError(what + ": '" + name + "' holds no path");
                chosen.insert(chosen.end(), inside.begin(), inside.end());
            } else {
                throw CommandError(what + ": '" + name + "' is not a path, a group or a layer");
            }
        }
    }
    for (doc::ArtId id : chosen) document.modify(id).selected = true;
}

fs::path executablePath(const fs::path& argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return self;
    return fs::absolute(argv0, ec);
}

void requireFile(const fs::path& file, const std::string& what) {
    std::error_code ec;
    if (!fs::exists(file, ec)) throw CommandError(what + " " + quoted(file) + " does not exist");
    if (fs::is_directory(file, ec)) throw CommandError(what + " " + quoted(file) + " is a folder");
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

fs::path pluginFolder(const CommonOptions& options) {
    std::error_code ec;
    if (options.plugins) {
        if (!fs::is_directory(*options.plugins, ec))
            throw CommandError("--plugins " + quoted(*options.plugins) + " is not a folder");
        return *options.plugins;
    }
    const fs::path built = QV_BUILD_PLUGIN_DIR;
    if (fs::is_directory(built, ec)) return built;
    const fs::path beside = executablePath(options.executable).parent_path() / "plugins";
    if (fs::is_directory(beside, ec)) return beside;
    throw CommandError("no plug-in folder: neither " + quoted(built) + " nor " + quoted(beside) +
                       " exists (give --plugins DIR)");
}

int listFilters(const CommonOptions& options) {
    const fs::path folder = pluginFolder(options);
    Host host;
    bool problems = false;
    for (const fs::path& file : host::findPlugins(folder)) {
        try {
            host.session.add(host::openPluginModule(file));
        } catch (const std::exception& e) {
            std::cerr << "qvhost: " << e.what() << "\n";
            problems = true;
        }
    }
    if (host.session.plugins().empty()) {
        std::cerr << "qvhost: no plug-in in " << quoted(folder) << "\n";
        return 1;
    }

    struct Row {
        std::string category, title, deliverable;
    };
    std::vector<Row> rows;
    for (const auto& plugin : host.session.plugins()) {
        bool any = false;
        for (RegisteredFilter* filter : host.session.filters()) {
            if (filter->plugin != plugin.get()) continue;
            rows.push_back({filter->category, filter->title, plugin->deliverable()});
            any = true;
        }
        if (!any) rows.push_back({"-", "(no filter)", plugin->deliverable()});
    }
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
    const fs::path folder = pluginFolder(options);
    Host host;
    LoadedPlugin& plugin = loadPlugin(host.session, folder, name);
    const QvErr result = host.session.about(plugin);
    if (result != kQvNoErr) {
        if (!host.errorBuffer.used())
            std::cerr << "qvhost: " << plugin.deliverable() << ": About answered "
                      << host::describeCode(result) << "\n";
        return 1;
    }
    return 0;
}

int describeDialog(const CommonOptions& options, const std::string& name) {
    const fs::path folder = pluginFolder(options);
    Host host;
    LoadedPlugin& plugin = loadPlugin(host.session, folder, name);
    RegisteredFilter& filter = filterOf(host.session, plugin);
    auto source = std::make_shared<adm::DescribeSource>();
    const Invocation run = host.session.invoke(filter, source);
    if (run.outcome == Invocation::Outcome::Failed) {
        if (!run.message.empty()) throw CommandError(run.message);
        if (!host.errorBuffer.used())
            throw CommandError(filter.title + ": " + run.selector + " answered " +
                               host::describeCode(run.code));
        return 1;
    }
    if (!source->result()) throw CommandError(filter.title + " opened no dialog");
    adm::printDescription(*source->result(), std::cout);
    return 0;
}

int sendMessage(const CommonOptions& options, const std::string& name, const std::string& caller,
                const std::string& selector) {
    if (caller == kQvFilterCaller)
        throw UsageError("send: \"AI Filter\" messages run through 'qvhost apply'");
    const fs::path folder = pluginFolder(options);
    Host host;
    LoadedPlugin& plugin = loadPlugin(host.session, folder, name);
    QvErr result = kQvNoErr;
    if (caller == kQvSPAccessCaller && selector == kQvSPUnloadSelector)
        result = host.session.unload(plugin);
    else if (caller == kQvSPAccessCaller && selector == kQvSPReloadSelector)
        result = host.session.reload(plugin);
    else
        result = host.session.send(plugin, caller.c_str(), selector.c_str());
    std::cout << caller << "/" << selector << ": " << host::describeCode(result) << "\n";
    return result == kQvNoErr ? 0 : 1;
}

int applyFilter(const CommonOptions& options, const ApplyOptions& apply) {
    requireFile(apply.input, "input");
    if (sameFile(apply.input, apply.output))
        throw UsageError("-o " + quoted(apply.output) + " would overwrite the input");
    if (apply.png && (sameFile(apply.input, *apply.png) || sameFile(apply.output, *apply.png)))
        throw UsageError("--png " + quoted(*apply.png) + " names the input or the output");
    if (apply.swatches) requireFile(*apply.swatches, "--swatches");
    const fs::path folder = pluginFolder(options);

    std::error_code ec;
    const auto inputSize = fs::file_size(apply.input, ec);
    const Progress progress(apply.progress || (!ec && inputSize > (1u << 20)));

    // Everything that can be refused is checked before the filter runs.
    host::StateFile state;
    if (apply.state) state = host::StateFile::load(*apply.state);
    std::optional<std::vector<doc::Swatch>> palette;
    if (apply.swatches) palette = host::loadGplPalette(*apply.swatches);

    Host host(apply.seed);
    Session& session = host.session;
    LoadedPlugin& plugin = loadPlugin(session, folder, apply.plugin);
    RegisteredFilter& filter = filterOf(session, plugin);

    progress.step("reading " + apply.input.string());
    doc::Document document = svgio::importDocument(apply.input);
    if (palette) host::replaceColourSwatches(document.swatches, *palette);
    selectArt(document, apply.select, apply.input);
    session.setDocument(std::move(document));

    if (!session.menuItemEnabled(filter)) {
        throw CommandError(
            filter.title + " needs selected paths: " +
            (apply.select ? std::string("--select names none")
                          : quoted(apply.input) + " has no path on an unlocked, visible layer"));
    }

    session.restoreParameters(state);
    Invocation run;
    if (apply.last) {
        if (!filter.parameters)
            throw CommandError("--last: no kept parameters for " + plugin.deliverable() +
                               (apply.state ? " in " + quoted(*apply.state)
                                            : std::string(" (give the --state FILE of an "
                                                          "earlier run)")));
        progress.step("running " + filter.title + " again");
        run = session.repeat(filter);
    } else {
        progress.step("running " + filter.title);
        run = session.invoke(filter,
                             std::make_shared<adm::ScriptEventSource>(apply.actions, apply.cancel));
    }

    if (run.outcome == Invocation::Outcome::Failed) {
        if (!run.message.empty()) throw CommandError(run.message);
        if (run.code == kQvSuiteNotFoundErr)
            throw CommandError(filter.title + ": a host suite it needs is missing (" +
                               host::describeCode(run.code) + ")");
        // The plug-in showed its error dialog (message and code) on standard error.
        if (host.errorBuffer.used()) return 1;
        throw CommandError(filter.title + ": " + run.selector + " failed with code " +
                           host::describeCode(run.code));
    }

    // Outputs are written atomically each; a later failure takes the earlier ones back, so
    // that a failed run leaves no output.
    std::vector<fs::path> written;
    try {
        progress.step("writing " + apply.output.string());
        svgio::exportDocument(session.document(), apply.output);
        written.push_back(apply.output);
        if (apply.png) {
            progress.step("writing " + apply.png->string());
            svgio::renderPreview(apply.output, *apply.png);
            written.push_back(*apply.png);
        }
        if (apply.state) {
            session.keepParameters(state);
            state.save(*apply.state);
        }
    } catch (...) {
        for (const fs::path& file : written) fs::remove(file, ec);
        throw;
    }
    return 0;
}

}  // namespace qv::cli
