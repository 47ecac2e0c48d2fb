// The one way the host reads a whole input file of a run (a palette, a state file): only a
// regular file, and only up to a bound. A device would be read without end (/dev/zero), a
// pipe without a writer would block the run, and a folder is no file at all; each is
// refused with a line that names the file and what it is instead.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qv::sys {

class InputFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Palettes and state files are small; this is far more than any real one holds.
inline constexpr std::size_t kSmallInputMaxBytes = std::size_t{16} << 20;

// The content of `path`. Throws InputFileError "<path>: cannot read: <why>" when it is not a
// regular file (a folder, a FIFO, a device, a socket), is larger than `maxBytes`, or cannot
// be opened or read. A FIFO is never opened for reading in a way that waits for a writer.
std::string readInputFile(const std::filesystem::path& path,
                          std::size_t maxBytes = kSmallInputMaxBytes);

// What kind of file `mode` (st_mode) is, for such messages: "a folder", "a FIFO", ...
std::string fileKindOf(unsigned mode);

}  // namespace qv::sys
