// What the importer and the exporter share: how an element's attributes turn into
// geometry and style, so that the exporter can tell an unchanged element by reading its
// kept attributes exactly as the importer did.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "svg/geometry.h"
#include "svg/style.h"

namespace qv::svg::detail {

inline constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";

// Private entry in an opaque art's svgAttributes: the matrix from its parent's user space to
// artwork coordinates when it was read (a, b, c, d, e, f).
inline constexpr std::string_view kOpaqueFrame = "#frame";

// Attributes that hold an element's geometry (replaced by "d" when the geometry changes),
// and Inkscape's attributes derived from it (dropped then, or Inkscape would rebuild the
// old shape from them).
bool isGeometryAttribute(std::string_view element, std::string_view name);
bool isDerivedGeometryAttribute(std::string_view name);

bool isShapeElement(std::string_view local);  // path, rect, circle, ellipse, line, poly*

// The subpaths of a shape element in artwork coordinates (`toArtwork` maps the element's
// own user space, its transform included). Sizes in % refer to `viewport`.
struct Viewport {
    double width = 0, height = 0;
};
// `pathData`: a path element's data where the attributes hold only its place (the art keeps
// it out of line, svgPathData); none: the attributes' own "d".
bool shapeGeometry(std::string_view local, const Attributes& attrs, const Matrix& toArtwork,
                   Viewport viewport, std::vector<Subpath>& out, std::string* error,
                   std::optional<std::string_view> pathData = std::nullopt);
// The path data an art keeps out of line, none when its attributes hold their own.
inline std::optional<std::string_view> keptPathData(const doc::Art& a) {
    if (!a.svgPathData.held()) return std::nullopt;
    return a.svgPathData.view();
}
// Its last step, for subpaths read from the element's own coordinates (a path's data read
// ahead): the recorded end handles, then the map to artwork coordinates and the corners.
void placeShapeGeometry(const Attributes& attrs, const Matrix& toArtwork,
                        std::vector<Subpath>& subpaths);

// The fingerprint of a shape's geometry as the importer reads it: of the matrix to artwork
// coordinates and the viewport it was read with, and of its subpaths' anchors, handles and
// closing (what sameGeometry compares), added one subpath at a time.
class GeometryKey {
  public:
    GeometryKey(const Matrix& toArtwork, Viewport viewport);
    void add(std::span<const doc::Segment> segments, bool closed);
    doc::ReadKey result() const;

  private:
    // Three lanes a half, each taking two of a segment's six numbers: independent chains of
    // multiplications, which the processor runs side by side.
    std::array<std::uint64_t, 3> low_, high_;
};

// The handles that path data cannot hold (an open subpath's first incoming and last
// outgoing handle), recorded as data-qv-ends; "" when every one lies on its anchor.
std::string endsText(const std::vector<Subpath>& subpaths, int decimals);

// The element's transform attribute, identity when absent.
bool elementTransform(const Attributes& attrs, Matrix& out, std::string* error);

// The frame a root element sets: artwork size and the matrix from the root's user space
// to artwork coordinates (h = x − minX, v = minY + height − y).
struct Frame {
    double width = 612, height = 792;
    double minX = 0, minY = 0;
    Matrix toArtwork() const { return Matrix{1, 0, 0, -1, -minX, minY + height}; }
};
bool rootFrame(const Attributes& rootAttrs, Frame& out, std::string* error);

std::string matrixText(const Matrix& m);  // exact: 17 significant digits
bool parseMatrixText(std::string_view text, Matrix& out);

std::string localName(std::string_view qname);
// A paint server that is a gradient (paint kind 4; any other is 3), by its local name.
bool isGradientElement(std::string_view localName);

// The text of an element (a style sheet): its character data and CDATA sections joined.
template <class Node>
std::string textOf(const Node& n) {
    std::string out;
    for (auto k = n.first_child(); k; k = k.next_sibling()) out += k.value();
    return out;
}

}  // namespace qv::svg::detail

#include <filesystem>

#include "svg/svg.h"

namespace qv::svg::detail {
// Writes `data` through a temporary file in the same folder that is renamed into place.
Result<Done> writeFileAtomically(const std::filesystem::path& path, std::string_view data);
}  // namespace qv::svg::detail
