/*
 * Finds the HTTP module beside the running program, loads it once per process and makes listeners
 * through its entry point. loadModule keeps the entry and any failure message in statics set under
 * call_once, so a failed load is never retried and every later call throws the same message.
 */
#include "http_listener.h"

#include <dlfcn.h>

#include <array>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace qv::web {
namespace fs = std::filesystem;

namespace {

// The module beside the running program; loaded once and kept for the process.
HttpListenProc loadModule() {
    static std::once_flag once;
    static HttpListenProc entry = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        if (ec) {
            failure = "cannot find the qvhost program's folder (/proc/self/exe): " + ec.message();
            return;
        }
        const fs::path module = self.parent_path() / kHttpModuleName;
        // Clears any earlier dlerror state so that the message read after a failed dlopen belongs
        // to this call.
        dlerror();
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            failure = "cannot load the HTTP module '" + module.string() +
                      "': " + (why ? why : "unknown error");
            return;
        }
        entry = reinterpret_cast<HttpListenProc>(dlsym(handle, kHttpListenEntry));
        if (!entry) failure = "the HTTP module '" + module.string() + "' lacks " + kHttpListenEntry;
    });
    if (!entry) throw std::runtime_error(failure);
    return entry;
}

}  // namespace

std::unique_ptr<HttpListener> listenOnLoopback(int port, HttpHandlers handlers) {
    const HttpListenProc listen = loadModule();
    std::array<char, 512> error{};
    std::unique_ptr<HttpListener> listener(
        listen(port, &handlers, error.data(), static_cast<unsigned long>(error.size())));
    if (!listener) throw std::runtime_error(error.data());
    return listener;
}

}  // namespace qv::web
