// The plug-in property list ("PIPL" resource): a header (16-bit version, 32-bit list
// version, 32-bit property count) and that many properties, each vendor, key, ID, data
// length and data padded to 4 bytes, all little-endian. Vendor and key are four-character
// codes stored as little-endian 32-bit values, so the code 'kind' sits in the bytes "dnik".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plugin_resources.h"

namespace qv::host {

// A four-character code, first character in the most significant byte.
constexpr std::uint32_t fourCharCode(const char (&s)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}

// The code as text, "kind"; bytes outside printable ASCII as \xNN.
std::string fourCharText(std::uint32_t code);

inline constexpr int kPropertyListId = 16000;
inline constexpr std::uint32_t kHostVendor = fourCharCode("ADBE");
inline constexpr std::uint32_t kKindKey = fourCharCode("kind");
inline constexpr std::uint32_t kInterfaceVersionKey = fourCharCode("ivrs");
inline constexpr std::uint32_t kEntryPointKey = fourCharCode("wx86");
inline constexpr std::uint32_t kFilterPluginKind = fourCharCode("SPEA");
inline constexpr std::int32_t kInterfaceVersion = 2;

struct PropertyList {
    std::int16_t version = 0;
    std::int32_t listVersion = 0;
    std::vector<PiplProperty> properties;  // exactly the header's count
};

// Reads the header and exactly as many properties as its count says; bytes after them are
// never looked at. Throws PluginError (message starting with `what`) when a counted
// property runs past the end or the count is negative.
PropertyList parsePropertyList(std::span<const std::uint8_t> bytes, const std::string& what);

// What the host needs to know of a plug-in.
struct PluginInfo {
    std::uint32_t kind = 0;
    std::int32_t interfaceVersion = 0;
    std::string entryName;  // the exported entry point to call
};

// Checks that the list describes a filter plug-in of interface version 2 with an entry
// point; throws PluginError "<what>: not a plug-in: ..." otherwise.
PluginInfo describePlugin(const PropertyList& list, const std::string& what);

}  // namespace qv::host
