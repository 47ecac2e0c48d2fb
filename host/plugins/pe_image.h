// Reads a Windows DLL (a PE image) as a file, without loading it: its machine, its exported
// names, the DLLs it imports from and every resource of its .rsrc tree with the resource's
// bytes. For checks of the Windows builds of the plug-ins on a machine that cannot load
// them. Standard library only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "resource_file.h"

namespace qv::host {

struct PeImage {
    std::uint16_t machine = 0;  // 0x14C i386, 0x8664 x86_64
    bool dll = false;
    std::vector<std::string> exports;  // exported names, as the export table lists them
    std::vector<std::string> imports;  // the DLLs imported from, in the import table's order
    // Every resource (type, name, language, data), in the tree's order.
    std::vector<RawResource> resources;
};

inline constexpr std::uint16_t kMachineI386 = 0x14C;
inline constexpr std::uint16_t kMachineX86_64 = 0x8664;

// Throws PluginError (message starting with `what`) when the bytes are not a well-formed
// PE image or a table lies outside the file.
PeImage readPeImage(std::span<const std::uint8_t> bytes, const std::string& what);
PeImage readPeImage(const std::filesystem::path& file);

}  // namespace qv::host
