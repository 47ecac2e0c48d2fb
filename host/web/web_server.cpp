#include "web_server.h"

#include <stdexcept>

#include "page_files.h"

namespace qv::web {

namespace {

// What every answer carries: nothing is cached, nothing is sniffed, the page runs only its
// own script and is never framed by another site.
void secure(HttpResponse& response) {
    response.headers = {
        {"Cache-Control", "no-store"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "same-origin"},
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob:; connect-src 'self'; frame-ancestors 'none'; "
         "base-uri 'none'; form-action 'none'"},
    };
}

HttpResponse refusal(int status, const std::string& reason) {
    HttpResponse response;
    secure(response);
    response.status = status;
    response.body = reason + "\n";
    response.contentType = "text/plain; charset=utf-8";
    return response;
}

}  // namespace

PageServer::PageServer(RequestQueue& queue, int port, std::string token) : queue_(queue) {
    access_.token = std::move(token);
    listener_ =
        listenOnLoopback(port, [this](const HttpRequest& request) { return answer(request); });
    access_.port = listener_->port();
}

HttpResponse PageServer::answer(const HttpRequest& request) {
    if (request.method != "GET" && request.method != "POST")
        return refusal(405, "method not allowed");
    const Checked checked = checkRequest(
        access_, request.method, request.path, request.host,
        request.origin ? std::optional<std::string_view>(*request.origin) : std::nullopt);
    if (!checked.target) return refusal(checked.refusal.status, checked.refusal.reason);
    const Target& target = *checked.target;
    HttpResponse response;
    secure(response);
    if (target.kind == Target::Kind::PageFile) {
        const PageFile* file = findPageFile(target.name);
        response.body = std::string(file->content);
        response.contentType = std::string(file->contentType);
        return response;
    }
    nlohmann::json body = nlohmann::json::object();
    std::string text;
    if (target.name == "open") {
        text = request.body;
        body["name"] = request.fileName;
    } else if (request.method == "POST" && !request.body.empty()) {
        body = nlohmann::json::parse(request.body, nullptr, false);
        if (body.is_discarded()) return refusal(400, "the body is not JSON");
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
        response.headers.emplace_back("Content-Disposition",
                                      "attachment; filename=\"" + reply.fileName + "\"");
    response.body = reply.body;
    response.contentType = reply.contentType;
    return response;
}

PageServer::~PageServer() {
    stop();
}

void PageServer::start() {
    thread_ = std::thread([this] { listener_->serve(); });
}

void PageServer::stop() {
    if (listener_) listener_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace qv::web
