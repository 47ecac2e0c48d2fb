/*
 * Wraps the SVG library's import, export and PNG preview calls, each of which returns a result or
 * an error, so that any failure becomes a CommandError carrying the error's message for the
 * command-line commands.
 */
#include "svg_io.h"

#include "commands.h"
#include "host/svg/svg.h"

namespace qv::cli::svgio {

doc::Document importDocument(const std::filesystem::path& file) {
    auto result = svg::importSvg(file);
    if (!result) throw CommandError(result.error().message);
    // Moves the document out of the result rather than copying it.
    return std::move(result.value());
}

void exportDocument(const doc::Document& document, const std::filesystem::path& file) {
    auto result = svg::exportSvg(document, file);
    if (!result) throw CommandError(result.error().message);
}

void renderPreview(const std::filesystem::path& svg, const std::filesystem::path& png) {
    auto result = svg::renderPng(svg, png);
    if (!result) throw CommandError(result.error().message);
}

}  // namespace qv::cli::svgio
