// The resource reader on any bytes (the compiled resources a plug-in carries), and the
// property list reader on each property list it finds and on the bytes themselves.
#include <cstddef>
#include <cstdint>
#include <span>

#include "plugin_error.h"
#include "property_list.h"
#include "resource_file.h"

using namespace qv::host;

namespace {

void readPropertyList(std::span<const std::uint8_t> bytes) {
    try {
        const PropertyList list = parsePropertyList(bytes, "property list");
        (void)describePlugin(list, "plug-in");
    } catch (const PluginError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const PluginResources resources = parseResources(bytes, "resources");
        for (const auto& [id, pipl] : resources.pipl) readPropertyList(pipl);
        for (const auto& [id, text] : resources.strings) (void)resources.listEntry(id, 0);
    } catch (const PluginError&) {
    }
    readPropertyList(bytes);
    return 0;
}
