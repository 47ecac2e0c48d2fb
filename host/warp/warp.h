// Envelope warps: fifteen smooth mappings of an envelope's bounding box, a perspective-like
// taper shared by all of them, and the mapping of paths through a warp (adaptive
// subdivision and cubic fitting).
//
// A warp works in the box's normalized coordinates: u = (h − centre h) / half width and
// v = (v − centre v) / half height, so the box is [−1, 1]² whatever its size. The chain for a
// point is: normalize; with the rotate flag turn a quarter to the left, apply the style,
// turn back (the same warp along the other axis); apply the horizontal taper, then the
// vertical one; map back into the box. Bend, horizontal and vertical distortion lie in
// (−1, 1) (values at ±1 are accepted and stay finite); all three at 0 leave every point
// where it is, for every style.
//
// Standard library only (and the document's geometry types).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace qv::warp {

inline constexpr int kFirstStyle = 1;
inline constexpr int kLastStyle = 15;

// What a negative bend does compared with the positive one.
enum class Mirror {
    Displacement,  // every point moves by the opposite amount: W(p, −b) = 2p − W(p, b)
    TopBottom,     // the warp of the art flipped top to bottom, flipped back
};

struct StyleInfo {
    int style;
    std::string_view name;         // short name, for example "Arc lower"
    std::string_view description;  // one line
    Mirror mirror;
};

// The fifteen styles in number order (index = style − 1).
std::span<const StyleInfo> styles();

// True when the numbers make a visible warp: a style from 1 to 15 and a bend or distortion
// other than 0. Other envelopes keep their art as it is.
bool warps(const doc::Warp& numbers);

// Largest distance (points) between the mapped curve and the cubics that stand for it, for
// an envelope's fidelity (0 .. 100; clamped) and box: 2 % of the box's diagonal at 0,
// 0.2 % at 50, 0.02 % at 100.
double tolerance(int fidelity, const doc::Rect& box);

// A warp of one box: a value type. An empty box (no width and no height) or numbers that do
// not warp give the identity.
class Warp {
  public:
    Warp(const doc::Warp& numbers, const doc::Rect& box);

    bool identity() const { return identity_; }
    double tolerance() const { return tolerance_; }
    const doc::Warp& numbers() const { return numbers_; }

    doc::Point map(doc::Point p) const;
    // The image of the direction `d` at `p` (the Jacobian of `map` times d).
    doc::Point mapDirection(doc::Point p, doc::Point d) const;

  private:
    doc::Point toBox(doc::Point p) const;    // artwork -> normalized
    doc::Point fromBox(doc::Point q) const;  // normalized -> artwork
    doc::Point mapNormalized(doc::Point q) const;

    doc::Warp numbers_;
    doc::Point centre_;
    double halfWidth_ = 1, halfHeight_ = 1;
    double tolerance_ = 0;
    bool identity_ = true;
};

// A path's anchors mapped through a warp. Every segment (straight or curved) is subdivided
// until the cubic through the mapped ends, with the mapped end tangents, lies within the
// warp's tolerance of the mapped segment, sampled; the anchors of the original path stay
// anchors (with their corner flags), new ones are smooth. An open path's outer handles are
// mapped as directions. The identity warp returns the segments as they are.
std::vector<doc::Segment> warpPath(const Warp& warp, std::span<const doc::Segment> segments,
                                   bool closed);

}  // namespace qv::warp
