/*
 * Builds the name patterns that mkstemps and mkdtemp fill in, and sweeps folders for entries whose
 * names parse back to those shapes. An entry is removed only when its name matches, it is a
 * regular file or folder of the effective user, and it has gone a day without modification; a
 * scratch folder also needs its process gone. Listing errors end a sweep and failed removals are
 * ignored.
 */
#include "system/leftovers.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <vector>

namespace qv::sys {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileMark = ".qvtmp-";
constexpr std::string_view kFolderPrefix = "qvhost-";
// A day in seconds, compared with the difference of two time_t values.
constexpr std::time_t kOld = 24 * 60 * 60;

fs::path temporaryDirectory() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : base;
}

// Whether `path` (not followed if a link) is ours and has not changed for a day.
bool oursAndOld(const fs::path& path, bool folder) {
    struct stat st {};
    // lstat does not follow links, so a link bearing one of our names is neither a regular file
    // nor a folder here and stays.
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
    if (st.st_uid != ::geteuid()) return false;
    return std::time(nullptr) - st.st_mtime > kOld;
}

// Exactly the six characters that a template's XXXXXX becomes, letters or digits.
bool randomPart(std::string_view text) {
    if (text.size() != 6) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// ".<name>.qvtmp-XXXXXX" with any extension after the six characters.
bool temporaryFileName(std::string_view leaf) {
    if (leaf.empty() || leaf.front() != '.') return false;
    // The last mark counts; at position 0 the name before it would be empty. Example:
    // ".out.svg.qvtmp-a1B2c3.svg" leaves "a1B2c3.svg", cut at the dot to "a1B2c3"; without an
    // extension find gives npos and the whole rest is checked.
    const auto mark = leaf.rfind(kFileMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    std::string_view rest = leaf.substr(mark + kFileMark.size());
    const auto dot = rest.find('.');
    return randomPart(rest.substr(0, dot));
}

// "qvhost-<kind>-<pid>-XXXXXX": the process id, or 0 when the name is not ours.
pid_t scratchFolderProcess(std::string_view leaf) {
    if (leaf.substr(0, kFolderPrefix.size()) != kFolderPrefix) return 0;
    std::string_view rest = leaf.substr(kFolderPrefix.size());
    const auto kindEnd = rest.find('-');
    if (kindEnd == std::string_view::npos || kindEnd == 0) return 0;
    rest.remove_prefix(kindEnd + 1);
    const auto pidEnd = rest.find('-');
    // At most ten digits, so the value fits a long. Example: "qvhost-page-4242-Ab12Cd" gives 4242.
    if (pidEnd == std::string_view::npos || pidEnd == 0 || pidEnd > 10) return 0;
    long pid = 0;
    for (char c : rest.substr(0, pidEnd)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    if (!randomPart(rest.substr(pidEnd + 1))) return 0;
    return static_cast<pid_t>(pid);
}

bool running(pid_t pid) {
    // Signal 0 only checks; EPERM means the process exists under another user, so it counts as
    // running.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

std::string temporaryFilePattern(const fs::path& dir, std::string_view name,
                                 std::string_view extension) {
    std::string leaf = ".";
    leaf.append(name).append(kFileMark).append("XXXXXX").append(extension);
    return ((dir.empty() ? fs::path(".") : dir) / leaf).string();
}

std::string scratchFolderPattern(std::string_view kind) {
    std::string leaf(kFolderPrefix);
    leaf.append(kind).append("-").append(std::to_string(::getpid())).append("-XXXXXX");
    return (temporaryDirectory() / leaf).string();
}

void removeOldTemporaryFiles(const fs::path& dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& path = it->path();
        if (temporaryFileName(path.filename().native()) && oursAndOld(path, false))
            ::unlink(path.c_str());
    }
}

void removeOldScratchFolders() {
    std::error_code ec;
    for (fs::directory_iterator it(temporaryDirectory(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& path = it->path();
        const pid_t pid = scratchFolderProcess(path.filename().native());
        // The name check runs first and needs no system call; pid 0 means the name is not ours.
        if (pid <= 0 || running(pid) || !oursAndOld(path, true)) continue;
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}

void removeOldLeftoversOnce(std::initializer_list<fs::path> folders) {
    static constexpr char kSwept[] = "QVHOST_LEFTOVERS_SWEPT";
    // The mark is set below with setenv, so processes started afterwards inherit it and skip the
    // sweep.
    if (std::getenv(kSwept)) return;
    removeOldScratchFolders();
    std::vector<fs::path> done;
    for (const fs::path& folder : folders) {
        // Equal paths are swept once.
        if (folder.empty() || std::find(done.begin(), done.end(), folder) != done.end()) continue;
        removeOldTemporaryFiles(folder);
        done.push_back(folder);
    }
    ::setenv(kSwept, "1", 1);
}

}  // namespace qv::sys
