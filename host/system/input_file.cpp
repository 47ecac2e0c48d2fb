/*
 * Reads a whole file into a string after checking, on the open descriptor, that it is a regular
 * file within a byte bound; fileKindOf names what it is otherwise.
 */
#include "system/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qv::sys {

std::string fileKindOf(unsigned mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

std::string readInputFile(const std::filesystem::path& path, std::size_t maxBytes) {
    const auto refuse = [&](const std::string& why) {
        return InputFileError(path.string() + ": cannot read: " + why);
    };
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw refuse(std::strerror(errno));
    // Closes the descriptor on every exit, throws included.
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw refuse(std::strerror(errno));
    // fstat on the descriptor checks the file actually opened, not what the path names later.
    if (!S_ISREG(info.st_mode)) throw refuse("it is " + fileKindOf(info.st_mode));
    const auto limitText = [&] { return std::to_string(maxBytes >> 20) + " MB"; };
    if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        throw refuse("it is larger than " + limitText());
    std::string text;
    // The spare byte lets an unchanged file end with a read of 0 and no resize. A file reporting 0
    // bytes starts at 1 and doubles.
    text.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) {
            // The file grew while it was read: read on up to the bound.
            if (text.size() > maxBytes) throw refuse("it is larger than " + limitText());
            // The cap of maxBytes + 1 means filling it proves the bound exceeded: with a 16 MiB
            // bound, a file grown from 10 MiB fills 16 MiB + 1 bytes and is refused.
            text.resize(std::min(text.size() * 2, maxBytes + 1));
        }
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw refuse(std::strerror(errno));
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    // Catches a final read that reached the spare byte before end of file.
    if (used > maxBytes) throw refuse("it is larger than " + limitText());
    text.resize(used);
    return text;
}

}  // namespace qv::sys
