#include "system/file_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace qv::sys {

unsigned newFileMode() {
    // The kernel reports the umask without changing it; umask() itself can only be read by
    // setting it, which would race with other threads making files.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) return 0666u & ~std::stoul(line.substr(6), nullptr, 8);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

void takeModeOf(int fd, const std::filesystem::path& place) {
    struct stat info {};
    if (::stat(place.c_str(), &info) != 0) {
        (void)::fchmod(fd, static_cast<mode_t>(newFileMode()));
        return;
    }
    // Owner and group first: a change of owner clears the set-id bits the mode then sets.
    (void)::fchown(fd, info.st_uid, info.st_gid);
    (void)::fchmod(fd, info.st_mode & 07777);
}

void takeModeOf(const std::filesystem::path& file, const std::filesystem::path& place) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    takeModeOf(fd, place);
    ::close(fd);
}

}  // namespace qv::sys
