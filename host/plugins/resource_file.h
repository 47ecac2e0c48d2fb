// Reads the compiled Windows resource format (.res): a sequence of resources, each a header
// (data size, header size, type, name, flags, language) followed by its data. String tables,
// dialog templates, "PIPL" property lists and the version block are decoded into
// PluginResources; other resources are kept as raw bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "plugin_resources.h"

namespace qv::host {

// Decodes compiled resources. `source` names where the bytes came from; it starts every
// error message. Throws PluginError when the bytes are not well-formed.
PluginResources parseResources(std::span<const std::uint8_t> bytes, const std::string& source);

// Reads and decodes a .res file.
PluginResources readResourceFile(const std::filesystem::path& file);

// UTF-16 (little-endian code units) to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::span<const char16_t> text);

}  // namespace qv::host
