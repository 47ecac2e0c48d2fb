// The permissions of a file written through a temporary one. A temporary file is made
// readable by its owner alone (mkstemp); before it takes its place it gets the permissions
// the place had, so that replacing a file never widens (or narrows) who may read it, and a
// new file gets what the user's umask gives, as any other program's new file does.
#pragma once

#include <filesystem>

namespace qv::sys {

// The permissions a new file gets: 0666 without the bits of the process's umask.
unsigned newFileMode();

// Gives the open file `fd` the permissions of `place` (and its owner and group, where the
// system allows it), or newFileMode() when `place` does not exist. A symbolic link at
// `place` is followed. Best effort: a file whose mode cannot be changed keeps its own.
void takeModeOf(int fd, const std::filesystem::path& place);
// The same for the file at `file`.
void takeModeOf(const std::filesystem::path& file, const std::filesystem::path& place);

}  // namespace qv::sys
