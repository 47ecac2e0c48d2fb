// The page's server on any request: a request line, headers and a body as a client might
// send them. What passes the checks on the headers carries the page's token, names the
// server in its Host header and, with an Origin, comes from the page; its body is held to
// its limit and decoded into the host's request or refused; nothing else is ever decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "access.h"
#include "web_server.h"

using namespace qv::web;

namespace {

// "METHOD PATH?QUERY" on the first line, "Name: value" lines up to an empty one, then the
// body.
HttpRequest split(std::string_view text) {
    HttpRequest request;
    auto line = [&] {
        const auto end = text.find('\n');
        std::string_view l = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        return l;
    };
    std::string_view first = line();
    const auto space = first.find(' ');
    request.method = std::string(first.substr(0, space));
    std::string_view target = space == std::string_view::npos ? "" : first.substr(space + 1);
    const auto query = target.find('?');
    request.path = std::string(target.substr(0, query));
    if (query != std::string_view::npos) {
        std::string_view rest = target.substr(query + 1);
        while (!rest.empty()) {
            const auto amp = rest.find('&');
            const std::string_view pair = rest.substr(0, amp);
            const auto eq = pair.find('=');
            request.params.emplace_back(pair.substr(0, eq),
                                        eq == std::string_view::npos ? "" : pair.substr(eq + 1));
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        }
    }
    while (!text.empty()) {
        const std::string_view header = line();
        if (header.empty()) break;
        const auto colon = header.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = header.substr(0, colon);
        std::string_view value = header.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (name == "Host") request.host = std::string(value);
        if (name == "Origin") request.origin = std::string(value);
        if (name == "X-File-Name") request.fileName = std::string(value);
    }
    request.body = std::string(text);
    return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Access access{"0123456789abcdef0123456789abcdef", 8123};
    const HttpRequest request = split({reinterpret_cast<const char*>(data), size});
    const HttpAdmission admission = admitRequest(access, request);
    if (admission.refusal) {
        if (admission.refusal->status < 400) std::abort();
        return 0;
    }
    // Let through: the token, the Host, the Origin and the limit hold.
    if (request.path.rfind("/" + access.token + "/", 0) != 0) std::abort();
    if (request.host != "127.0.0.1:8123" && request.host != "localhost:8123") std::abort();
    if (request.origin && *request.origin != "http://127.0.0.1:8123" &&
        *request.origin != "http://localhost:8123")
        std::abort();
    if (admission.bodyLimit == 0 || admission.bodyLimit > kOpenBodyLimit) std::abort();
    if (request.body.size() > admission.bodyLimit) return 0;  // answered 413 unread
    const Checked checked = checkRequest(
        access, request.method, request.path, request.host,
        request.origin ? std::optional<std::string_view>(*request.origin) : std::nullopt);
    if (!checked.target) std::abort();
    if (checked.target->kind != Target::Kind::Api) return 0;
    auto decoded = decodeRequest(*checked.target, request);
    if (auto* api = std::get_if<ApiRequest>(&decoded)) {
        if (!api->body.is_object()) {
            // Only a POST's own JSON may be something other than an object; the host
            // refuses it then.
            if (request.method != "POST") std::abort();
        }
        (void)api->body.dump();
    }
    return 0;
}
