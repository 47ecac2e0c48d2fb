// Reads the compiled Windows resource format (.res): a sequence of resources, each a header
// (data size, header size, type, name, flags, language) followed by its data. String tables,
// dialog templates, "PIPL" property lists and the version block are decoded into
// PluginResources; other resources are kept as raw bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "plugin_resources.h"

namespace qv::host {

// A resource's type or name: a number (an ordinal) or a name.
struct ResourceKey {
    bool isOrdinal = false;
    std::uint16_t ordinal = 0;
    std::string name;

    std::string text() const;  // "16000", "PIPL"
    friend bool operator==(const ResourceKey&, const ResourceKey&) = default;
};

// One resource as compiled: its type, name, language and data bytes.
struct RawResource {
    ResourceKey type, name;
    std::uint16_t language = 0;
    std::vector<std::uint8_t> data;
};

// The resources of compiled .res bytes, in file order, without decoding them. Throws
// PluginError (message starting with `source`) when the headers are not well-formed.
std::vector<RawResource> readResourceEntries(std::span<const std::uint8_t> bytes,
                                             const std::string& source);

// Decodes one resource into `res`: string blocks, dialog templates, the version block and
// property lists; other resources are kept as raw bytes. Throws PluginError naming `source`
// and the resource when its data is not well-formed.
void addResource(PluginResources& res, const ResourceKey& type, const ResourceKey& name,
                 std::span<const std::uint8_t> data, const std::string& source);

// Decodes compiled resources. `source` names where the bytes came from; it starts every
// error message. Throws PluginError when the bytes are not well-formed.
PluginResources parseResources(std::span<const std::uint8_t> bytes, const std::string& source);

// Reads and decodes a .res file.
PluginResources readResourceFile(const std::filesystem::path& file);

// UTF-16 (little-endian code units) to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::span<const char16_t> text);

}  // namespace qv::host
