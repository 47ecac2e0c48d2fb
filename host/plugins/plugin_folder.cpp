#include "plugin_folder.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "plugin_error.h"

namespace qv::host {
namespace {

constexpr std::string_view kPrefix = "QV27_";
constexpr std::string_view kSuffix = ".so";

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The name a user typed, lower case, without ".so" and without the "QV27_" prefix.
std::string shortName(std::string_view name) {
    std::string s = lower(name);
    if (s.size() > kSuffix.size() && s.ends_with(kSuffix)) s.resize(s.size() - kSuffix.size());
    const std::string prefix = lower(kPrefix);
    if (s.size() > prefix.size() && s.starts_with(prefix)) s.erase(0, prefix.size());
    return s;
}

}  // namespace

std::vector<std::filesystem::path> findPlugins(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        throw PluginError(dir.string() + ": no such plug-in folder");
    }
    std::vector<std::filesystem::path> found;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == kSuffix && it->is_regular_file()) found.push_back(it->path());
    }
    if (ec) throw PluginError(dir.string() + ": cannot list the plug-in folder: " + ec.message());
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    return found;
}

std::optional<std::string> deliverableName(std::string_view name) {
    const std::string wanted = shortName(name);
    for (std::string_view d : kDeliverables) {
        if (shortName(d) == wanted) return std::string(d);
    }
    return std::nullopt;
}

std::filesystem::path resolvePlugin(const std::filesystem::path& dir, std::string_view name) {
    if (name.find('/') != std::string_view::npos) {
        std::filesystem::path file(name);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            throw PluginError(file.string() + ": no such plug-in file");
        }
        return file;
    }
    const std::vector<std::filesystem::path> found = findPlugins(dir);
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
