// qvhost-http.so: the page's HTTP transport on cpp-httplib. See http_listener.h.
#include <httplib.h>
#include <sys/socket.h>

#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "http_listener.h"

namespace qv::web {
namespace {

class HttplibListener final : public HttpListener {
  public:
    HttplibListener(int port, HttpHandler handler) : handler_(std::move(handler)) {
        server_.set_payload_max_length(256u << 20);
        // The library's default lets another program bind the same port beside us
        // (SO_REUSEPORT) and take some of the page's connections; a port in use must be an
        // error.
        server_.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            const HttpResponse reply = handler_(convert(request));
            response.status = reply.status;
            for (const auto& [name, value] : reply.headers) response.set_header(name, value);
            response.set_content(reply.body, reply.contentType);
        };
        server_.Get(".*", answer);
        server_.Post(".*", answer);
        server_.Put(".*", answer);
        server_.Delete(".*", answer);
        server_.Patch(".*", answer);
        server_.Options(".*", answer);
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
    void serve() override { server_.listen_after_bind(); }
    void stop() override { server_.stop(); }

  private:
    static HttpRequest convert(const httplib::Request& request) {
        HttpRequest out;
        out.method = request.method;
        out.path = request.path;
        out.host = request.get_header_value("Host");
        if (request.has_header("Origin")) out.origin = request.get_header_value("Origin");
        out.fileName = request.get_header_value("X-File-Name");
        out.params.assign(request.params.begin(), request.params.end());
        out.body = request.body;
        return out;
    }

    HttpHandler handler_;
    httplib::Server server_;
    int port_ = 0;
};

}  // namespace
}  // namespace qv::web

extern "C" __attribute__((visibility("default"))) qv::web::HttpListener* qv_http_listen_v1(
    int port, const qv::web::HttpHandler* handler, char* error, unsigned long errorSize) {
    try {
        return new qv::web::HttplibListener(port, *handler);
    } catch (const std::exception& e) {
        if (errorSize > 0) {
            std::strncpy(error, e.what(), errorSize - 1);
            error[errorSize - 1] = '\0';
        }
        return nullptr;
    }
}
