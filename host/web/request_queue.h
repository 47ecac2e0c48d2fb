// Requests from the page for the host's one thread, and their answers.
//
// The web server's threads put each request on the queue and wait for its answer; the
// host's thread takes them off one at a time: plug-ins only ever run there. Closing the
// queue (the server stops) answers what is left and ends the waits.
#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qv::web {

// Answers are never compressed: on loopback compression only costs time (the server
// compresses exactly "application/json" and "image/svg+xml", not these with a charset).
inline constexpr const char* kJsonType = "application/json; charset=utf-8";
inline constexpr const char* kSvgType = "image/svg+xml; charset=utf-8";

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = kJsonType;
    std::string fileName;  // set: the body is a download under this name

    static Reply json(const nlohmann::json& value, int status = 200) {
        return Reply{status, value.dump(), kJsonType, {}};
    }
    static Reply error(int status, const std::string& message) {
        return json(nlohmann::json{{"error", message}}, status);
    }
};

class Request {
  public:
    Request(std::string kind, nlohmann::json body, std::string text = {})
        : kind(std::move(kind)), body(std::move(body)), text(std::move(text)) {}
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    const std::string kind;     // "select", "filter", "event", "undo"...
    const nlohmann::json body;  // the request's JSON
    const std::string text;     // a raw body (an SVG file the user opens)

    // The first answer counts; later ones are dropped.
    void answer(Reply reply) {
        std::lock_guard lock(mutex_);
        if (answered_) return;
        answered_ = true;
        promise_.set_value(std::move(reply));
    }
    bool answered() const {
        std::lock_guard lock(mutex_);
        return answered_;
    }
    Reply wait() { return future_.get(); }

  private:
    mutable std::mutex mutex_;
    bool answered_ = false;
    std::promise<Reply> promise_;
    std::future<Reply> future_ = promise_.get_future();
};

class RequestQueue {
  public:
    // False when the queue is closed; the request is then answered at once.
    bool push(std::shared_ptr<Request> request) {
        {
            std::lock_guard lock(mutex_);
            if (!closed_) {
                requests_.push_back(std::move(request));
                ready_.notify_one();
                return true;
            }
        }
        request->answer(Reply::error(503, "the host is shutting down"));
        return false;
    }

    // The next request; waits for one. Null once the queue is closed.
    std::shared_ptr<Request> pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return closed_ || !requests_.empty(); });
        if (closed_) return nullptr;
        auto request = std::move(requests_.front());
        requests_.pop_front();
        return request;
    }

    // Refuses new requests and answers the waiting ones; pop() returns null from now on.
    void close() {
        std::deque<std::shared_ptr<Request>> left;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            left.swap(requests_);
            ready_.notify_all();
        }
        for (auto& r : left) r->answer(Reply::error(503, "the host is shutting down"));
    }

    bool closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<Request>> requests_;
    bool closed_ = false;
};

}  // namespace qv::web
