// The SVG library's results as exceptions, for the commands.
#pragma once

#include <filesystem>

#include "document/document.h"

namespace qv::cli::svgio {

// Each throws CommandError with the library's one-line message.
doc::Document importDocument(const std::filesystem::path& file);
void exportDocument(const doc::Document& document, const std::filesystem::path& file);
void renderPreview(const std::filesystem::path& svg, const std::filesystem::path& png);

}  // namespace qv::cli::svgio
