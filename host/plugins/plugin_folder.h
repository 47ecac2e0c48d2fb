// Finding plug-in libraries in a folder and resolving the names users type for them.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::host {

// The four deliverables, by their library names.
inline constexpr std::array<std::string_view, 4> kDeliverables = {"QV27_Puffora", "QV27_Wedgery",
                                                                  "QV27_Fissura", "QV27_Angulon"};

// The "*.so" files of `dir` (not its subfolders), sorted by file name. Throws PluginError
// when `dir` is not a readable folder.
std::vector<std::filesystem::path> findPlugins(const std::filesystem::path& dir);

// The deliverable a name denotes, ignoring case: "angulon", "Angulon", "qv27_angulon" and
// "QV27_Angulon" all give "QV27_Angulon". Nullopt for any other name.
std::optional<std::string> deliverableName(std::string_view name);

// The library in `dir` that `name` denotes: its file name without ".so", or that name
// without the "QV27_" prefix, compared ignoring case. A name with a slash is a path to a
// library and is returned as it is when the file exists. Throws PluginError naming the
// folder and the plug-ins found there when nothing matches.
std::filesystem::path resolvePlugin(const std::filesystem::path& dir, std::string_view name);

}  // namespace qv::host
