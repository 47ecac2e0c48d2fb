/*
 * Parses the PIPL property list bytes into a header and its properties, then checks from those
 * properties that a library is a filter plug-in of the expected interface version with a named
 * entry point. parsePropertyList checks only the structure. describePlugin runs on its result,
 * checks the content and throws with the caller's `what` prefix. Lookups consider only properties
 * whose vendor is kHostVendor.
 */
#include "property_list.h"

#include <algorithm>
#include <cstdio>

#include "byte_reader.h"
#include "plugin_error.h"

namespace qv::host {
namespace {

// This is a linear search in list order, so when a key appears twice the earlier property is the
// one used.
const PiplProperty* find(const PropertyList& list, std::uint32_t key) {
    auto it = std::find_if(
        list.properties.begin(), list.properties.end(),
        [key](const PiplProperty& p) { return p.vendor == kHostVendor && p.key == key; });
    return it == list.properties.end() ? nullptr : &*it;
}

// Callers have already checked that d holds exactly 4 bytes. Bytes 01 00 00 00 give 1.
std::uint32_t littleEndian32(const std::vector<std::uint8_t>& d) {
    return static_cast<std::uint32_t>(d[0]) | (static_cast<std::uint32_t>(d[1]) << 8) |
           (static_cast<std::uint32_t>(d[2]) << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
}

}  // namespace

std::string fourCharText(std::uint32_t code) {
    std::string out;
    // Walks from the most significant byte down, so characters come out in the order fourCharCode
    // took them: fourCharCode("kind") prints back as kind, and a zero byte prints as \x00.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(code >> shift);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            // A backslash, x, two hex digits and the terminator fill the 5 bytes exactly.
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

PropertyList parsePropertyList(std::span<const std::uint8_t> bytes, const std::string& what) {
    detail::ByteReader r(bytes, what);
    PropertyList list;
    list.version = r.i16();
    list.listVersion = r.i32();
    const std::int32_t count = r.i32();
    // A count of 0 passes and gives an empty list, which describePlugin then refuses for lacking a
    // 'kind' property.
    if (count < 0) r.fail("negative property count " + std::to_string(count));
    for (std::int32_t i = 0; i < count; ++i) {
        PiplProperty p;
        p.vendor = r.u32();
        p.key = r.u32();
        p.id = r.u32();
        const std::uint32_t length = r.u32();
        // Checked before reading so the message can name the property: a declared length of 10
        // with 6 bytes left fails here.
        if (length > r.remaining()) {
            r.fail("property " + std::to_string(i + 1) + " ('" + fourCharText(p.key) +
                   "') declares " + std::to_string(length) + " data bytes, only " +
                   std::to_string(r.remaining()) + " present");
        }
        auto data = r.bytes(length);
        // The skip below follows the data: a length of 5 skips 3 padding bytes, and a length of 8
        // skips none.
        p.data.assign(data.begin(), data.end());
        // Data is padded to a multiple of 4 bytes; the last property may end the list
        // without its padding.
        r.skip(std::min<std::size_t>((4 - length % 4) % 4, r.remaining()));
        list.properties.push_back(std::move(p));
    }
    return list;
}

PluginInfo describePlugin(const PropertyList& list, const std::string& what) {
    auto refuse = [&what](const std::string& why) -> PluginError {
        return PluginError(what + ": not a plug-in: " + why);
    };
    PluginInfo info;

    const PiplProperty* kind = find(list, kKindKey);
    if (!kind) throw refuse("property list has no 'kind' property");
    if (kind->data.size() != 4) throw refuse("'kind' property is not 4 bytes");
    // The data bytes are read little-endian, so the stored order is the reverse of the code's
    // text.
    info.kind = littleEndian32(kind->data);
    if (info.kind != kFilterPluginKind) {
        throw refuse("kind '" + fourCharText(info.kind) + "', expected 'SPEA'");
    }

    const PiplProperty* version = find(list, kInterfaceVersionKey);
    if (!version) throw refuse("property list has no 'ivrs' property");
    if (version->data.size() != 4) throw refuse("'ivrs' property is not 4 bytes");
    info.interfaceVersion = static_cast<std::int32_t>(littleEndian32(version->data));
    if (info.interfaceVersion != kInterfaceVersion) {
        throw refuse("interface version " + std::to_string(info.interfaceVersion) + ", expected 2");
    }

    const PiplProperty* entry = find(list, kEntryPointKey);
    if (!entry) throw refuse("property list has no 'wx86' entry point property");
    // The name ends at the first zero byte and anything after it is ignored. Data with no zero
    // byte is refused rather than read to its end.
    auto end = std::find(entry->data.begin(), entry->data.end(), std::uint8_t{0});
    if (end == entry->data.end()) throw refuse("entry point name is not terminated");
    info.entryName.assign(entry->data.begin(), end);
    // A zero first byte gives an empty name, which is refused before any library code is loaded.
    if (info.entryName.empty()) throw refuse("entry point name is empty");
    return info;
}

}  // namespace qv::host
