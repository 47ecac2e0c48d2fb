// SVG files in and out of the host's document, and PNG previews.
//
// Import reads SVG 1.1 and common Inkscape output into a document: paths and basic shapes
// become paths (several subpaths: a compound path) in artwork coordinates (points, v up),
// groups stay groups, Inkscape layers become layers, and everything else (text, images,
// definitions, metadata, comments, unknown elements) is kept verbatim as opaque art.
// Every element remembers its attributes, so export writes an unchanged element back as it
// was read and rewrites only what changed.
//
// What the files carry besides plain SVG:
// - Gray and process colours: the sRGB paint as usual, and beside it data-qv-fill /
//   data-qv-stroke = "gray INK" or "cmyk C M Y K" (inks 0..1, 1 = full ink). The record is
//   used on import only while the sRGB paint still equals its sRGB equivalent, so an edit in
//   another editor wins. icc-color(profile, gray) and icc-color(profile, c, m, y, k) after an
//   sRGB paint are read too.
// - Envelopes: <g data-qv-envelope="1" data-qv-warp-style/-bend/-horizontal/-vertical/
//   -rotate90 data-qv-envelope-fidelity/-flags>, its first child a hidden
//   <g data-qv-role="envelope-shape"> holding the envelope's shape, then the enveloped art.
//   With a warp to show, the art goes into a hidden <g data-qv-role="envelope-art"> and the
//   warp is drawn after it, as plain paths without ids, in <g data-qv-role="envelope-warped">:
//   import reads the art and skips the drawing, export draws it again from the art as the
//   file holds it, so that a file saved again is the same.
// - Symbols: <defs data-qv-symbols="1"> at the end of the root, one
//   <symbol data-qv-name="NAME"> per symbol holding its art in artwork coordinates.
// - An open subpath's first incoming and last outgoing handle, which path data cannot hold:
//   data-qv-ends = per subpath "-" or "inH inV outH outV" (in the path's own units), written
//   when one of them is off its anchor and ignored when it no longer fits the path data.
// - Layers without an element of their own stand for top-level content outside Inkscape
//   layers; they are written back without a wrapper.
//
// Geometry: artwork h = x − minX, v = minY + height − y of the root's viewBox (one user unit
// is one point). Changed paths are written as absolute M, C and Z (a straight segment is a
// cubic with its handles on its anchors) in their own user space (their transform and their
// groups' are kept), with about 12 significant digits of the document's size and never more
// than 15 (printedPrecision).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <variant>

#include "document/document.h"

namespace qv::svg {

// A failure: one line naming the file, and the element where there is one.
struct Error {
    std::string message;
};

// A value or an error.
template <class T>
class Result {
  public:
    Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit by design
    Result(Error error) : v_(std::move(error)) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T& operator*() { return value(); }
    T* operator->() { return &value(); }
    const Error& error() const { return std::get<1>(v_); }

  private:
    std::variant<T, Error> v_;
};

struct Done {};

struct ExportOptions {
    // Write every path as new path data (absolute M, L, C, Z) even where the geometry is
    // unchanged; basic shapes then become path elements.
    bool rewriteAllPaths = false;
    // Mark each path, group, layer and envelope element with data-qv-art="ID", the art's
    // id in the document, so that a viewer can replace the drawing of one art (the host's
    // page); files written for users never carry it.
    bool artKeys = false;
};

Result<doc::Document> importSvg(const std::filesystem::path& path);
// The same from text in memory; `name` stands for the file in messages.
Result<doc::Document> importSvgText(const std::string& text, const std::string& name);

// Writes the document to `path` through a temporary file in the same folder that is
// renamed into place; on failure no file is left behind and an existing file is untouched.
Result<Done> exportSvg(const doc::Document& document, const std::filesystem::path& path,
                       const ExportOptions& options = {});
Result<std::string> exportSvgText(const doc::Document& document, const ExportOptions& options = {});

// Renders an SVG file to a PNG file at its own size (96 dpi; at most 4096 pixels a side,
// scaled down to fit) through librsvg. The PNG is written like exportSvg's output. What the
// drawing refers to by relative address (images, other drawings, style sheets) is read from
// the folder of `baseFile` (and below it), never from `svgPath`'s own folder; with no
// `baseFile`, nothing outside the drawing is read.
Result<Done> renderPng(const std::filesystem::path& svgPath, const std::filesystem::path& pngPath,
                       const std::filesystem::path& baseFile = {});

// Smallest difference the exporter prints for coordinates of this document.
double printedPrecision(const doc::Document& document);

}  // namespace qv::svg
