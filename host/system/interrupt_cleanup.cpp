#include "system/interrupt_cleanup.h"

#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace qv::sys {

namespace {

// The signals whose default action ends the program and that can come from outside while it
// writes: Ctrl-C, kill, a closed terminal, Ctrl-\, and a reader of its output that went
// away (qvhost ... --progress 2>&1 | head -1).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void addEndingSignals(sigset_t* set) {
    for (int signal : kEndingSignals) sigaddset(set, signal);
}

// A slot is free, being filled, or holds a file to remove; the handler reads only slots
// that hold a file, and does nothing that is unsafe in a signal handler.
enum : int { kFree = 0, kFilling = 1, kHeld = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[4096];
};

constexpr std::size_t kSlots = 64;
// Zero in the program image (no code runs to set it up): a start that touched each slot
// would fault in a page per slot, a quarter megabyte, in every run.
constinit std::array<Slot, kSlots> gSlots{};
constinit std::atomic<bool> gInstalled{false};
// The thread that installed the handlers: the one that makes and moves the files.
pthread_t gOwner;

extern "C" void onInterrupt(int signal) {
    // A signal may land on any thread that does not hold it back, such as a library's
    // worker. The clean-up runs on the owner instead, so that the owner is stopped while
    // files are removed (never renaming one back into being) and an InterruptsHeld of
    // the owner is honoured: the signal waits there until the held section ends.
    if (!pthread_equal(pthread_self(), gOwner)) {
        ::pthread_kill(gOwner, signal);
        return;
    }
    for (Slot& slot : gSlots)
        if (slot.state.load() == kHeld) ::unlink(slot.path);
    // End as the signal would have: its default action, raised again.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

}  // namespace

void removeTemporariesOnInterrupt() {
    if (gInstalled.exchange(true)) return;
    gOwner = pthread_self();
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    addEndingSignals(&action.sa_mask);
    // A write beyond the file-size limit (ulimit -f) fails with EFBIG instead of ending the
    // program: the failed write is reported and its temporary file removed like any other.
    ::signal(SIGXFSZ, SIG_IGN);
    for (int signal : kEndingSignals) {
        struct sigaction old {};
        // A signal the caller's parent ignores stays ignored (nohup, background jobs).
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

TemporaryRegistration::TemporaryRegistration(const std::filesystem::path& file) {
    const std::string& text = file.native();
    if (text.size() >= sizeof(Slot::path)) return;
    for (std::size_t i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!gSlots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(gSlots[i].path, text.c_str(), text.size() + 1);
        gSlots[i].state.store(kHeld);
        slot_ = static_cast<int>(i);
        return;
    }
}

TemporaryRegistration& TemporaryRegistration::operator=(TemporaryRegistration&& other) noexcept {
    if (this != &other) {
        release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void TemporaryRegistration::release() {
    if (slot_ < 0) return;
    gSlots[static_cast<std::size_t>(slot_)].state.store(kFree);
    slot_ = -1;
}

int createRegisteredTemporary(std::string& pattern, int suffixLength,
                              TemporaryRegistration& registration) {
    const InterruptsHeld held;
    const int fd = ::mkstemps(pattern.data(), suffixLength);
    if (fd >= 0) registration = TemporaryRegistration(std::filesystem::path(pattern));
    return fd;
}

InterruptsHeld::InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    addEndingSignals(&held);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace qv::sys
