#include "document.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qv::doc {

namespace {

// Result codes shared with the plug-in interface (four characters, first one high).
constexpr Status fourcc(char a, char b, char c, char d) {
    return static_cast<Status>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}
constexpr Status kOk = 0;
constexpr Status kBadParameter = fourcc('P', 'A', 'R', 'M');
constexpr Status kLocked = fourcc('S', 'E', 'G', 'M');
constexpr Status kNotFinite = fourcc('N', 'a', 'N', '!');
constexpr Status kWrongType = fourcc('T', 'Y', 'P', 'E');

// Ids are unique in the whole process, so that an id never names art of another document.
std::atomic<ArtId> gNextId{1};
ArtId freshId() {
    return gNextId.fetch_add(1, std::memory_order_relaxed);
}

// Finite and within single precision, which is how the plug-ins read coordinates.
bool representable(Point p) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return std::abs(p.h) <= kMax && std::abs(p.v) <= kMax;  // false for NaN too
}

bool isContainer(ArtType t) {
    return t == ArtType::Group || t == ArtType::CompoundPath || t == ArtType::Envelope ||
           t == ArtType::Layer || t == ArtType::Root;
}

}  // namespace

Document::Document() : swatches(defaultSwatches()) {
    root_ = freshId();
    auto root = std::make_unique<Art>();
    root->id = root_;
    root->type = ArtType::Root;
    arts_.put(root_, std::move(root));
}

// --- ArtTable ----------------------------------------------------------------------------

ArtTable::ArtTable(const ArtTable& other) : base_(other.base_), live_(other.live_) {
    slots_.reserve(other.slots_.size());
    for (const auto& slot : other.slots_)
        slots_.push_back(slot ? std::make_unique<Art>(*slot) : nullptr);
}

ArtTable& ArtTable::operator=(const ArtTable& other) {
    if (this != &other) *this = ArtTable(other);
    return *this;
}

Art& ArtTable::put(ArtId id, std::unique_ptr<Art> art) {
    if (slots_.empty()) {
        base_ = id;
    } else if (id < base_) {
        // Before the first slot (not how ids are given out, but kept sound).
        std::vector<std::unique_ptr<Art>> moved(base_ - id);
        moved.insert(moved.end(), std::make_move_iterator(slots_.begin()),
                     std::make_move_iterator(slots_.end()));
        slots_ = std::move(moved);
        base_ = id;
    }
    const std::size_t k = id - base_;
    if (k >= slots_.size()) slots_.resize(k + 1);
    if (!slots_[k]) ++live_;
    slots_[k] = std::move(art);
    return *slots_[k];
}

std::unique_ptr<Art> ArtTable::exchange(ArtId id, std::unique_ptr<Art> art) {
    const std::size_t k = id - base_;
    if (id < base_ || k >= slots_.size()) {
        if (art) put(id, std::move(art));
        return nullptr;
    }
    live_ = live_ - (slots_[k] ? 1 : 0) + (art ? 1 : 0);
    slots_[k].swap(art);
    return art;
}

bool operator==(const ArtTable& a, const ArtTable& b) {
    if (a.live_ != b.live_) return false;
    for (std::size_t k = 0; k < a.slots_.size(); ++k) {
        if (!a.slots_[k]) continue;
        const Art* other = b.find(a.base_ + static_cast<ArtId>(k));
        if (!other || !(*other == *a.slots_[k])) return false;
    }
    return true;
}

// --- Children ----------------------------------------------------------------------------

void Children::insert(std::size_t index, ArtId id) {
    const std::size_t n = size();
    index = std::min(index, n);
    if (index >= n / 2) {
        buf_.insert(buf_.begin() + static_cast<std::ptrdiff_t>(head_ + index), id);
        return;
    }
    if (head_ == 0) {
        // Room in front as large as the children, so that front insertions stay amortized O(1).
        const std::size_t room = std::max<std::size_t>(n, 4);
        std::vector<ArtId> grown(room + n + n / 2 + 1);
        std::copy(begin(), end(), grown.begin() + static_cast<std::ptrdiff_t>(room));
        grown.resize(room + n);
        buf_ = std::move(grown);
        head_ = room;
    }
    --head_;
    std::copy(buf_.begin() + static_cast<std::ptrdiff_t>(head_ + 1),
              buf_.begin() + static_cast<std::ptrdiff_t>(head_ + 1 + index),
              buf_.begin() + static_cast<std::ptrdiff_t>(head_));
    buf_[head_ + index] = id;
}

std::size_t Children::indexOf(ArtId id) const {
    const std::size_t n = size();
    const std::size_t from = hint_ >= head_ && hint_ < buf_.size() ? hint_ - head_ : 0;
    const ArtId* kids = buf_.data() + head_;
    const std::size_t reach = std::max(from + 1, n - from);
    for (std::size_t d = 0; d < reach; ++d) {
        if (from + d < n && kids[from + d] == id) {
            hint_ = head_ + from + d;
            return from + d;
        }
        if (d > 0 && d <= from && kids[from - d] == id) {
            hint_ = head_ + from - d;
            return from - d;
        }
    }
    return n;
}

void Children::erase(const_iterator at) {
    const auto index = static_cast<std::size_t>(at - begin());
    if (index >= size()) return;
    if (index < size() / 2) {
        std::copy_backward(buf_.begin() + static_cast<std::ptrdiff_t>(head_),
                           buf_.begin() + static_cast<std::ptrdiff_t>(head_ + index),
                           buf_.begin() + static_cast<std::ptrdiff_t>(head_ + index + 1));
        ++head_;
        if (head_ == buf_.size()) clear();
    } else {
        buf_.erase(buf_.begin() + static_cast<std::ptrdiff_t>(head_ + index));
    }
}

// --- Queries -----------------------------------------------------------------------------

const Art* Document::find(ArtId id) const {
    return arts_.find(id);
}

Art* Document::findMutable(ArtId id) {
    return arts_.find(id);
}

ArtId Document::layerOf(ArtId id) const {
    for (const Art* a = find(id); a; a = find(a->parent))
        if (a->type == ArtType::Layer) return a->id;
    return kNoArt;
}

bool Document::editable(ArtId id) const {
    const Art* a = find(id);
    if (!a || a->type == ArtType::Root) return false;
    for (; a; a = find(a->parent))
        if (a->type == ArtType::Layer && (a->locked || a->hidden)) return false;
    return true;
}

bool Document::shown(ArtId id) const {
    const Art* a = find(id);
    if (!a || a->type == ArtType::Root) return false;
    for (; a; a = find(a->parent))
        if (a->hidden) return false;
    return true;
}

std::int16_t Document::paintHandle(const std::string& ref) {
    if (ref.empty()) return 0;
    const auto found = std::find(paints_.begin(), paints_.end(), ref);
    if (found != paints_.end()) return static_cast<std::int16_t>(found - paints_.begin() + 1);
    if (paints_.size() >= 32767) return 0;
    paints_.push_back(ref);
    return static_cast<std::int16_t>(paints_.size());
}

const std::string* Document::paintOfHandle(std::int16_t handle) const {
    if (handle < 1 || static_cast<std::size_t>(handle) > paints_.size()) return nullptr;
    return &paints_[static_cast<std::size_t>(handle) - 1];
}

std::vector<ArtId> Document::walk(ArtId from) const {
    std::vector<ArtId> out;
    const Art* start = find(from);
    if (!start) return out;
    // Depth first, pre-order; children pushed back to front so the front one pops first.
    std::vector<ArtId> stack(start->children.rbegin(), start->children.rend());
    while (!stack.empty()) {
        const ArtId id = stack.back();
        stack.pop_back();
        const Art* a = find(id);
        if (!a) continue;
        out.push_back(id);
        stack.insert(stack.end(), a->children.rbegin(), a->children.rend());
    }
    return out;
}

bool Document::isSelected(ArtId id) const {
    const Art* a = find(id);
    if (!a) return false;
    if (a->selected) return true;
    for (const Art* p = find(a->parent); p; p = find(p->parent)) {
        if (p->type != ArtType::Group && p->type != ArtType::CompoundPath) return false;
        if (p->selected) return true;
    }
    return false;
}

std::optional<Rect> Document::boundsOf(const Art& art) const {
    switch (art.type) {
        case ArtType::Path: {
            const auto& s = art.segments;
            if (s.empty()) return std::nullopt;
            // The anchors first. A piece lies inside the hull of its four points, so one whose
            // two handles lie inside the box found so far adds nothing to it: only the pieces
            // with a handle outside (few, in a drawn path) need their extremes worked out.
            Rect r = Rect::of(s[0].p);
            for (const Segment& seg : s) r.include(seg.p);
            const auto piece = [&r](const Segment& a, const Segment& b) {
                if (!r.contains(a.out) || !r.contains(b.in))
                    r.include(Bezier{a.p, a.out, b.in, b.p}.bounds());
            };
            // Piece i runs from anchor i (out point) to anchor i + 1 (in point); a closed
            // path also has the piece from the last anchor back to the first.
            for (std::size_t i = 0; i + 1 < s.size(); ++i) piece(s[i], s[i + 1]);
            if (art.closed) piece(s.back(), s.front());
            return r;
        }
        case ArtType::Envelope:
            if (!art.children.empty()) {
                if (const Art* shape = find(art.children.front())) return boundsOf(*shape);
            }
            return std::nullopt;
        case ArtType::Opaque:
            return std::nullopt;
        default: {
            std::optional<Rect> r;
            for (ArtId c : art.children)
                if (const Art* child = find(c)) r = unite(r, boundsOf(*child));
            return r;
        }
    }
}

std::optional<Rect> Document::bounds(ArtId id) const {
    const Art* a = find(id);
    return a ? boundsOf(*a) : std::nullopt;
}

bool Document::sameContent(const Document& other) const {
    return root_ == other.root_ && arts_ == other.arts_ && symbols == other.symbols &&
           swatches == other.swatches && width == other.width && height == other.height;
}

// --- Journal -----------------------------------------------------------------------------

void Document::touch(ArtId id) {
    if (!open_) return;
    Journal& j = *open_;
    std::vector<Images::node_type>& spare = spare_.entries;
    const Art* a = find(id);
    if (!a || spare.empty()) {
        auto [it, inserted] = j.before.try_emplace(id);
        if (inserted && a) it->second = Image(*a);
        return;
    }
    if (j.before.contains(id)) return;
    Images::node_type entry = std::move(spare.back());
    spare.pop_back();
    entry.key() = id;
    *entry.mapped() = *a;  // copied into the record's own memory
    j.before.insert(std::move(entry));
}

Art& Document::change(ArtId id) {
    Art* a = findMutable(id);
    if (!a) throw std::out_of_range("no live art with id " + std::to_string(id));
    touch(id);
    return *a;
}

Art& Document::modify(ArtId id) {
    Art& a = change(id);
    if (currentLayer_.valid) currentLayer_.modified.push_back(id);
    return a;
}

void Document::attach(ArtId id, ArtId parent, std::size_t index) {
    Art& p = change(parent);
    p.children.insert(index, id);
    change(id).parent = parent;
}

Status Document::detach(ArtId id) {
    Art* a = findMutable(id);
    if (!a) return kBadParameter;
    if (a->parent == kNoArt) return kOk;
    Art& p = change(a->parent);
    const std::size_t at = p.children.indexOf(id);
    if (at < p.children.size())
        p.children.erase(p.children.begin() + static_cast<std::ptrdiff_t>(at));
    change(id).parent = kNoArt;
    return kOk;
}

ArtId Document::create(ArtType type, ArtId parent, std::size_t index) {
    auto art = std::make_unique<Art>();
    art->type = type;
    return adopt(std::move(art), parent, index);
}

ArtId Document::adopt(std::unique_ptr<Art> art, ArtId parent, std::size_t index) {
    if (!art) throw std::invalid_argument("no art to adopt");
    if (!alive(parent))
        throw std::invalid_argument("no live parent with id " + std::to_string(parent));
    const ArtId id = freshId();
    if (open_) open_->before.try_emplace(id);
    art->id = id;
    art->parent = kNoArt;
    art->children.clear();
    // Only a new layer or selected art can change what currentLayer finds.
    if (art->type == ArtType::Layer || art->selected) forgetCurrentLayer();
    arts_.put(id, std::move(art));
    attach(id, parent, index);
    return id;
}

Status Document::dispose(ArtId id) {
    const Art* a = find(id);
    if (!a || a->type == ArtType::Root) return kBadParameter;
    // A path holds no other art: it takes no selected art or layer along (the art that
    // currentLayer found is checked for life at the next call).
    if (a->type != ArtType::Path) forgetCurrentLayer();
    detach(id);
    // The subtree leaves the live set; its before-images (taken now unless this
    // transaction touched it already) bring it back on revert.
    for (ArtId gone : [&] {
             auto ids = walk(id);
             ids.insert(ids.begin(), id);
             return ids;
         }()) {
        std::unique_ptr<Art> record = arts_.exchange(gone, nullptr);
        if (!record || !open_) continue;
        auto [j, inserted] = open_->before.try_emplace(gone);
        if (inserted) j->second.record() = std::move(record);
    }
    return kOk;
}

Status Document::move(ArtId id, ArtId newParent, std::size_t index) {
    const Art* a = find(id);
    const Art* p = find(newParent);
    if (!a || !p || a->type == ArtType::Root || !isContainer(p->type)) return kBadParameter;
    forgetCurrentLayer();
    for (const Art* up = p; up; up = find(up->parent))
        if (up->id == id) return kBadParameter;  // into its own subtree
    detach(id);
    attach(id, newParent, index);
    return kOk;
}

ArtId Document::copyTree(ArtId id, ArtId parent, std::size_t index) {
    const Art source = *find(id);  // a copy: the map may rehash below
    const ArtId copy = create(source.type, parent, index);
    Art& c = modify(copy);
    const ArtId keepParent = c.parent;
    c = source;
    c.id = copy;
    c.parent = keepParent;
    c.children.clear();
    c.svgId.clear();
    for (ArtId child : source.children)
        if (alive(child)) copyTree(child, copy, find(copy)->children.size());
    return copy;
}

ArtId Document::duplicate(ArtId id, ArtId parent, std::size_t index) {
    if (!alive(id) || !alive(parent) || id == root_) return kNoArt;
    return copyTree(id, parent, index);
}

void Document::addSymbol(Symbol symbol) {
    symbols.push_back(std::move(symbol));
}

Symbol Document::copyAsSymbol(ArtId id, std::string name) const {
    Symbol s;
    s.name = std::move(name);
    if (!alive(id)) return s;
    s.art.push_back(*find(id));
    for (ArtId d : walk(id)) s.art.push_back(*find(d));
    for (Art& a : s.art) a.svgId.clear();
    return s;
}

// --- Placement ---------------------------------------------------------------------------

ArtId Document::currentLayer(ArtId reference) {
    auto containerOf = [&](ArtId id) {
        const ArtId layer = layerOf(id);
        return layer != kNoArt ? layer : root_;
    };
    if (alive(reference) && reference != root_) return containerOf(reference);
    if (ArtId layer = kNoArt; rememberedLayer(layer)) return layer;
    // The frontmost selected art: a walk that stops at the first hit and skips locked and
    // hidden layers (their art never counts as selected). A selected group or compound
    // path is itself the first hit, so selection never needs to be inherited here.
    std::vector<ArtId> stack(find(root_)->children.rbegin(), find(root_)->children.rend());
    while (!stack.empty()) {
        const Art* a = find(stack.back());
        stack.pop_back();
        if (!a) continue;
        if (a->type == ArtType::Layer) {
            if (a->locked || a->hidden) continue;
        } else if (a->selected) {
            remember(a->id, containerOf(a->id));
            return currentLayer_.layer;
        }
        if (a->type == ArtType::Envelope) continue;
        stack.insert(stack.end(), a->children.rbegin(), a->children.rend());
    }
    const Art& r = *find(root_);
    bool anyLayer = false;
    for (ArtId c : r.children) {
        const Art* a = find(c);
        if (!a || a->type != ArtType::Layer) continue;
        anyLayer = true;
        if (!a->locked && !a->hidden) {
            remember(kNoArt, c);
            return c;
        }
    }
    if (anyLayer) return kNoArt;
    const ArtId layer = create(ArtType::Layer, root_, r.children.size());
    modify(layer).name = "Layer 1";
    return layer;
}

bool Document::rememberedLayer(ArtId& layer) {
    CurrentLayerMemo& memo = currentLayer_;
    if (!memo.valid) return false;
    // Art handed out by modify may have been selected, or be a layer locked or hidden.
    for (ArtId id : memo.modified) {
        const Art* a = find(id);
        if (a && (a->selected || a->type == ArtType::Layer)) {
            forgetCurrentLayer();
            return false;
        }
    }
    memo.modified.clear();
    if (memo.hit != kNoArt) {
        const Art* hit = find(memo.hit);
        if (!hit || !hit->selected) {
            forgetCurrentLayer();
            return false;
        }
    }
    layer = memo.layer;
    return true;
}

void Document::remember(ArtId hit, ArtId layer) {
    currentLayer_.valid = true;
    currentLayer_.hit = hit;
    currentLayer_.layer = layer;
    currentLayer_.modified.clear();
}

void Document::forgetCurrentLayer() {
    currentLayer_.valid = false;
    currentLayer_.modified.clear();
}

Status Document::placement(int order, ArtId reference, Placement& out) {
    if (order == kPlaceAboveAll || order == kPlaceBelowAll) {
        if (reference != kNoArt && !alive(reference)) return kBadParameter;
        const ArtId layer = currentLayer(reference);
        if (layer == kNoArt) return kLocked;
        if (layer != root_ && !editable(layer)) return kLocked;
        out.parent = layer;
        out.index = order == kPlaceAboveAll ? 0 : find(layer)->children.size();
        return kOk;
    }
    const Art* ref = find(reference);
    if (order < kPlaceAbove || order > kPlaceBelowAll || !ref || reference == root_)
        return kBadParameter;
    if (order == kPlaceAbove || order == kPlaceBelow) {
        const Art* parent = find(ref->parent);
        if (!parent) return kBadParameter;
        if (parent->id != root_ && !editable(parent->id)) return kLocked;
        const std::size_t pos = parent->children.indexOf(reference);
        out.parent = parent->id;
        out.index = order == kPlaceAbove ? pos : pos + 1;
        return kOk;
    }
    if (!isContainer(ref->type)) return kWrongType;
    if (!editable(reference)) return kLocked;
    out.parent = reference;
    out.index = order == kPlaceInsideOnTop ? 0 : ref->children.size();
    return kOk;
}

// --- Envelopes and transformations -------------------------------------------------------

Status Document::makeEnvelope(std::span<const ArtId> arts, ArtId shape, const Warp& options,
                              ArtId& envelope) {
    envelope = kNoArt;
    if (arts.empty() || !alive(shape) || shape == root_) return kBadParameter;
    // Every id alive, distinct, and none inside another (or inside the shape).
    std::vector<ArtId> all(arts.begin(), arts.end());
    all.push_back(shape);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Art* a = find(all[i]);
        if (!a || a->type == ArtType::Root || a->type == ArtType::Layer) return kBadParameter;
        for (std::size_t j = 0; j < all.size(); ++j) {
            if (i == j) continue;
            if (all[i] == all[j]) return kBadParameter;
            for (const Art* up = find(a->parent); up; up = find(up->parent))
                if (up->id == all[j]) return kBadParameter;
        }
    }
    // The envelope takes the first art's place; inside a compound path it goes just in
    // front of the compound path, since a compound path holds paths only.
    ArtId at = arts.front();
    const Art* parent = find(find(at)->parent);
    if (!parent) return kBadParameter;
    if (parent->type == ArtType::CompoundPath) {
        at = parent->id;
        parent = find(parent->parent);
        if (!parent) return kBadParameter;
    }
    const std::size_t index = parent->children.indexOf(at);
    const ArtId env = create(ArtType::Envelope, parent->id, index);
    Art& e = modify(env);
    e.warp = options;
    e.warp.style = 0;
    move(shape, env, 0);
    for (ArtId a : arts) {
        // A compound path's member painted with the compound path's style, opacity and
        // blend mode; alone in the envelope it takes them along.
        const Art* owner = find(find(a)->parent);
        if (owner && owner->type == ArtType::CompoundPath) {
            const Style style = owner->style;
            const double opacity = owner->opacity;
            const int blend = owner->blendMode;
            Art& member = modify(a);
            member.style = style;
            member.opacity = opacity;
            member.blendMode = blend;
        }
        move(a, env, find(env)->children.size());
    }
    envelope = env;
    return kOk;
}

Status Document::transform(ArtId id, const Matrix& m, std::optional<double> lineScale) {
    if (!alive(id)) return kBadParameter;
    if (!m.finite() || (lineScale && !std::isfinite(*lineScale))) return kNotFinite;
    std::vector<ArtId> ids = walk(id);
    ids.insert(ids.begin(), id);
    // Compute first, change afterwards: a result that overflows changes nothing.
    struct Change {
        ArtId id;
        std::vector<Segment> segments;
        double width;
    };
    std::vector<Change> changes;
    for (ArtId a : ids) {
        const Art& art = *find(a);
        Change c{a, art.segments, art.style.strokeWidth};
        for (Segment& s : c.segments) {
            s.p = m.apply(s.p);
            s.in = m.apply(s.in);
            s.out = m.apply(s.out);
            if (!representable(s.p) || !representable(s.in) || !representable(s.out))
                return kNotFinite;
        }
        if (lineScale && (art.type == ArtType::Path || art.type == ArtType::CompoundPath)) {
            c.width = art.style.strokeWidth * std::abs(*lineScale);
            if (!std::isfinite(c.width)) return kNotFinite;
        }
        if (c.segments.empty() && c.width == art.style.strokeWidth) continue;
        changes.push_back(std::move(c));
    }
    for (Change& c : changes) {
        Art& art = modify(c.id);
        art.segments = std::move(c.segments);
        art.style.strokeWidth = c.width;
    }
    return kOk;
}

// --- Transactions ------------------------------------------------------------------------

void Document::begin() {
    if (open_) throw std::logic_error("a transaction is already open");
    // Assigned, not emplaced: clang 14 takes the nested Journal, whose members have default
    // initializers, for not default-constructible inside std::optional's emplace().
    open_ = Journal{};
    open_->symbolCount = symbols.size();
}

void Document::swapImages(Images& images) {
    forgetCurrentLayer();
    // Records change places whole: the art's content is not moved.
    for (auto& [id, image] : images) image.record() = arts_.exchange(id, std::move(image.record()));
}

void Document::revert() {
    if (!open_) return;
    Journal& j = *open_;
    for (auto it = j.before.begin(); it != j.before.end();) {
        const auto entry = it++;
        const ArtId id = entry->first;
        std::unique_ptr<Art>& image = entry->second.record();
        // The record from before goes back in place (none: the art was made since) and the
        // image holds the changed one. One that replaced a live record keeps its memory for a
        // later touch.
        const bool changed = image && arts_.find(id);
        image = arts_.exchange(id, std::move(image));
        if (changed) spare_.entries.push_back(j.before.extract(entry));
    }
    j.before.clear();
    if (symbols.size() > j.symbolCount) symbols.resize(j.symbolCount);
}

void Document::commit() {
    if (!open_) return;
    Journal j = std::move(*open_);
    open_.reset();
    const bool symbolsChanged = symbols.size() != j.symbolCount;
    if (j.before.empty() && !symbolsChanged) return;
    Step step;
    // Art created and disposed again inside the transaction left no trace.
    std::erase_if(j.before,
                  [&](const auto& entry) { return !entry.second && !alive(entry.first); });
    step.other = std::move(j.before);
    step.symbolCount = j.symbolCount;
    if (symbols.size() > j.symbolCount)
        step.symbolsAdded.assign(symbols.begin() + static_cast<std::ptrdiff_t>(j.symbolCount),
                                 symbols.end());
    undoStack_.push_back(std::move(step));
    redoStack_.clear();
}

void Document::rollback() {
    revert();
    open_.reset();
}

bool Document::undo() {
    if (open_ || undoStack_.empty()) return false;
    Step step = std::move(undoStack_.back());
    undoStack_.pop_back();
    swapImages(step.other);
    symbols.resize(std::min(symbols.size(), step.symbolCount));
    redoStack_.push_back(std::move(step));
    return true;
}

bool Document::redo() {
    if (open_ || redoStack_.empty()) return false;
    Step step = std::move(redoStack_.back());
    redoStack_.pop_back();
    swapImages(step.other);
    symbols.insert(symbols.end(), step.symbolsAdded.begin(), step.symbolsAdded.end());
    undoStack_.push_back(std::move(step));
    return true;
}

std::vector<std::pair<ArtId, const Art*>> Document::touchedByLastStep() const {
    std::vector<std::pair<ArtId, const Art*>> touched;
    if (undoStack_.empty()) return touched;
    // On the undo stack, a step's images are the art as it was before the step.
    for (const auto& [id, image] : undoStack_.back().other) touched.emplace_back(id, image.get());
    return touched;
}

std::size_t Document::journalSize() const {
    return open_ ? open_->before.size() : 0;
}

}  // namespace qv::doc
