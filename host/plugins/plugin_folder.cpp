/*
 * Locates plug-in shared libraries: findPlugins lists the .so files of a folder in name order, and
 * resolvePlugin picks one by a path or by a short name the user typed. Names are compared through
 * shortName, which ignores case, the ".so" suffix and the "QV27_" prefix, so "QV27_Foo.so",
 * "foo.so" and "FOO" all match. deliverableName and knownBlockLength look names up in the
 * kDeliverables and kBlockLengths tables.
 */
#include "plugin_folder.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "plugin_error.h"

namespace qv::host {
namespace {

constexpr std::string_view kPrefix = "QV27_";
constexpr std::string_view kSuffix = ".so";

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The name a user typed, lower case, without ".so" and without the "QV27_" prefix.
std::string shortName(std::string_view name) {
    std::string s = lower(name);
    // The size tests keep a name that is only ".so" or only the prefix from becoming empty.
    if (s.size() > kSuffix.size() && s.ends_with(kSuffix)) s.resize(s.size() - kSuffix.size());
    const std::string prefix = lower(kPrefix);
    if (s.size() > prefix.size() && s.starts_with(prefix)) s.erase(0, prefix.size());
    return s;
}

}  // namespace

std::vector<std::filesystem::path> findPlugins(const std::filesystem::path& dir,
                                               PluginWarnings* warnings) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        throw PluginError(dir.string() + ": no such plug-in folder");
    }
    std::vector<std::filesystem::path> found;
    // Listing stops at the first error, and ec is tested after the loop. The extension test is
    // case-sensitive, so ".SO" files are not listed.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != kSuffix) continue;
        std::error_code kind;
        // Follows symbolic links, so a link to a regular file counts as a plug-in.
        const bool regular = it->is_regular_file(kind);
        if (regular) {
            found.push_back(it->path());
        } else if (warnings) {
            std::string line = it->path().string();
            line.append(": skipped: ");
            if (kind)
                line.append(kind.message());
            else if (it->is_directory(kind))
                line.append("a folder");
            else
                line.append("not a regular file");
            warnings->push_back(std::move(line));
        }
    }
    if (ec) throw PluginError(dir.string() + ": cannot list the plug-in folder: " + ec.message());
    // Sorting by file name makes the result, and which of two files with the same short name
    // resolvePlugin picks, independent of the folder's listing order.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    return found;
}

std::optional<std::string> deliverableName(std::string_view name) {
    const std::string wanted = shortName(name);
    // Returns the table's own spelling, not the typed one.
    for (std::string_view d : kDeliverables) {
        if (shortName(d) == wanted) return std::string(d);
    }
    return std::nullopt;
}

std::optional<std::size_t> knownBlockLength(std::string_view deliverable) {
    // An exact, case-sensitive match, unlike deliverableName.
    for (const KnownBlock& known : kBlockLengths)
        if (known.deliverable == deliverable) return known.length;
    return std::nullopt;
}

std::filesystem::path resolvePlugin(const std::filesystem::path& dir, std::string_view name,
                                    PluginWarnings* warnings) {
    // A slash means a path: it is used as given, without searching the folder or adding warnings.
    if (name.find('/') != std::string_view::npos) {
        std::filesystem::path file(name);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            throw PluginError(file.string() + ": no such plug-in file");
        }
        return file;
    }
    const std::vector<std::filesystem::path> found = findPlugins(dir, warnings);
    const std::string wanted = shortName(name);
    for (const auto& file : found) {
        if (shortName(file.filename().string()) == wanted) return file;
    }
    std::string names;
    for (const auto& file : found) names += (names.empty() ? "" : ", ") + file.stem().string();
    throw PluginError(
        "no plug-in '" + std::string(name) + "' in " + dir.string() +
        (names.empty() ? " (the folder holds no plug-ins)" : " (found: " + names + ")"));
}

}  // namespace qv::host
