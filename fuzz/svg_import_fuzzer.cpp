// The SVG importer on any bytes, and the exporter on what it accepts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "svg/svg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto document = qv::svg::importSvgText(text, "input.svg");
    if (!document) return 0;
    auto written = qv::svg::exportSvgText(*document);
    if (written) (void)qv::svg::importSvgText(*written, "written.svg");
    return 0;
}
