// `qvhost open FILE.svg [--port N]`: the host with its page in the browser.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qv::web {

struct OpenOptions {
    std::filesystem::path plugins;              // the plug-in folder
    std::optional<std::filesystem::path> file;  // the drawing to open
    int port = 0;                               // 0: a free port
    std::uint64_t seed = 1;                     // the random seed of every filter run
};

// Opens the drawing, serves the page on 127.0.0.1 and runs the host on this thread until
// SIGINT or SIGTERM. `ready` is told the page's address once the server listens. Throws
// std::runtime_error when the drawing cannot be read or the port cannot be had.
int openInBrowser(const OpenOptions& options,
                  const std::function<void(const std::string& address)>& ready);

}  // namespace qv::web
