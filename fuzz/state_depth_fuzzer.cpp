// The state-file reader on documents nested to any depth: the input's first bytes give a
// depth (up to some 130,000 levels) and a place in a valid state file (a top-level member
// of its own, inside "filters", inside an entry's member), the rest the kinds of the
// containers and what stands between them. Nesting beyond the reader's limit must be
// refused with its one error, never overflow the stack; within it the file reads or is
// refused as any other. The bytes as they are go through the reader too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "state_file.h"

using qv::host::StateFile;
using qv::host::StateFileError;

namespace {

constexpr const char* kEntry =
    R"({"deliverable": "QV27_Angulon", "filter": "QV27_Angulon", "parameters": "01000000")";

// `depth` containers, one inside the other, of the kinds the bytes choose.
std::string nested(std::size_t depth, std::string_view kinds) {
    std::string open, close;
    open.reserve(depth * 6);
    close.reserve(depth);
    for (std::size_t i = 0; i < depth; ++i) {
        const unsigned char kind = kinds.empty() ? 0 : kinds[i % kinds.size()];
        switch (kind % 4) {
            case 0:
                open += '[';
                close += ']';
                break;
            case 1:
                open += "{\"a\":";
                close += '}';
                break;
            case 2:
                open += "[1,";
                close += ']';
                break;
            default:
                open += "{\"\":0,\"b\":";
                close += '}';
                break;
        }
    }
    std::string text = open + (kinds.size() % 2 ? "null" : "\"x\"");
    text.append(close.rbegin(), close.rend());
    return text;
}

void read(std::string_view text, bool mustBeRefusedForDepth) {
    try {
        const StateFile state = StateFile::parse(text, "state.json");
        if (mustBeRefusedForDepth) std::abort();
        for (const auto& entry : state.entries())
            if (entry.bytes.empty() || entry.bytes.size() % 4 != 0) std::abort();
    } catch (const StateFileError& e) {
        if (mustBeRefusedForDepth &&
            std::string_view(e.what()).find("nested deeper") == std::string_view::npos)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    read(bytes, false);
    if (size < 3) return 0;
    const std::size_t depth = (std::size_t{data[0]} << 9) | (std::size_t{data[1]} << 1);
    const std::string inner = nested(depth, bytes.substr(3));
    std::string text;
    std::size_t around = 0;  // the containers around the nested value
    switch (data[2] % 3) {
        case 0:
            text = R"({"format": "qvhost-state", "version": 1, "extra": )" + inner + "}";
            around = 1;
            break;
        case 1:
            text = R"({"format": "qvhost-state", "version": 1, "filters": [)" + inner + "]}";
            around = 2;
            break;
        default:
            text = R"({"format": "qvhost-state", "version": 1, "filters": [)" +
                   std::string(kEntry) + R"(, "kept": )" + inner + "}]}";
            around = 3;
            break;
    }
    read(text, around + depth > static_cast<std::size_t>(StateFile::kMaxDepth));
    return 0;
}
