// The names of the host's temporary files and folders, and the removal of those an earlier
// run could not remove itself (it was killed, or the machine stopped).
//
// A temporary file beside an output is named ".<name>.qvtmp-XXXXXX<extension>"; a scratch
// folder in the temporary directory "qvhost-<kind>-<process id>-<random>". Only names of
// these shapes, owned by this user and untouched for a day, are ever removed; a folder whose
// process still runs is kept whatever its age.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qv::sys {

// The mkstemps pattern of a temporary file in `dir` for a file named `name`, the
// `extension` kept at the end (for readers that go by it; may be empty).
std::string temporaryFilePattern(const std::filesystem::path& dir, std::string_view name,
                                 std::string_view extension = {});

// The mkdtemp pattern of a scratch folder of `kind` ("page", "batch") in the temporary
// directory (or /tmp when there is none).
std::string scratchFolderPattern(std::string_view kind);

// Removes our temporary files in `dir` (the current folder when empty) older than a day. Never
// fails: what cannot be removed stays.
void removeOldTemporaryFiles(const std::filesystem::path& dir);

// Removes our scratch folders in the temporary directory older than a day whose process has
// ended. Never fails.
void removeOldScratchFolders();

// Both of the above, for the folders given (empty ones skipped), once for a process and the
// processes it starts: a batch's workers inherit the mark from the environment and do not list the
// folders again.
void removeOldLeftoversOnce(std::initializer_list<std::filesystem::path> folders);

}  // namespace qv::sys
