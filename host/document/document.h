// The host's document: an art tree of layers, groups, paths, compound paths, envelopes
// and opaque art, with a journal that makes every change of a transaction undoable.
//
// Standard library only. Coordinates are artwork coordinates in points, vertical axis up,
// origin at the bottom-left of the artboard, held in double precision.
//
// Order: a parent lists its children front to back (children[0] is the frontmost art,
// which is the last one in SVG document order). The root lists the layers front to back.
//
// Undo: `modify`, `create`, `dispose` and `move` record, on the first touch of an art object
// inside a transaction, a copy of that object as it was (its before-image). Reverting a
// transaction puts the before-images back and erases what it created, so its cost is
// proportional to what changed. Handles (ArtId) are never reused: an id whose art was
// created in a reverted transaction is dead for good.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::doc {

using ArtId = std::uint32_t;  // 0 = no art
inline constexpr ArtId kNoArt = 0;

// Art types; the numbers are those the plug-ins see (layers appear to them as groups).
enum class ArtType : std::int16_t {
    Group = 1,
    Path = 2,
    CompoundPath = 3,
    Envelope = 20,  // children: [0] the envelope shape (mesh), [1..] the enveloped art
    Opaque = 21,    // kept verbatim (text, images, ...)
    Layer = 100,    // a top-level container; never matched, never a filter's target
    Root = 101,     // the document's root, parent of the layers
};

struct Point {
    double h = 0, v = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;  // top > bottom
};

struct Segment {
    Point p, in, out;
    bool corner = false;
    friend bool operator==(const Segment&, const Segment&) = default;
};

// Colour kinds match the plug-in interface's: 0 gray, 1 process, 2 spot, 3 pattern,
// 4 gradient, 5 RGB, 6 none, 7 registration.
struct Color {
    std::int16_t kind = 6;
    std::array<double, 4> c{};
    std::string ref;  // what the host keeps for kinds 2..4: SVG paint text such as url(#g)
    friend bool operator==(const Color&, const Color&) = default;
};

struct Style {
    bool fillPaint = true;
    bool strokePaint = false;
    Color fill{0, {1, 0, 0, 0}, {}};  // black
    Color stroke{6, {}, {}};
    double strokeWidth = 1;
    std::vector<double> dash;
    double dashOffset = 0;
    int cap = 0, join = 0;
    double miterLimit = 4;
    bool evenOdd = false;
    friend bool operator==(const Style&, const Style&) = default;
};

struct Warp {
    int style = 0;  // 0 = no warp set; 1 .. 15
    double bend = 0, horizontal = 0, vertical = 0;
    bool rotate90 = false;
    int fidelity = 50;
    int flags = 0;
    friend bool operator==(const Warp&, const Warp&) = default;
};

// One art object. Fields that do not apply to a type stay at their defaults.
struct Art {
    ArtId id = kNoArt;
    ArtType type = ArtType::Group;
    ArtId parent = kNoArt;
    std::vector<ArtId> children;  // front to back; a compound path's in subpath order
    bool selected = false;

    // Layer state.
    bool locked = false, hidden = false;
    std::string name;  // layer label

    // Path geometry.
    std::vector<Segment> segments;
    bool closed = false;

    // Paths and compound paths.
    Style style;
    // Every art.
    double opacity = 1;
    int blendMode = 0;  // 0 .. 15

    Warp warp;  // envelopes

    // What SVG carries through unchanged: element name, id, attributes the importer did
    // not interpret (in their original order), and for opaque art the element's whole XML.
    std::string svgElement;
    std::string svgId;
    std::vector<std::pair<std::string, std::string>> svgAttributes;
    std::string opaqueXml;
};

// A symbol definition made from art: a deep copy of it.
struct Symbol {
    std::string name;
    std::vector<Art> art;  // the copied art, first the copied root, then its descendants
};

struct Swatch {
    std::string name;
    Color color;
};

// Result of a document operation; the codes are the plug-in interface's (0 = success).
using Status = std::int32_t;

class Document {
public:
    Document();

    // --- Queries -------------------------------------------------------------------------
    ArtId root() const { return root_; }
    const Art* find(ArtId id) const;  // null for dead or unknown ids
    bool alive(ArtId id) const { return find(id) != nullptr; }
    ArtId layerOf(ArtId id) const;     // the layer holding the art, or kNoArt
    bool editable(ArtId id) const;     // alive and not on a locked or hidden layer
    // Every live art below `from`, parents before children, front to back.
    std::vector<ArtId> walk(ArtId from) const;

    double width = 612, height = 792;  // artboard, points
    std::vector<Swatch> swatches;      // the document's swatch list
    std::vector<Symbol> symbols;
    // Document-level SVG data kept for export: root element attributes and the XML of
    // top-level non-layer content, by the importer's own convention.
    std::vector<std::pair<std::string, std::string>> svgRootAttributes;
    std::string svgProlog;

    // --- Changes (journaled while a transaction is open) ---------------------------------
    // New art of `type` as child `index` of `parent` (index = children count appends).
    ArtId create(ArtType type, ArtId parent, std::size_t index);
    // Mutable access; records the before-image on the first touch in a transaction.
    Art& modify(ArtId id);
    // Remove art and its descendants from the tree (kept in the journal for undo).
    Status dispose(ArtId id);
    // Move art to child `index` of `newParent`.
    Status move(ArtId id, ArtId newParent, std::size_t index);
    // Deep copy of `id` placed as child `index` of `parent`; returns the copy's id.
    ArtId duplicate(ArtId id, ArtId parent, std::size_t index);
    void addSymbol(Symbol symbol);

    // --- Transactions ------------------------------------------------------------------
    void begin();          // open a transaction
    void revert();         // back to the transaction's start; it stays open
    void commit();         // close it; it becomes one step of undo/redo history
    bool inTransaction() const;
    bool undo();           // whole committed transactions
    bool redo();
    std::size_t journalSize() const;  // before-images held by the open transaction

private:
    struct Impl;
    // Declared by the implementation; see document.cpp.
    ArtId root_ = kNoArt;
    std::vector<std::optional<Art>> arts_;  // index = ArtId
    struct Journal {
        std::map<ArtId, std::optional<Art>> before;  // nullopt: created in the transaction
        std::size_t symbolCount = 0;
        std::size_t swatchCount = 0;
    };
    std::optional<Journal> open_;
    std::vector<std::pair<Journal, std::map<ArtId, std::optional<Art>>>> undoStack_, redoStack_;
};

}  // namespace qv::doc
