// The page's HTTP transport, kept apart from the rest of qvhost.
//
// The HTTP library (cpp-httplib, built with OpenSSL) costs every start of a program that
// links it some ten milliseconds of loading and relocation, and only `qvhost open` serves
// anything. So the library lives in a module of its own, qvhost-http.so beside the qvhost
// program, loaded the first time a listener is asked for. The module only moves requests
// and answers; what is allowed and what is answered is decided by the caller's handler.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::web {

// One request, with the headers the page's server looks at.
struct HttpRequest {
    std::string method;                 // "GET", "POST", "PUT"...
    std::string path;                   // without the query
    std::string host;                   // the Host header ("" when absent)
    std::optional<std::string> origin;  // the Origin header, when present
    std::string fileName;               // the X-File-Name header ("" when absent)
    std::vector<std::pair<std::string, std::string>> params;  // the query's, in order
    std::string body;  // empty until the request was admitted
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
};

// Called on the listener's threads, several at once. What it throws is answered with
// status 500 by the library.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// What becomes of a request once its headers are in, decided before any of its body is
// read: refused at once (the body is never read and the connection is closed), or let
// through with a body of at most `bodyLimit` bytes; a longer one is answered `tooLarge`,
// without reading past the limit.
struct HttpAdmission {
    std::optional<HttpResponse> refusal;
    std::size_t bodyLimit = 0;
    HttpResponse tooLarge;
};
using HttpAdmit = std::function<HttpAdmission(const HttpRequest&)>;

// The caller's side of a listener: `admit` sees each request's headers (its body empty),
// `answer` the admitted request with its body.
struct HttpHandlers {
    HttpAdmit admit;
    HttpHandler answer;
};

// A bound socket on 127.0.0.1 and the threads that serve it.
class HttpListener {
  public:
    virtual ~HttpListener() = default;
    virtual int port() const = 0;
    // Serves on the calling thread until stop(); call once.
    virtual void serve() = 0;
    // Ends serve(); any thread, any number of times.
    virtual void stop() = 0;
};

// Binds 127.0.0.1:`port` (0: a free port) and answers every request `handlers.admit` lets
// through with `handlers.answer`. Each connection is served on a thread of its own (up to
// kHttpMaxConnections at once), so that clients that send slowly or not at all hold up no
// other. Throws std::runtime_error naming the problem when the module cannot be loaded or the
// port cannot be had.
std::unique_ptr<HttpListener> listenOnLoopback(int port, HttpHandlers handlers);
inline constexpr int kHttpMaxConnections = 64;

// The module's entry point, version 2, found by name with dlsym. It binds as listenOnLoopback
// does; on success it returns a listener the caller owns and frees with `delete`, on failure
// null with the reason written into `error` (at most `errorSize` bytes, NUL included). Called
// on the host's thread.
using HttpListenProc = HttpListener* (*)(int port, const HttpHandlers* handlers, char* error,
                                         unsigned long errorSize);
inline constexpr const char* kHttpModuleName = "qvhost-http.so";
inline constexpr const char* kHttpListenEntry = "qv_http_listen_v2";

}  // namespace qv::web
