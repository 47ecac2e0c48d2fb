// Temporary files that an interrupted run removes before it ends.
//
// A program that writes its outputs through temporary files installs the handlers once
// (removeTemporariesOnInterrupt); each temporary file is registered while it exists
// (TemporaryRegistration). When a signal that ends the program arrives (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE), the handler removes every registered file and ends the program
// as the signal would have; it does so on the thread that installed the handlers, whichever
// thread the signal reached. Files already in their
// places are never touched; InterruptsHeld keeps the signals back while files move into
// their places, so that an interruption finds each place either as it was or done.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>

namespace qv::sys {

// Installs the handlers of those signals (once; later calls do nothing), and has a write
// beyond the file-size limit fail (EFBIG) instead of ending the program (SIGXFSZ ignored).
// Call it on the thread that writes the files, before any other thread starts.
void removeTemporariesOnInterrupt();

// Registers `file` for removal on interruption for as long as it lives. Registration is
// best effort: past a fixed number of files at once a file is not registered.
class TemporaryRegistration {
  public:
    TemporaryRegistration() = default;
    explicit TemporaryRegistration(const std::filesystem::path& file);
    ~TemporaryRegistration() { release(); }
    TemporaryRegistration(TemporaryRegistration&& other) noexcept : slot_(other.slot_) {
        other.slot_ = -1;
    }
    TemporaryRegistration& operator=(TemporaryRegistration&& other) noexcept;
    TemporaryRegistration(const TemporaryRegistration&) = delete;
    TemporaryRegistration& operator=(const TemporaryRegistration&) = delete;

    // Forgets the file (it has taken its place, or was removed).
    void release();

  private:
    int slot_ = -1;
};

// Creates a new file named after `pattern` as mkstemps does (six X before the last
// `suffixLength` characters; the name made is written back into `pattern`) and registers it
// in `registration`, interrupts held in between, so that an interruption never finds the
// file made but not registered. Returns the open descriptor, or -1 with errno set.
int createRegisteredTemporary(std::string& pattern, int suffixLength,
                              TemporaryRegistration& registration);

// Holds those signals back on this thread while it lives; one that arrived meanwhile
// is delivered when it ends.
class InterruptsHeld {
  public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

  private:
    sigset_t previous_;
};

}  // namespace qv::sys
