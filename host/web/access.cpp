/*
 * Decides which loopback requests reach the host, and makes the secret that the page's address
 * carries. checkRequest runs its checks in a fixed order (Host header, then Origin, then the token
 * segment, then the rest of the path), and the first check that fails gives the refusal. API names
 * must match a method-and-name pair in the table; anything else must be a GET of one of the page's
 * files.
 */
#include "access.h"

#include <array>
#include <random>

#include "page_files.h"

namespace qv::web {

namespace {

// Compares without stopping at the first difference, so that the time taken does not tell
// how much of a guessed token was right.
bool sameSecret(std::string_view a, std::string_view b) {
    // Strings of different lengths are rejected at once; for equal lengths each byte ORs its XOR
    // into diff.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The host's requests by method: reading with GET, everything that changes something with
// POST (a page elsewhere cannot send those with its own script past the Origin check).
struct Known {
    std::string_view method, name;
};
constexpr std::array<Known, 12> kRequests = {{{"GET", "document"},
                                              {"GET", "status"},
                                              {"GET", "download"},
                                              {"POST", "about"},
                                              {"POST", "select"},
                                              {"POST", "filter"},
                                              {"POST", "event"},
                                              {"POST", "last"},
                                              {"POST", "undo"},
                                              {"POST", "redo"},
                                              {"POST", "save"},
                                              {"POST", "open"}}};

}  // namespace

std::string newToken() {
    std::random_device random;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 8; ++i) {
        // Each 32-bit word gives eight hex digits, low byte first, so eight words make 64 digits,
        // of which the first 32 are kept.
        const std::uint32_t word = random();
        for (int shift = 0; shift < 32; shift += 8) {
            const unsigned byte = (word >> shift) & 0xff;
            token.push_back(kHex[byte >> 4]);
            token.push_back(kHex[byte & 15]);
        }
    }
    return token.substr(0, 32);
}

std::string pageAddress(const Access& access) {
    return "http://127.0.0.1:" + std::to_string(access.port) + "/" + access.token + "/";
}

Checked checkRequest(const Access& access, std::string_view method, std::string_view path,
                     std::string_view host, std::optional<std::string_view> origin) {
    const std::string port = std::to_string(access.port);
    if (host != "127.0.0.1:" + port && host != "localhost:" + port)
        return {std::nullopt, {403, "foreign Host header"}};
    // A request without Origin passes; one that has it must name this server with its port.
    if (origin && *origin != "http://127.0.0.1:" + port && *origin != "http://localhost:" + port)
        return {std::nullopt, {403, "foreign origin"}};
    // /TOKEN/rest
    if (path.size() < 2 || path[0] != '/') return {std::nullopt, {403, "no token"}};
    const auto slash = path.find('/', 1);
    // For "/abc/api/status" the next slash is at 4, so "abc" is compared with the token; a path
    // without a second slash, such as "/abc", is refused.
    if (slash == std::string_view::npos || !sameSecret(path.substr(1, slash - 1), access.token))
        return {std::nullopt, {403, "no token"}};
    std::string_view rest = path.substr(slash + 1);
    if (const auto query = rest.find('?'); query != std::string_view::npos)
        rest = rest.substr(0, query);

    if (rest.rfind("api/", 0) == 0) {
        const std::string_view name = rest.substr(4);
        // Method and name must match together: a GET of api/select finds no pair and gets 404.
        for (const Known& known : kRequests)
            if (known.method == method && known.name == name)
                return {Target{Target::Kind::Api, std::string(name)}, {}};
        return {std::nullopt, {404, "no such request"}};
    }
    if (method != "GET") return {std::nullopt, {405, "the page's files are read only"}};
    const std::string_view name = rest.empty() ? std::string_view("index.html") : rest;
    if (!findPageFile(name)) return {std::nullopt, {404, "not one of the page's files"}};
    return {Target{Target::Kind::PageFile, std::string(name)}, {}};
}

}  // namespace qv::web
