// PNG previews through librsvg and cairo.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "svg/internal.h"
#include "svg/svg.h"

namespace qv::svg {

namespace {

struct GObjectUnref {
    void operator()(void* p) const { g_object_unref(p); }
};
struct SurfaceDestroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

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

Result<Done> renderPng(const std::filesystem::path& svgPath, const std::filesystem::path& pngPath) {
    GError* gerr = nullptr;
    std::unique_ptr<RsvgHandle, GObjectUnref> handle(
        rsvg_handle_new_from_file(svgPath.c_str(), &gerr));
    if (!handle) {
        std::string why = gerr ? gerr->message : "unknown error";
        if (gerr) g_error_free(gerr);
        return Error{svgPath.string() + ": cannot render: " + why};
    }
    rsvg_handle_set_dpi(handle.get(), 96);
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h)) {
        // No absolute size: the viewBox's.
        gboolean hasW, hasH, hasViewBox;
        RsvgLength lw, lh;
        RsvgRectangle vb;
        rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasW, &lw, &hasH, &lh, &hasViewBox,
                                             &vb);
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

    std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return Error{pngPath.string() + ": cannot make a " + std::to_string(pw) + "x" +
                     std::to_string(ph) + " image"};
    }
    std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, w * scale, h * scale};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &gerr)) {
        std::string why = gerr ? gerr->message : "unknown error";
        if (gerr) g_error_free(gerr);
        return Error{svgPath.string() + ": cannot render: " + why};
    }
    cairo_surface_flush(surface.get());
    std::string png;
    if (cairo_surface_write_to_png_stream(surface.get(), appendPng, &png) != CAIRO_STATUS_SUCCESS) {
        return Error{pngPath.string() + ": cannot encode the PNG"};
    }
    return detail::writeFileAtomically(pngPath, png);
}

}  // namespace qv::svg
