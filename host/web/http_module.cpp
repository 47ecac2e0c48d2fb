// qvhost-http.so: the page's HTTP transport on cpp-httplib. See http_listener.h.
#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "http_listener.h"

namespace qv::web {
namespace {

// Serves each connection on a thread of its own, so that a client that sends slowly (or
// not at all) holds up no other connection. Threads are made as connections come and kept
// for the next, up to `limit`; past that a connection waits for a free thread.
class ConnectionThreads final : public httplib::TaskQueue {
  public:
    explicit ConnectionThreads(std::size_t limit) : limit_(limit) {}
    ~ConnectionThreads() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (jobs_.size() > idle_ && threads_.size() < limit_)
            threads_.emplace_back([this] { work(); });
        else
            ready_.notify_one();
    }

    // Serves what was accepted, then ends the threads.
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }

  private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

// The admission of the request the calling thread reads: the pre-routing handler decides
// it from the headers, the body's handler, next on the same thread, reads by it.
thread_local HttpAdmission admitted;

void put(const HttpResponse& reply, httplib::Response& response) {
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    response.set_content(reply.body, reply.contentType);
}

// An answer after which the connection is closed (as every connection is after its one
// request): the rest of the request's body, unread, is never taken for a request.
void putAndClose(const HttpResponse& reply, httplib::Response& response) {
    put(reply, response);
    response.set_header("Connection", "close");
}

HttpResponse plain(int status, std::string text) {
    HttpResponse response;
    response.status = status;
    response.headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
    response.body = std::move(text) + "\n";
    return response;
}

class HttplibListener final : public HttpListener {
  public:
    HttplibListener(int port, HttpHandlers handlers) : handlers_(std::move(handlers)) {
        server_.new_task_queue = [] { return new ConnectionThreads(kHttpMaxConnections); };
        // The library's default lets another program bind the same port beside us
        // (SO_REUSEPORT) and take some of the page's connections; a port in use must be an
        // error.
        server_.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        // One request a connection: a request answered without its body read (refused, or
        // past its limit) must end its connection, or the body's bytes would be read as the
        // next request, and the library closes a connection only where it decides to. On
        // loopback a new connection costs next to nothing.
        server_.set_keep_alive_max_count(1);
        // Who may send what is decided on the headers alone, before any body is read.
        server_.set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response& response) {
                admitted = handlers_.admit(convert(request));
                if (!admitted.refusal) return httplib::Server::HandlerResponse::Unhandled;
                putAndClose(*admitted.refusal, response);
                return httplib::Server::HandlerResponse::Handled;
            });
        server_.set_expect_100_continue_handler(
            [this](const httplib::Request& request, httplib::Response& response) {
                const HttpAdmission admission = handlers_.admit(convert(request));
                if (!admission.refusal) return 100;
                putAndClose(*admission.refusal, response);
                return admission.refusal->status;
            });
        const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            put(handlers_.answer(convert(request)), response);
        };
        const auto receive = [this](const httplib::Request& request, httplib::Response& response,
                                    const httplib::ContentReader& reader) {
            receiveAndAnswer(request, response, reader);
        };
        server_.Get(".*", answer);
        server_.Options(".*", answer);
        server_.Post(".*", receive);
        server_.Put(".*", receive);
        server_.Delete(".*", receive);
        server_.Patch(".*", receive);
        if (port == 0) {
            port_ = server_.bind_to_any_port("127.0.0.1");
            if (port_ <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
        } else {
            if (!server_.bind_to_port("127.0.0.1", port))
                throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) +
                                         " (is the port in use?)");
            port_ = port;
        }
    }

    int port() const override { return port_; }
    void serve() override {
        {
            const std::lock_guard<std::mutex> lock(state_);
            if (stopping_) return;
            serving_ = true;
        }
        server_.listen_after_bind();
        served_ = true;
    }
    // The library's stop does nothing until its loop has started: a stop that comes between
    // serve()'s start and the loop's (a host asked to end at once) waits for the loop, so
    // that serve() always returns.
    void stop() override {
        {
            const std::lock_guard<std::mutex> lock(state_);
            stopping_ = true;
            if (!serving_) return;
        }
        while (!served_ && !server_.is_running()) std::this_thread::yield();
        server_.stop();
    }

  private:
    std::mutex state_;
    bool stopping_ = false, serving_ = false;  // under state_
    std::atomic<bool> served_{false};          // serve()'s loop has returned
    // Reads the body of an admitted request, no further than its limit, and answers it.
    void receiveAndAnswer(const httplib::Request& request, httplib::Response& response,
                          const httplib::ContentReader& reader) {
        const HttpAdmission admission = admitted;
        const std::size_t limit = admission.bodyLimit;
        const auto tooLarge = [&] { putAndClose(admission.tooLarge, response); };
        if (request.is_multipart_form_data())
            return putAndClose(plain(415, "multipart bodies are not taken"), response);
        if (request.has_header("Content-Length")) {
            const std::string length = request.get_header_value("Content-Length");
            std::uint64_t announced = 0;
            const auto [end, ec] =
                std::from_chars(length.data(), length.data() + length.size(), announced);
            if (ec != std::errc() || end != length.data() + length.size())
                return putAndClose(plain(400, "the Content-Length is not a number"), response);
            if (announced > limit) return tooLarge();
        }
        HttpRequest in = convert(request);
        bool over = false;
        const bool read = reader([&](const char* data, std::size_t size) {
            if (size > limit - in.body.size()) {
                over = true;
                return false;
            }
            in.body.append(data, size);
            return true;
        });
        if (over) return tooLarge();
        if (!read) return putAndClose(plain(400, "the request's body could not be read"), response);
        put(handlers_.answer(in), response);
    }

    // The request's line and headers; its body is read separately.
    static HttpRequest convert(const httplib::Request& request) {
        HttpRequest out;
        out.method = request.method;
        out.path = request.path;
        out.host = request.get_header_value("Host");
        if (request.has_header("Origin")) out.origin = request.get_header_value("Origin");
        out.fileName = request.get_header_value("X-File-Name");
        out.params.assign(request.params.begin(), request.params.end());
        return out;
    }

    HttpHandlers handlers_;
    httplib::Server server_;
    int port_ = 0;
};

}  // namespace
}  // namespace qv::web

extern "C" __attribute__((visibility("default"))) qv::web::HttpListener* qv_http_listen_v2(
    int port, const qv::web::HttpHandlers* handlers, char* error, unsigned long errorSize) {
    try {
        return new qv::web::HttplibListener(port, *handlers);
    } catch (const std::exception& e) {
        if (errorSize > 0) {
            std::strncpy(error, e.what(), errorSize - 1);
            error[errorSize - 1] = '\0';
        }
        return nullptr;
    }
}
