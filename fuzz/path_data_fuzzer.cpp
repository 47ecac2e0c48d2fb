// The readers of path data, transforms and number lists on any text; path data they accept
// is written and read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "svg/geometry.h"

using namespace qv::svg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::vector<Subpath> subpaths;
    if (parsePathData(text, subpaths, &error)) {
        for (int decimals : {0, 3, 17}) {
            const std::string written = writePathData(subpaths, decimals);
            std::vector<Subpath> again;
            (void)parsePathData(written, again, &error);
        }
    }
    (void)parseTransform(text, &error);
    std::vector<double> numbers;
    (void)parseNumberList(text, numbers);
    (void)parseNumber(text);
    return 0;
}
