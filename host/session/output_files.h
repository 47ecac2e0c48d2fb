// Files that are written as one: each is first written beside its place under a temporary
// name, and only when every one is ready do they take their places. A failure before then
// leaves every place as it was; a move that fails puts back what was already replaced.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "system/interrupt_cleanup.h"

namespace qv::host {

// A file that could not be written; the message names the file and why.
class OutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Whether `a` and `b` are one file: the same device and inode when both exist (whatever
// names or links lead there), else the same path once made absolute.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Throws OutputError naming `target` when it cannot take an output: anything but a new
// name or a regular file the user may write (see OutputFiles::add).
void checkOutputTarget(const std::filesystem::path& target);

class OutputFiles {
  public:
    OutputFiles() = default;
    ~OutputFiles();  // removes every temporary and scratch file left
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Writes the file that is to take `target`'s place: `write` gets the path of a new,
    // empty temporary file in the target's folder and writes it (it may replace that file).
    // A target is a new name or a regular file the user may write: throws OutputError
    // naming `target` when it is a folder, a symbolic link, a device or another special
    // file, or a file without write permission, when its folder cannot take a file, or
    // when `write` throws (its message then names the targets in place of their temporary
    // files). Temporary files are removed if the program is interrupted.
    void add(const std::filesystem::path& target,
             const std::function<void(const std::filesystem::path&)>& write);
    // The temporary file written for `target` (added before), to read it back.
    const std::filesystem::path& staged(const std::filesystem::path& target) const;
    // A file beside `near` whose name ends in `extension` that never takes a place: it is
    // removed with the temporaries.
    std::filesystem::path scratch(const std::filesystem::path& near, std::string_view extension);

    // Moves every added file into its place, in the order added; a file that was there is
    // replaced. Throws OutputError naming the target when a move fails, after putting back
    // every place already replaced.
    void commit();

  private:
    struct Staged {
        std::filesystem::path target, temporary;
        sys::TemporaryRegistration registration;  // removed if the program is interrupted
    };
    std::vector<Staged> staged_;
    std::vector<std::filesystem::path> scratch_;
    std::vector<sys::TemporaryRegistration> scratchRegistrations_;
};

}  // namespace qv::host
