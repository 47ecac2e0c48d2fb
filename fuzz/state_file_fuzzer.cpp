// The state-file reader on any text: a state, or a StateFileError; what it reads is
// written and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "state_file.h"

using qv::host::StateFile;
using qv::host::StateFileError;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const StateFile state = StateFile::parse(text, "state.json");
        for (const auto& entry : state.entries()) {
            const auto bytes = StateFile::fromHex(StateFile::toHex(entry.bytes));
            if (!bytes || *bytes != entry.bytes) std::abort();
        }
    } catch (const StateFileError&) {
    }
    return 0;
}
