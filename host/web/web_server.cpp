/*
 * Turns the listener's HTTP requests into host requests. admitRequest decides from the headers
 * alone whether a request may come in and how large a body it may bring. answer then checks the
 * request again, serves page files and the status probe itself, decodes everything else with
 * decodeRequest and blocks on the request queue until the host's thread replies. Every response
 * built here, refusals included, starts from the header set of secure. The listener is bound in
 * the constructor but serves only after start(), on one thread that stop() joins.
 */
#include "web_server.h"

#include <stdexcept>

#include "page_files.h"

namespace qv::web {

namespace {

// What every answer carries: nothing is cached, nothing is sniffed, the page runs only its
// own script and is never framed by another site.
void secure(HttpResponse& response) {
    // Assigning the whole list replaces any headers set before, so this call comes first; headers
    // added later, as Content-Disposition in answer, are appended after these.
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

// A plain-text error answer whose body is the reason plus a newline: refusal(405, "method not
// allowed") sends "method not allowed\n" with status 405.
HttpResponse refusal(int status, const std::string& reason) {
    HttpResponse response;
    secure(response);
    response.status = status;
    response.body = reason + "\n";
    response.contentType = "text/plain; charset=utf-8";
    return response;
}

}  // namespace

// The listener is bound first, then access_.port records the port it really got, which differs
// from `port` when 0 asked for a free one. The callbacks capture `this` and read access_, and they
// run only once start() serves.
PageServer::PageServer(RequestQueue& queue, int port, std::string token) : queue_(queue) {
    access_.token = std::move(token);
    listener_ =
        listenOnLoopback(port, {[this](const HttpRequest& request) { return admit(request); },
                                [this](const HttpRequest& request) { return answer(request); }});
    access_.port = listener_->port();
}

HttpAdmission PageServer::admit(const HttpRequest& request) const {
    return admitRequest(access_, request);
}

// Runs before any byte of the body is read. Only GET and POST get as far as checkRequest. Nothing
// is decoded here; decoding happens in answer.
HttpAdmission admitRequest(const Access& access, const HttpRequest& request) {
    HttpAdmission admission;
    if (request.method != "GET" && request.method != "POST") {
        admission.refusal = refusal(405, "method not allowed");
        return admission;
    }
    const Checked checked = checkRequest(
        access, request.method, request.path, request.host,
        request.origin ? std::optional<std::string_view>(*request.origin) : std::nullopt);
    if (!checked.target) {
        admission.refusal = refusal(checked.refusal.status, checked.refusal.reason);
        return admission;
    }
    // Only the "open" API call may bring a drawing; every other admitted request, page files
    // included, gets the smaller limit.
    const bool upload = checked.target->kind == Target::Kind::Api && checked.target->name == "open";
    admission.bodyLimit = upload ? kOpenBodyLimit : kRequestBodyLimit;
    admission.tooLarge.status = 413;
    secure(admission.tooLarge);
    // The limit is named in whole MB by shifting right 20 bits: 256 << 20 reads "256 MB" and 1 <<
    // 20 reads "1 MB".
    admission.tooLarge.body = nlohmann::json{
        {"error", std::string(upload ? "the drawing" : "the request") +
                      " is larger than the limit of " + std::to_string(admission.bodyLimit >> 20) +
                      " MB"}}.dump();
    admission.tooLarge.contentType = kJsonType;
    return admission;
}

// For "open" the body stays raw text and only the file name goes into the JSON. A non-empty POST
// body must parse as JSON, else 400. Otherwise, for a GET or an empty POST, each query parameter
// becomes a field. A parameter becomes a number only when its text parses as a JSON number, so
// "item=7" gives 7 while "value=true" and "name=abc" stay strings.
std::variant<ApiRequest, HttpResponse> decodeRequest(const Target& target,
                                                     const HttpRequest& request) {
    ApiRequest decoded;
    if (target.name == "open") {
        decoded.text = request.body;
        decoded.body["name"] = request.fileName;
    } else if (request.method == "POST" && !request.body.empty()) {
        // With exceptions turned off, bad JSON yields a discarded value instead of throwing, and
        // that value is tested on the next line.
        decoded.body = nlohmann::json::parse(request.body, nullptr, false);
        if (decoded.body.is_discarded()) return refusal(400, "the body is not JSON");
    } else {
        for (const auto& [key, value] : request.params) {
            const auto number = nlohmann::json::parse(value, nullptr, false);
            decoded.body[key] = number.is_number() ? number : nlohmann::json(value);
        }
        // Parameters are decoded from %XX into any bytes; JSON holds only UTF-8, and a
        // string that is not would fail wherever the request is written out again.
        try {
            (void)decoded.body.dump();
        } catch (const nlohmann::json::exception&) {
            return refusal(400, "the request's parameters are not UTF-8");
        }
    }
    return decoded;
}

// The method and target are checked again as in admit. Page files and "status" are answered on the
// listener's thread. Every other request waits on the host's thread, so a long filter run keeps
// this HTTP exchange open until the reply comes.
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
    // Whether the host still runs: answered here, without waiting for the host's thread,
    // which may be computing a preview.
    if (target.name == "status") {
        response.body = nlohmann::json{{"running", true}}.dump();
        response.contentType = kJsonType;
        return response;
    }
    auto decoded = decodeRequest(target, request);
    if (auto* refused = std::get_if<HttpResponse>(&decoded)) return std::move(*refused);
    ApiRequest& api = std::get<ApiRequest>(decoded);
    // The request is shared with the queue; the host's thread answers through it, and wait()
    // returns that Reply.
    auto pending = std::make_shared<Request>(target.name, std::move(api.body), std::move(api.text));
    queue_.push(pending);
    const Reply reply = pending->wait();
    response.status = reply.status;
    // A non-empty file name makes the browser save the body as a download, with the name placed
    // between quotes as given.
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

// The listener is stopped first so that serve() returns and the join can finish. A second call
// finds the thread no longer joinable and skips the join.
void PageServer::stop() {
    if (listener_) listener_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace qv::web
