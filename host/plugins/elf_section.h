// Reads one named section's bytes from an ELF file (a shared library) without loading it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace qv::host {

// The bytes of section `name` of ELF file `file`, or nullopt when the file has no such
// section. Throws PluginError, naming the file, when the file cannot be read or is not a
// well-formed ELF file.
std::optional<std::vector<std::uint8_t>> readElfSection(const std::filesystem::path& file,
                                                        std::string_view name);

}  // namespace qv::host
