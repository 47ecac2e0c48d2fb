// Finding plug-in libraries in a folder and resolving the names users type for them.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::host {

// The four deliverables, by their library names.
inline constexpr std::array<std::string_view, 4> kDeliverables = {"QV27_Puffora", "QV27_Wedgery",
                                                                  "QV27_Fissura", "QV27_Angulon"};

// The length of each deliverable's parameter block in bytes (a record whose layout never
// changes), against which the host checks a kept block before the filter runs on it.
struct KnownBlock {
    std::string_view deliverable;
    std::size_t length;
};
inline constexpr std::array<KnownBlock, 4> kBlockLengths = {
    {{"QV27_Puffora", 132}, {"QV27_Wedgery", 948}, {"QV27_Fissura", 192}, {"QV27_Angulon", 116}}};
// The length kBlockLengths gives for `deliverable`, or nullopt for any other library.
std::optional<std::size_t> knownBlockLength(std::string_view deliverable);

// One line for each entry of a plug-in folder that was skipped, and why.
using PluginWarnings = std::vector<std::string>;

// The "*.so" files of `dir` (not its subfolders), sorted by file name. Throws PluginError
// when `dir` is not a readable folder. An "*.so" entry that is no regular file, or whose
// kind cannot be told (a link loop, a link to nothing), is skipped with a line in
// `warnings` when given.
std::vector<std::filesystem::path> findPlugins(const std::filesystem::path& dir,
                                               PluginWarnings* warnings = nullptr);

// The deliverable a name denotes, ignoring case: "angulon", "Angulon", "qv27_angulon" and
// "QV27_Angulon" all give "QV27_Angulon". Nullopt for any other name.
std::optional<std::string> deliverableName(std::string_view name);

// The library in `dir` that `name` denotes: its file name without ".so", or that name
// without the "QV27_" prefix, compared ignoring case. A name with a slash is a path to a
// library and is returned as it is when the file exists. Throws PluginError naming the
// folder and the plug-ins found there when nothing matches.
std::filesystem::path resolvePlugin(const std::filesystem::path& dir, std::string_view name,
                                    PluginWarnings* warnings = nullptr);

}  // namespace qv::host
