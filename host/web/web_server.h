// The page's HTTP server: listens on 127.0.0.1 only, lets through what checkRequest allows,
// serves the page's files and passes every other request to the host's thread through the
// request queue, waiting for its answer. It never calls a plug-in itself.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "access.h"
#include "http_listener.h"
#include "request_queue.h"

namespace qv::web {

class PageServer {
  public:
    // Binds 127.0.0.1:`port` (0: a free port); throws std::runtime_error when it cannot.
    PageServer(RequestQueue& queue, int port, std::string token = newToken());
    ~PageServer();  // stops
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    const Access& access() const { return access_; }
    std::string address() const { return pageAddress(access_); }

    // Serves on threads of its own until stop().
    void start();
    void stop();

  private:
    HttpResponse answer(const HttpRequest& request);

    RequestQueue& queue_;
    Access access_;
    std::unique_ptr<HttpListener> listener_;
    std::thread thread_;
};

}  // namespace qv::web
