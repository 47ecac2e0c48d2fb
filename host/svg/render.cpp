// PNG previews through librsvg and cairo.
//
// The two libraries are loaded the first time a preview is drawn, not when the program
// starts: with their dependencies they are some forty libraries, whose loading would cost
// every run (most draw no preview) tens of milliseconds. Their headers give the functions'
// types, so each call is checked as a linked one would be.
#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "svg/internal.h"
#include "svg/svg.h"

namespace qv::svg {

namespace {

constexpr const char* kRsvgLibrary = "librsvg-2.so.2";  // brings cairo, GObject and GLib

// The functions a preview calls, found in the loaded libraries.
struct Library {
    decltype(&rsvg_handle_new_from_stream_sync) newFromStream = nullptr;
    decltype(&g_file_new_for_path) fileForPath = nullptr;
    decltype(&g_file_read) fileRead = nullptr;
    decltype(&rsvg_handle_set_dpi) setDpi = nullptr;
    decltype(&rsvg_handle_get_intrinsic_size_in_pixels) sizeInPixels = nullptr;
    decltype(&rsvg_handle_get_intrinsic_dimensions) dimensions = nullptr;
    decltype(&rsvg_handle_render_document) renderDocument = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&cairo_image_surface_create) surfaceCreate = nullptr;
    decltype(&cairo_surface_status) surfaceStatus = nullptr;
    decltype(&cairo_surface_flush) surfaceFlush = nullptr;
    decltype(&cairo_surface_destroy) surfaceDestroy = nullptr;
    decltype(&cairo_surface_write_to_png_stream) writePngStream = nullptr;
    decltype(&cairo_create) create = nullptr;
    decltype(&cairo_destroy) destroy = nullptr;
};

// Loads the libraries once per process (they stay loaded); null with `error` set when they
// or one of the functions cannot be found.
const Library* library(std::string& error) {
    static std::once_flag once;
    static Library lib;
    static std::string failure;
    std::call_once(once, [] {
        void* handle = dlopen(kRsvgLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            failure = std::string("cannot load ") + kRsvgLibrary + " (librsvg, for PNG previews)" +
                      (why ? std::string(": ") + why : std::string());
            return;
        }
        auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            if (!fn && failure.empty()) failure = std::string(kRsvgLibrary) + " lacks " + name;
        };
        find(lib.newFromStream, "rsvg_handle_new_from_stream_sync");
        find(lib.fileForPath, "g_file_new_for_path");
        find(lib.fileRead, "g_file_read");
        find(lib.setDpi, "rsvg_handle_set_dpi");
        find(lib.sizeInPixels, "rsvg_handle_get_intrinsic_size_in_pixels");
        find(lib.dimensions, "rsvg_handle_get_intrinsic_dimensions");
        find(lib.renderDocument, "rsvg_handle_render_document");
        find(lib.objectUnref, "g_object_unref");
        find(lib.errorFree, "g_error_free");
        find(lib.surfaceCreate, "cairo_image_surface_create");
        find(lib.surfaceStatus, "cairo_surface_status");
        find(lib.surfaceFlush, "cairo_surface_flush");
        find(lib.surfaceDestroy, "cairo_surface_destroy");
        find(lib.writePngStream, "cairo_surface_write_to_png_stream");
        find(lib.create, "cairo_create");
        find(lib.destroy, "cairo_destroy");
    });
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    return &lib;
}

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Text rendering loads fontconfig's configuration once per process and keeps it to the end;
// the leak checker would report those caches of the library as leaks of every program that
// renders a preview. Weak, so that a program may give its own list.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

Result<Done> renderPng(const std::filesystem::path& svgPath, const std::filesystem::path& pngPath,
                       const std::filesystem::path& baseFile) {
    std::string missing;
    const Library* lib = library(missing);
    if (!lib) return Error{pngPath.string() + ": cannot draw the preview: " + missing};
    auto unref = [lib](void* object) { lib->objectUnref(object); };
    auto destroySurface = [lib](cairo_surface_t* s) { lib->surfaceDestroy(s); };
    auto destroyContext = [lib](cairo_t* c) { lib->destroy(c); };

    // The drawing is read from its file, but what it refers to by relative address (images,
    // other drawings, style sheets) resolves against `baseFile`; with none, nothing outside
    // the drawing is read.
    GError* gerr = nullptr;
    std::unique_ptr<GFile, decltype(unref)> source(lib->fileForPath(svgPath.c_str()), unref);
    std::unique_ptr<GFileInputStream, decltype(unref)> stream(
        lib->fileRead(source.get(), nullptr, &gerr), unref);
    std::unique_ptr<GFile, decltype(unref)> base(
        baseFile.empty() ? nullptr : lib->fileForPath(baseFile.c_str()), unref);
    std::unique_ptr<RsvgHandle, decltype(unref)> handle(nullptr, unref);
    if (stream) {
        handle.reset(lib->newFromStream(reinterpret_cast<GInputStream*>(stream.get()), base.get(),
                                        RSVG_HANDLE_FLAGS_NONE, nullptr, &gerr));
    }
    if (!handle) {
        std::string why = gerr ? gerr->message : "unknown error";
        if (gerr) lib->errorFree(gerr);
        return Error{svgPath.string() + ": cannot render: " + why};
    }
    lib->setDpi(handle.get(), 96);
    double w = 0, h = 0;
    if (!lib->sizeInPixels(handle.get(), &w, &h)) {
        // No absolute size: the viewBox's.
        gboolean hasW, hasH, hasViewBox;
        RsvgLength lw, lh;
        RsvgRectangle vb;
        lib->dimensions(handle.get(), &hasW, &lw, &hasH, &lh, &hasViewBox, &vb);
        if (!hasViewBox) {
            return Error{svgPath.string() + ": cannot render: the drawing has no size"};
        }
        w = vb.width;
        h = vb.height;
    }
    if (!(w > 0) || !(h > 0))
        return Error{svgPath.string() + ": cannot render: the drawing is empty"};
    constexpr double kMaxSide = 4096;
    const double scale = std::min(1.0, kMaxSide / std::max(w, h));
    const int pw = std::max(1, static_cast<int>(std::ceil(w * scale)));
    const int ph = std::max(1, static_cast<int>(std::ceil(h * scale)));

    std::unique_ptr<cairo_surface_t, decltype(destroySurface)> surface(
        lib->surfaceCreate(CAIRO_FORMAT_ARGB32, pw, ph), destroySurface);
    if (lib->surfaceStatus(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return Error{pngPath.string() + ": cannot make a " + std::to_string(pw) + "x" +
                     std::to_string(ph) + " image"};
    }
    std::unique_ptr<cairo_t, decltype(destroyContext)> cr(lib->create(surface.get()),
                                                          destroyContext);
    const RsvgRectangle viewport{0, 0, w * scale, h * scale};
    if (!lib->renderDocument(handle.get(), cr.get(), &viewport, &gerr)) {
        std::string why = gerr ? gerr->message : "unknown error";
        if (gerr) lib->errorFree(gerr);
        return Error{svgPath.string() + ": cannot render: " + why};
    }
    lib->surfaceFlush(surface.get());
    std::string png;
    if (lib->writePngStream(surface.get(), appendPng, &png) != CAIRO_STATUS_SUCCESS) {
        return Error{pngPath.string() + ": cannot encode the PNG"};
    }
    return detail::writeFileAtomically(pngPath, png);
}

}  // namespace qv::svg
