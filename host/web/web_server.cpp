#include "web_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <stdexcept>

#include "page_files.h"

namespace qv::web {

namespace {

// What every answer carries: nothing is cached, nothing is sniffed, the page runs only its
// own script and is never framed by another site.
void secure(httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Referrer-Policy", "same-origin");
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
                        "img-src 'self' data: blob:; connect-src 'self'; frame-ancestors 'none'; "
                        "base-uri 'none'; form-action 'none'");
}

void refuse(httplib::Response& response, int status, const std::string& reason) {
    secure(response);
    response.status = status;
    response.set_content(reason + "\n", "text/plain; charset=utf-8");
}

}  // namespace

PageServer::PageServer(RequestQueue& queue, int port, std::string token)
    : queue_(queue), server_(std::make_unique<httplib::Server>()) {
    access_.token = std::move(token);
    server_->set_payload_max_length(256u << 20);
    // The library's default lets another program bind the same port beside us
    // (SO_REUSEPORT) and take some of the page's connections; a port in use must be an error.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        const std::string host = request.get_header_value("Host");
        const bool hasOrigin = request.has_header("Origin");
        const std::string origin = request.get_header_value("Origin");
        const Checked checked =
            checkRequest(access_, request.method, request.path, host,
                         hasOrigin ? std::optional<std::string_view>(origin) : std::nullopt);
        if (!checked.target)
            return refuse(response, checked.refusal.status, checked.refusal.reason);
        const Target& target = *checked.target;
        secure(response);
        if (target.kind == Target::Kind::PageFile) {
            const PageFile* file = findPageFile(target.name);
            response.set_content(std::string(file->content), std::string(file->contentType));
            return;
        }
        nlohmann::json body = nlohmann::json::object();
        std::string text;
        if (target.name == "open") {
            text = request.body;
            body["name"] = request.get_header_value("X-File-Name");
        } else if (request.method == "POST" && !request.body.empty()) {
            body = nlohmann::json::parse(request.body, nullptr, false);
            if (body.is_discarded()) return refuse(response, 400, "the body is not JSON");
        } else {
            for (const auto& [key, value] : request.params) {
                const auto number = nlohmann::json::parse(value, nullptr, false);
                body[key] = number.is_number() ? number : nlohmann::json(value);
            }
        }
        auto pending = std::make_shared<Request>(target.name, std::move(body), std::move(text));
        queue_.push(pending);
        const Reply reply = pending->wait();
        response.status = reply.status;
        if (!reply.fileName.empty())
            response.set_header("Content-Disposition",
                                "attachment; filename=\"" + reply.fileName + "\"");
        response.set_content(reply.body, reply.contentType);
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    // Every other method is refused too.
    const auto refuseAll = [](const httplib::Request&, httplib::Response& response) {
        refuse(response, 405, "method not allowed");
    };
    server_->Put(".*", refuseAll);
    server_->Delete(".*", refuseAll);
    server_->Patch(".*", refuseAll);
    server_->Options(".*", refuseAll);

    if (port == 0) {
        access_.port = server_->bind_to_any_port("127.0.0.1");
        if (access_.port <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
    } else {
        if (!server_->bind_to_port("127.0.0.1", port))
            throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) +
                                     " (is the port in use?)");
        access_.port = port;
    }
}

PageServer::~PageServer() {
    stop();
}

void PageServer::start() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

void PageServer::stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace qv::web
