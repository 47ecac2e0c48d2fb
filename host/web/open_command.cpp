#include "open_command.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "request_queue.h"
#include "web_host.h"
#include "web_server.h"

namespace qv::web {

namespace {

// The signals that end the host (SIGINT, SIGTERM, a closed terminal's SIGHUP, SIGQUIT) go
// to one waiting thread instead of interrupting whichever thread they meet; that thread
// closes the queue, which ends the host's loop (and closes an open filter dialog with
// Cancel), so the host ends as it does when asked to and removes its page folder.
class StopSignals {
  public:
    explicit StopSignals(RequestQueue& queue) {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        sigaddset(&set_, SIGHUP);
        sigaddset(&set_, SIGQUIT);
        pthread_sigmask(SIG_BLOCK, &set_, &previous_);
        waiter_ = std::thread([this, &queue] {
            int signal = 0;
            sigwait(&set_, &signal);
            queue.close();
        });
    }
    ~StopSignals() {
        pthread_kill(waiter_.native_handle(), SIGTERM);
        waiter_.join();
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    sigset_t set_{}, previous_{};
    std::thread waiter_;
};

}  // namespace

int openInBrowser(const OpenOptions& options,
                  const std::function<void(const std::string& address)>& ready) {
    RequestQueue queue;
    // Signals are blocked before any other thread starts, so that all of them inherit it.
    StopSignals signals(queue);
    WebHost host({options.plugins, options.file, options.seed}, queue);
    PageServer server(queue, options.port);
    server.start();
    if (ready) ready(server.address());
    host.run();
    server.stop();
    return 0;
}

}  // namespace qv::web
