#include "output_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "system/file_modes.h"
#include "system/leftovers.h"

namespace qv::host {

namespace fs = std::filesystem;

namespace {

fs::path folderOf(const fs::path& file) {
    const fs::path dir = file.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// A temporary file and its registration for removal on interruption.
struct Temporary {
    fs::path path;
    sys::TemporaryRegistration registration;
};

// Creates an empty temporary file beside `near` (the extension kept, for readers that go by
// it), registered for removal on interruption from the moment it exists. Throws OutputError
// naming `near` when the folder takes no file.
Temporary makeTemporary(const fs::path& near, std::string_view extension) {
    const fs::path dir = folderOf(near);
    std::string name = sys::temporaryFilePattern(dir, near.stem().string(), extension);
    Temporary made;
    const int fd =
        sys::createRegisteredTemporary(name, static_cast<int>(extension.size()), made.registration);
    if (fd < 0)
        throw OutputError(near.string() + ": cannot create a file in " + dir.string() + ": " +
                          std::strerror(errno));
    ::close(fd);
    made.path = name;
    return made;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool occupied(const fs::path& file) {
    std::error_code ec;
    return fs::symlink_status(file, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Only a new name or a regular file the user may write takes an output: a device, a pipe
// or a link would be replaced by a new file instead of written, and a read-only file
// would lose its protection.
void checkOutputTarget(const fs::path& target) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    const auto refuse = [&](const std::string& why) {
        return OutputError(target.string() + ": cannot write: " + why);
    };
    switch (status.type()) {
        case fs::file_type::not_found:
            return;
        case fs::file_type::regular:
            if (::access(target.c_str(), W_OK) != 0) throw refuse(std::strerror(errno));
            return;
        case fs::file_type::directory:
            throw refuse(std::strerror(EISDIR));
        case fs::file_type::symlink:
            throw refuse("it is a symbolic link (give the path of the file it names)");
        default:
            if (ec) throw refuse(ec.message());
            throw refuse("it is not a regular file");
    }
}

OutputFiles::~OutputFiles() {
    std::error_code ec;
    for (const Staged& s : staged_)
        if (!s.temporary.empty()) fs::remove(s.temporary, ec);
    for (const fs::path& file : scratch_) fs::remove(file, ec);
}

void OutputFiles::add(const fs::path& target, const std::function<void(const fs::path&)>& write) {
    checkOutputTarget(target);
    Temporary temporary = makeTemporary(target, target.extension().string());
    staged_.push_back({target, temporary.path, std::move(temporary.registration)});
    try {
        write(staged_.back().temporary);
    } catch (const std::exception& e) {
        std::string message = e.what();
        for (const Staged& s : staged_)
            replaceAll(message, s.temporary.string(), s.target.string());
        throw OutputError(message);
    }
}

const fs::path& OutputFiles::staged(const fs::path& target) const {
    for (const Staged& s : staged_)
        if (s.target == target) return s.temporary;
    throw std::logic_error("no file is written for " + target.string());
}

fs::path OutputFiles::scratch(const fs::path& near, std::string_view extension) {
    Temporary temporary = makeTemporary(near, extension);
    scratch_.push_back(temporary.path);
    scratchRegistrations_.push_back(std::move(temporary.registration));
    return scratch_.back();
}

void OutputFiles::commit() {
    // An interruption waits until every place is done or put back.
    const sys::InterruptsHeld held;
    // What each place held before, kept until every file is in place.
    std::vector<fs::path> kept(staged_.size());
    std::size_t done = 0;
    std::error_code ec;
    const auto putBack = [&] {
        std::error_code ignored;
        for (std::size_t i = done; i-- > 0;) {
            if (!kept[i].empty())
                fs::rename(kept[i], staged_[i].target, ignored);
            else
                fs::remove(staged_[i].target, ignored);
        }
    };
    for (; done < staged_.size(); ++done) {
        Staged& s = staged_[done];
        fs::path keptFile;
        try {
            // The file that replaces the target keeps its permissions (and owner); a new one
            // gets what the umask gives.
            sys::takeModeOf(s.temporary, s.target);
            if (occupied(s.target)) {
                keptFile = makeTemporary(s.target, ".old").path;
                fs::rename(s.target, keptFile);
                kept[done] = keptFile;
            }
            fs::rename(s.temporary, s.target);
        } catch (const std::exception& e) {
            // This place first: the file it held goes back.
            if (!kept[done].empty())
                fs::rename(kept[done], s.target, ec);
            else if (!keptFile.empty())
                fs::remove(keptFile, ec);
            putBack();
            const auto* failure = dynamic_cast<const fs::filesystem_error*>(&e);
            throw OutputError(s.target.string() + ": cannot write: " +
                              (failure ? failure->code().message() : std::string(e.what())));
        }
        s.temporary.clear();
        s.registration.release();
    }
    for (const fs::path& file : kept)
        if (!file.empty()) fs::remove(file, ec);
}

}  // namespace qv::host
