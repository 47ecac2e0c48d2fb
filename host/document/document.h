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
// proportional to what changed. Handles (ArtId) are never reused, not even across documents
// of one process: an id whose art was created in a reverted transaction is dead for good,
// and an id of another document is unknown here.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry.h"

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

// Colour kinds match the plug-in interface's: 0 gray, 1 process, 2 spot, 3 pattern,
// 4 gradient, 5 RGB, 6 none (the "[None]" swatch only), 7 registration. Whether a fill or
// stroke is painted at all is the style's paint flag: an unpainted one keeps a real colour,
// black in RGB unless something set another.
struct Color {
    std::int16_t kind = 5;
    std::array<double, 4> c{};
    std::string ref;  // what the host keeps for kinds 2..4: SVG paint text such as url(#g)
    friend bool operator==(const Color&, const Color&) = default;
};

struct Style {
    bool fillPaint = true;
    bool strokePaint = false;
    Color fill{0, {1, 0, 0, 0}, {}};    // black
    Color stroke{5, {0, 0, 0, 0}, {}};  // black, unpainted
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

// The children of a container, front to back. Stored contiguously with room kept at both
// ends, so that placing art frontmost or backmost (what filters that make many new paths do)
// costs constant amortized time instead of moving every sibling; an insertion elsewhere moves
// the shorter side.
class Children {
  public:
    using value_type = ArtId;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using const_reference = const ArtId&;
    using reference = const ArtId&;
    using const_iterator = const ArtId*;
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using reverse_iterator = const_reverse_iterator;

    Children() = default;
    Children(std::initializer_list<ArtId> ids) : buf_(ids) {}
    Children(const Children& other) : buf_(other.begin(), other.end()) {}
    Children(Children&& other) noexcept
        : buf_(std::move(other.buf_)),
          head_(std::exchange(other.head_, 0)),
          hint_(std::exchange(other.hint_, 0)) {
        other.buf_.clear();
    }
    Children& operator=(const Children& other) {
        if (this != &other) {
            buf_.assign(other.begin(), other.end());
            head_ = 0;
        }
        return *this;
    }
    Children& operator=(Children&& other) noexcept {
        if (this != &other) {
            buf_ = std::move(other.buf_);
            head_ = std::exchange(other.head_, 0);
            hint_ = std::exchange(other.hint_, 0);
            other.buf_.clear();
        }
        return *this;
    }
    explicit operator std::vector<ArtId>() const { return {begin(), end()}; }

    std::size_t size() const { return buf_.size() - head_; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return buf_.data() + head_; }
    const_iterator end() const { return buf_.data() + buf_.size(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    ArtId operator[](std::size_t i) const { return buf_[head_ + i]; }
    ArtId front() const { return buf_[head_]; }
    ArtId back() const { return buf_.back(); }

    // The index of `id`, size() when it is not a child. The search starts where the last
    // one ended and widens to both sides, so finding the neighbours of the last one found
    // (as disposing or visiting art in order does) takes constant time.
    std::size_t indexOf(ArtId id) const;
    // `id` as child `index` (0 = frontmost, size() = backmost).
    void insert(std::size_t index, ArtId id);
    void push_back(ArtId id) { buf_.push_back(id); }
    void erase(const_iterator at);
    void clear() {
        buf_.clear();
        head_ = 0;
    }

    friend bool operator==(const Children& a, const Children& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const Children& a, const std::vector<ArtId>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

  private:
    std::vector<ArtId> buf_;  // [head_, size) holds the children; [0, head_) is room
    std::size_t head_ = 0;
    mutable std::size_t hint_ = 0;  // where indexOf found the last one, in buf_
};

// A value the document keeps for export and never edits once read, such as the attributes
// an SVG element carried. Copies share it: an undo before-image of a path whose points
// change, or a duplicate, costs a reference for it instead of a deep copy. `edit` gives the
// holder a copy of its own to change (edits are rare: the exporter's copies of art). Equality
// compares the values.
template <class T>
class Shared {
  public:
    Shared() = default;
    Shared(T value) : value_(std::make_shared<const T>(std::move(value))) {}  // NOLINT: implicit

    const T& operator*() const { return value_ ? *value_ : empty(); }
    const T* operator->() const { return &**this; }
    T& edit() {
        auto own = std::make_shared<T>(**this);
        T& mutableValue = *own;
        value_ = std::move(own);
        return mutableValue;
    }

    friend bool operator==(const Shared& a, const Shared& b) {
        return a.value_ == b.value_ || *a == *b;
    }

  private:
    static const T& empty() {
        static const T none{};
        return none;
    }
    std::shared_ptr<const T> value_;  // null: the empty value
};

// Text that a file's reader kept from the file without copying it: a view into the buffer the
// file was read into, which every copy shares and which lives as long as any of them. A large
// drawing's path data is most of its file; held this way, it is held once. Equality compares
// the text.
class SourceText {
  public:
    SourceText() = default;
    // `text` lies in the buffer `owner` keeps alive.
    SourceText(std::shared_ptr<const char> owner, std::string_view text)
        : owner_(std::move(owner)), text_(text) {}

    std::string_view view() const { return text_; }
    bool held() const { return owner_ != nullptr; }

    friend bool operator==(const SourceText& a, const SourceText& b) {
        return a.held() == b.held() && a.text_ == b.text_;
    }

  private:
    std::shared_ptr<const char> owner_;  // null: no text kept
    std::string_view text_;
};

// A fingerprint that the reader of a file keeps of what it read into an art object (the SVG
// reader: of the geometry the art's kept attributes gave), so that the writer can tell the
// art unchanged without reading it again: a writer that finds the art's geometry now has the
// same fingerprint keeps it as read (two geometries share 128 bits of fingerprint only by a
// chance of about one in 2^128), and one that finds another compares in full. It describes
// the source, not the art: it takes no part in comparing art (any two compare equal), and
// copies keep it.
struct ReadKey {
    std::uint64_t low = 0, high = 0;  // both 0: nothing read
    bool set() const { return low != 0 || high != 0; }
    bool same(const ReadKey& other) const {
        return set() && low == other.low && high == other.high;
    }
    friend bool operator==(const ReadKey&, const ReadKey&) { return true; }
};

// One art object. Fields that do not apply to a type stay at their defaults.
struct Art {
    ArtId id = kNoArt;
    ArtType type = ArtType::Group;
    ArtId parent = kNoArt;
    Children children;  // front to back; a compound path's in subpath order
    bool selected = false;

    // Layer state; `hidden` also marks other art that is not drawn (hidden by itself: for
    // a group, everything in it), which the user cannot see and so never selects.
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
    // Copies made by `duplicate` and symbol definitions get an empty svgId (the exporter
    // gives them fresh ids).
    std::string svgElement;
    std::string svgId;
    Shared<std::vector<std::pair<std::string, std::string>>> svgAttributes;
    std::string opaqueXml;
    // A path element's data as read, kept out of svgAttributes, whose "d" entry then holds
    // an empty value in the attribute's place.
    SourceText svgPathData;
    ReadKey svgReadKey;  // of the geometry svgAttributes gave when the file was read

    friend bool operator==(const Art&, const Art&) = default;
};

// A symbol definition made from art: a deep copy of it.
struct Symbol {
    std::string name;
    std::vector<Art> art;  // the copied art, first the copied root, then its descendants
    bool listed = true;    // shown in the symbol palette
    friend bool operator==(const Symbol&, const Symbol&) = default;
};

struct Swatch {
    std::string name;
    Color color;
    friend bool operator==(const Swatch&, const Swatch&) = default;
};

// The live art of a document by id: a slot per id from the document's first one on, so
// that finding art is an index, not a search. Ids come from one counter for the whole
// process, each document's in rising order; the ids other documents took in between are
// slots left empty. Art keeps its address while it lives, until a revert, undo or redo puts
// the record it had before in its place. Copies are deep.
class ArtTable {
  public:
    ArtTable() = default;
    ArtTable(const ArtTable& other);
    ArtTable& operator=(const ArtTable& other);
    ArtTable(ArtTable&&) noexcept = default;
    ArtTable& operator=(ArtTable&&) noexcept = default;
    ~ArtTable() = default;

    const Art* find(ArtId id) const {
        const std::size_t k = id - base_;
        return id >= base_ && k < slots_.size() ? slots_[k].get() : nullptr;
    }
    Art* find(ArtId id) { return const_cast<Art*>(static_cast<const ArtTable&>(*this).find(id)); }
    // Makes the record `art` (not null), which the table then owns, the live art of `id`, in
    // place of any there.
    Art& put(ArtId id, std::unique_ptr<Art> art);
    // Puts the record `art` in the place of `id` (none: `id` is no longer live) and hands back
    // the one that was there (none when `id` was not live).
    std::unique_ptr<Art> exchange(ArtId id, std::unique_ptr<Art> art);
    std::size_t size() const { return live_; }

    // The same ids live, with equal art.
    friend bool operator==(const ArtTable& a, const ArtTable& b);

  private:
    ArtId base_ = 0;  // the id of slot 0
    std::vector<std::unique_ptr<Art>> slots_;
    std::size_t live_ = 0;
};

// Result of a document operation; the codes are the plug-in interface's (0 = success).
using Status = std::int32_t;

// Where new or duplicated art goes: child `index` of `parent`.
struct Placement {
    ArtId parent = kNoArt;
    std::size_t index = 0;
};

// Paint orders (the plug-in interface's numbers).
enum PaintOrder : int {
    kPlaceAbove = 1,           // just in front of the reference art
    kPlaceBelow = 2,           // just behind the reference art
    kPlaceInsideOnTop = 3,     // frontmost child of the reference art
    kPlaceInsideOnBottom = 4,  // backmost child of the reference art
    kPlaceAboveAll = 5,        // frontmost in the current layer
    kPlaceBelowAll = 6,        // backmost in the current layer
};

class Document {
  public:
    Document();  // an empty document (no layers) with the default swatch list

    // --- Queries -------------------------------------------------------------------------
    ArtId root() const { return root_; }
    const Art* find(ArtId id) const;  // null for dead or unknown ids
    bool alive(ArtId id) const { return find(id) != nullptr; }
    ArtId layerOf(ArtId id) const;  // the innermost layer holding the art (a layer: itself)
    bool editable(ArtId id) const;  // alive and not on a locked or hidden layer
    bool shown(ArtId id) const;     // alive, and neither it nor any art holding it hidden

    // Paints kept by reference (spot, pattern, gradient: a Color's `ref`), by handle: the
    // plug-in interface's colour record carries a 16-bit handle where the host keeps the
    // rest. Handles start at 1 and stay valid for the document's life; 0 when the table is
    // full (32,767 distinct paints) or the reference empty.
    std::int16_t paintHandle(const std::string& ref);
    const std::string* paintOfHandle(std::int16_t handle) const;
    // Every live art below `from`, parents before children, front to back.
    std::vector<ArtId> walk(ArtId from) const;
    // Selected by its own flag or through a selected group or compound path holding it.
    bool isSelected(ArtId id) const;
    // Exact geometric bounds of the curves (Bézier extrema included, stroke ignored);
    // containers: the union of their members; an envelope: its shape. Nullopt for art
    // without geometry (an empty path, opaque art, an empty group).
    std::optional<Rect> bounds(ArtId id) const;
    // Same live art, symbols, swatches and size (the journal and history are not compared).
    bool sameContent(const Document& other) const;
    std::size_t artCount() const { return arts_.size(); }

    double width = 612, height = 792;  // artboard, points
    std::vector<Swatch> swatches;      // the document's swatch list
    std::vector<Symbol> symbols;
    // Document-level SVG data kept for export: root element attributes and the XML of
    // top-level non-layer content, by the importer's own convention.
    std::vector<std::pair<std::string, std::string>> svgRootAttributes;
    std::string svgProlog;

    // --- Changes (journaled while a transaction is open) ---------------------------------
    // New art of `type` as child `index` of `parent` (index = children count appends;
    // larger indices are clamped). Throws std::invalid_argument for a dead parent.
    ArtId create(ArtType type, ArtId parent, std::size_t index);
    // The same for art made whole elsewhere (a file's reader): the record (not null) is taken
    // over as it is, with a fresh id, the parent given and no children yet.
    ArtId adopt(std::unique_ptr<Art> art, ArtId parent, std::size_t index);
    // Mutable access; records the before-image on the first touch in a transaction.
    // Throws std::out_of_range for a dead id. Change the tree only through create,
    // dispose and move, never through `parent` or `children`.
    Art& modify(ArtId id);
    // Remove art and its descendants from the tree (kept in the journal for undo).
    Status dispose(ArtId id);
    // Move art to child `index` of `newParent` (index counted after the art left its old
    // place; clamped).
    Status move(ArtId id, ArtId newParent, std::size_t index);
    // Deep copy of `id` placed as child `index` of `parent`; returns the copy's id
    // (kNoArt for a dead id or parent).
    ArtId duplicate(ArtId id, ArtId parent, std::size_t index);
    void addSymbol(Symbol symbol);
    // A deep copy of `id` and its descendants as a symbol definition (svg ids cleared).
    Symbol copyAsSymbol(ArtId id, std::string name) const;

    // The layer that paint orders 5 and 6 put art into: the layer of `reference` when it
    // is alive, else that of the frontmost selected art, else the frontmost unlocked visible
    // layer. A document without layers gets one (a change, journaled like any other).
    // Art outside any layer counts as being in the root. kNoArt when every layer is locked
    // or hidden.
    ArtId currentLayer(ArtId reference);
    // Where paint order `order` (1..6) puts new art relative to `reference` (needed by
    // 1..4). Errors: a bad order or reference ('PARM'), a locked or hidden target ('SEGM'),
    // 3 and 4 with a reference that holds no children ('TYPE').
    Status placement(int order, ArtId reference, Placement& out);
    // Wrap `arts` into a new envelope art placed where the first of them was, with
    // `shape` as its envelope shape (children: shape, then the arts in the given order).
    // The arts keep their ids. Fails with 'PARM' for dead, repeated or nested ids.
    Status makeEnvelope(std::span<const ArtId> arts, ArtId shape, const Warp& options,
                        ArtId& envelope);
    // Transform the art's geometry and that of its descendants by `m`; stroke widths are
    // multiplied by `lineScale` when it is given. Nothing changes when a result would not be
    // finite or would leave single precision ('NaN!').
    Status transform(ArtId id, const Matrix& m, std::optional<double> lineScale);

    // --- Transactions ------------------------------------------------------------------
    void begin();     // open a transaction (throws std::logic_error when one is open)
    void revert();    // back to the transaction's start; it stays open
    void commit();    // close it; it becomes one step of undo/redo history
    void rollback();  // revert and close, leaving no history step
    bool inTransaction() const { return open_.has_value(); }
    bool undo();  // whole committed transactions; false when none or one is open
    bool redo();
    // Drops the undo and redo steps and what they hold (not the open transaction's journal).
    void clearHistory() {
        undoStack_.clear();
        redoStack_.clear();
    }
    std::size_t undoDepth() const { return undoStack_.size(); }
    std::size_t redoDepth() const { return redoStack_.size(); }
    std::size_t journalSize() const;  // before-images held by the open transaction
    // The art the last undoable step touched, each with its record before the step (null:
    // the step created it); empty without such a step.
    std::vector<std::pair<ArtId, const Art*>> touchedByLastStep() const;

  private:
    std::vector<std::string> paints_;  // by handle - 1
    // A before-image: a copy of the art, or none when the art did not exist. Kept on the heap,
    // so that each art a transaction created (a filter may make hundreds of thousands) costs
    // its journal a pointer, not an empty art record.
    class Image {
      public:
        Image() = default;
        // Copied straight into its place on the heap.
        explicit Image(const Art& art) : art_(std::make_unique<Art>(art)) {}
        Image(const Image& other)
            : art_(other.art_ ? std::make_unique<Art>(*other.art_) : nullptr) {}
        Image(Image&&) noexcept = default;
        Image& operator=(const Image& other) {
            if (this != &other) art_ = other.art_ ? std::make_unique<Art>(*other.art_) : nullptr;
            return *this;
        }
        Image& operator=(Image&&) noexcept = default;
        ~Image() = default;
        explicit operator bool() const { return art_ != nullptr; }
        Art& operator*() const { return *art_; }
        const Art* get() const { return art_.get(); }
        std::unique_ptr<Art>& record() { return art_; }

      private:
        std::unique_ptr<Art> art_;
    };
    using Images = std::unordered_map<ArtId, Image>;
    struct Journal {
        Images before;
        std::size_t symbolCount = 0;
    };
    // Journal entries a revert emptied, each still holding an art record with its memory:
    // a first touch copies into one instead of allocating. A preview that reverts the
    // previous one and changes the same paths again so allocates nothing, and neither does
    // the first preview of a transaction after a cancelled one; a cancelled one frees none.
    // Kept with the document until it goes.
    struct Spare {
        std::vector<Images::node_type> entries;
        // Memory, not content: a copy of the document starts without any.
        Spare() = default;
        Spare(const Spare&) : entries() {}
        Spare(Spare&&) noexcept = default;
        Spare& operator=(const Spare&) { return *this; }
        Spare& operator=(Spare&&) noexcept = default;
        ~Spare() = default;
    };
    // A committed transaction. `other` holds the art it touched as it is on the step's other
    // side: as it was before the step while the step is undoable, as it was after it while
    // the step is redoable. Undo and redo swap it with the live art, so a step keeps one
    // image of what it touched and committing copies nothing.
    struct Step {
        Images other;
        std::size_t symbolCount = 0;  // symbols before the step
        std::vector<Symbol> symbolsAdded;
    };

    Art* findMutable(ArtId id);
    void touch(ArtId id);  // record the before-image once per transaction
    // Mutable access for the tree's own bookkeeping (parent and children links), which
    // never changes what currentLayer finds.
    Art& change(ArtId id);
    // The last answer of currentLayer without a reference, while it still holds: the
    // frontmost selected art it found (kNoArt when none) and the layer it gave. Art that
    // `modify` hands out since is checked at the next call; a change of the tree or of the
    // history forgets the answer.
    struct CurrentLayerMemo {
        bool valid = false;
        ArtId hit = kNoArt;
        ArtId layer = kNoArt;
        std::vector<ArtId> modified;
    };
    bool rememberedLayer(ArtId& layer);
    void remember(ArtId hit, ArtId layer);
    void forgetCurrentLayer();
    void swapImages(Images& images);  // exchange the live art with `images`
    Status detach(ArtId id);          // take art out of its parent's children
    void attach(ArtId id, ArtId parent, std::size_t index);
    ArtId copyTree(ArtId id, ArtId parent, std::size_t index);
    std::optional<Rect> boundsOf(const Art& art) const;

    ArtId root_ = kNoArt;
    ArtTable arts_;  // live art only
    std::optional<Journal> open_;
    Spare spare_;
    std::vector<Step> undoStack_, redoStack_;
    CurrentLayerMemo currentLayer_;
};

// The default swatch list of a new document: "[None]", "[Registration]", white, black
// and a palette of colours.
std::vector<Swatch> defaultSwatches();

}  // namespace qv::doc
