// Reading SVG into the document.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <unordered_map>

#include "svg/entities.h"
#include "svg/internal.h"
#include "svg/path_data_ahead.h"
#include "svg/svg.h"
#include "svg/xml_text.h"

namespace qv::svg {

using doc::Art;
using doc::ArtId;
using doc::ArtType;
using doc::Document;
using namespace detail;

namespace {

constexpr std::size_t kMaxAnchors = 32767;  // a path's segment count is a signed 16-bit number

// Art read from the file before it enters the document; kids in the document's order
// (front to back; a compound path's in subpath order; an envelope's shape first).
struct Node {
    // On the heap, so that the document takes the record over as it is, and moving a node
    // moves a pointer.
    std::unique_ptr<Art> art = std::make_unique<Art>();
    std::vector<Node> kids;
};

struct Failure {
    std::string message;
};

// Namespace prefixes in scope.
using Scope = std::map<std::string, std::string>;

// Line numbers of byte offsets in the file as it was read. The parser works in the file's own
// buffer and changes it as it goes (line ends inside attribute values become blanks), so
// where the lines begin is taken down before it starts.
class LineIndex {
  public:
    explicit LineIndex(std::string_view text) {
        for (std::size_t at = text.find('\n'); at != std::string_view::npos;
             at = text.find('\n', at + 1))
            ends_.push_back(at);
        size_ = text.size();
    }
    // The line (from 1) of byte `offset`; 0 for an offset outside the file.
    std::size_t lineOf(std::ptrdiff_t offset) const {
        if (offset < 0 || static_cast<std::size_t>(offset) > size_) return 0;
        return 1 + static_cast<std::size_t>(std::lower_bound(ends_.begin(), ends_.end(),
                                                             static_cast<std::size_t>(offset)) -
                                            ends_.begin());
    }
    // The column (from 1, in bytes) of byte `offset` within its line.
    std::size_t columnOf(std::size_t offset) const {
        const auto after = std::lower_bound(ends_.begin(), ends_.end(), offset);
        const std::size_t lineStart = after == ends_.begin() ? 0 : *(after - 1) + 1;
        return offset - lineStart + 1;
    }

  private:
    std::vector<std::size_t> ends_;  // offsets of the line feeds
    std::size_t size_ = 0;
};

// A number for a message: six significant digits.
std::string shortNumber(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", x);
    return text;
}

std::string matrixForMessage(const Matrix& m) {
    return "matrix(" + shortNumber(m.a) + " " + shortNumber(m.b) + " " + shortNumber(m.c) + " " +
           shortNumber(m.d) + " " + shortNumber(m.e) + " " + shortNumber(m.f) + ")";
}

// Text of spaces and line breaks only, between elements: it becomes no art.
bool blankText(pugi::xml_node n) {
    return n.type() == pugi::node_pcdata &&
           std::string_view(n.value()).find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// How many art objects `parent`'s children can become (its blank text becomes none).
std::size_t contentCount(pugi::xml_node parent) {
    std::size_t count = 0;
    for (pugi::xml_node n : parent.children()) count += blankText(n) ? 0 : 1;
    return count;
}

class Importer {
  public:
    // `text`: the buffer the parse tree was read in place from, which `owner` keeps alive.
    Importer(const std::string& name, const LineIndex& lines, std::string_view text,
             std::shared_ptr<const char> owner)
        : name_(name), lines_(lines), text_(text), owner_(std::move(owner)) {}

    Document run(pugi::xml_document& xml);

  private:
    [[noreturn]] void fail(pugi::xml_node node, const std::string& what) const;
    std::string describe(pugi::xml_node node) const;

    // `outOfLine`: a value that stays in the file's buffer (path data read ahead), which the
    // art keeps by view: its entry holds an empty value in its place.
    static Attributes attributesOf(pugi::xml_node e, std::string_view outOfLine = {}) {
        Attributes a;
        a.reserve(
            static_cast<std::size_t>(std::distance(e.attributes_begin(), e.attributes_end())));
        for (pugi::xml_attribute at : e.attributes()) {
            const char* value = at.value();
            if (value == outOfLine.data())
                a.emplace_back(at.name(), std::string());
            else
                a.emplace_back(at.name(), value);
        }
        return a;
    }
    // Puts path data kept by view back into the art's attributes as a copy of its own.
    static void copyPathDataIn(Art& a) {
        const std::string_view data = a.svgPathData.view();
        a.svgAttributes = [&] {
            Attributes attrs = *a.svgAttributes;
            for (auto& [key, value] : attrs) {
                if (key == "d") {
                    value.assign(data);
                    break;
                }
            }
            return attrs;
        }();
        a.svgPathData = {};
    }
    // The prefixes in scope inside `e`: `outer` itself (no copy) when `e` declares none.
    static const Scope& scopeIn(pugi::xml_node e, const Scope& outer, std::optional<Scope>& own) {
        for (pugi::xml_attribute at : e.attributes()) {
            const std::string_view n = at.name();
            if (n == "xmlns" || n.rfind("xmlns:", 0) == 0) {
                own = scopeOf(e, outer);
                return *own;
            }
        }
        return outer;
    }
    static Scope scopeOf(pugi::xml_node e, Scope scope) {
        for (pugi::xml_attribute at : e.attributes()) {
            const std::string_view n = at.name();
            if (n == "xmlns")
                scope[""] = at.value();
            else if (n.rfind("xmlns:", 0) == 0)
                scope[std::string(n.substr(6))] = at.value();
        }
        return scope;
    }
    // Local name of an SVG element, or "" for elements of other namespaces.
    static std::string svgLocal(pugi::xml_node e, const Scope& scope) {
        const std::string_view q = e.name();
        const auto c = q.find(':');
        const std::string prefix(c == std::string_view::npos ? "" : q.substr(0, c));
        auto it = scope.find(prefix);
        if (it == scope.end()) return prefix.empty() ? localName(q) : std::string();
        return it->second == kSvgNamespace ? localName(q) : std::string();
    }

    Node opaque(pugi::xml_node n, const Matrix& frame) const;
    void children(pugi::xml_node parent, const Computed& ctx, const Matrix& ctm, const Scope& scope,
                  std::vector<Node>& out);
    std::optional<Node> element(pugi::xml_node e, const Computed& ctx, const Matrix& ctm,
                                const Scope& scope);
    Node shape(pugi::xml_node e, const std::string& local, const Computed& ctx, const Matrix& ctm);
    void readSymbols(pugi::xml_node defs, const Computed& ctx, const Scope& scope, Document& doc);

    // Paint servers: a gradient (4) or any other (3), by the last element with the id.
    std::int16_t serverKind(std::string_view id) const {
        auto it = gradientIds_.find(std::string(id));
        return it != gradientIds_.end() && it->second ? 4 : 3;
    }
    // Notes an element's id, in document order.
    void noteId(const char* id, std::string_view localName) {
        if (isGradientElement(localName)) {
            gradientIds_[id] = true;
        } else if (!gradientIds_.empty()) {
            if (auto it = gradientIds_.find(id); it != gradientIds_.end()) it->second = false;
        }
    }

    std::string name_;
    const LineIndex& lines_;
    std::string_view text_;
    std::shared_ptr<const char> owner_;
    std::size_t viewBytes_ = 0;  // of path data the art keeps by view into text_
    Frame frame_;
    // Ids whose last element so far is a gradient (true), or was one before another
    // element took the id (false).
    std::unordered_map<std::string, bool> gradientIds_;
    PaintServerKind kind_;
    StyleSheet sheet_;
    std::optional<PathDataAhead> pathData_;  // started once the parse tree is complete
    int depth_ = 0;
};

std::string Importer::describe(pugi::xml_node node) const {
    std::string s;
    if (node.type() == pugi::node_element) {
        s = "<" + std::string(node.name());
        if (auto id = node.attribute("id")) s += " id=\"" + std::string(id.value()) + "\"";
        s += ">";
    } else {
        s = "(document)";
    }
    return s;
}

void Importer::fail(pugi::xml_node node, const std::string& what) const {
    std::string where = name_;
    if (const std::size_t line = lines_.lineOf(node ? node.offset_debug() : -1))
        where += ":" + std::to_string(line);
    throw Failure{where + ": " + describe(node) + ": " + what};
}

Node Importer::opaque(pugi::xml_node n, const Matrix& frame) const {
    Node node;
    node.art->type = ArtType::Opaque;
    if (n.type() == pugi::node_element) {
        node.art->svgElement = n.name();
        node.art->svgId = n.attribute("id").value();
    }
    std::ostringstream os;
    n.print(os, "", pugi::format_raw);
    node.art->opaqueXml = os.str();
    node.art->svgAttributes = Attributes{{std::string(kOpaqueFrame), matrixText(frame)}};
    return node;
}

void Importer::children(pugi::xml_node parent, const Computed& ctx, const Matrix& ctm,
                        const Scope& scope, std::vector<Node>& out) {
    // Groups nest as deep as the file says; a bound keeps a hostile file from exhausting
    // the stack.
    constexpr int kMaxDepth = 512;
    if (++depth_ > kMaxDepth)
        fail(parent, "groups nested deeper than " + std::to_string(kMaxDepth) + " levels");
    struct Leave {
        int& d;
        ~Leave() { --d; }
    } leave{depth_};
    // Gathered in SVG order, then turned front to back; room for all of them is made first
    // (a file may hold many thousands of paths side by side).
    const std::size_t first = out.size();
    out.reserve(first + contentCount(parent));
    for (pugi::xml_node n : parent.children()) {
        if (blankText(n)) continue;
        if (n.type() != pugi::node_element) {
            out.push_back(opaque(n, ctm));
            continue;
        }
        if (auto node = element(n, ctx, ctm, scope)) out.push_back(std::move(*node));
    }
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

Node Importer::shape(pugi::xml_node e, const std::string& local, const Computed& ctx,
                     const Matrix& ctm) {
    std::optional<PathDataAhead::Parsed> ahead;
    if (local == "path") ahead = pathData_->take(e.attribute("d").value());
    Attributes attrs = attributesOf(e, ahead ? ahead->text : std::string_view());
    std::string err;
    Matrix own;
    if (!elementTransform(attrs, own, &err)) fail(e, err);
    const Matrix transformed = ctm * own;
    std::vector<Subpath> subpaths;
    if (ahead) {
        if (!ahead->ok) {
            // The value lies in the file's text, parsed in place: the fault's place in the
            // file is the value's plus the offset within it.
            const std::size_t at =
                static_cast<std::size_t>(ahead->text.data() - text_.data()) + ahead->errorAt;
            fail(e, "malformed path data: " + ahead->error + " at line " +
                        std::to_string(lines_.lineOf(static_cast<std::ptrdiff_t>(at))) +
                        ", column " + std::to_string(lines_.columnOf(at)));
        }
        subpaths = std::move(ahead->subpaths);
        placeShapeGeometry(attrs, transformed, subpaths);
    } else if (!shapeGeometry(local, attrs, transformed, {frame_.width, frame_.height}, subpaths,
                              &err)) {
        fail(e, err);
    }
    // Something that draws nothing stays as it was.
    if (subpaths.empty()) return opaque(e, ctm);
    for (const Subpath& sp : subpaths) {
        // The plug-ins see coordinates in single precision: anything beyond its range
        // (or not finite after the transforms) cannot enter the document.
        for (const doc::Segment& s : sp.segments) {
            for (double x : {s.p.h, s.p.v, s.in.h, s.in.v, s.out.h, s.out.v}) {
                if (!(std::fabs(x) <= std::numeric_limits<float>::max())) {
                    // The transform named is the one the file gives (the element's and its
                    // groups', the viewBox's included), not the host's flip into artwork.
                    const std::optional<Matrix> toPage = frame_.toArtwork().inverse();
                    const Matrix given = toPage ? *toPage * transformed : transformed;
                    fail(e, "a coordinate out of range: " + shortNumber(x) +
                                (given.identity()
                                     ? std::string(" with no transform")
                                     : " after the transform " + matrixForMessage(given)) +
                                ", beyond the 3.4e+38 the filters' single precision holds");
                }
            }
        }
        if (sp.segments.size() > kMaxAnchors) {
            fail(e, "a path of " + std::to_string(sp.segments.size()) +
                        " anchors, more than the 32767 a path can hold");
        }
    }
    const Computed c =
        computeStyle(attrs, ctx, kind_, std::hypot(frame_.width, frame_.height) / std::sqrt(2.0),
                     &sheet_, local);
    // What the exporter compares the geometry with, to keep the element as it is when it has
    // not changed.
    GeometryKey key(transformed, {frame_.width, frame_.height});
    for (const Subpath& sp : subpaths) key.add(sp.segments, sp.closed);
    Node node;
    Art& a = *node.art;
    a.svgElement = e.name();
    a.svgId = e.attribute("id").value();
    a.svgAttributes = std::move(attrs);
    if (ahead) {
        a.svgPathData = doc::SourceText(owner_, ahead->text);
        viewBytes_ += ahead->text.size();
    }
    a.svgReadKey = key.result();
    a.style = c.style;
    a.opacity = c.opacity;
    a.blendMode = c.blendMode;
    a.hidden = c.displayNone || c.invisible;
    // What a shape element holds (title, desc, animations ...) stays as it was.
    if (e.first_child()) {
        std::ostringstream os;
        for (pugi::xml_node k : e.children()) k.print(os, "", pugi::format_raw);
        a.opaqueXml = os.str();
    }
    if (subpaths.size() == 1) {
        a.type = ArtType::Path;
        a.segments = std::move(subpaths.front().segments);
        a.closed = subpaths.front().closed;
        return node;
    }
    a.type = ArtType::CompoundPath;
    for (Subpath& sp : subpaths) {
        Node member;
        member.art->type = ArtType::Path;
        member.art->segments = std::move(sp.segments);
        member.art->closed = sp.closed;
        member.art->style = c.style;
        node.kids.push_back(std::move(member));
    }
    return node;
}

std::optional<Node> Importer::element(pugi::xml_node e, const Computed& ctx, const Matrix& ctm,
                                      const Scope& parentScope) {
    std::optional<Scope> declared;
    const Scope& scope = scopeIn(e, parentScope, declared);
    const std::string local = svgLocal(e, scope);
    if (isShapeElement(local)) return shape(e, local, ctx, ctm);
    if (local != "g" && local != "a") return opaque(e, ctm);

    Attributes attrs = attributesOf(e);
    std::string err;
    Matrix own;
    if (!elementTransform(attrs, own, &err)) fail(e, err);
    const double pb = std::hypot(frame_.width, frame_.height) / std::sqrt(2.0);
    const Computed c = computeStyle(attrs, ctx, kind_, pb, &sheet_, local);
    Node node;
    Art& a = *node.art;
    a.type = ArtType::Group;
    a.svgElement = e.name();
    a.svgId = e.attribute("id").value();
    a.opacity = c.opacity;
    a.blendMode = c.blendMode;
    // A group's visibility is its children's to inherit or override; display:none hides all.
    a.hidden = c.displayNone;
    const Matrix inner = ctm * own;
    if (local == "g" && std::string_view(e.attribute("inkscape:groupmode").value()) == "layer") {
        a.type = ArtType::Layer;
        a.name = e.attribute("inkscape:label").value();
        a.locked = std::string_view(e.attribute("sodipodi:insensitive").value()) == "true";
        a.hidden = c.displayNone;
    }
    if (local == "g" && e.attribute("data-qv-envelope")) {
        a.type = ArtType::Envelope;
        // Values out of their ranges are brought into them.
        auto num = [&](const char* n, double dflt, double lo, double hi) {
            auto v = parseNumber(e.attribute(n).as_string(""));
            return std::clamp(v ? *v : dflt, lo, hi);
        };
        constexpr double kIntMax = std::numeric_limits<int>::max();
        a.warp.style = static_cast<int>(num("data-qv-warp-style", 0, 0, 15));
        a.warp.bend = num("data-qv-warp-bend", 0, -1, 1);
        a.warp.horizontal = num("data-qv-warp-horizontal", 0, -1, 1);
        a.warp.vertical = num("data-qv-warp-vertical", 0, -1, 1);
        a.warp.rotate90 = num("data-qv-warp-rotate90", 0, 0, 1) != 0;
        a.warp.fidelity = static_cast<int>(num("data-qv-envelope-fidelity", 50, 0, 100));
        a.warp.flags = static_cast<int>(num("data-qv-envelope-flags", 0, -kIntMax, kIntMax));
        // A warped envelope keeps its art in a hidden wrapper, read in its place, and draws
        // the warp in a view of its own, which the next save draws again.
        std::vector<pugi::xml_node> wrappers;
        for (pugi::xml_node k : e.children(e.name())) wrappers.push_back(k);
        for (pugi::xml_node k : wrappers) {
            const std::string_view role = k.attribute("data-qv-role").value();
            if (role == "envelope-warped") {
                e.remove_child(k);
            } else if (role == "envelope-art") {
                while (pugi::xml_node inside = k.first_child()) e.insert_move_before(inside, k);
                e.remove_child(k);
            }
        }
        // The shape: the one element inside the first child marked as such.
        std::optional<Node> shapeNode;
        for (pugi::xml_node k : e.children(e.name())) {
            if (std::string_view(k.attribute("data-qv-role").value()) == "envelope-shape") {
                std::string serr;
                Matrix kt;
                Attributes kattrs = attributesOf(k);
                if (!elementTransform(kattrs, kt, &serr)) fail(k, serr);
                std::vector<Node> inner2;
                children(k, c, inner * kt, scopeOf(k, scope), inner2);
                if (inner2.size() != 1) fail(k, "an envelope needs exactly one shape");
                shapeNode = std::move(inner2.front());
                e.remove_child(k);
                break;
            }
        }
        std::vector<Node> content;
        children(e, c, inner, scope, content);
        if (shapeNode) node.kids.push_back(std::move(*shapeNode));
        for (Node& k : content) node.kids.push_back(std::move(k));
        std::erase_if(attrs, [](const auto& kv) { return kv.first.rfind("data-qv-", 0) == 0; });
        a.svgAttributes = std::move(attrs);
        return node;
    }
    a.svgAttributes = std::move(attrs);
    children(e, c, inner, scope, node.kids);
    return node;
}

// Flattens a node into a symbol's art list: the root first, then its descendants, parents
// before children; ids are local to the symbol (1, 2, ...).
void flatten(Node& n, ArtId parent, std::vector<Art>& out) {
    const ArtId id = static_cast<ArtId>(out.size() + 1);
    out.push_back(*n.art);
    out.back().id = id;
    out.back().parent = parent;
    out.back().children.clear();
    for (Node& k : n.kids) {
        const ArtId kid = static_cast<ArtId>(out.size() + 1);
        out[id - 1].children.push_back(kid);
        flatten(k, id, out);
    }
}

void Importer::readSymbols(pugi::xml_node defs, const Computed& ctx, const Scope& scope,
                           Document& doc) {
    const Matrix m = frame_.toArtwork();
    for (pugi::xml_node s : defs.children()) {
        if (s.type() != pugi::node_element) continue;
        std::vector<Node> content;
        children(s, ctx, m, scopeOf(s, scope), content);
        if (content.size() != 1) fail(s, "a symbol holds exactly one art object");
        doc::Symbol sym;
        sym.name = s.attribute("data-qv-name").value();
        flatten(content.front(), doc::kNoArt, sym.art);
        doc.addSymbol(std::move(sym));
    }
}

void transfer(Document& doc, ArtId parent, Node& n) {
    const ArtId id = doc.adopt(std::move(n.art), parent, doc.find(parent)->children.size());
    for (Node& k : n.kids) transfer(doc, id, k);
}

Document Importer::run(pugi::xml_document& xml) {
    pugi::xml_node root = xml.document_element();
    if (!root) fail({}, "no root element");
    const Scope scope = scopeOf(root, {});
    if (localName(root.name()) != "svg" || svgLocal(root, scope) != "svg") {
        fail(root, "not an SVG document (root element <" + std::string(root.name()) + ">)");
    }
    // Paint servers by id, to tell gradients from patterns, and the style sheets, in document
    // order: one walk over the elements.
    struct Gather : pugi::xml_tree_walker {
        Importer& importer;
        explicit Gather(Importer& importer) : importer(importer) {}
        bool for_each(pugi::xml_node& n) override {
            if (n.type() != pugi::node_element) return true;
            // The local name: after the prefix's colon (npos + 1 is 0: the whole name).
            const std::string_view qname = n.name();
            const std::string_view name = qname.substr(qname.find(':') + 1);
            if (pugi::xml_attribute id = n.attribute("id")) importer.noteId(id.value(), name);
            if (name == "style") importer.sheet_.add(textOf(n));
            return true;
        }
    } gather(*this);
    xml.traverse(gather);
    kind_ = [this](std::string_view id) { return serverKind(id); };
    pathData_.emplace(root, text_);

    Document doc;
    for (ArtId layer : std::vector<ArtId>(doc.find(doc.root())->children)) doc.dispose(layer);

    Attributes rootAttrs = attributesOf(root);
    std::string err;
    if (!rootFrame(rootAttrs, frame_, &err)) fail(root, err);
    doc.width = frame_.width;
    doc.height = frame_.height;
    const Matrix m = frame_.toArtwork();
    const double pb = std::hypot(frame_.width, frame_.height) / std::sqrt(2.0);
    const Computed ctx = computeStyle(rootAttrs, Computed{}, kind_, pb, &sheet_, "svg");

    // Top level: Inkscape layers become layers; runs of other content are gathered into
    // layers of their own that have no element (written back without a wrapper).
    std::vector<Node> layers;  // SVG order
    Node* implicit = nullptr;
    for (pugi::xml_node n : root.children()) {
        if (blankText(n)) continue;
        const bool isElement = n.type() == pugi::node_element;
        std::optional<Scope> declared;
        const Scope& inner = isElement ? scopeIn(n, scope, declared) : scope;
        const std::string local = isElement ? svgLocal(n, inner) : std::string();
        if (local == "defs" && n.attribute("data-qv-symbols")) {
            readSymbols(n, ctx, inner, doc);
            continue;
        }
        if (local == "g" &&
            std::string_view(n.attribute("inkscape:groupmode").value()) == "layer") {
            auto layer = element(n, ctx, m, scope);
            layers.push_back(std::move(*layer));
            implicit = nullptr;
            continue;
        }
        if (!implicit) {
            layers.emplace_back();
            implicit = &layers.back();
            implicit->art->type = ArtType::Layer;
            implicit->kids.reserve(contentCount(root));
        }
        // Gathered in SVG order here, reversed below.
        if (isElement) {
            if (auto node = element(n, ctx, m, scope)) implicit->kids.push_back(std::move(*node));
        } else {
            implicit->kids.push_back(opaque(n, m));
        }
    }
    pathData_.reset();  // what is left unread is nobody's
    for (Node& l : layers) {
        if (l.art->svgElement.empty()) std::reverse(l.kids.begin(), l.kids.end());
    }
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) transfer(doc, doc.root(), *it);
    // The buffer is kept for the path data when that is most of it; where it is not (a file
    // of images or text with a few paths), the paths' data is copied and the buffer goes.
    if (viewBytes_ > 0 && viewBytes_ < text_.size() / 2) {
        for (ArtId id : doc.walk(doc.root()))
            if (doc.find(id)->svgPathData.held()) copyPathDataIn(doc.modify(id));
        for (doc::Symbol& symbol : doc.symbols)
            for (Art& a : symbol.art)
                if (a.svgPathData.held()) copyPathDataIn(a);
    }

    doc.svgRootAttributes = std::move(rootAttrs);
    // The rest of the file (declaration, doctype, comments around the root) with the root
    // element left empty: the exporter fills it in again.
    root.remove_children();
    root.remove_attributes();
    std::ostringstream prolog;
    for (pugi::xml_node n : xml.children()) {
        n.print(prolog, "", pugi::format_raw);
        prolog << '\n';
    }
    doc.svgProlog = prolog.str();
    return doc;
}

// The parser leaves references as written (it replaces none itself, so that text the
// source escaped is never taken for a reference): they are resolved here, the entities the
// internal subset declares included. Past a limit of the expansion the file is refused.
std::optional<std::string> resolveReferences(pugi::xml_document& xml, std::size_t inputSize,
                                             const LineIndex& lines, const std::string& name) {
    std::string_view doctype;
    for (pugi::xml_node n : xml.children())
        if (n.type() == pugi::node_doctype) doctype = n.value();
    struct Walker : pugi::xml_tree_walker {
        EntityResolver resolver;
        pugi::xml_node failedAt;
        Walker(std::string_view doctype, std::size_t size) : resolver(doctype, size) {}
        // False when `value` cannot be resolved; `resolved` stays empty when `value` holds
        // no reference.
        bool resolve(pugi::xml_node at, const char* value, bool attribute,
                     std::optional<std::string>& resolved) {
            resolved.reset();
            if (!std::strchr(value, '&')) return true;
            resolved = resolver.resolve(value, attribute);
            if (!resolved) failedAt = at;
            return resolved.has_value();
        }
        bool for_each(pugi::xml_node& n) override {
            std::optional<std::string> resolved;
            for (pugi::xml_attribute a : n.attributes()) {
                if (!resolve(n, a.value(), true, resolved)) return false;
                if (resolved) a.set_value(resolved->c_str());
            }
            if (n.type() == pugi::node_pcdata) {
                if (!resolve(n, n.value(), false, resolved)) return false;
                if (resolved) n.set_value(resolved->c_str());
            }
            return true;
        }
    } walker(doctype, inputSize);
    if (xml.traverse(walker)) return std::nullopt;
    std::string where = name;
    if (const std::size_t line = lines.lineOf(walker.failedAt.offset_debug()))
        where.append(":").append(std::to_string(line));
    return where.append(": ").append(walker.resolver.failure());
}

// "NAME:LINE: " of byte `offset` (the line left out when it is not known).
std::string placeOf(const std::string& name, const LineIndex& lines, std::ptrdiff_t offset) {
    const std::size_t line = lines.lineOf(offset);
    return line ? name + ":" + std::to_string(line) + ": " : name + ": ";
}

// The characters of a tree the parser converted from another encoding (UTF-16, UTF-32):
// the error of the first that XML does not allow.
std::optional<std::string> convertedTextFault(const pugi::xml_document& xml, const LineIndex& lines,
                                              const std::string& name) {
    struct Walker : pugi::xml_tree_walker {
        std::optional<TextFault> fault;
        pugi::xml_node at;
        bool check(pugi::xml_node n, const char* text) {
            if (auto f = findTextFault(text)) {
                fault = f;
                at = n;
            }
            return !fault;
        }
        bool for_each(pugi::xml_node& n) override {
            if (!check(n, n.name()) || !check(n, n.value())) return false;
            for (pugi::xml_attribute a : n.attributes())
                if (!check(n, a.name()) || !check(n, a.value())) return false;
            return true;
        }
    } walker;
    if (const_cast<pugi::xml_document&>(xml).traverse(walker)) return std::nullopt;
    return placeOf(name, lines, walker.at.offset_debug()) +
           "not a well-formed XML file: " + walker.fault->what;
}

// A file holds one root element, and around it only markup and white space.
std::optional<std::string> topLevelFault(const pugi::xml_document& xml, const LineIndex& lines,
                                         const std::string& name) {
    bool root = false;
    for (pugi::xml_node n : xml.children()) {
        if (n.type() == pugi::node_element) {
            if (root)
                return placeOf(name, lines, n.offset_debug()) +
                       "not a well-formed XML file: a second root element <" + n.name() +
                       "> (an XML file holds one)";
            root = true;
        } else if (n.type() == pugi::node_cdata ||
                   (n.type() == pugi::node_pcdata && !blankText(n))) {
            return placeOf(name, lines, n.offset_debug()) +
                   "not a well-formed XML file: text outside the root element";
        }
    }
    return std::nullopt;
}

// Parses `text` in place: the parse tree points into it, so the file is held once. The document
// may keep views into it, sharing `owner`, which keeps it alive.
Result<Document> importXml(char* data, std::size_t size, const std::shared_ptr<const char>& owner,
                           const std::string& name) {
    const std::string_view text(data, size);
    const LineIndex lines(text);
    // The parser checks neither UTF-8 nor which characters the text holds: what XML does
    // not allow is refused here, before it could reach an output.
    const TextEncoding encoding = sniffEncoding(text);
    if (encoding != TextEncoding::Wide) {
        if (auto fault = findTextFault(text, encoding == TextEncoding::Latin1))
            return Error{placeOf(name, lines, static_cast<std::ptrdiff_t>(fault->offset)) +
                         "not a well-formed XML file: " + fault->what};
        if (auto at = findTextAroundMarkup(text))
            return Error{placeOf(name, lines, static_cast<std::ptrdiff_t>(*at)) +
                         "not a well-formed XML file: text outside the root element"};
    }
    // A reference starts with '&' (byte 0x26 in every encoding the parser reads): a file
    // without one has nothing to resolve, and the walk over the tree is left out.
    const bool references = std::memchr(data, '&', size) != nullptr;
    pugi::xml_document xml;
    const unsigned flags = (pugi::parse_full | pugi::parse_ws_pcdata) & ~pugi::parse_escapes;
    pugi::xml_parse_result r = xml.load_buffer_inplace(data, size, flags, pugi::encoding_auto);
    if (!r) {
        const std::size_t line = lines.lineOf(
            std::min<std::ptrdiff_t>(r.offset, static_cast<std::ptrdiff_t>(text.size())));
        return Error{name + ":" + std::to_string(line) +
                     ": not a well-formed XML file: " + r.description()};
    }
    if (encoding == TextEncoding::Wide) {
        if (auto fault = convertedTextFault(xml, lines, name)) return Error{*fault};
    }
    if (auto fault = topLevelFault(xml, lines, name)) return Error{*fault};
    if (references) {
        if (auto failure = resolveReferences(xml, text.size(), lines, name)) return Error{*failure};
    }
    try {
        Importer imp(name, lines, text, owner);
        return imp.run(xml);
    } catch (const Failure& f) {
        return Error{f.message};
    }
}

// A gzip-compressed drawing (.svgz) is unpacked first.
Result<Document> importBuffer(char* data, std::size_t size,
                              const std::shared_ptr<const char>& owner, const std::string& name) {
    if (!isGzip({data, size})) return importXml(data, size, owner, name);
    std::string error;
    std::optional<std::string> text = gunzip({data, size}, error);
    if (!text) return Error{name + ": cannot read the gzip-compressed drawing: " + error};
    auto unpacked = std::make_shared<std::string>(std::move(*text));
    return importXml(unpacked->data(), unpacked->size(),
                     std::shared_ptr<const char>(unpacked, unpacked->data()), name);
}

// Room for a file's text, not cleared. A large one starts on a boundary of 2 MB and fills
// whole blocks of 2 MB, so that every page of it can be a huge page (where the heap asks for
// them): one that shares its first and last blocks with other memory gets small pages there,
// a page fault for each 4 KiB.
class FileBuffer {
  public:
    explicit FileBuffer(std::size_t size) {
        constexpr std::size_t kHugePage = std::size_t{2} << 20;
        void* p = size >= kHugePage ? std::aligned_alloc(
                                          kHugePage, (size + kHugePage - 1) / kHugePage * kHugePage)
                                    : std::malloc(size);
        if (!p) throw std::bad_alloc();
        data_.reset(static_cast<char*>(p));
    }
    char* get() const { return data_.get(); }
    // The buffer, shared from here on.
    std::shared_ptr<const char> share() && { return {data_.release(), Free{}}; }

  private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> data_;
};

}  // namespace

Result<Document> importSvgText(const std::string& text, const std::string& name) {
    auto buffer = std::make_shared<std::string>(text);
    return importBuffer(buffer->data(), buffer->size(),
                        std::shared_ptr<const char>(buffer, buffer->data()), name);
}

Result<Document> importSvg(const std::filesystem::path& path) {
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();
    if (type == std::filesystem::file_type::directory) {
        return Error{path.string() + ": cannot read the file: it is a folder"};
    }
    // A device or socket may never end (/dev/zero); a pipe is read, as a user piping a
    // drawing in means it.
    if (!ec && type != std::filesystem::file_type::regular &&
        type != std::filesystem::file_type::fifo) {
        return Error{path.string() + ": cannot read the file: it is not a regular file"};
    }
    const auto failed = [&path](int err) {
        return Error{path.string() + ": cannot read the file: " + std::strerror(err)};
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Read straight into one buffer of the file's size, one byte more to see its end at once
    // (a pipe's text grows as it comes). The buffer is not cleared first: the read fills it,
    // and clearing a large file's worth would only touch its memory twice.
    struct stat info {};
    const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::size_t room = sized ? static_cast<std::size_t>(info.st_size) + 1 : std::size_t{1} << 16;
    FileBuffer text(room);
    std::size_t used = 0;
    for (;;) {
        if (used == room) {
            FileBuffer larger(2 * room);
            std::memcpy(larger.get(), text.get(), used);
            text = std::move(larger);
            room *= 2;
        }
        const ssize_t n = ::read(fd, text.get() + used, room - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(errno);
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    char* const data = text.get();
    return importBuffer(data, used, std::move(text).share(), path.string());
}

}  // namespace qv::svg
