// The page's HTTP server: listens on 127.0.0.1 only, lets through what checkRequest allows,
// serves the page's files and passes every other request to the host's thread through the
// request queue, waiting for its answer. It never calls a plug-in itself.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "access.h"
#include "http_listener.h"
#include "request_queue.h"

namespace qv::web {

// The largest body a request may carry: a drawing the user opens from the browser, and
// every other request (a JSON object; the largest a selection of many art).
inline constexpr std::size_t kOpenBodyLimit = std::size_t{256} << 20;
inline constexpr std::size_t kRequestBodyLimit = std::size_t{1} << 20;

// What the server decides on a request's headers alone, before any of its body is read:
// the method, the token, Host and Origin (checkRequest), and the largest body it may bring.
HttpAdmission admitRequest(const Access& access, const HttpRequest& request);

// What an allowed request to the host hands over: the JSON of its body (POST) or of its
// query's parameters (GET), or for "open" the drawing's text; else the refusal to answer.
struct ApiRequest {
    nlohmann::json body = nlohmann::json::object();
    std::string text;
};
std::variant<ApiRequest, HttpResponse> decodeRequest(const Target& target,
                                                     const HttpRequest& request);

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
    HttpAdmission admit(const HttpRequest& request) const;
    HttpResponse answer(const HttpRequest& request);

    RequestQueue& queue_;
    Access access_;
    std::unique_ptr<HttpListener> listener_;
    std::thread thread_;
};

}  // namespace qv::web
