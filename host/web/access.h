// Who may talk to the page's server, and what it serves: requests on loopback that carry
// the page's token in their path and name the server in their Host header, for the page's
// own files and its requests to the host. Nothing a request names is ever a file path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::web {

struct Access {
    std::string token;  // the random token in the page's address
    int port = 0;       // the server's port on 127.0.0.1
};

// A new random token: 32 hexadecimal digits from the system's random source.
std::string newToken();

// The page's address: http://127.0.0.1:PORT/TOKEN/
std::string pageAddress(const Access& access);

// What a request asks for, once it is allowed.
struct Target {
    enum class Kind { PageFile, Api };
    Kind kind = Kind::PageFile;
    std::string name;  // "index.html", "app.js"... or the request: "document", "select"...
};

struct Refusal {
    int status = 403;
    std::string reason;
};

// Checks a request: the Host header names the server (127.0.0.1:PORT or localhost:PORT),
// an Origin header when present is the page's own, the path starts with /TOKEN/ and names
// one of the page's files or requests for that method. Either the target or why not.
struct Checked {
    std::optional<Target> target;
    Refusal refusal;
};
Checked checkRequest(const Access& access, std::string_view method, std::string_view path,
                     std::string_view host, std::optional<std::string_view> origin);

}  // namespace qv::web
